// The multi-language highlighter (markers, segments, ranges, links, registry-free parts) and the
// attribute-naming routines, over a small word highlighter.
#include "editor/KlvHighlighterMulti.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/KlvHighlighterTestUtil.h"
#include "platform/TestSupport.h"

namespace {

// Drives a multi-language highlighter line by line and checks which highlighter colours each
// token, where scheme markers fall and how scanning state passes between lines. Three small word
// highlighters stand for the text outside any scheme and for two schemes; their name prefixes H, C
// and J tell their attributes apart. Scan feeds one line and hands the range back through its
// parameter, so successive calls with the same variable act as consecutive lines of a text. One
// test compares the markers with a slower search written straight from their definition. The rest
// cover packed ranges, change notification, registry storage and attribute names.
struct TTok {
  std::string Text;
  TKlvHighlighterAttributes* Attr;
  bool operator==(const TTok&) const = default;
};

// Scans a line from Range, checking that the tokens tile it.
std::vector<TTok> Scan(TKlvCustomHighlighter& H, const std::string& Line, TKlvRange& Range, bool First = false) {
  // A first line starts from the reset state; a later one takes up the range that the line before
  // it left.
  if (First)
    H.ResetRange();
  else
    H.SetRange(Range);
  // The range has to be in place before SetLine, because SetLine already scans the first token
  // with it.
  H.SetLine(Line, 0);
  std::vector<TTok> Tokens;
  // Tokens must join without gap or overlap: each starts where the summed lengths of those before
  // it end.
  int32_t Expected = 0;
  while (!H.IsEndOfLine()) {
    EXPECT_EQ(H.GetTokenPos(), Expected) << Line;
    Tokens.push_back({H.GetTokenText(), H.GetTokenAttribute()});
    Expected += static_cast<int32_t>(Tokens.back().Text.size());
    // A token normally takes at least one byte, so this bound is reached only by a highlighter
    // that has stopped advancing. ADD_FAILURE does not leave the loop, hence the break.
    if (Tokens.size() > 2 * Line.size() + 8) {
      ADD_FAILURE() << "no end: " << Line;
      break;
    }
    H.NextToken();
  }
  EXPECT_EQ(H.GetTokenPos(), static_cast<int32_t>(Line.size())) << Line;
  Range = H.GetRange();
  return Tokens;
}

// Html colours the text outside schemes, scheme 0 runs from "<style>" to "</style>" and scheme 1
// from "<script>" to "</script>". The tests rely on this order, since a scheme's index is its
// place in the list and also its priority.
class MultiHighlighter : public ::testing::Test {
 protected:
  MultiHighlighter() {
    Multi.SetDefaultHighlighter(&Html);
    Css = AddScheme("<style>", "</style>", &CssH, "Css");
    Js = AddScheme("<script>", "</script>", &JsH, "Js");
  }
  // The scheme is created by Multi's own list, while the highlighter stays with the caller, who
  // only lends its address.
  TScheme* AddScheme(const std::string& Start, const std::string& End, TKlvCustomHighlighter* H,
                     const std::string& Name) {
    TScheme* S = Multi.GetSchemes()->AddScheme();
    S->SetStartExpr(Start);
    S->SetEndExpr(End);
    S->SetHighlighter(H);
    S->SetSchemeName(Name);
    return S;
  }
  // The three highlighters are declared before Multi, so they are built before it and destroyed
  // after it, and the pointers Multi holds to them stay valid for its whole life.
  TTestKlv Html{nullptr, TTestKlv::NoStrings, "H"};
  TTestKlv CssH{nullptr, TTestKlv::NoStrings, "C"};
  TTestKlv JsH{nullptr, TTestKlv::NoStrings, "J"};
  TKlvMultiKlv Multi{nullptr};
  TScheme* Css;
  TScheme* Js;
};

// The blank after "</style>" belongs to Html again, and the range is back to 0 because no scheme
// and no comment is open at the end of the line.
TEST_F(MultiHighlighter, SchemeSegmentsAreScannedByTheirHighlighters) {
  TKlvRange R = 0;
  const auto T = Scan(Multi, "a <style>b c</style> d", R, true);
  const std::vector<TTok> Expected = {
      {"a", Html.Identifier}, {" ", Html.Space},      {"<style>", Css->GetMarkerAttri()},  {"b", CssH.Identifier},
      {" ", CssH.Space},      {"c", CssH.Identifier}, {"</style>", Css->GetMarkerAttri()}, {" ", Html.Space},
      {"d", Html.Identifier}};
  EXPECT_EQ(T, Expected);
  EXPECT_EQ(R, 0u);
  EXPECT_EQ(Css->GetMarkerAttri()->GetBackground(), clYellow);
  EXPECT_EQ(Css->GetMarkerAttri()->GetStyle(), TFontStyles{fsBold});
}

// Schemes are tried in list order over the whole rest of the line, and the first one found
// anywhere is taken. Scheme 0 matches at position 19 (8 + 1 + 9 characters stand before it,
// counted from 1), so the earlier "<script>" yields no marker.
TEST_F(MultiHighlighter, FirstSchemeInListWinsEvenWhenAnotherStartsEarlier) {
  TKlvRange R = 0;
  Scan(Multi, "<script>x</script><style>y</style>", R, true);
  ASSERT_EQ(Multi.Markers().size(), 2u);
  EXPECT_EQ(Multi.Markers()[0].Scheme, 0);
  EXPECT_EQ(Multi.Markers()[0].StartPos, 19);
  EXPECT_EQ(Multi.Markers()[1].Scheme, 0);
}

// Html is left inside a comment when the scheme opens. Its state has to survive four lines scanned
// by CssH, one of which leaves CssH in a comment of its own, and then resume after "</style>".
TEST_F(MultiHighlighter, SchemeSpanningLinesKeepsTheDefaultStateForAfterTheEnd) {
  TKlvRange R = 0;
  Scan(Multi, "/* open <style>", R, true);  // the default highlighter is inside a comment
  EXPECT_EQ(Multi.CurrentScheme(), 0);
  EXPECT_EQ(Scan(Multi, "p q", R),
            (std::vector<TTok>{{"p", CssH.Identifier}, {" ", CssH.Space}, {"q", CssH.Identifier}}));
  EXPECT_EQ(Scan(Multi, "/* css", R), (std::vector<TTok>{{"/* css", CssH.Comment}}));
  EXPECT_EQ(Scan(Multi, "*/ r", R),
            (std::vector<TTok>{{"*/", CssH.Comment}, {" ", CssH.Space}, {"r", CssH.Identifier}}));
  const auto T = Scan(Multi, "s</style> close */ t", R);
  EXPECT_EQ(T[2], (TTok{" close */", Html.Comment}));
  EXPECT_EQ(T.back(), (TTok{"t", Html.Identifier}));
}

// A scheme whose highlighter is disabled takes no part in the search, so its start text gives no
// marker.
TEST_F(MultiHighlighter, DisabledSchemeHighlighterIsIgnored) {
  CssH.SetEnabled(false);
  TKlvRange R = 0;
  Scan(Multi, "<style>a</style>", R, true);
  EXPECT_TRUE(Multi.Markers().empty());
}

// A marker at the very start must not be preceded by an empty token of the default highlighter.
// The scheme also stays current, as the line has no end marker.
TEST_F(MultiHighlighter, StartMarkerAtTheFirstPositionIsTheFirstToken) {
  TKlvRange R = 0;
  const auto T = Scan(Multi, "<script>x", R, true);
  EXPECT_EQ(T.front(), (TTok{"<script>", Js->GetMarkerAttri()}));
  EXPECT_EQ(Multi.CurrentScheme(), 1);
}

TEST_F(MultiHighlighter, CheckStartMarkerCanDropTheMarker) {
  // The handler receives the match length by reference; setting it to 0 discards the match, and
  // the line goes on as if nothing was found.
  Css->OnCheckStartMarker = [](TObject*, int32_t&, int32_t& Len, std::string&, int32_t) { Len = 0; };
  TKlvRange R = 0;
  Scan(Multi, "a <style>b", R, true);
  EXPECT_TRUE(Multi.Markers().empty());
}

// A match of length 0 would neither take up text nor move the search on, so it counts as no match
// for start and end expressions alike.
TEST_F(MultiHighlighter, ExpressionMatchingTheEmptyStringIsNoMatch) {
  Js->SetStartExpr("x*");
  TKlvRange R = 0;
  Scan(Multi, "ab <script>", R, true);
  EXPECT_TRUE(Multi.Markers().empty());  // "x*" matches the empty string at once
  Js->SetStartExpr("<script>");
  Css->SetEndExpr("y*");
  Scan(Multi, "<style> z", R, true);
  EXPECT_EQ(Multi.CurrentScheme(), 0);  // the end never matches
}

TEST_F(MultiHighlighter, MarkerSearchOutOfItsBudgetIsNoMatch) {
  // Every "<style" starts a match attempt that runs to the end of 60 KB: far beyond
  // the budget of a line, and once an error that ended the program.
  Css->SetCaseSensitive(false);
  Css->SetStartExpr("<style[^>]*>");
  Js->SetStartExpr("<script");
  std::string Line;
  while (Line.size() < 60 * 1024) Line += "<style";
  // The loop stops at exactly 61440 bytes, 10240 times the six of "<style", so the marker is
  // expected at position 61441, counted from 1.
  const size_t Script = Line.size();
  Line += "<script x";
  TKlvRange R = 0;
  ASSERT_NO_THROW(Scan(Multi, Line, R, true));
  // The expression that ran out counts as not found; the next scheme still is.
  ASSERT_EQ(Multi.Markers().size(), 1u);
  EXPECT_EQ(Multi.Markers()[0].Scheme, 1);
  EXPECT_EQ(Multi.Markers()[0].StartPos, static_cast<int32_t>(Script) + 1);
  // A line whose end expression runs out stays in its scheme to the end.
  Css->SetStartExpr("<style>");
  // No ">" follows the opening marker, so each "</style" attempt runs on to the end of the line.
  // The one marker expected is the opening one.
  Css->SetEndExpr("</style[^>]*>");
  std::string Open = "<style>";
  while (Open.size() < 60 * 1024) Open += "</style";
  ASSERT_NO_THROW(Scan(Multi, Open, R, true));
  EXPECT_EQ(Multi.Markers().size(), 1u);
  EXPECT_EQ(Multi.CurrentScheme(), 0);
}

// The markers as their definition finds them: each search runs over the rest of the
// line as a text of its own, after the previous marker.
std::vector<TMarker> MarkersByDefinition(TKlvMultiKlv& M, std::string_view Line, int32_t InForce) {
  std::vector<TMarker> Found;
  // Builds a fresh expression for each search and hands it only the remaining text, so "^" and
  // "\b" see the start of that text as the start of everything. Pos is counted from 1 within it.
  auto Search = [](TScheme* S, bool Start, std::string_view Text, int32_t& Pos, int32_t& Len) {
    TRegExpr R;
    // Bit 1 of the modifiers makes the expression ignore case: it is cleared for a case-sensitive
    // scheme and set otherwise.
    R.SetModifiers(S->GetCaseSensitive() ? R.GetModifiers() & ~1u : R.GetModifiers() | 1u);
    R.SetExpression(Start ? S->GetStartExpr() : S->GetEndExpr());
    if (!R.ExecInput(Text)) return false;
    Pos = R.GetMatchPos(0);
    Len = R.GetMatchLen(0);
    return Len > 0;
  };
  int32_t Offset = 0;
  while (Offset < static_cast<int32_t>(Line.size())) {
    const std::string_view Rest = Line.substr(static_cast<size_t>(Offset));
    int32_t Pos = 0, Len = 0;
    // Inside a scheme only that scheme's end is looked for; the start of another one, or of the
    // same one again, is plain text there.
    if (InForce >= 0) {
      if (!Search(M.GetSchemes()->GetScheme(InForce), false, Rest, Pos, Len)) break;
      Found.push_back({InForce, Offset + Pos, Len, false});
      InForce = -1;
    } else {
      // The loop ends as soon as a scheme is found, so Pos and Len still hold that scheme's match
      // afterwards.
      for (int32_t i = 0; i < M.GetSchemes()->Count() && InForce < 0; ++i)
        if (Search(M.GetSchemes()->GetScheme(i), true, Rest, Pos, Len)) InForce = i;
      if (InForce < 0) break;
      Found.push_back({InForce, Offset + Pos, Len, true});
    }
    // Pos counts from 1 and Offset from 0, hence the -1. In "<style>a</style>" with start
    // "<style", Pos 1 and Len 6 give Offset 6; "</style>" is then found at Pos 3, reported as 9,
    // and Offset becomes 6 + 3 + 8 - 1 = 16, the line's end.
    Offset += Pos + Len - 1;
  }
  return Found;
}

// Runs each pair of expressions over each line from each starting state, and requires the same
// markers as the plain definition. The setups differ in how the expressions can be searched, so
// that a shortcut for one kind cannot change the result unnoticed.
TEST_F(MultiHighlighter, MarkersFoundInOnePassAreThoseOfTheDefinition) {
  const struct {
    const char *CssStart, *CssEnd, *JsStart, *JsEnd;
    bool CaseSensitive;
  } Setups[] = {
      {"<style", "</style>", "<script", "</script>", false},                 // plain texts, searched directly
      {"<style", "</style>", "<script", "</script>", true},                  // the same, case counts
      {"<st[y]le[^>]*>", "</style\\s*>", "<script\\b", "</scr.pt>", false},  // through the matcher
      {"^<style", "</style>", "\\b<script", "</script>$", false},            // testing what stands before
      {"(?i)<STYLE", "(?#c[)^</style", "<scr(ipt|x)", "<\\/script>", true},
  };
  const char* Lines[] = {
      "<style>a</style><script>b</script>",
      "<STYLE>a</Style> <SCRIPT x>b</script></script>",
      "<script>x<style>y</style></script><style>",
      "<style><style></style></style>w<style>",
      "a<scriptb <scriptx</script><style></style><stylez",
      "",
      "</style></script>",
  };
  for (const auto& Set : Setups) {
    for (TScheme* S : {Css, Js}) S->SetCaseSensitive(Set.CaseSensitive);
    Css->SetStartExpr(Set.CssStart);
    Css->SetEndExpr(Set.CssEnd);
    Js->SetStartExpr(Set.JsStart);
    Js->SetEndExpr(Set.JsEnd);
    for (const char* Line : Lines)
      for (int32_t InForce = -1; InForce < 2; ++InForce) {
        SCOPED_TRACE(std::string(Set.CssStart) + " " + Set.JsStart + " in \"" + Line + "\" from " +
                     std::to_string(InForce));
        // The low part of a range holds the scheme plus one: 0 is no scheme, 1 is scheme 0 and 2
        // is scheme 1. All highlighter states are 0 here.
        Multi.SetRange(static_cast<TKlvRange>(InForce + 1));
        Multi.SetLine(Line, 0);
        const std::vector<TMarker> Expected = MarkersByDefinition(Multi, Line, InForce);
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(Multi.Markers().size(), Expected.size());
        for (size_t i = 0; i < Expected.size(); ++i) {
          EXPECT_EQ(Multi.Markers()[i].Scheme, Expected[i].Scheme) << i;
          EXPECT_EQ(Multi.Markers()[i].StartPos, Expected[i].StartPos) << i;
          EXPECT_EQ(Multi.Markers()[i].Len, Expected[i].Len) << i;
          EXPECT_EQ(Multi.Markers()[i].IsOpenMarker, Expected[i].IsOpenMarker) << i;
        }
      }
  }
}

// LiteralText tells whether an expression is just a text and gives that text with escapes such as
// "\?" resolved. LooksBehind tells whether a match may depend on what surrounds it. Doubtful cases
// are expected to answer true, such as a class that is not closed or a "^" after "#" under (?x).
TEST(MarkerExpressions, PlainTextsAndLookingBehindAreReadFromTheText) {
  const struct {
    const char* Expr;
    const char* Literal;  // nullptr: not a plain text
    bool LooksBehind;
  } Cases[] = {
      {"<style", "<style", false},    {"<\\?", "<?", false},
      {"\\?>", "?>", false},          {"</script>", "</script>", false},
      {"a]}", "a]}", false},          {"<style[^>]*>", nullptr, false},
      {"<\\?(php)?", nullptr, false}, {"\\d", nullptr, false},
      {"\\x41", nullptr, false},      {"^<\\?", nullptr, true},
      {"x$", nullptr, true},          {"\\bword", nullptr, true},
      {"\\Aword", nullptr, true},     {"[]^]x", nullptr, false},  // inside a class "^" is a member
      {"[^^]x", nullptr, false},      {"[a\\]^]", nullptr, false},
      {"(?#[)^a", nullptr, true},  // a comment ends at the first ")"
      {"(?x)a # ^", nullptr, true},   {"(?i)a", nullptr, false},
      {"[abc", nullptr, true},
  };
  for (const auto& C : Cases) {
    std::string Text;
    EXPECT_EQ(TScheme::LiteralText(C.Expr, Text), C.Literal != nullptr) << C.Expr;
    // The text is compared only where a literal is expected; for the others its content is not
    // part of the check.
    if (C.Literal) EXPECT_EQ(Text, C.Literal) << C.Expr;
    EXPECT_EQ(TScheme::LooksBehind(C.Expr), C.LooksBehind) << C.Expr;
  }
}

// With three schemes, indexes 0 to 2 are the markers, 3 to 6 Html's four attributes, 7 to 10
// CssH's, 11 to 14 JsH's and 15 to 18 Third's. 19 and -1 lie outside and give null.
TEST_F(MultiHighlighter, AttributesListMarkersThenDefaultThenSchemes) {
  TTestKlv Third{nullptr, TTestKlv::NoStrings, "T"};
  AddScheme("<\\?", "\\?>", &Third, "Php");
  EXPECT_EQ(Multi.GetAttribute(0), Css->GetMarkerAttri());
  EXPECT_EQ(Multi.GetAttribute(3), Html.GetAttribute(0));
  EXPECT_EQ(Multi.GetAttributeCount(), 3 + 4 * 4);
  EXPECT_EQ(Multi.GetAttribute(3 + 4), CssH.GetAttribute(0));
  EXPECT_EQ(Multi.GetAttribute(19), nullptr);
  EXPECT_EQ(Multi.GetAttribute(-1), nullptr);
}

TEST_F(MultiHighlighter, DefaultLayoutPacksSchemeAndDefaultRanges) {
  TTestKlv Third{nullptr, TTestKlv::NoStrings, "T"};
  AddScheme("<\\?", "\\?>", &Third, "Php");
  // 1195 is 3 + 5 * 8 + 9 * 128: scheme 2 stored as 3, then the scheme highlighter's range 5, then
  // the default highlighter's range 9.
  Multi.SetRange(1195);
  EXPECT_EQ(Multi.CurrentScheme(), 2);
  EXPECT_EQ(Third.GetRange(), 5u);
  EXPECT_EQ(Html.GetRange(), 9u);
  EXPECT_EQ(Multi.GetRange(), 1195u);
}

// A state of 1000 does not fit the packed layout, so the range becomes a key with its top bit set,
// and setting that key must bring the full state back.
TEST_F(MultiHighlighter, StatesBeyondTheLayoutTravelThroughATable) {
  Multi.SetRange(1);  // scheme 0 current
  CssH.SetRange(1000);
  const TKlvRange Wide = Multi.GetRange();
  EXPECT_NE(Wide & 0x80000000u, 0u);
  // Read as a signed number (as the edit control keeps it), a small negative one, so that
  // a line's slot need not widen for it; never -1, the range of a line not yet scanned.
  EXPECT_LT(int32_t(Wide), -1);
  EXPECT_GE(int32_t(Wide), INT16_MIN);
  // Both inner ranges are disturbed first, so the 1000 checked below can come only from the key.
  CssH.SetRange(0);
  Html.SetRange(3);
  Multi.SetRange(Wide);
  EXPECT_EQ(Multi.CurrentScheme(), 0);
  EXPECT_EQ(CssH.GetRange(), 1000u);
  // Asking again for the same state gives the same key, so an unchanged line compares equal to its
  // stored range.
  EXPECT_EQ(Multi.GetRange(), Wide);
}

TEST_F(MultiHighlighter, InvalidExpressionIsRejectedWithItsPosition) {
  try {
    Css->SetStartExpr("a(");
    FAIL() << "no error";
  } catch (const ERegExpr& E) {
    // rfind with start 0 finds the text only at the very beginning, so this checks how the message
    // starts.
    EXPECT_EQ(E.Message().rfind("\"a(\" is not a valid Regular Expression.\rError (pos ", 0), 0u) << E.Message();
    EXPECT_NE(E.Message().find("(pos " + std::to_string(E.CompilerErrorPos) + "):"), std::string::npos);
  }
  // The rejected expression leaves the previous one in force.
  EXPECT_EQ(Css->GetStartExpr(), "<style>");
}

TEST_F(MultiHighlighter, OwnDefaultHighlighterIsRefused) {
  try {
    Multi.SetDefaultHighlighter(&Multi);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "A KlvMultiKlv cannot be its own DefaultHighlighter.");
  }
}

// A change to a scheme's highlighter, to the default highlighter or to a marker attribute must
// each reach the hooked handler exactly once.
TEST_F(MultiHighlighter, InnerAttributeChangesReachTheMultiHighlighterChain) {
  int Count = 0;
  struct TCounter : TObject {
    int* N;
    void Changed(TObject*) { ++*N; }
  } Counter;
  Counter.N = &Count;
  Multi.HookAttrChange(MakeEvent(&Counter, &TCounter::Changed));
  CssH.Identifier->SetForeground(clRed);
  Html.Identifier->SetForeground(clRed);
  Css->GetMarkerAttri()->SetForeground(clBlue);
  EXPECT_EQ(Count, 3);
  // Counter is a local while Multi belongs to the fixture and outlives it, so the handler has to
  // be taken out before the test returns.
  Multi.UnhookAttrChange(MakeEvent(&Counter, &TCounter::Changed));
}

// Gone is destroyed while the scheme still refers to it. The scheme must drop the pointer, and
// without a highlighter its start expression is no longer searched.
TEST_F(MultiHighlighter, FreedSchemeHighlighterIsForgotten) {
  {
    TTestKlv Gone{nullptr, TTestKlv::NoStrings, "G"};
    Js->SetHighlighter(&Gone);
  }
  EXPECT_EQ(Js->GetHighlighter(), nullptr);
  TKlvRange R = 0;
  Scan(Multi, "<script>x", R, true);
  EXPECT_TRUE(Multi.Markers().empty());
}

// Changes one attribute in each place, saves, overwrites all three and loads them again. The
// default highlighter goes under "DefaultHighlighter", a scheme's highlighter under the scheme's
// name, and its marker under "Marker" within that.
TEST_F(MultiHighlighter, RegistryKeepsDefaultMarkersAndSchemeHighlighters) {
  klv::testing::PrivateRegistry Registry{"multi"};
  const std::string Key = "\\Software\\Varmund\\KLV\\HTML";
  Html.Identifier->SetForeground(clRed);
  Css->GetMarkerAttri()->SetBackground(clAqua);
  JsH.Comment->SetStyle({fsUnderline});
  ASSERT_TRUE(Multi.SaveToRegistry(HKEY_CURRENT_USER, Key));
  ASSERT_TRUE(Registry.Restart());
  const std::string Text = klv::testing::ReadFileBytes(Registry.Path() + "/HKEY_CURRENT_USER.reg");
  EXPECT_NE(Text.find("[HKEY_CURRENT_USER\\Software\\Varmund\\KLV\\HTML\\DefaultHighlighter\\HIdentifier]"),
            std::string::npos)
      << Text;
  EXPECT_NE(Text.find("[HKEY_CURRENT_USER\\Software\\Varmund\\KLV\\HTML\\Css\\Marker]"), std::string::npos);
  EXPECT_NE(Text.find("[HKEY_CURRENT_USER\\Software\\Varmund\\KLV\\HTML\\Js\\JComment]"), std::string::npos);

  // Other values are set before loading, so the checks below pass only if the load really brings
  // the stored ones back.
  Html.Identifier->SetForeground(clNone);
  Css->GetMarkerAttri()->SetBackground(clYellow);
  JsH.Comment->SetStyle({});
  ASSERT_TRUE(Multi.LoadFromRegistry(HKEY_CURRENT_USER, Key));
  EXPECT_EQ(Html.Identifier->GetForeground(), clRed);
  EXPECT_EQ(Css->GetMarkerAttri()->GetBackground(), clAqua);
  EXPECT_EQ(JsH.Comment->GetStyle(), TFontStyles{fsUnderline});

  // A scheme without a name cannot be stored; the others still are.
  Js->SetSchemeName("");
  EXPECT_FALSE(Multi.SaveToRegistry(HKEY_CURRENT_USER, Key));
  // Loading fails as a whole for the same reason, yet the named scheme keeps its stored colour.
  EXPECT_FALSE(Multi.LoadFromRegistry(HKEY_CURRENT_USER, Key));
  EXPECT_EQ(Css->GetMarkerAttri()->GetBackground(), clAqua);
}

// Prefix and suffix are matched without regard to case. A leading "TKlv", "TSyn" or plain "T"
// goes, as does a trailing "Klv"; a name with none of them is left as it is.
TEST(HighlighterNames, FriendlyNameDropsPrefixAndSuffix) {
  EXPECT_EQ(HighlighterFriendlyName("TKlvHTMLKlv"), "HTML");
  EXPECT_EQ(HighlighterFriendlyName("TKlvMultiKlv"), "Multi");
  EXPECT_EQ(HighlighterFriendlyName("tklvCssKLV"), "Css");
  EXPECT_EQ(HighlighterFriendlyName("Plain"), "Plain");
  EXPECT_EQ(HighlighterFriendlyName("tsynWord"), "Word");
  EXPECT_EQ(HighlighterFriendlyName("TWordKlv"), "Word");
}

// The order is the default highlighter's attributes, then for each scheme its marker and its
// highlighter's attributes. These come sorted by name, though the highlighter adds Symbol first.
TEST_F(MultiHighlighter, EnumerationNamesEveryAttributeUniquely) {
  // A shared highlighter keeps its number, so the second scheme repeats the "Test2" names instead
  // of starting a "Test3".
  Js->SetHighlighter(&CssH);  // the same highlighter twice
  std::vector<std::string> Names;
  auto Collect = [&Names](TKlvCustomHighlighter*, TKlvHighlighterAttributes*, const std::string& Name,
                          const std::vector<void*>&) {
    Names.push_back(Name);
    return true;
  };
  ASSERT_TRUE(EnumHighlighterAttributes(&Multi, false, Collect, {}));
  const std::vector<std::string> Expected = {
      "Test1.HComment", "Test1.HIdentifier", "Test1.HSpace", "Test1.HSymbol", "Multi1.Marker1",
      "Test2.CComment", "Test2.CIdentifier", "Test2.CSpace", "Test2.CSymbol", "Multi1.Marker2",
      "Test2.CComment", "Test2.CIdentifier", "Test2.CSpace", "Test2.CSymbol"};
  EXPECT_EQ(Names, Expected);
  Names.clear();
  // With duplicates skipped, the four attributes of the second visit to CssH fall away: 14 - 4 =
  // 10.
  ASSERT_TRUE(EnumHighlighterAttributes(&Multi, true, Collect, {}));
  EXPECT_EQ(Names.size(), 10u);
  EXPECT_FALSE(EnumHighlighterAttributes(nullptr, false, Collect, {}));
  int Calls = 0;
  auto StopAtOnce = [&Calls](TKlvCustomHighlighter*, TKlvHighlighterAttributes*, const std::string&,
                             const std::vector<void*>&) {
    ++Calls;
    return false;
  };
  // A callback that returns false ends the enumeration at once and makes the whole call return
  // false.
  EXPECT_FALSE(EnumHighlighterAttributes(&Multi, false, StopAtOnce, {}));
  EXPECT_EQ(Calls, 1);
}

}  // namespace
