// The stretches of a document that declare nothing: its comments and its strings, found by
// a small lexer that knows where each language the code explorer reads begins and ends in
// a page (HTML with PHP, ASP and script blocks; whole PHP, JavaScript, CSS or Perl files).
// A word of a doc comment ("This function inserts ...") or of a message is not a
// declaration, so the scanner asks here before it takes a match.
//
// The lexer keeps its state at resumable points every few kilobytes, so that after an edit
// only the text from the last such point before the edit is read again. In the lines an
// edit only moved (text inserted or removed before them), the last stretches are taken
// over, moved, from the first saved state there that the lexer meets again; the scanner
// takes over the findings of those lines only when their stretches are the same.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace klv::aids {

enum class TQuietKind : uint8_t { Code, Comment, String };

// The language a document starts in, by its file name's extension: a page (markup, with
// code in blocks), or code from its first byte.
enum class TLexStart : uint8_t { Markup, Php, Script, Css, Perl };
TLexStart LexStartFor(const std::string& FileName);

class TQuietMap {
 public:
  // Lexes Text whole.
  void Build(std::string_view Text, TLexStart Start);
  // Text differs from the one last lexed from offset From on (nothing before it changed):
  // keeps what was found before the last resumable point at or before From and lexes the
  // rest. A different start language lexes all. From TailFrom on, Text may be the last
  // one's from TailFrom - Moved on (the lines an edit only moved): the lexing then stops at
  // the first of the last one's resumable points there whose state it meets, the stretches
  // and points from there on the last ones, Moved bytes further. True when the stretches
  // that end after TailFrom are the last text's that ended after TailFrom - Moved, moved
  // (one open across TailFrom counted from there), so that what was found in those lines
  // reads there as it did.
  // Wall: Text is held only up to here (a copy that left its end out): an update that would
  // read past it before it meets such a point stops, the map left as it was
  // (StoppedAtWall), to be asked again with more of the text held.
  bool Update(std::string_view Text, TLexStart Start, int64_t From, int64_t TailFrom = INT64_MAX, int64_t Moved = 0,
              int64_t Wall = INT64_MAX);
  bool StoppedAtWall() const { return FWalled; }
  // Where such an update begins to read (it reads the byte before too).
  int64_t ResumeAt(TLexStart Start, int64_t From) const;
  void Clear();

  // What the byte at P is in. Walks forward from the last answer, so a pass that asks in
  // increasing order costs one walk over the stretches.
  TQuietKind KindAt(int64_t P) const;

  // [Start, End). Offsets of 32 bits: the scanner reads no text of 2 GB or more, and a big
  // document has millions of stretches.
  struct TSpan {
    uint32_t Start = 0, End = 0;
    TQuietKind Kind = TQuietKind::Comment;
  };
  static_assert(sizeof(TSpan) == 12);
  const std::vector<TSpan>& Spans() const { return FSpans; }
  // The bytes the last Build or Update read.
  int64_t LastLexed() const { return FLexed; }

  // Where the lexer stands between two bytes: the language, where it returns to, and the
  // stretch open there.
  struct TState {
    uint8_t Mode = 0;
    uint8_t Outer = 0;    // the mode a PHP block inside a script returns to
    uint8_t Inside = 0;   // 0 none, else the kind of stretch open
    char Quote = 0;       // the closing quote of an open string
    int64_t OpenAt = 0;   // where the open stretch began
    std::string HereDoc;  // the closing label of an open heredoc
  };

 private:
  struct TPoint {
    int64_t Offset = 0;
    size_t Spans = 0;
    TState State;
  };
  // The last lexing's points after where an update resumes, which it takes over once it
  // meets one of those points' state, with the stretches from there on. Those stay where
  // they stand in FSpans (a big document's are millions: copied at each letter typed, they
  // cost more than the lexing) while the new ones go to Fresh, spliced in at the end.
  struct TResync {
    int64_t TailFrom = 0, Moved = 0;
    int64_t CutAt = 0;  // the update's TailFrom
    std::vector<TPoint> Points;
    size_t Head = 0;     // FSpans before this are kept; the last lexing's follow
    size_t WasFrom = 0;  // the first of the last stretches that ended after CutAt - Moved
    std::vector<TSpan> Fresh;
    size_t Next = 0;  // the next point to meet
    bool Holds = false;
    // The lexing stops this close to the wall (a decision reads a few bytes ahead; one that
    // reads further moves past what it read).
    int64_t Wall = INT64_MAX;
    bool Walled = false;
  };
  static constexpr int64_t kWallGuard = 64;
  void Lex(std::string_view Text, int64_t From, TState State, TResync* Resync = nullptr);
  // Whether the fresh stretches that end after R.CutAt are the last ones from R.WasFrom up to
  // Upto, moved.
  bool FreshMatches(const TResync& R, size_t Upto) const;
  static TState StateAtStart(TLexStart Start);
  // Whether the lexer at Offset in State goes on as R's next point did (a point passed is
  // skipped); if so, the rest is taken over.
  bool Resynced(int64_t Offset, const TState& State, TResync& R);

  TLexStart FStart = TLexStart::Markup;
  std::vector<TSpan> FSpans;
  std::vector<TPoint> FPoints;
  mutable size_t FCursor = 0;
  int64_t FLexed = 0;
  bool FWalled = false;
};

}  // namespace klv::aids
