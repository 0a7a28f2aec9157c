// The printing component without a printer: the page geometry of the 300-dpi A4 page,
// margins in every unit, header and footer macros and Roman numerals, row breaking,
// pagination (long wrapped lines included), what each page draws, and the selection.
#include "editor/KlvEditPrint.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "editor/KlvEdit.h"
#include "editor/KlvHighlighterTestUtil.h"
#include "platform/CodePages.h"
#include "platform/Printing.h"

using namespace klv::classlib::testutil;
using klv::editor::ExpandHeaderFooterMacros;
using klv::editor::IntToRoman;
using klv::editor::PrintRowBreaks;
using klv::editor::RoundHalfEven;

namespace {

// The program's printer sees no system printer here, whatever the machine has: its
// metrics are those of the "PDF file" entry, the 300-dpi A4 page.
class NoSystemPrinters : public ::testing::Environment {
 public:
  // Google Test runs this before the first test, so the empty fake spooler is in place before any
  // test asks for printer metrics.
  void SetUp() override { Installed = std::make_unique<klv::platform::printing::ScopedSpooler>(Spooler); }
  void TearDown() override { Installed.reset(); }

 private:
  // Declared before the scope object that refers to it, so it is also destroyed after it.
  klv::platform::printing::FakeSpooler Spooler;
  std::unique_ptr<klv::platform::printing::ScopedSpooler> Installed;
};
// The variable exists only so that the registration runs during static initialisation, ahead of
// the test run. Google Test takes ownership of the environment and deletes it.
const auto* const Environment = ::testing::AddGlobalTestEnvironment(new NoSystemPrinters);

// A printing component that records what it draws instead of (as well as) drawing it.
class TRecordingPrint : public TKlvEditPrint {
 public:
  // One call of TextRun, with the colours and background mode the device context had at that
  // moment.
  struct Run {
    int32_t X, Y;
    std::string Text;
    COLORREF Fg, Bg;
    bool Opaque;
  };
  explicit TRecordingPrint(TComponent* AOwner) : TKlvEditPrint(AOwner) {}
  std::vector<Run> Runs;
  // Runs whose Y is Y, joined in X order (one printed row).
  std::string RowAt(int32_t Y) const {
    // The pieces are joined in the order they were drawn, without sorting. Blanks that were not
    // drawn leave no gap in the result, so column positions have to be checked through X.
    std::string R;
    for (const Run& X : Runs)
      if (X.Y == Y) R += X.Text;
    return R;
  }

 protected:
  void TextRun(int32_t X, int32_t Y, std::string_view Text) override {
    // The colours are read from the device context because the caller has set them there before
    // this call. They must be read now, since the next run may change them.
    const HDC DC = GetTargetCanvas()->GetHandle();
    Runs.push_back(Run{X, Y, std::string(Text), GetTextColor(DC), GetBkColor(DC), GetBkMode(DC) == OPAQUE});
    // The base class still draws, so tests that look at pixels can use the same recording
    // component.
    TKlvEditPrint::TextRun(X, Y, Text);
  }
};

// A canvas to lay out and draw on: a small bitmap (what falls outside is clipped; the text
// metrics come from the fonts).
struct TTarget {
  std::unique_ptr<TBitmap> Bitmap = std::make_unique<TBitmap>();
  explicit TTarget(int32_t W = 64, int32_t H = 64) { Bitmap->SetSize(W, H); }
  TCanvas* Canvas() { return Bitmap->GetCanvas(); }
};

// Courier New gives every character the same width, which the expected columns and X positions in
// the tests build on. The component comes without lines, and the tests lay it out themselves.
std::unique_ptr<TRecordingPrint> NewPrint() {
  auto P = std::make_unique<TRecordingPrint>(nullptr);
  TFont F;
  F.SetName("Courier New");
  F.SetSize(10);
  P->SetFont(&F);
  return P;
}

void SetLines(TKlvEditPrint* P, const std::vector<std::string>& Lines) {
  TStringList L;
  for (const std::string& S : Lines) L.Add(S);
  // The list is destroyed on return, so the tests rely on the component keeping lines of its own.
  P->SetLines(&L);
}

}  // namespace

TEST(KlvEditPrinterInfoTest, WithoutAPrinterTheMetricsAreThoseOfA300DpiA4Page) {
  TKlvEditPrinterInfo Info;
  Info.FillDefault();
  EXPECT_EQ(Info.GetPhysicalWidth(), 2481);
  EXPECT_EQ(Info.GetPhysicalHeight(), 3507);
  // Printable size plus gutters gives the paper: 2358 + 65 + 58 = 2481 across and 3407 + 50 + 50 =
  // 3507 down.
  EXPECT_EQ(Info.GetPrintableWidth(), 2358);
  EXPECT_EQ(Info.GetPrintableHeight(), 3407);
  EXPECT_EQ(Info.GetLeftGutter(), 65);
  EXPECT_EQ(Info.GetRightGutter(), 58);
  EXPECT_EQ(Info.GetTopGutter(), 50);
  EXPECT_EQ(Info.GetBottomGutter(), 50);
  EXPECT_EQ(Info.GetXPixPrInch(), 300);
  EXPECT_DOUBLE_EQ(Info.GetYPixPrmm(), 300 / 25.4);
}

TEST(KlvEditPrinterInfoTest, RoundingTakesHalvesToTheEvenNeighbour) {
  // Only exact halves go to the even neighbour, so 0.5 gives 0 and 1.5 gives 2. Other values go to
  // the nearest integer: 2.51 gives 3 although 2 is the even one. The negative case shows that
  // -2.5 also goes to the even side.
  const struct {
    double In;
    int32_t Out;
  } Cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {230.28, 230}, {119.4999, 119}, {2.51, 3}};
  for (const auto& C : Cases) EXPECT_EQ(RoundHalfEven(C.In), C.Out) << C.In;
}

TEST(KlvEditPrintMarginsTest, DefaultMarginsGiveTheTextAreaHeaderAndFooterLines) {
  TKlvEditPrinterInfo Info;
  Info.FillDefault();
  TKlvEditPrintMargins M;
  // With line numbers off there is no number to measure, so the canvas can be null.
  M.InitPage(nullptr, 1, &Info, false, false, 1);
  // Margins are measured from the paper edge and positions from the printable area. At 300 / 25.4
  // = 11.811 pixels a millimetre, 25 mm is 295.28 pixels; less the left gutter of 65 this is
  // 230.28, rounded to 230.
  EXPECT_EQ(M.PLeft, 230);
  // The right margin of 15 mm is 177.17 pixels, less the right gutter of 58 leaves 119.17, and
  // 2358 - 119 = 2239.
  EXPECT_EQ(M.PRight, 2239);
  EXPECT_EQ(M.PTop, 245);
  EXPECT_EQ(M.PBottom, 3162);
  // The header line lies 15 mm below the paper edge: 177.17 - 50 gives 127. The footer line
  // mirrors it from the bottom: 3407 - 127 = 3280.
  EXPECT_EQ(M.PHeader, 127);
  EXPECT_EQ(M.PFooter, 3280);
  EXPECT_EQ(M.PHFInternalMargin, 6);  // 0.5 mm
  EXPECT_EQ(M.PLeftHFTextIndent, 230 + 24);
  EXPECT_EQ(M.PRightHFTextIndent, 2239 - 24);
}

TEST(KlvEditPrintMarginsTest, ValuesAreKeptInMillimetresWhateverTheUnit) {
  const struct {
    TUnitSystem Unit;
    double Value, MM;
  } Cases[] = {{usMM, 12.5, 12.5}, {usCM, 2, 20}, {usInch, 1, 25.4}, {muThousandthsOfInches, 500, 12.7}};
  for (const auto& C : Cases) {
    TKlvEditPrintMargins M;
    // The unit must be set before the value, because SetLeft reads its argument in the current
    // unit: 500 thousandths of an inch are stored as 12.7 mm.
    M.SetUnitSystem(C.Unit);
    M.SetLeft(C.Value);
    EXPECT_DOUBLE_EQ(M.LeftMM(), C.MM) << C.Unit;
    EXPECT_NEAR(M.GetLeft(), C.Value, 1e-9) << C.Unit;
    // Changing the unit converts what is read back and leaves the stored margin alone, so 1 inch
    // now reads as 25.4.
    M.SetUnitSystem(usMM);
    EXPECT_NEAR(M.GetLeft(), C.MM, 1e-9) << C.Unit;
  }
  TKlvEditPrintMargins A, B;
  A.SetUnitSystem(usInch);
  A.SetGutter(0.5);
  A.SetMirrorMargins(true);
  B.Assign(&A);
  EXPECT_EQ(B.GetUnitSystem(), usInch);
  EXPECT_TRUE(B.GetMirrorMargins());
  EXPECT_NEAR(B.GetGutter(), 0.5, 1e-9);
  // The top margin was never set, so this is the default of 25 mm read through the unit that
  // Assign copied.
  EXPECT_NEAR(B.GetTop(), 25 / 25.4, 1e-9);
}

TEST(KlvEditPrintMarginsTest, MirroredMarginsPutTheGutterOnTheInnerSide) {
  TKlvEditPrinterInfo Info;
  Info.FillDefault();
  TKlvEditPrintMargins M;
  M.SetMirrorMargins(true);
  M.SetGutter(10);
  // On an odd page the gutter adds to the left margin: 25 + 10 = 35 mm are 413.39 pixels, less the
  // gutter of the paper, 65, gives 348.
  M.InitPage(nullptr, 1, &Info, false, false, 1);
  EXPECT_EQ(M.PLeft, 348);  // 35 mm from the left paper edge
  EXPECT_EQ(M.PRight, 2239);
  EXPECT_EQ(M.PGutter, 118);
  // On an even page the sides swap. The left edge is 15 mm or 177.17 - 65 = 112, and the right one
  // 413.39 - 58 = 355 pixels in from the printable width.
  M.InitPage(nullptr, 2, &Info, false, false, 1);
  EXPECT_EQ(M.PLeft, 112);          // the right margin, 15 mm, on the left
  EXPECT_EQ(M.PRight, 2358 - 355);  // 35 mm from the right paper edge
  M.SetMirrorMargins(false);
  // Without mirroring an even page is laid out like an odd one, with the binding gutter on the
  // left.
  M.InitPage(nullptr, 2, &Info, false, false, 1);
  EXPECT_EQ(M.PLeft, 348);
}

TEST(KlvEditPrintMarginsTest, LineNumbersInsideTheTextAreaMoveItsLeftEdge) {
  TKlvEditPrinterInfo Info;
  Info.FillDefault();
  TTarget T;
  TKlvEditPrintMargins M;
  // The last argument is the highest line number of the job. Its width with the colon and blank,
  // in the canvas's current font, is taken from the text area so that every number fits.
  M.InitPage(T.Canvas(), 1, &Info, true, false, 120);
  EXPECT_EQ(M.PLeft, 230 + T.Canvas()->TextWidth("120: "));
  // With the second flag set the numbers stand in the margin, and the text keeps its full width
  // from 230.
  M.InitPage(T.Canvas(), 1, &Info, true, true, 120);
  EXPECT_EQ(M.PLeft, 230);
}

TEST(KlvEditPrintHeaderFooterTest, RomanNumerals) {
  // Zero and negative numbers have no Roman form and give an empty text. The other cases cover the
  // subtractive pairs, such as 1994 = M + CM + XC + IV.
  const struct {
    int32_t N;
    const char* R;
  } Cases[] = {{0, ""},    {-3, ""},   {1, "I"},    {4, "IV"},         {9, "IX"},          {14, "XIV"},
               {40, "XL"}, {90, "XC"}, {400, "CD"}, {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}};
  for (const auto& C : Cases) EXPECT_EQ(IntToRoman(C.N), C.R) << C.N;
}

TEST(KlvEditPrintHeaderFooterTest, MacrosAreReplacedAndUnknownNamesKept) {
  THeaderFooterMacros V{4, 12, false, "Doc", "12.12.2026", "9:05:00"};
  THeaderFooterMacros Roman = V;
  Roman.Roman = true;
  // Names match in any case. A dollar sign that does not open a known macro is kept and the search
  // goes on behind it, so the closing sign of an unknown name can open the next one: in
  // "a$foo$pagenum$b" the text "$foo" stays and "$pagenum$" becomes 4. In the same way
  // "$$PAGENUM$" keeps its first sign and gives "$4".
  const struct {
    const char* Text;
    const THeaderFooterMacros* Values;
    const char* Expected;
  } Cases[] = {
      {"Page $PAGENUM$ of $PAGECOUNT$", &Roman, "Page IV of XII"},
      {"Page $PAGENUM$ of $PAGECOUNT$", &V, "Page 4 of 12"},
      {"$$PAGENUM$", &V, "$4"},
      {"cost $FOO$ here", &V, "cost $FOO$ here"},
      {"a$foo$pagenum$b", &V, "a$foo4b"},
      {"$title$: $DATETIME$ / $TIMEDATE$", &V, "Doc: 12.12.2026 9:05:00 / 9:05:00 12.12.2026"},
      {"$DATE$ $TIME$", &V, "12.12.2026 9:05:00"},
      {"50$", &V, "50$"},
      {"$", &V, "$"},
      {"$$$", &V, "$$$"},
      {"   ", &V, "   "},
      {"", &V, ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(ExpandHeaderFooterMacros(C.Text, *C.Values), C.Expected) << C.Text;
}

TEST(KlvEditPrintHeaderFooterTest, ItemsAreOrderedByLineAndMeasured) {
  TKlvEditPrinterInfo Info;
  Info.FillDefault();
  TTarget T;
  TKlvEditPrintMargins M;
  M.InitPage(T.Canvas(), 1, &Info, false, false, 1);
  THeader H;
  TFont Big;
  Big.SetName("Arial");
  Big.SetSize(20);
  // The items are added out of order and with gaps in their line numbers, 7 and 3. InitPrint has
  // to sort them and renumber the lines without gaps, so 3 becomes 1 and both sevens become 2.
  H.AddItem("second", nullptr, taLeftJustify, 7);
  H.AddItem("first", &Big, taRightJustify, 3);
  H.AddItem("also second", nullptr, taCenter, 7);
  // The resolution must be set before InitPrint, which measures the items with their fonts at that
  // resolution.
  H.SetPixelsPerInch(300);
  H.InitPrint(T.Canvas(), 5, "T", &M);
  ASSERT_EQ(H.GetLineInfo().size(), 2u);
  EXPECT_EQ(H.Get(0)->GetText(), "first");
  EXPECT_EQ(H.Get(0)->GetLineNumber(), 1);
  EXPECT_EQ(H.Get(1)->GetLineNumber(), 2);
  EXPECT_EQ(H.Get(2)->GetLineNumber(), 2);
  // The expected heights are measured with the items' own fonts after InitPrint, when these
  // already have the printer's resolution. Fonts measured earlier would give other heights.
  T.Canvas()->SetFont(H.Get(0)->GetFont());
  const int32_t BigH = T.Canvas()->TextHeight("W");
  T.Canvas()->SetFont(H.Get(1)->GetFont());
  const int32_t SmallH = T.Canvas()->TextHeight("W");
  EXPECT_GT(BigH, SmallH);
  EXPECT_EQ(H.GetLineInfo()[0].LineHeight, BigH);
  // The band is as high as its two lines plus the internal margin of 6 pixels above and below
  // them. A line is as high as its tallest font.
  EXPECT_EQ(H.GetFrameHeight(), BigH + SmallH + 2 * M.PHFInternalMargin);
  // The items' fonts kept their point sizes at the printer's resolution.
  EXPECT_EQ(H.Get(0)->GetFont()->GetSize(), 20);
  EXPECT_EQ(H.Get(0)->GetFont()->GetPixelsPerInch(), 300);

  THeader Copy;
  Copy.Assign(&H);
  EXPECT_EQ(Copy.Count(), 3);
  EXPECT_EQ(Copy.Get(0)->GetFont()->GetSize(), 20);
}

TEST(KlvEditPrintHeaderFooterTest, HeaderWithoutItemsPrintsNothingNotEvenItsLine) {
  TKlvEditPrinterInfo Info;
  Info.FillDefault();
  TTarget T(400, 200);
  T.Canvas()->GetBrush()->SetColor(clWhite);
  T.Canvas()->FillRect(TRect{0, 0, 400, 200});
  TKlvEditPrintMargins M;
  M.InitPage(T.Canvas(), 1, &Info, false, false, 1);
  THeader H;
  // All three frame kinds are asked for, so a frame drawn for an empty header could not go
  // unnoticed.
  H.SetFrameTypes(TFrameTypes{ftLine, ftBox, ftShaded});
  H.InitPrint(T.Canvas(), 1, "", &M);
  // A height of -1 marks a band without items, as distinct from one with lines of some height.
  EXPECT_EQ(H.GetFrameHeight(), -1);
  H.Print(T.Canvas(), 1);
  for (int Y = 0; Y < 200; ++Y)
    for (int X = 0; X < 400; ++X) ASSERT_EQ(T.Canvas()->GetPixel(X, Y), clWhite) << X << "," << Y;
  // With an item the line under the header is drawn from the left to the right text edge.
  H.AddItem("x", nullptr, taLeftJustify, 1);
  H.SetFrameTypes(TFrameTypes{ftLine});
  // Adding an item does not update the measured lines by itself here: the band is prepared again
  // before it is printed.
  H.InitPrint(T.Canvas(), 1, "", &M);
  H.Print(T.Canvas(), 1);
  // The bitmap is large enough to hold the start of the line, at X 230 and Y 127. Five pixels to
  // either side of the left text edge show where it begins.
  EXPECT_EQ(T.Canvas()->GetPixel(M.PLeft + 5, M.PHeader), clBlack);
  EXPECT_EQ(T.Canvas()->GetPixel(M.PLeft - 5, M.PHeader), clWhite);
}

TEST(KlvEditPrintHeaderFooterTest, FrameKindsAndBaselines) {
  TKlvEditPrinterInfo Info;
  Info.FillDefault();
  // A strip of the page around the band: the footer's band is moved up into it.
  TTarget T(2400, 300);
  TKlvEditPrintMargins M;
  M.InitPage(T.Canvas(), 1, &Info, false, false, 1);
  struct Case {
    const char* Name;
    bool Footer;
    TFrameTypes Frame;
    bool Box, Shaded;
  } Cases[] = {{"header, shaded", false, TFrameTypes{ftShaded}, false, true},
               {"header, box", false, TFrameTypes{ftBox}, true, false},
               {"footer, box and shade", true, TFrameTypes{ftBox, ftShaded}, true, true},
               {"footer, line", true, TFrameTypes{ftLine}, false, false}};
  for (const Case& C : Cases) {
    std::unique_ptr<THeaderFooter> Band;
    if (C.Footer)
      Band = std::make_unique<TFooter>();
    else
      Band = std::make_unique<THeader>();
    Band->SetFrameTypes(C.Frame);
    Band->AddItem("Text", nullptr, taLeftJustify, 1);
    Band->SetPixelsPerInch(300);
    TCanvas* Cv = T.Canvas();
    Cv->GetBrush()->SetColor(clWhite);
    // All cases share one bitmap, so the ink of the previous case has to be wiped out first.
    Cv->FillRect(TRect{0, 0, 2400, 300});
    // The footer lies at Y 3280, far below the 300 rows of the bitmap. A shift of 3180 puts its
    // line at row 100, while a header already fits and needs no shift.
    const int32_t Shift = C.Footer ? M.PFooter - 100 : 0;
    SetViewportOrgEx(Cv->GetHandle(), 0, -Shift, nullptr);
    Band->InitPrint(Cv, 1, "", &M);
    Band->Print(Cv, 1);
    // The origin goes back to zero before any pixel is read. From here on positions are rows of
    // the bitmap, which is why Shift is subtracted below.
    SetViewportOrgEx(Cv->GetHandle(), 0, 0, nullptr);
    const int32_t H = Band->GetFrameHeight();
    // The header band stands on its line and grows upwards, while the footer band hangs from its
    // line and grows downwards.
    const int32_t Top = (C.Footer ? M.PFooter : M.PHeader - H) - Shift, Bottom = Top + H;
    const int32_t Line = (C.Footer ? M.PFooter : M.PHeader) - Shift;
    // This point is 40 pixels inside the right edge at half height, away from the left-aligned
    // text and from the frame, so it shows only the band's background.
    const TColor Inside = Cv->GetPixel(M.PRight - 40, (Top + Bottom) / 2);
    EXPECT_EQ(Inside, C.Shaded ? TColor(12632256) : clWhite) << C.Name;
    // The line runs along the band's line; a box's edge lies on the band's side of it.
    const bool HasLine = C.Frame.Contains(ftLine);
    if (HasLine || C.Box) {
      // The bottom edge of a rectangle is exclusive, so a header's box has its last row at Line -
      // 1. A footer's box starts with its top row, which is Line itself.
      EXPECT_EQ(Cv->GetPixel(M.PLeft + 200, HasLine || C.Footer ? Line : Line - 1), clBlack) << C.Name;
    } else {
      EXPECT_NE(Cv->GetPixel(M.PLeft + 200, Line - 1), clBlack) << C.Name;
    }
    EXPECT_EQ(Cv->GetPixel(M.PLeft, (Top + Bottom) / 2), C.Box ? clBlack : (C.Shaded ? TColor(12632256) : clWhite))
        << C.Name;
    EXPECT_EQ(Cv->GetPixel(M.PRight + 5, (Top + Bottom) / 2), clWhite) << C.Name;
    // The text sits on its baseline inside the band, at the left text position.
    int Ink = 0;
    for (int32_t Y = Top; Y < Bottom; ++Y)
      for (int32_t X = M.PLeftHFTextIndent; X < M.PLeftHFTextIndent + 40; ++X) {
        const TColor P = Cv->GetPixel(X, Y);
        // Background, shading and the row of the footer's line are left out. That row alone would
        // add 40 pixels and pass the check without any text.
        Ink += P != clWhite && P != TColor(12632256) && Y != Line;
      }
    EXPECT_GT(Ink, 20) << C.Name;
  }
}

TEST(KlvEditPrintRowsTest, RowBreaksFollowTheThreeSetsThenFixedCuts) {
  auto Rows = [](std::string_view Text, int32_t MaxCol) {
    std::vector<std::string> R;
    int32_t From = 0;
    // Each position returned is where the next row starts, so a row runs from the previous break
    // up to this one. The piece after the last break is added behind the loop.
    for (TWrapPos P : PrintRowBreaks(Text, MaxCol)) {
      R.emplace_back(Text.substr(size_t(From), size_t(P - From)));
      From = P;
    }
    R.emplace_back(Text.substr(size_t(From)));
    return R;
  };
  using V = std::vector<std::string>;
  // No break character: rows of 100, 100 and 50.
  const std::string Plain(250, 'x');
  EXPECT_EQ(Rows(Plain, 100), (V{std::string(100, 'x'), std::string(100, 'x'), std::string(50, 'x')}));
  // Blanks: each row ends after the last blank that fits.
  EXPECT_EQ(Rows("aaa bbb ccc ddd eee", 8), (V{"aaa bbb ", "ccc ddd ", "eee"}));
  // The hyphen is the last break character among the first 9, so the row is the 8 characters
  // "one,two-". The comma before it is passed over, as the longest row that fits wins.
  EXPECT_EQ(Rows("one,two-three four", 9), (V{"one,two-", "three ", "four"}));
  // Only the second set: ")", "." and ";".
  EXPECT_EQ(Rows("f(a);g(b);h(c);", 6), (V{"f(a);", "g(b);", "h(c);"}));
  EXPECT_EQ(Rows("www.example.com/path", 12), (V{"www.example.", "com/path"}));
  // A row without a break character inside the width runs on to the first one after it.
  EXPECT_EQ(Rows("abcdefghij klm nop", 6), (V{"abcdefghij ", "klm ", "nop"}));
  // Short enough: no break.
  EXPECT_EQ(Rows("short line", 10), (V{"short line"}));
}

TEST(KlvEditPrintTest, OnePageOfLinesIsOnePageAndOneMoreLineMakesTwo) {
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  TTarget T;
  SetLines(P.get(), {"x"});
  // A first layout with a single line provides the margins and the line height from which the
  // lines per page are worked out.
  P->LayoutFor(T.Canvas());
  TKlvEditPrintMargins* M = P->GetMargins();
  // Integer division drops the remainder, since a row that only partly fits does not go on the
  // page.
  const int32_t PerPage = (M->PBottom - M->PTop) / P->GetLineHeight();
  ASSERT_GT(PerPage, 10);
  std::vector<std::string> Lines(size_t(PerPage), "line");
  SetLines(P.get(), Lines);
  // The page count must be right straight after the lines change, before an explicit layout on
  // this canvas, and agree with the count after it.
  EXPECT_EQ(P->GetPageCount(), 1);
  P->LayoutFor(T.Canvas());
  EXPECT_EQ(P->GetPageCount(), 1);
  Lines.push_back("one more");
  SetLines(P.get(), Lines);
  P->LayoutFor(T.Canvas());
  EXPECT_EQ(P->GetPageCount(), 2);
  // FirstLine counts from 0, so the line after PerPage lines has the index PerPage.
  EXPECT_EQ(P->GetPages()[1].FirstLine, PerPage);
}

TEST(KlvEditPrintTest, TheGridIsTheAverageCharacterWidthAndTheWidthOfWholeColumns) {
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  TTarget T;
  SetLines(P.get(), {"x"});
  P->LayoutFor(T.Canvas());
  // Courier New, 10 points at 300 dpi: 25 pixels a character, 2009 pixels of text area.
  EXPECT_EQ(P->GetCharWidth(), 25);
  // The text area is 2239 - 230 = 2009 pixels wide, and 2009 / 25 = 80.36 leaves 80 whole columns.
  // The usable width is therefore 2000 pixels, with the last 9 unused.
  EXPECT_EQ(P->GetMaxCol(), 80);
  EXPECT_EQ(P->GetMaxWidth(), 80 * 25);
  // Laying out for 300 dpi must not change the point size of the font the user has set.
  EXPECT_EQ(P->GetFont()->GetSize(), 10);
}

TEST(KlvEditPrintTest, WrappedRowsAreDrawnOnTheGridRowByRow) {
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  TTarget T;
  const std::string Long(200, 'a');
  SetLines(P.get(), {"first", Long, "last"});
  P->LayoutFor(T.Canvas());
  ASSERT_EQ(P->GetMaxCol(), 80);
  P->PrintToCanvas(T.Canvas(), 1);
  const int32_t Top = P->GetMargins()->PTop, LH = P->GetLineHeight();
  EXPECT_EQ(P->RowAt(Top), "first");
  // The 200 letters hold no break character, so the fixed cuts apply: 80, 80 and 40 letters, on
  // rows 1 to 3 below the first line.
  EXPECT_EQ(P->RowAt(Top + LH), std::string(80, 'a'));
  EXPECT_EQ(P->RowAt(Top + 2 * LH), std::string(80, 'a'));
  EXPECT_EQ(P->RowAt(Top + 3 * LH), std::string(40, 'a'));
  EXPECT_EQ(P->RowAt(Top + 4 * LH), "last");
  for (const auto& R : P->Runs) EXPECT_EQ(R.X, P->GetMargins()->PLeft) << R.Text;
  // Without wrapping the line is one row.
  P->Runs.clear();
  P->SetWrap(false);
  // Switching the wrapping changes the rows, so the layout is made anew before drawing. The long
  // line then takes one row and "last" moves up to the third.
  P->LayoutFor(T.Canvas());
  P->PrintToCanvas(T.Canvas(), 1);
  EXPECT_EQ(P->RowAt(Top + LH), Long);
  EXPECT_EQ(P->RowAt(Top + 2 * LH), "last");
}

TEST(KlvEditPrintTest, RunsLongerThanTheSpacingArrayAreSplit) {
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  P->SetWrap(false);
  TTarget T;
  SetLines(P.get(), {std::string(3000, 'q')});
  P->LayoutFor(T.Canvas());
  P->PrintToCanvas(T.Canvas(), 1);
  // One run carries at most 1024 characters, so 3000 become 1024 + 1024 + 952. Each piece starts
  // at its column on the grid, which leaves no gap or overlap at the joins.
  ASSERT_EQ(P->Runs.size(), 3u);
  EXPECT_EQ(P->Runs[0].Text.size(), 1024u);
  EXPECT_EQ(P->Runs[1].Text.size(), 1024u);
  EXPECT_EQ(P->Runs[2].Text.size(), 952u);
  EXPECT_EQ(P->Runs[1].X, P->Runs[0].X + 1024 * P->GetCharWidth());
  EXPECT_EQ(P->Runs[2].X, P->Runs[0].X + 2048 * P->GetCharWidth());
}

TEST(KlvEditPrintTest, AWrappedLineThatWouldCrossTheBottomStartsANewPage) {
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  TTarget T;
  SetLines(P.get(), {"x"});
  P->LayoutFor(T.Canvas());
  TKlvEditPrintMargins* M = P->GetMargins();
  const int32_t PerPage = (M->PBottom - M->PTop) / P->GetLineHeight();
  // One row short of a full page, then a line of three rows.
  std::vector<std::string> Lines(size_t(PerPage - 1), "x");
  // At 80 columns these 200 letters need three rows, but only one is free on page 1. A line that
  // fits on a page is moved whole, so that row stays empty.
  Lines.push_back(std::string(200, 'w'));
  Lines.push_back("after");
  SetLines(P.get(), Lines);
  P->LayoutFor(T.Canvas());
  ASSERT_EQ(P->GetPageCount(), 2);
  // Page 1 holds the lines with index 0 to PerPage - 2, so page 2 starts at index PerPage - 1 with
  // the first row of that line.
  EXPECT_EQ(P->GetPages()[1].FirstLine, PerPage - 1);
  EXPECT_EQ(P->GetPages()[1].FirstRow, 0);
  P->PrintToCanvas(T.Canvas(), 2);
  EXPECT_EQ(P->RowAt(M->PTop), std::string(80, 'w'));
  // The three rows of the long line take rows 0 to 2, which puts the next line at row 3.
  EXPECT_EQ(P->RowAt(M->PTop + 3 * P->GetLineHeight()), "after");
  // Nothing of page 1 is drawn below the bottom margin.
  P->Runs.clear();
  P->PrintToCanvas(T.Canvas(), 1);
  for (const auto& R : P->Runs) EXPECT_LE(R.Y + P->GetLineHeight(), M->PBottom);
}

TEST(KlvEditPrintTest, ALineWithMoreRowsThanAPageContinuesOnTheNextPages) {
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  TTarget T;
  SetLines(P.get(), {"x"});
  P->LayoutFor(T.Canvas());
  TKlvEditPrintMargins* M = P->GetMargins();
  const int32_t PerPage = (M->PBottom - M->PTop) / P->GetLineHeight();
  // A minified file: one line of 2.5 pages of rows, between two short lines.
  std::string Minified;
  const int32_t Rows = PerPage * 5 / 2;
  // Each piece is 79 letters and a semicolon, exactly the 80 columns of a row, so the breaks fall
  // at its end. The letter changes from row to row, so a row lost, doubled or out of order shows
  // up in the joined text.
  for (int32_t R = 0; R < Rows; ++R) Minified += std::string(79, char('a' + R % 26)) + ";";
  SetLines(P.get(), {"before", Minified, "after"});
  P->LayoutFor(T.Canvas());
  // The long line does not start below "before" but on page 2. With 60 rows a page, for example,
  // its 150 rows take 60, 60 and 30, and "after" follows on page 4.
  ASSERT_EQ(P->GetPageCount(), 4);
  EXPECT_EQ(P->GetPages()[1].FirstLine, 1);
  EXPECT_EQ(P->GetPages()[1].FirstRow, 0);
  EXPECT_EQ(P->GetPages()[2].FirstLine, 1);
  // FirstRow counts rows within the line, so a page that continues a line starts where the one
  // before it stopped.
  EXPECT_EQ(P->GetPages()[2].FirstRow, PerPage);
  EXPECT_EQ(P->GetPages()[3].FirstRow, 2 * PerPage);
  // Every row is printed once, in order, and none below the bottom margin.
  std::string All;
  std::vector<int32_t> Lines;
  P->OnPrintLine = [&](TObject*, int32_t Line, int32_t) { Lines.push_back(Line); };
  for (int32_t Page = 1; Page <= 4; ++Page) {
    P->Runs.clear();
    P->PrintToCanvas(T.Canvas(), Page);
    for (const auto& R : P->Runs) {
      EXPECT_LE(R.Y + P->GetLineHeight(), M->PBottom);
      All += R.Text;
    }
  }
  EXPECT_EQ(All, "before" + Minified + "after");
  EXPECT_EQ(Lines, (std::vector<int32_t>{1, 2, 2, 2, 3}));
}

TEST(KlvEditPrintTest, LineNumbersStartAtTheOffsetAndAreDrawnLeftOfTheText) {
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  P->SetLineNumbers(true);
  P->SetLineOffset(10);
  TTarget T;
  SetLines(P.get(), {"alpha", "beta"});
  P->LayoutFor(T.Canvas());
  // Inside the text area the text moves right by the widest number, "12: ".
  EXPECT_EQ(P->GetMargins()->PLeft, 230 + 4 * P->GetCharWidth());
  std::vector<int32_t> Printed;
  P->OnPrintLine = [&](TObject*, int32_t Line, int32_t Page) { Printed.push_back(Line * 100 + Page); };
  P->PrintToCanvas(T.Canvas(), 1);
  EXPECT_EQ(Printed, (std::vector<int32_t>{101, 201}));
  // The numbers themselves are not text runs of the grid; read them back through the
  // pixels of a canvas big enough for the first rows.
  TTarget Page(2400, 400);
  Page.Canvas()->GetBrush()->SetColor(clWhite);
  Page.Canvas()->FillRect(TRect{0, 0, 2400, 400});
  // The layout is repeated for the new canvas before it is drawn on.
  P->LayoutFor(Page.Canvas());
  P->PrintToCanvas(Page.Canvas(), 1);
  const int32_t Y = P->GetMargins()->PTop;
  // Counts the pixels that are not white in the height of the first row, from X0 up to but not
  // including X1.
  auto Ink = [&](int32_t X0, int32_t X1) {
    int N = 0;
    for (int32_t X = X0; X < X1; ++X)
      for (int32_t YY = Y; YY < Y + P->GetLineHeight(); ++YY) N += Page.Canvas()->GetPixel(X, YY) != clWhite;
    return N;
  };
  const int32_t CW = P->GetCharWidth(), L = P->GetMargins()->PLeft;
  // The number "11: " takes four cells left of the text: two digits, the colon and a blank.
  EXPECT_GT(Ink(L - 4 * CW, L - 2 * CW), 0);  // "11"
  EXPECT_GT(Ink(L - 2 * CW, L - CW), 0);      // ":"
  EXPECT_EQ(Ink(L - 5 * CW, L - 4 * CW), 0);  // nothing before it
}

TEST(KlvEditPrintTest, ColumnSelectionsAreCutAtTheColumnsTheUserSaw) {
  TOwned<TForm> Form = PlainForm(400, 200);
  // The form is passed as the owner, and the test never deletes the edit itself.
  auto* Edit = new TKlvEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetTabWidth(4);
  Edit->GetLines()->SetText("a\tbcdef\r\nabcdefgh\r\n\tx\tyz");
  Edit->SetSelectionMode(smColumn);
  // Display columns 3..6 on the first line (the tab fills columns 2 to 4) down to the third.
  Edit->SetBlockBegin(BufferCoord(2, 1));
  Edit->SetBlockEnd(BufferCoord(5, 3));
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  // The selection is made before this call, because the component takes over text and selection
  // from the editor here.
  P->AssignFromEditor(Edit);
  P->SetSelectedOnly(true);
  TTarget T;
  P->LayoutFor(T.Canvas());
  int32_t Begin;
  // The begin (char 2 of "a\tbcdef") shows at column 2, the end (char 5 of "\tx\tyz") at
  // column 10: every line is cut to columns 2..9 of its expanded text.
  EXPECT_EQ(P->PrintedText(0, Begin), "   bcdef");
  // Begin is 1 for a cut that starts at column 2, so it counts from 0.
  EXPECT_EQ(Begin, 1);
  // This line ends at column 8, before the end of the cut, and is not padded with blanks.
  EXPECT_EQ(P->PrintedText(1, Begin), "bcdefgh");
  EXPECT_EQ(P->PrintedText(2, Begin), "   x   y");
  P->PrintToCanvas(T.Canvas(), 1);
  // Blanks on the page's own colour are not drawn; the text keeps its column.
  ASSERT_FALSE(P->Runs.empty());
  EXPECT_EQ(P->Runs[0].Text, "bcdef");
  // The three blanks of the expanded tab are skipped, but "bcdef" still starts at the fourth
  // column.
  EXPECT_EQ(P->Runs[0].X, P->GetMargins()->PLeft + 3 * P->GetCharWidth());
}

TEST(KlvEditPrintTest, SelectedOnlyInNormalAndLineMode) {
  TOwned<TForm> Form = PlainForm(400, 200);
  auto* Edit = new TKlvEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->GetLines()->SetText("zero\r\none two\r\nthree\r\nfour five\r\nsix");
  // Positions are character first, then line, both from 1, and the end is exclusive. Character 5
  // of "one two" is the "t", and an end at character 5 of "four five" leaves "four".
  Edit->SetBlockBegin(BufferCoord(5, 2));
  Edit->SetBlockEnd(BufferCoord(5, 4));
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  TTarget T;
  struct Case {
    TKlvSelectionMode Mode;
    std::vector<std::string> Rows;
  } Cases[] = {{smNormal, {"two", "three", "four"}}, {smLine, {"one two", "three", "four five"}}};
  for (const Case& C : Cases) {
    Edit->SetSelectionMode(C.Mode);
    // The editor is assigned again in each round so that the component gets the new selection
    // mode.
    P->AssignFromEditor(Edit);
    P->SetSelectedOnly(true);
    P->LayoutFor(T.Canvas());
    P->Runs.clear();
    std::vector<int32_t> Printed;
    P->OnPrintLine = [&](TObject*, int32_t Line, int32_t) { Printed.push_back(Line); };
    P->PrintToCanvas(T.Canvas(), 1);
    // The lines keep their numbers in the document, 2 to 4, although they are printed from the top
    // of the page.
    EXPECT_EQ(Printed, (std::vector<int32_t>{2, 3, 4})) << C.Mode;
    for (size_t I = 0; I < C.Rows.size(); ++I)
      EXPECT_EQ(P->RowAt(P->GetMargins()->PTop + int32_t(I) * P->GetLineHeight()), C.Rows[I]) << C.Mode;
  }
}

TEST(KlvEditPrintTest, TabsAreExpandedForTheTabWidth) {
  auto P = NewPrint();
  P->SetTabWidth(4);
  SetLines(P.get(), {"a\tb", "\t\tc", "abcd\te"});
  // A tab fills up to the next multiple of 4: after "a" it takes 3 blanks. "abcd" ends right at a
  // stop, so its tab takes 4.
  EXPECT_EQ(P->GetLines()->Get(0), "a   b");
  EXPECT_EQ(P->GetLines()->Get(1), "        c");
  EXPECT_EQ(P->GetLines()->Get(2), "abcd    e");
}

TEST(KlvEditPrintTest, HighlightedLinesStartFromTheRangeOfTheLineBefore) {
  // The highlighter is declared before the component that points to it and so outlives it.
  TTestKlv Hl(nullptr, TTestKlv::WithStrings);
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  P->SetHighlighter(&Hl);
  P->GetFont()->SetColor(clNavy);
  TTarget T;
  // The comment opens on the first line and closes on the third. The second line has no mark of
  // its own, so its colour is right only if the highlighter's state is carried over from line to
  // line.
  SetLines(P.get(), {"a /* open", "inside the comment", "end */ \"str\" b"});
  const int32_t Top = 245;
  struct Case {
    bool Colors;
    COLORREF Comment, String, StringBg;
    bool StringOpaque;
  } Cases[] = {{true, ColorToRGB(clGreen), ColorToRGB(clRed), ColorToRGB(clYellow), true},
               {false, ColorToRGB(clNavy), ColorToRGB(clNavy), ColorToRGB(clWhite), false}};
  for (const Case& C : Cases) {
    // Without colours the tokens are still recognised, but they are drawn in the font's navy and
    // with a transparent background.
    P->SetColors(C.Colors);
    P->LayoutFor(T.Canvas());
    P->Runs.clear();
    P->PrintToCanvas(T.Canvas(), 1);
    // The run that starts with Text (tokens that look alike are drawn as one run).
    auto Find = [&](const std::string& Text) -> const TRecordingPrint::Run* {
      for (const auto& R : P->Runs)
        if (R.Text.compare(0, Text.size(), Text) == 0) return &R;
      return nullptr;
    };
    const auto* Inside = Find("inside the comment");
    ASSERT_NE(Inside, nullptr) << C.Colors;
    EXPECT_EQ(Inside->Y, Top + P->GetLineHeight());
    EXPECT_EQ(Inside->Fg, C.Comment) << C.Colors;
    const auto* Str = Find("\"str\"");
    ASSERT_NE(Str, nullptr) << C.Colors;
    EXPECT_EQ(Str->Fg, C.String) << C.Colors;
    EXPECT_EQ(Str->Opaque, C.StringOpaque) << C.Colors;
    // The background colour counts only when the mode is opaque, so it is not compared in the
    // other case.
    if (C.StringOpaque) {
      EXPECT_EQ(Str->Bg, C.StringBg);
    }
    // Each token keeps its column on the grid.
    EXPECT_EQ(Str->X, P->GetMargins()->PLeft + 7 * P->GetCharWidth());
  }
  // Without Highlight the text is one run per row in the font colour.
  P->SetHighlight(false);
  P->LayoutFor(T.Canvas());
  P->Runs.clear();
  P->PrintToCanvas(T.Canvas(), 1);
  // Without token colours nothing splits a row, so the inner blanks are part of its single run.
  ASSERT_EQ(P->Runs.size(), 3u);
  EXPECT_EQ(P->Runs[2].Text, "end */ \"str\" b");
  EXPECT_EQ(P->Runs[2].Fg, ColorToRGB(clNavy));
}

TEST(KlvEditPrintTest, ASelectedPartKeepsTheColoursItHasInTheDocument) {
  TTestKlv Hl(nullptr, TTestKlv::WithStrings);
  TOwned<TForm> Form = PlainForm(400, 200);
  auto* Edit = new TKlvEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetHighlighter(&Hl);
  Edit->GetLines()->SetText("x /* a comment */ y");
  // Characters 8 to 14 are the word "comment", well behind the opening mark. Highlighted on its
  // own it would not be a comment, so the green below shows that the whole line is scanned and
  // then cut.
  Edit->SetBlockBegin(BufferCoord(8, 1));
  Edit->SetBlockEnd(BufferCoord(15, 1));
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  P->AssignFromEditor(Edit);
  P->SetColors(true);
  P->SetSelectedOnly(true);
  TTarget T;
  P->LayoutFor(T.Canvas());
  P->PrintToCanvas(T.Canvas(), 1);
  ASSERT_EQ(P->Runs.size(), 1u);
  EXPECT_EQ(P->Runs[0].Text, "comment");
  EXPECT_EQ(P->Runs[0].Fg, ColorToRGB(clGreen));
  // The selected part is moved to the left text edge and does not keep its seven columns of
  // indentation.
  EXPECT_EQ(P->Runs[0].X, P->GetMargins()->PLeft);
}

TEST(KlvEditPrintTest, BlanksAtTheEndsOfARunAreDrawnOnlyWhenTheyShow) {
  auto P = NewPrint();
  P->GetPrinterInfo()->FillDefault();
  TTarget T;
  SetLines(P.get(), {"  ab  "});
  // Underlining and striking out draw a line across blanks too, so these must stay in the run,
  // which then starts at column 0. Plain and bold blanks leave no ink, so the run shrinks to "ab"
  // at column 2.
  const struct {
    TFontStyles Style;
    const char* Text;
    int32_t Column;
  } Cases[] = {{TFontStyles{}, "ab", 2},
               {TFontStyles{fsBold}, "ab", 2},
               {TFontStyles{fsUnderline}, "  ab  ", 0},
               {TFontStyles{fsStrikeOut}, "  ab  ", 0}};
  for (const auto& C : Cases) {
    P->GetFont()->SetStyle(C.Style);
    P->LayoutFor(T.Canvas());
    P->Runs.clear();
    P->PrintToCanvas(T.Canvas(), 1);
    ASSERT_EQ(P->Runs.size(), 1u);
    EXPECT_EQ(P->Runs[0].Text, C.Text);
    EXPECT_EQ(P->Runs[0].X, P->GetMargins()->PLeft + C.Column * P->GetCharWidth());
  }
}
