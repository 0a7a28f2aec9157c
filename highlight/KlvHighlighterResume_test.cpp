// Scans resumed inside a line give what a scan from the line's start gives: for every
// language and the multi-language highlighter over random text, from every place a scan
// can be resumed at, with windows small enough that tokens are cut and windows opened
// again; the states kept inside long lines stay exact through random edits, in the line
// buffer and in the edit control (its ranges, and the colours it paints).
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditLongLines.h"
#include "editor/KlvEditTextBuffer.h"
#include "highlight/KlvHighlighterShared.h"
#include "platform/win32.h"

using klv::editor::TKlvLongLineStates;
using klv::editor::TKlvWindowScan;
using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;

namespace {

// The random texts' seed: KLV_RESUME_SEED=N runs the tests on other texts.
uint32_t Seed(uint32_t Default) {
  const char* S = std::getenv("KLV_RESUME_SEED");
  return S ? Default + uint32_t(std::atoi(S)) * 1000u : Default;
}

struct TTok {
  int32_t Pos, Len;
  TKlvHighlighterAttributes* Attr;
  bool operator==(const TTok&) const = default;
};

[[maybe_unused]] std::ostream& operator<<(std::ostream& S, const TTok& T) {
  return S << "{" << T.Pos << "+" << T.Len << " " << (T.Attr ? T.Attr->GetName() : "-") << "}";
}

// Words and blanks with a tag or a reference now and then: runs of text far longer than
// the windows of a scan, which are cut where they go on alike.
std::string RandomProse(std::mt19937& Rnd, size_t Size) {
  static const char* const Marks[] = {"<b>", "</b>", "&amp;", "&", "<?php $a; ?>", "<!-- c -->", "\"", "/*", "*/"};
  std::string T;
  while (T.size() < Size) {
    if (Rnd() % 60 == 0) T += Marks[Rnd() % std::size(Marks)];
    T.append(1 + Rnd() % 9, char('a' + Rnd() % 26));
    T += ' ';
  }
  T.resize(Size);
  return T;
}

// Pieces that mean something to one language or another, and plain text between them.
std::string RandomText(std::mt19937& Rnd, size_t Size) {
  static const char* const Pieces[] = {
      "<",       ">",        "</",    "/>",   "<?php ",  "<?",        "?>",        "<script>", "</script>",
      "<style>", "</style>", "<!--",  "-->",  "/*",      "*/",        "//",        "#",        "\"",
      "'",       "`",        "\\",    "\\\\", "&amp;",   "&",         ";",         "=",        "{",
      "}",       "(",        ")",     "[",    "]",       "<<<EOT",    "EOT;",      "$x",       "${a}",
      "@",       ":",        ".",     ",",    "0x1F",    "12.5",      "function",  "var",      "if",
      "class",   "div",      "color", "DEF",  "Shape",   "<!DOCTYPE", "<![CDATA[", "]]>",      " ",
      "  ",      "\t",       "abc",   "x",    "q=\"v\"", "/re/",      "=~",        "sub",      "end"};
  std::string T;
  while (T.size() < Size) {
    if (Rnd() % 200 == 0)
      T += '\0';
    else
      T += Pieces[Rnd() % std::size(Pieces)];
  }
  T.resize(Size);
  return T;
}

struct THighlighters {
  TKlvSharedHighlighters Shared;
  TKlvMultiKlv Multi{nullptr};
  THighlighters() { Shared.ConfigureHtmlMulti(&Multi); }
  TKlvCustomHighlighter* ByName(const std::string& Name) {
    return Name == "multi" ? static_cast<TKlvCustomHighlighter*>(&Multi) : Shared.ByName(Name);
  }
};

THighlighters& Highlighters() {
  static THighlighters* H = new THighlighters();
  return *H;
}

// The tokens of a line scanned whole from its start state, and the range at its end.
std::vector<TTok> FullScan(TKlvCustomHighlighter* H, std::string_view Line, bool Reset, TKlvRange Before,
                           TKlvRange& End) {
  if (Reset)
    H->ResetRange();
  else
    H->SetRange(Before);
  H->SetLine(Line, 0);
  std::vector<TTok> R;
  while (!H->IsEndOfLine()) {
    R.push_back({H->GetTokenPos(), H->GetTokenLength(), H->GetTokenAttribute()});
    H->NextToken();
  }
  End = H->GetRange();
  return R;
}

// What the tokens from Pos on draw: the attribute of each byte (a long token may come in
// pieces, an empty one draws nothing). The tokens must tile the line from where they start.
std::vector<TKlvHighlighterAttributes*> Colours(const std::vector<TTok>& Toks, int32_t From) {
  std::vector<TKlvHighlighterAttributes*> C;
  int32_t At = Toks.empty() ? From : Toks.front().Pos;
  for (const TTok& T : Toks) {
    EXPECT_EQ(T.Pos, At) << "tokens do not tile the line";
    At = T.Pos + T.Len;
    for (int32_t I = T.Pos; I < T.Pos + T.Len; ++I)
      if (I >= From) C.push_back(T.Attr);
  }
  return C;
}

std::vector<TTok> Rest(TKlvLineScan& S, TKlvRange& End) {
  std::vector<TTok> R;
  while (!S.AtEnd()) {
    R.push_back({S.TokenPos(), S.TokenLength(), S.TokenAttribute()});
    S.Next();
  }
  End = S.Range();
  return R;
}

class WindowSize {
 public:
  explicit WindowSize(int32_t Size) : FSaved(TKlvWindowScan::WindowSize) { TKlvWindowScan::WindowSize = Size; }
  ~WindowSize() { TKlvWindowScan::WindowSize = FSaved; }

 private:
  int32_t FSaved;
};

class ResumedScan : public ::testing::TestWithParam<std::string> {};

TEST_P(ResumedScan, FromEveryPlaceGivesTheTokensAndEndOfAScanFromTheStart) {
  TKlvCustomHighlighter* H = Highlighters().ByName(GetParam());
  ASSERT_TRUE(H);
  ASSERT_TRUE(H->CanResume());
  std::unique_ptr<TKlvLineScan> Scan = H->NewLineScan();
  ASSERT_TRUE(Scan);
  std::mt19937 Rnd(Seed(7));
  for (int32_t Window : {100, 1000, 32768}) {
    WindowSize Size(Window);
    for (int Round = 0; Round < 12; ++Round) {
      SCOPED_TRACE("window " + std::to_string(Window) + " round " + std::to_string(Round));
      // The start state of a line that follows another one (inside a comment, a string,
      // a scheme ...), or the first line's.
      const bool Reset = Round % 3 == 0;
      TKlvRange Before = 0;
      if (!Reset) FullScan(H, RandomText(Rnd, 40 + Rnd() % 200), true, 0, Before);
      const std::string Line =
          Round % 4 == 3 ? RandomProse(Rnd, 500 + Rnd() % 3000) : RandomText(Rnd, 500 + Rnd() % 3000);
      TKlvRange WholeEnd = 0;
      const std::vector<TTok> Whole = FullScan(H, Line, Reset, Before, WholeEnd);

      std::vector<int32_t> Facts;
      Scan->LineFacts(Line, Facts);
      TKlvScanPoint Start;
      Scan->StartPoint(Reset, Before, Start);
      // From the start, saving the state after every token where the scan can go on.
      std::vector<TKlvScanPoint> Points;
      Scan->Resume(Line, Facts, 0, Start);
      std::vector<TTok> FromStart;
      while (!Scan->AtEnd()) {
        FromStart.push_back({Scan->TokenPos(), Scan->TokenLength(), Scan->TokenAttribute()});
        TKlvScanPoint P;
        if (Scan->Save(P)) Points.push_back(P);
        Scan->Next();
      }
      EXPECT_EQ(Colours(FromStart, 0), Colours(Whole, 0));
      EXPECT_EQ(Scan->Range(), WholeEnd);
      ASSERT_FALSE(Points.empty());
      // From every fourth of them (and the last): the rest of the whole scan.
      for (size_t I = 0; I < Points.size();
           I += (I + 1 == Points.size() ? 1 : std::min<size_t>(4, Points.size() - 1 - I))) {
        const TKlvScanPoint& P = Points[I];
        H->ResetRange();  // whatever the instance held before is not to matter
        Scan->Resume(Line, Facts, 0, P);
        TKlvRange End = 0;
        const std::vector<TTok> Got = Rest(*Scan, End);
        ASSERT_TRUE(Got.empty() || Got.front().Pos == P.Pos);
        ASSERT_EQ(Colours(Got, P.Pos), Colours(Whole, P.Pos))
            << "resumed at " << P.Pos << " in " << Line.substr(size_t(P.Pos), 80) << " own " << P.Own[0] << ","
            << P.Own[1] << "," << P.Own[2];
        ASSERT_EQ(End, WholeEnd) << "resumed at " << P.Pos;
        if (I + 1 == Points.size()) break;
      }
    }
  }
}

// A long token (a run of text, a comment) may be cut where its language says it goes on
// alike: from every such place a scan gives the colours and the end of the whole scan.
TEST_P(ResumedScan, FromEveryPlaceInsideATokenThatCanBeCut) {
  TKlvCustomHighlighter* H = Highlighters().ByName(GetParam());
  std::unique_ptr<TKlvLineScan> Scan = H->NewLineScan();
  std::mt19937 Rnd(Seed(9));
  size_t Cuts = 0;
  for (int Round = 0; Round < 16; ++Round) {
    SCOPED_TRACE("round " + std::to_string(Round));
    const bool Reset = Round % 2 == 0;
    TKlvRange Before = 0;
    if (!Reset) FullScan(H, RandomProse(Rnd, 100 + Rnd() % 100), true, 0, Before);
    const std::string Line = Round % 4 < 2 ? RandomProse(Rnd, 1500) : RandomText(Rnd, 1500);
    TKlvRange WholeEnd = 0;
    const std::vector<TTok> Whole = FullScan(H, Line, Reset, Before, WholeEnd);
    std::vector<int32_t> Facts;
    Scan->LineFacts(Line, Facts);
    TKlvScanPoint Start;
    Scan->StartPoint(Reset, Before, Start);
    Scan->Resume(Line, Facts, 0, Start);
    std::vector<TKlvScanPoint> Inside;
    while (!Scan->AtEnd()) {
      for (int32_t At = Scan->TokenPos() + 1; At < Scan->TokenPos() + Scan->TokenLength(); ++At) {
        TKlvScanPoint P;
        if (Scan->SaveInside(At, P)) Inside.push_back(P);
      }
      Scan->Next();
    }
    Cuts += Inside.size();
    for (const TKlvScanPoint& P : Inside) {
      Scan->Resume(Line, Facts, 0, P);
      TKlvRange End = 0;
      const std::vector<TTok> Got = Rest(*Scan, End);
      ASSERT_EQ(Colours(Got, P.Pos), Colours(Whole, P.Pos)) << "cut at " << P.Pos;
      ASSERT_EQ(End, WholeEnd) << "cut at " << P.Pos;
    }
  }
  // Only the languages that know how to cut a token do (HTML, also in the multi-language
  // highlighter, script comments and strings, style comments).
  if (GetParam() == "html" || GetParam() == "multi" || GetParam() == "js" || GetParam() == "css")
    EXPECT_GT(Cuts, 1000u);
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, ResumedScan,
                         ::testing::Values("html", "xml", "vrml", "css", "php", "perl", "java", "js", "vbs", "multi"));

// The multi-language highlighter resumes only where its markers are plain texts.
TEST(ResumedScanMulti, MarkersThatAreExpressionsScanWhole) {
  TKlvSharedHighlighters Shared;
  TKlvMultiKlv Multi(nullptr);
  Shared.ConfigureHtmlMulti(&Multi);
  EXPECT_TRUE(Multi.CanResume());
  Multi.GetSchemes()->GetScheme(2)->SetStartExpr("<\\?(php)?");
  EXPECT_FALSE(Multi.CanResume());
  EXPECT_EQ(Multi.NewLineScan(), nullptr);
}

// ---- The states kept inside long lines --------------------------------------------------

class LongLineSizes {
 public:
  LongLineSizes(int32_t MinLength, int32_t Spacing)
      : FMin(TKlvLongLineStates::MinLength), FSpacing(TKlvLongLineStates::Spacing) {
    TKlvLongLineStates::MinLength = MinLength;
    TKlvLongLineStates::Spacing = Spacing;
  }
  ~LongLineSizes() {
    TKlvLongLineStates::MinLength = FMin;
    TKlvLongLineStates::Spacing = FSpacing;
  }

 private:
  int32_t FMin, FSpacing;
};

// A line buffer whose changes reach the kept states as the edit control passes them on.
struct TBufferWithStates {
  TKlvEditStringList Lines;
  TKlvLongLineStates States;
  TBufferWithStates() {
    Lines.OnPut = [this](TObject*, int32_t Index, int32_t Count) {
      for (int32_t I = Index; I < Index + Count; ++I) States.LinePut(Lines, I);
    };
    Lines.OnInserted = [this](TObject*, int32_t Index, int32_t Count) { States.LinesInserted(Index, Count); };
    Lines.OnDeleted = [this](TObject*, int32_t Index, int32_t Count) { States.LinesDeleted(Index, Count); };
  }
  // The ranges as a scan of every line from the first gives them.
  void ScanAll(TKlvCustomHighlighter* H) {
    H->ResetRange();
    for (int32_t I = 0; I < Lines.GetCount(); ++I) {
      H->SetLine(Lines.GetLineView(I), I);
      H->SkipToEol();
      Lines.PutRange(I, intptr_t(H->GetRange()));
    }
  }
};

class LongLineStates : public ::testing::TestWithParam<std::string> {};

TEST_P(LongLineStates, StayExactThroughRandomEdits) {
  TKlvCustomHighlighter* H = Highlighters().ByName(GetParam());
  LongLineSizes Sizes(5000, 300);
  std::mt19937 Rnd(Seed(11));
  TBufferWithStates B;
  B.Lines.Add(RandomText(Rnd, 120));
  B.Lines.Add(RandomText(Rnd, 20000));
  B.Lines.Add(RandomText(Rnd, 80));
  B.Lines.Add(RandomText(Rnd, 9000));
  B.Lines.Add(RandomProse(Rnd, 40000));
  int Resumed = 0;
  for (int Step = 0; Step < 150; ++Step) {
    SCOPED_TRACE("step " + std::to_string(Step));
    // An edit: mostly a few bytes replaced in a long line (a key, a paste, a deletion),
    // now and then a line written whole, inserted or deleted.
    const unsigned Kind = Rnd() % 20;
    if (Kind == 0 && B.Lines.GetCount() < 8) {
      B.Lines.Insert(int32_t(Rnd() % uint32_t(B.Lines.GetCount() + 1)), RandomText(Rnd, 30 + Rnd() % 8000));
    } else if (Kind == 1 && B.Lines.GetCount() > 2) {
      B.Lines.Delete(int32_t(Rnd() % uint32_t(B.Lines.GetCount())));
    } else if (Kind == 2) {
      const int32_t L = int32_t(Rnd() % uint32_t(B.Lines.GetCount()));
      B.Lines.Put(L, RandomText(Rnd, 30 + Rnd() % 12000));
    } else {
      // A key in one of the long lines.
      std::vector<int32_t> Long;
      for (int32_t I = 0; I < B.Lines.GetCount(); ++I)
        if (B.Lines.GetLineLength(I) >= TKlvLongLineStates::MinLength) Long.push_back(I);
      if (Long.empty()) Long.push_back(0);
      const int32_t L = Long[Rnd() % Long.size()];
      const int32_t Len = B.Lines.GetLineLength(L);
      const int32_t Pos = int32_t(Rnd() % uint32_t(Len + 1));
      const int32_t Count = Kind < 8 ? 0 : std::min<int32_t>(Len - Pos, int32_t(Rnd() % 12));
      B.Lines.PutPart(L, Pos, Count, Kind % 3 == 0 ? std::string() : RandomText(Rnd, 1 + Rnd() % 10));
    }
    // The ranges the lines end with through the kept states equal a whole scan's ...
    B.ScanAll(H);
    H->ResetRange();
    for (int32_t I = 0; I < B.Lines.GetCount(); ++I) {
      const TKlvRange Want = TKlvRange(B.Lines.GetRange(I));
      ASSERT_EQ(B.States.ScanLine(H, B.Lines, I), Want) << "line " << I;
    }
    // ... and so do the tokens from a place in each long line on, with their colours.
    for (int32_t I = 0; I < B.Lines.GetCount(); ++I) {
      const std::string Line(B.Lines.GetLineView(I));
      if (int32_t(Line.size()) < TKlvLongLineStates::MinLength) continue;
      const int32_t At = int32_t(Rnd() % Line.size());
      TKlvLineScan* S = B.States.ScanAt(H, B.Lines, I, At);
      ASSERT_TRUE(S);
      ASSERT_LE(S->TokenPos(), At);
      TKlvRange End = 0, WholeEnd = 0;
      const std::vector<TTok> Got = Rest(*S, End);
      const std::vector<TTok> Whole =
          FullScan(H, Line, I == 0, I == 0 ? 0 : TKlvRange(B.Lines.GetRange(I - 1)), WholeEnd);
      ASSERT_EQ(Colours(Got, Got.front().Pos), Colours(Whole, Got.front().Pos)) << "line " << I << " at " << At;
      ASSERT_EQ(End, WholeEnd);
      if (S != nullptr && Got.front().Pos > 0) ++Resumed;
    }
  }
  // (Most scans started inside the line: the states were used, not only kept.)
  EXPECT_GT(Resumed, 20);
}

INSTANTIATE_TEST_SUITE_P(Highlighters, LongLineStates, ::testing::Values("multi", "js", "php", "css"));

// ---- In the edit control ----------------------------------------------------------------

class LongLineEditTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(420, 260);
    Edit = new TKlvEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBorderStyle(kbsNone);
    Edit->SetBounds(0, 0, 400, 240);
    Edit->SetHighlighter(&Highlighters().Multi);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Edit->SetHighlighter(nullptr);
    Form.reset();
    ControlTest::TearDown();
  }
  // The client area's pixels as painted now.
  std::vector<uint32_t> Pixels() {
    Edit->Invalidate();
    Edit->Update();
    std::vector<uint32_t> P;
    for (int Y = 0; Y < 240; Y += 2)
      for (int X = 0; X < 400; ++X) P.push_back(pt::ClientPixel(Edit->GetHandle(), X, Y));
    return P;
  }
  TOwned<TForm> Form;
  TKlvEdit* Edit = nullptr;
};

TEST_F(LongLineEditTest, KeysInAWrappedLongLinePaintAndRangeAsAWholeScanDoes) {
  LongLineSizes Sizes(5000, 500);
  std::mt19937 Rnd(Seed(3));
  const std::string Long = RandomProse(Rnd, 20000) + RandomText(Rnd, 10000);
  Edit->GetLines()->SetText("<p>before</p>\n" + Long + "\n<p>after <?php echo 1; ?></p>\n" + RandomText(Rnd, 200));
  Edit->SetWordWrap(true);
  const char* const Keys[] = {"a", "<", "?", ">", "/", "*", "\"", "'", "<?", "?>", "<style>", "</script>", "-->"};
  for (int Step = 0; Step < 40; ++Step) {
    SCOPED_TRACE("step " + std::to_string(Step));
    const int32_t Len = Edit->GetLines()->GetLineLength(1);
    Edit->SetCaretXY(BufferCoord(1 + int32_t(Rnd() % uint32_t(Len + 1)), 2));
    Edit->EnsureCursorPosVisible();
    if (Rnd() % 4 == 0) {
      Edit->CommandProcessor(ecDeleteLastChar, '\0', nullptr);
    } else {
      for (const char* K = Keys[Rnd() % std::size(Keys)]; *K; ++K) Edit->CommandProcessor(ecChar, *K, nullptr);
    }
    const std::vector<uint32_t> Kept = Pixels();
    // The line's ranges are the ones a scan of every line gives (the control's exact
    // range: the background scan may not have come this far yet).
    std::vector<TKlvRange> Ranges;
    for (int32_t I = 0; I < Edit->GetLines()->GetCount(); ++I) Ranges.push_back(TKlvRange(Edit->GetLineRange(I)));
    TKlvCustomHighlighter* H = &Highlighters().Multi;
    H->ResetRange();
    for (int32_t I = 0; I < Edit->GetLines()->GetCount(); ++I) {
      H->SetLine(Edit->GetLines()->GetLineView(I), I);
      H->SkipToEol();
      ASSERT_EQ(Ranges[size_t(I)], H->GetRange()) << "line " << I;
    }
    // The same rows painted with every line scanned from its start.
    {
      LongLineSizes Whole(INT32_MAX, 500);
      ASSERT_EQ(Kept, Pixels());
    }
  }
  // Without word wrap, scrolled to places along the line.
  Edit->SetWordWrap(false);
  for (int32_t Left : {1, 7000, 15003, 29950}) {
    SCOPED_TRACE("left " + std::to_string(Left));
    Edit->SetTopLine(1);
    Edit->SetLeftChar(Left);
    ASSERT_EQ(Edit->GetLeftChar(), Left);
    const std::vector<uint32_t> Kept = Pixels();
    LongLineSizes Whole(INT32_MAX, 500);
    ASSERT_EQ(Kept, Pixels());
  }
}

}  // namespace
