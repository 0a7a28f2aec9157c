// The edit control with a highlighter: ranges kept per line and rescanned only as far as
// they change, brackets inside strings and comments skipped, tokens found at positions,
// and token colours painted; plus input-method strings and auto-scroll.
#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "editor/KlvEdit.h"
#include "platform/win32.h"

using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;

namespace {

// Words, blanks, "strings", symbols, and /* comments */ that may span lines (range 1).
class TMiniKlv : public TKlvCustomHighlighter {
  KLV_CLASS(TMiniKlv, TKlvCustomHighlighter)
 public:
  explicit TMiniKlv(TComponent* AOwner) : TKlvCustomHighlighter(AOwner) {
    Comment = new TKlvHighlighterAttributes("Comment");
    Comment->SetForeground(clGreen);
    Str = new TKlvHighlighterAttributes("String");
    Str->SetForeground(clRed);
    Str->SetBackground(clYellow);
    Ident = new TKlvHighlighterAttributes("Identifier");
    Space = new TKlvHighlighterAttributes("Space");
    Symbol = new TKlvHighlighterAttributes("Symbol");
    for (TKlvHighlighterAttributes* A : {Comment, Str, Ident, Space, Symbol}) AddAttribute(A);
  }
  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const override {
    switch (Index) {
      case DefaultAttrComment: return Comment;
      case DefaultAttrString: return Str;
      case DefaultAttrIdentifier: return Ident;
      case DefaultAttrWhitespace: return Space;
      case DefaultAttrSymbol: return Symbol;
      default: return nullptr;
    }
  }
  bool IsEndOfLine() const override { return FPos >= int32_t(FLine.size()); }
  TKlvRange GetRange() const override { return FInComment ? 1 : 0; }
  void SetRange(TKlvRange Value) override { FInComment = Value == 1; }
  void ResetRange() override { FInComment = false; }
  std::string GetTokenText() const override { return std::string(FLine.substr(size_t(FPos), size_t(FEnd - FPos))); }
  TKlvHighlighterAttributes* GetTokenAttribute() const override { return FAttr; }
  int32_t GetTokenKind() const override { return FAttr == Str ? 1 : 0; }
  int32_t GetTokenPos() const override { return FPos; }
  void NextToken() override {
    FPos = FEnd;
    Scan();
  }
  void SetLine(std::string_view NewValue, int32_t) override {
    ++Scans;
    FLine = KeepLine(NewValue);
    FPos = 0;
    Scan();
  }
  int Scans = 0;
  TKlvHighlighterAttributes *Comment, *Str, *Ident, *Space, *Symbol;

 private:
  void Scan() {
    const int32_t N = int32_t(FLine.size());
    if (FPos >= N) return;
    FEnd = FPos;
    auto At = [&](int32_t I) { return I < N ? FLine[size_t(I)] : '\0'; };
    if (FInComment || (At(FPos) == '/' && At(FPos + 1) == '*')) {
      if (!FInComment) FEnd += 2;
      FInComment = true;
      while (FEnd < N && !(At(FEnd) == '*' && At(FEnd + 1) == '/')) ++FEnd;
      if (FEnd < N) {
        FEnd += 2;
        FInComment = false;
      }
      FAttr = Comment;
    } else if (At(FPos) == '"') {
      ++FEnd;
      while (FEnd < N && At(FEnd) != '"') ++FEnd;
      if (FEnd < N) ++FEnd;
      FAttr = Str;
    } else if (At(FPos) == ' ') {
      while (At(FEnd) == ' ') ++FEnd;
      FAttr = Space;
    } else if (std::isalnum(static_cast<unsigned char>(At(FPos)))) {
      while (std::isalnum(static_cast<unsigned char>(At(FEnd)))) ++FEnd;
      FAttr = Ident;
    } else {
      ++FEnd;
      FAttr = Symbol;
    }
  }
  std::string_view FLine;
  int32_t FPos = 0, FEnd = 0;
  bool FInComment = false;
  TKlvHighlighterAttributes* FAttr = nullptr;
};
KLV_CLASS_IMPL(TMiniKlv)

uint32_t Rgb(TColor C) {
  const COLORREF R = ColorToRGB(C);
  return (uint32_t(GetRValue(R)) << 16) | (uint32_t(GetGValue(R)) << 8) | GetBValue(R);
}

class KlvEditHighlightTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(500, 300);
    Edit = new TKlvEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBorderStyle(kbsNone);
    Edit->SetBounds(0, 0, 400, 200);
    Hl = new TMiniKlv(Form.get());
    Edit->SetHighlighter(Hl);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }
  TOwned<TForm> Form;
  TKlvEdit* Edit = nullptr;
  TMiniKlv* Hl = nullptr;
};

TEST_F(KlvEditHighlightTest, RangesAreKeptAndRescannedOnlyAsFarAsTheyChange) {
  std::string T;
  for (int I = 0; I < 200; ++I) T += "word \"s\" x\r\n";
  Edit->GetLines()->SetText(T);
  EXPECT_EQ(Edit->GetLines()->GetRange(5), 0);
  // Opening a comment on line 3 changes the ranges of every line below.
  Edit->SetCaretXY(BufferCoord(1, 3));
  Hl->Scans = 0;
  Edit->SetSelText("/*");
  EXPECT_EQ(Edit->GetLines()->GetRange(2), 1);
  EXPECT_EQ(Edit->GetLines()->GetRange(150), 1);
  // Typing inside a line whose end range does not change scans that line only.
  Edit->SetCaretXY(BufferCoord(2, 1));
  Hl->Scans = 0;
  Edit->CommandProcessor(ecChar, 'q', nullptr);
  EXPECT_LE(Hl->Scans, 2);
  // Closing the comment again brings the ranges back.
  Edit->SetCaretXY(BufferCoord(1, 3));
  Edit->CommandProcessor(ecDeleteChar, '\0', nullptr);
  Edit->CommandProcessor(ecDeleteChar, '\0', nullptr);
  EXPECT_EQ(Edit->GetLines()->GetRange(150), 0);
}

// The stored range of every line is what a scan of the whole text from its start gives.
void ExpectRangesOfAFullScan(TKlvEdit* Edit, TMiniKlv* Hl, const char* Step) {
  TKlvEditStringList* L = Edit->GetLines();
  Hl->ResetRange();
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    Hl->SetLine(L->GetLineView(I), I);
    Hl->SkipToEol();
    ASSERT_EQ(L->GetRange(I), intptr_t(Hl->GetRange())) << Step << ", line " << I;
  }
}

TEST_F(KlvEditHighlightTest, BlocksOfLinesAreScannedOnceAndLeaveTheRangesOfAFullScan) {
  // Comments over several lines: a line's state hangs on every line before it.
  std::string Block;
  for (int I = 0; I < 400; ++I) Block += I % 7 == 0 ? "a /* open\r\n" : I % 7 == 3 ? "shut */ b\r\n" : "x \"s\" y\r\n";
  struct TCase {
    const char* Name;
    std::string Before;  // the document the block goes into
    TBufferCoord At;
  } Cases[] = {
      {"into an empty document", "", BufferCoord(1, 1)},
      {"into the middle of a comment", "one /*\r\ntwo\r\nthree */\r\nfour\r\n", BufferCoord(1, 2)},
      {"before an open comment", "a\r\nb /*\r\nc\r\n", BufferCoord(1, 1)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Edit->GetLines()->SetText(C.Before);
    Edit->ClearUndo();
    Edit->SetCaretXY(C.At);
    Hl->Scans = 0;
    Edit->SetSelText(Block);
    ExpectRangesOfAFullScan(Edit, Hl, "paste");
    // Each line once, and the lines behind it until they settle: not once per line pasted.
    EXPECT_LT(Hl->Scans, 3 * Edit->GetLines()->GetCount());
    const std::string Pasted = Edit->GetAllText();
    Edit->SelectAll();
    Edit->SetSelText("");
    ExpectRangesOfAFullScan(Edit, Hl, "delete all");
    Hl->Scans = 0;
    Edit->Undo();
    EXPECT_EQ(Edit->GetAllText(), Pasted);
    ExpectRangesOfAFullScan(Edit, Hl, "undo of the delete");
    EXPECT_LT(Hl->Scans, 3 * Edit->GetLines()->GetCount());
    Edit->Undo();
    ExpectRangesOfAFullScan(Edit, Hl, "undo of the paste");
    Edit->Redo();
    EXPECT_EQ(Edit->GetAllText(), Pasted);
    ExpectRangesOfAFullScan(Edit, Hl, "redo of the paste");
  }
}

TEST_F(KlvEditHighlightTest, BracketsInStringsAndCommentsAreSkipped) {
  Edit->GetLines()->SetText("f(a, \"(\", b /* ) */)");
  EXPECT_EQ(Edit->GetMatchingBracketAt(BufferCoord(2, 1)), BufferCoord(20, 1));
  EXPECT_EQ(Edit->GetMatchingBracketAt(BufferCoord(20, 1)), BufferCoord(2, 1));
}

TEST_F(KlvEditHighlightTest, TokenAtAPosition) {
  Edit->GetLines()->SetText("ab \"str\" cd");
  std::string Token;
  int32_t Kind = 0, Start = 0;
  TKlvHighlighterAttributes* A = nullptr;
  ASSERT_TRUE(Edit->GetTokenAt(BufferCoord(5, 1), Token, Kind, Start, A));
  EXPECT_EQ(Token, "\"str\"");
  EXPECT_EQ(Kind, 1);
  EXPECT_EQ(Start, 4);
  EXPECT_EQ(A, Hl->Str);
  EXPECT_FALSE(Edit->GetTokenAt(BufferCoord(40, 1), Token, Kind, Start, A));
  EXPECT_EQ(A, nullptr);
}

TEST_F(KlvEditHighlightTest, TokenColoursArePainted) {
  Edit->GetLines()->SetText("ab \"str\" cd");
  Pump();
  const int32_t CW = Edit->GetCharWidth(), LH = Edit->GetLineHeight(), X0 = Edit->GetGutterWidth() + 2;
  // The string's background, and the default background around it.
  EXPECT_EQ(pt::ClientPixel(Edit->GetHandle(), X0 + 5 * CW + CW / 2, LH - 1), Rgb(clYellow));
  EXPECT_EQ(pt::ClientPixel(Edit->GetHandle(), X0 + 1 * CW + CW / 2, LH - 1), Rgb(clWindow));
  // Some of the string's glyph pixels are red.
  int Red = 0;
  for (int Y = 0; Y < LH; ++Y)
    for (int X = X0 + 4 * CW; X < X0 + 7 * CW; ++X) Red += pt::ClientPixel(Edit->GetHandle(), X, Y) == Rgb(clRed);
  EXPECT_GT(Red, 0);
  // A selection over the string draws in the selected colours.
  Edit->SetCaretXY(BufferCoord(9, 1));
  Edit->SetBlockBegin(BufferCoord(4, 1));
  Edit->SetBlockEnd(BufferCoord(9, 1));
  Pump();
  EXPECT_EQ(pt::ClientPixel(Edit->GetHandle(), X0 + 5 * CW + CW / 2, LH - 1), Rgb(clHighlight));
}

TEST_F(KlvEditHighlightTest, InputMethodStringsInsertOnceAndUndoTogether) {
  Edit->SetHighlighter(nullptr);
  Edit->GetLines()->SetText("abc");
  Edit->ClearUndo();
  Edit->SetCaretXY(BufferCoord(2, 1));
  std::string S = "XYZ";
  Edit->CommandProcessor(ecImeStr, '\0', &S);
  EXPECT_EQ(Edit->GetLines()->Get(0), "aXYZbc");
  EXPECT_EQ(Edit->GetCaretX(), 5);
  Edit->SetInsertMode(false);
  S = "12";
  Edit->CommandProcessor(ecImeStr, '\0', &S);
  EXPECT_EQ(Edit->GetLines()->Get(0), "aXYZ12");
  Edit->Undo();
  EXPECT_EQ(Edit->GetLines()->Get(0), "aXYZbc");
  Edit->Redo();
  EXPECT_EQ(Edit->GetLines()->Get(0), "aXYZ12");
}

TEST_F(KlvEditHighlightTest, DraggingBelowTheWindowScrollsByTicks) {
  std::string T;
  for (int I = 0; I < 300; ++I) T += "line\r\n";
  Edit->GetLines()->SetText(T);
  const TPoint Down = ScreenPoint(Edit, Edit->GetGutterWidth() + 10, 5);
  pt::MouseDown(Down.x, Down.y);
  Pump();
  const int32_t LH = Edit->GetLineHeight();
  const TPoint Below = ScreenPoint(Edit, Edit->GetGutterWidth() + 10, Edit->GetLinesInWindow() * LH + 2);
  pt::MouseMove(Below.x, Below.y);
  Pump();
  EXPECT_TRUE(Edit->AutoScrollRunning());
  EXPECT_EQ(Edit->GetScrollDeltas().y, 1);
  const int32_t Top = Edit->GetTopLine();
  Edit->ScrollTimerHandler(nullptr);
  EXPECT_EQ(Edit->GetTopLine(), Top + 1);
  // Further below scrolls more rows per tick.
  const TPoint Far = ScreenPoint(Edit, Edit->GetGutterWidth() + 10, Edit->GetLinesInWindow() * LH + 3 * LH + 2);
  pt::MouseMove(Far.x, Far.y);
  Pump();
  EXPECT_EQ(Edit->GetScrollDeltas().y, 4);
  pt::MouseUp(Far.x, Far.y);
  Pump();
  EXPECT_FALSE(Edit->AutoScrollRunning());
  EXPECT_GT(Edit->GetSelText().size(), 0u);
}

}  // namespace
