// The lexer of comments and strings after an edit: what it keeps, what it reads again, and
// where it takes over the stretches of the text the edit only moved.
#include "aids/CodeExplorerQuiet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace klv::aids;

namespace {

struct TPage {
  const char* Name;
  TLexStart Start;
  std::string Text;
};

// Pages of about 400 KB (many resumable points) in each way a page begins, every kind of
// stretch in each block.
std::vector<TPage> Pages() {
  std::string Php = "<?php\r\n", Html, Perl;
  for (int I = 0; I < 2000; ++I) {
    const std::string N = std::to_string(I);
    Php += "// line " + N + " 'not a string'\r\n$a" + N + " = \"text /* " + N + "\"; /* block\r\n comment */ $b" + N +
           " = 'it''s';\r\n$h" + N + " = <<<END\r\nheredoc " + N + " // no comment\r\nEND;\r\n# hash " + N + "\r\n";
    Html += "<p>text " + N + "</p><!-- note " + N + " -->\r\n<script>var s" + N +
            " = \"x\"; // c\r\n</script>\r\n<?php $p" + N + " = '?' /* c */; ?>\r\n";
    Perl += "my $x" + N + " = 'a'; # c " + N + "\r\n=head1 Pod " + N + "\r\n\r\n=cut\r\nsub f" + N + " { \"q\" }\r\n";
  }
  return {{"php", TLexStart::Php, Php}, {"html", TLexStart::Markup, Html}, {"perl", TLexStart::Perl, Perl}};
}

std::string Spans(const TQuietMap& Map) {
  std::string Out;
  for (const auto& S : Map.Spans())
    Out += std::to_string(S.Start) + "-" + std::to_string(S.End) + ":" + std::to_string(int(S.Kind)) + " ";
  return Out;
}

// Whether the stretches of New that end after TailFrom are those of Old that ended after
// TailFrom - Moved, moved (one open across TailFrom counted from there), by two whole lexings.
bool TailHolds(const TQuietMap& Old, const TQuietMap& New, int64_t TailFrom, int64_t Moved) {
  std::vector<TQuietMap::TSpan> Was, Now;
  for (const auto& S : Old.Spans())
    if (int64_t(S.End) > TailFrom - Moved) Was.push_back(S);
  for (const auto& S : New.Spans())
    if (int64_t(S.End) > TailFrom) Now.push_back(S);
  if (Was.size() != Now.size()) return false;
  for (size_t K = 0; K < Was.size(); ++K)
    if (Now[K].Kind != Was[K].Kind || int64_t(Now[K].End) != int64_t(Was[K].End) + Moved ||
        std::max<int64_t>(Now[K].Start, TailFrom) != std::max<int64_t>(int64_t(Was[K].Start) + Moved, TailFrom))
      return false;
  return true;
}

}  // namespace

// An update that is told where the text after the edit only moved reads from the last point
// before the edit until it meets the state it had at a point there, and takes the rest over:
// it finds what lexing the new text whole finds. A comment or a string opened meets it once
// the next close ends it; a PHP block closed in the middle of a page that opens none again
// never does, and the rest is read.
TEST(CodeExplorerQuiet, AnUpdateTakesOverTheStretchesOfTheTextAnEditOnlyMoved) {
  struct TEdit {
    const char* Name;
    double At;           // where, as a part of the text (then the start of that line)
    std::string Insert;  // typed there
    size_t Erase;        // or bytes deleted there
    // Read no more than a few points' worth (0: read to the end, on the PHP page only).
    int64_t ReadsAtMost;
  };
  const TEdit Edits[] = {
      {"a letter typed in the middle", 0.5, "x", 0, 48 << 10},
      {"a line typed in the middle", 0.5, "$typed = 1; // c\r\n", 0, 48 << 10},
      {"a line deleted in the middle", 0.5, "", 40, 48 << 10},
      {"a line break typed at the top", 0.0, "\r\n", 0, 48 << 10},
      {"a line typed near the end", 0.97, "$late = 'v';\r\n", 0, 48 << 10},
      {"a block comment opened in the middle", 0.5, "/*", 0, 128 << 10},
      {"a string opened in the middle", 0.5, "\"", 0, 128 << 10},
      {"the PHP block closed in the middle", 0.5, "?>", 0, 0},
  };
  // (The table's edits both keep and break the stretches after them.)
  int Held = 0, Broke = 0, Stopped = 0, MetBefore = 0;
  for (const TPage& Page : Pages())
    for (const TEdit& E : Edits) {
      const std::string Row = std::string(Page.Name) + ": " + E.Name;
      const std::string& Old = Page.Text;
      size_t At = size_t(double(Old.size()) * E.At);
      At = At == 0 ? Old.find("\r\n") + 2 : Old.find("\r\n", At) + 2;
      std::string New = Old;
      New.erase(At, E.Erase);
      New.insert(At, E.Insert);
      const int64_t Moved = int64_t(E.Insert.size()) - int64_t(E.Erase);
      TQuietMap Map;
      Map.Build(Old, Page.Start);
      const int64_t TailFrom = int64_t(At + E.Insert.size());
      const bool Holds = Map.Update(New, Page.Start, int64_t(At), TailFrom, Moved);
      TQuietMap Whole, OldWhole;
      Whole.Build(New, Page.Start);
      OldWhole.Build(Old, Page.Start);
      EXPECT_EQ(Spans(Map), Spans(Whole)) << Row;
      EXPECT_EQ(Holds, TailHolds(OldWhole, Whole, TailFrom, Moved)) << Row;
      ++(Holds ? Held : Broke);
      if (E.ReadsAtMost > 0)
        EXPECT_LE(Map.LastLexed(), E.ReadsAtMost) << Row << ": the rest taken over";
      else if (Page.Start == TLexStart::Php)
        EXPECT_GT(Map.LastLexed(), int64_t(New.size() - At)) << Row << ": read to the end";
      // Held only up to a wall (the rest written over with what opens comments and strings):
      // the update meets a state it had before the wall and reads nothing past it, or it
      // stops there, the map as it was, and goes on when asked again with the text whole.
      for (const int64_t Wall : {TailFrom + 256, TailFrom + (64 << 10)}) {
        if (Wall >= int64_t(New.size())) continue;
        std::string Cut = New;
        for (size_t I = size_t(Wall); I < Cut.size(); ++I) Cut[I] = "/* \" ' <<<X\r\n"[I % 14];
        TQuietMap Walled;
        Walled.Build(Old, Page.Start);
        const bool WalledHolds = Walled.Update(Cut, Page.Start, int64_t(At), TailFrom, Moved, Wall);
        const std::string WallRow = Row + ", held up to " + std::to_string(Wall - TailFrom) + " past the edit";
        ++(Walled.StoppedAtWall() ? Stopped : MetBefore);
        if (Walled.StoppedAtWall()) {
          EXPECT_EQ(Spans(Walled), Spans(OldWhole)) << WallRow;
          EXPECT_EQ(Walled.Update(New, Page.Start, int64_t(At), TailFrom, Moved), Holds) << WallRow;
        } else {
          EXPECT_EQ(WalledHolds, Holds) << WallRow;
        }
        EXPECT_EQ(Spans(Walled), Spans(Whole)) << WallRow;
      }
      // The points taken over serve the next update too.
      std::string Again = New;
      const size_t Later = Again.find("\r\n", Again.size() * 3 / 4) + 2;
      Again.insert(Later, "\r\n");
      Map.Update(Again, Page.Start, int64_t(Later), int64_t(Later + 2), 2);
      Whole.Build(Again, Page.Start);
      EXPECT_EQ(Spans(Map), Spans(Whole)) << Row << ", then a line break further on";
    }
  EXPECT_GT(Held, 0);
  EXPECT_GT(Broke, 0);
  EXPECT_GT(Stopped, 0);
  EXPECT_GT(MetBefore, 0);
}

// Typed at the end again and again, each update reads from the last point before the edit:
// the point an update resumed from serves the next one too.
TEST(CodeExplorerQuiet, EditsAtTheEndOneAfterAnotherEachReadOnlyTheirEnd) {
  for (const TPage& Page : Pages()) {
    std::string Text = Page.Text;
    TQuietMap Map;
    Map.Build(Text, Page.Start);
    for (int K = 0; K < 6; ++K) {
      const size_t At = Text.size();
      Text += "\r\n$typed" + std::to_string(K) + " = 'v'; // c";
      Map.Update(Text, Page.Start, int64_t(At));
      TQuietMap Whole;
      Whole.Build(Text, Page.Start);
      const std::string Row = std::string(Page.Name) + ", edit " + std::to_string(K);
      EXPECT_EQ(Spans(Map), Spans(Whole)) << Row;
      EXPECT_LE(Map.LastLexed(), 20 << 10) << Row;
    }
  }
}
