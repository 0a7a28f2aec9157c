// Pixels of the edit control on the headless backend: the text and the area after it,
// the selection in each mode, the caret line, special line colours, the right edge, the
// gutter with line numbers and wrap glyphs, and visible blanks and tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/GraphicsTestUtil.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditWordWrap.h"
#include "platform/win32.h"

using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;

namespace {

using klv::classlib::testutil::PixelRgb;

class KlvEditPaintTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(500, 300);
    Edit = new TKlvEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBorderStyle(kbsNone);
    Edit->SetScrollBars(ssNone);
    Edit->SetBounds(0, 0, 400, 200);
    Form->Show();
    Pump();
  }
  void Show(const std::string& T) {
    Edit->GetLines()->SetText(T);
    Edit->Invalidate();
    Pump();
  }
  // The pixel in the middle of a text cell (1-based column and row), slightly off
  // centre so that glyph strokes do not decide, at the bottom edge of the cell.
  uint32_t CellBottom(int Col, int Row) {
    const int32_t X = Edit->GetGutterWidth() + 2 + (Col - 1) * Edit->GetCharWidth() + Edit->GetCharWidth() / 2;
    const int32_t Y = (Row - 1) * Edit->GetLineHeight() + Edit->GetLineHeight() - 1;
    return pt::ClientPixel(Edit->GetHandle(), X, Y);
  }
  // How many pixels of a cell differ from a colour (a glyph was drawn).
  int Ink(int Col, int Row, uint32_t Background) {
    int N = 0;
    const int32_t X0 = Edit->GetGutterWidth() + 2 + (Col - 1) * Edit->GetCharWidth();
    const int32_t Y0 = (Row - 1) * Edit->GetLineHeight();
    for (int Y = Y0; Y < Y0 + Edit->GetLineHeight(); ++Y)
      for (int X = X0; X < X0 + Edit->GetCharWidth(); ++X) N += pt::ClientPixel(Edit->GetHandle(), X, Y) != Background;
    return N;
  }
  TOwned<TForm> Form;
  TKlvEdit* Edit = nullptr;
};

TEST_F(KlvEditPaintTest, SelectionInEachMode) {
  const uint32_t Win = PixelRgb(clWindow), Sel = PixelRgb(clHighlight);
  struct Case {
    const char* Name;
    TKlvSelectionMode Mode;
    TBufferCoord B, E;
    // cells expected selected / not selected: (col, row)
    std::vector<std::pair<int, int>> On, Off;
  } Cases[] = {
      {"normal", smNormal, {3, 1}, {2, 2}, {{3, 1}, {6, 1}, {20, 1}, {1, 2}}, {{2, 1}, {2, 2}, {5, 3}}},
      {"line", smLine, {3, 1}, {2, 2}, {{1, 1}, {30, 1}, {1, 2}, {30, 2}}, {{1, 3}}},
      {"column", smColumn, {2, 1}, {4, 3}, {{2, 1}, {3, 2}, {3, 3}}, {{1, 1}, {4, 1}, {4, 3}, {1, 2}}},
  };
  for (const Case& C : Cases) {
    Show("abcdef\r\nxy\r\n123456");
    Edit->SetSelectionMode(C.Mode);
    Edit->SetCaretXY(C.E);
    Edit->SetBlockBegin(C.B);
    Edit->SetBlockEnd(C.E);
    Pump();
    for (auto [Col, Row] : C.On) EXPECT_EQ(CellBottom(Col, Row), Sel) << C.Name << " on " << Col << "," << Row;
    for (auto [Col, Row] : C.Off) EXPECT_EQ(CellBottom(Col, Row), Win) << C.Name << " off " << Col << "," << Row;
  }
}

TEST_F(KlvEditPaintTest, HiddenSelectionWithoutFocusIsNotDrawn) {
  Show("abcdef");
  Edit->SetHideSelection(true);
  Edit->SetCaretXY(BufferCoord(4, 1));
  Edit->SetBlockBegin(BufferCoord(1, 1));
  Edit->SetBlockEnd(BufferCoord(4, 1));
  SetFocus(nullptr);
  Edit->Invalidate();
  Pump();
  EXPECT_EQ(CellBottom(2, 1), PixelRgb(clWindow));
}

TEST_F(KlvEditPaintTest, CaretLineAndSpecialLineColours) {
  Show("one\r\ntwo\r\nthree");
  Edit->SetActiveLineColor(clYellow);
  Edit->SetCaretXY(BufferCoord(1, 2));
  Edit->OnSpecialLineColors = [](TObject*, int32_t Line, bool& Special, TColor& FG, TColor& BG) {
    if (Line != 3) return;
    Special = true;
    FG = clWhite;
    BG = clNavy;
  };
  Edit->Invalidate();
  Pump();
  EXPECT_EQ(CellBottom(20, 2), PixelRgb(clYellow));
  EXPECT_EQ(CellBottom(20, 1), PixelRgb(clWindow));
  EXPECT_EQ(CellBottom(2, 3), PixelRgb(clNavy));
  // A selection on the special line is drawn inverted.
  Edit->SetCaretXY(BufferCoord(4, 3));
  Edit->SetBlockBegin(BufferCoord(1, 3));
  Edit->SetBlockEnd(BufferCoord(4, 3));
  Pump();
  EXPECT_EQ(CellBottom(2, 3), PixelRgb(clWhite));
}

TEST_F(KlvEditPaintTest, RightEdgeFollowsTheLeftColumn) {
  Show(std::string(200, 'a'));
  Edit->SetRightEdge(80);
  Edit->SetLeftChar(50);
  Pump();
  // Column 80 is the 31st visible column; the edge is drawn just after it.
  const int32_t X = Edit->GetGutterWidth() + 2 + 31 * Edit->GetCharWidth();
  EXPECT_EQ(pt::ClientPixel(Edit->GetHandle(), X, 5 * Edit->GetLineHeight() + 3), PixelRgb(clSilver));
  EXPECT_EQ(pt::ClientPixel(Edit->GetHandle(), X, Edit->GetLineHeight() / 2), PixelRgb(clSilver));
  EXPECT_EQ(pt::ClientPixel(Edit->GetHandle(), X - 1, 5 * Edit->GetLineHeight() + 3), PixelRgb(clWindow));
}

TEST_F(KlvEditPaintTest, GutterShowsLineNumbersAndWrapGlyphs) {
  Edit->GetGutter()->SetShowLineNumbers(true);
  Show("1\r\n" + std::string(200, 'w') + "\r\n3");
  const uint32_t Face = PixelRgb(clBtnFace);
  auto GutterInk = [&](int Row) {
    int N = 0;
    for (int Y = (Row - 1) * Edit->GetLineHeight(); Y < Row * Edit->GetLineHeight(); ++Y)
      for (int X = 0; X < Edit->GetGutterWidth() - 2; ++X) N += pt::ClientPixel(Edit->GetHandle(), X, Y) != Face;
    return N;
  };
  EXPECT_GT(GutterInk(1), 0);
  EXPECT_GT(GutterInk(2), 0);
  EXPECT_EQ(GutterInk(3) > 0, true);
  Edit->SetWordWrap(true);
  Pump();
  ASSERT_GT(Edit->GetDisplayLineCount(), 3);
  // Row 3 continues line 2: it shows the wrap glyph, not a number.
  EXPECT_GT(GutterInk(3), 0);
  const int32_t RowOf3 = Edit->LineToRow(3);
  EXPECT_GT(RowOf3, 3);
  EXPECT_GT(GutterInk(RowOf3), 0);
}

TEST_F(KlvEditPaintTest, VisibleBlanksAndTabs) {
  Edit->SetTabWidth(4);
  TKlvEditorOptions O = Edit->GetOptions();
  O.Include(eoShowSpecialChars);
  Edit->SetOptions(O);
  Show("a\tb c");
  const uint32_t Win = PixelRgb(clWindow);
  // The tab spans cells 2..4; its glyph is in the middle cell only.
  EXPECT_EQ(Ink(2, 1, Win), 0);
  EXPECT_GT(Ink(3, 1, Win), 0);
  EXPECT_EQ(Ink(4, 1, Win), 0);
  // The blank shows a dot, and the line end a pilcrow.
  EXPECT_GT(Ink(6, 1, Win), 0);
  EXPECT_GT(Ink(8, 1, Win), 0);
  O.Exclude(eoShowSpecialChars);
  Edit->SetOptions(O);
  Pump();
  EXPECT_EQ(Ink(3, 1, Win), 0);
  EXPECT_EQ(Ink(6, 1, Win), 0);
  EXPECT_EQ(Ink(8, 1, Win), 0);
}

TEST_F(KlvEditPaintTest, ScrolledLineWithTabsPaintsLikeItsBlanks) {
  // Only the columns that show are expanded: wherever the left edge falls (inside a tab,
  // on its stop, inside the text) the row looks as the same line written with blanks.
  Edit->SetTabWidth(4);
  std::string Tabs, Blanks;
  for (int I = 0; I < 30; ++I) {
    Tabs += "ab\tcd\t";
    Blanks += "ab  cd  ";
  }
  auto Row = [this] {
    std::vector<uint32_t> P;
    for (int Y = 0; Y < Edit->GetLineHeight(); ++Y)
      for (int X = 0; X < Edit->GetClientWidth(); ++X) P.push_back(pt::ClientPixel(Edit->GetHandle(), X, Y));
    return P;
  };
  for (int Left : {1, 2, 3, 4, 7, 50, 200}) {
    SCOPED_TRACE(Left);
    Show(Tabs);
    Edit->SetLeftChar(Left);
    Pump();
    const std::vector<uint32_t> WithTabs = Row();
    Show(Blanks);
    Edit->SetLeftChar(Left);
    Pump();
    EXPECT_TRUE(WithTabs == Row());
  }
  // The line end's mark stands after the whole expanded line, also when scrolled there.
  TKlvEditorOptions O = Edit->GetOptions();
  O.Include(eoShowSpecialChars);
  Edit->SetOptions(O);
  Show(Tabs);
  Edit->SetLeftChar(200);
  Pump();
  const uint32_t Win = PixelRgb(clWindow);
  const int End = 30 * 8 + 1 - 199;  // the pilcrow's visible cell
  EXPECT_GT(Ink(End, 1, Win), 0);
  EXPECT_EQ(Ink(End + 1, 1, Win), 0);
}

TEST_F(KlvEditPaintTest, WrappedSelectionCoversTheRows) {
  Edit->SetWordWrap(true);
  Show(std::string(100, 'q'));
  const int32_t Chars = Edit->GetCharsInWindow();
  ASSERT_LT(Chars, 100);
  Edit->SetCaretXY(BufferCoord(Chars + 5, 1));
  Edit->SetBlockBegin(BufferCoord(3, 1));
  Edit->SetBlockEnd(BufferCoord(Chars + 5, 1));
  Pump();
  EXPECT_EQ(CellBottom(3, 1), PixelRgb(clHighlight));
  EXPECT_EQ(CellBottom(2, 1), PixelRgb(clWindow));
  EXPECT_EQ(CellBottom(4, 2), PixelRgb(clHighlight));
  EXPECT_EQ(CellBottom(5, 2), PixelRgb(clWindow));
}

// A very long wrapped line scrolled to its middle, with a selection over some rows in
// view, shows the same text area as a document whose lines are the texts of those rows
// with the same selection (only the rows in view are drawn).
TEST_F(KlvEditPaintTest, RowsInViewOfAVeryLongWrappedLine) {
  std::string Long;
  for (int I = 0; Long.size() < 8000; ++I) Long += std::string(size_t(2 + I * 7 % 9), char('a' + I % 26)) + ' ';
  Edit->SetWordWrap(true);
  Show("x\r\n" + Long);
  TKlvWordWrapPlugin* W = Edit->GetWordWrapPlugin();
  ASSERT_GT(W->RowsOfLine(1), 100);
  const int32_t Top = W->FirstRowOfLine(1) + 60, Rows = Edit->GetLinesInWindow();
  Edit->SetTopLine(Top);
  auto RowStart = [&](int32_t Row) { return Edit->DisplayToBufferPos(DisplayCoord(1, Row)).Char; };
  Edit->SetBlockBegin(BufferCoord(RowStart(Top + 2) + 2, 2));
  Edit->SetBlockEnd(BufferCoord(RowStart(Top + 4) + 4, 2));
  Pump();
  auto Area = [&] {
    std::vector<uint32_t> Px;
    const int32_t X0 = Edit->GetGutterWidth() + 2, Width = Edit->GetCharsInWindow() * Edit->GetCharWidth();
    for (int32_t Y = 0; Y < Rows * Edit->GetLineHeight(); ++Y)
      for (int32_t X = X0; X < X0 + Width; ++X) Px.push_back(pt::ClientPixel(Edit->GetHandle(), X, Y));
    return Px;
  };
  const std::vector<uint32_t> Wrapped = Area();
  std::string Short;
  for (int32_t R = Top; R < Top + Rows; ++R)
    Short += Long.substr(size_t(RowStart(R) - 1), size_t(W->GetRowLength(R))) + "\r\n";
  Edit->SetWordWrap(false);
  Show(Short + "\r\n\r\n\r\n\r\n\r\nend");
  Edit->SetCaretXY(BufferCoord(1, Rows + 6));  // out of view, as in the long line's document
  Edit->SetTopLine(1);
  Edit->SetBlockBegin(BufferCoord(3, 3));
  Edit->SetBlockEnd(BufferCoord(5, 5));
  Pump();
  const std::vector<uint32_t> Lines = Area();
  ASSERT_EQ(Lines.size(), Wrapped.size());
  const size_t Diff = size_t(std::mismatch(Lines.begin(), Lines.end(), Wrapped.begin()).first - Lines.begin());
  EXPECT_EQ(Diff, Lines.size()) << "first different pixel in row "
                                << Diff / size_t(Edit->GetCharsInWindow() * Edit->GetCharWidth()) /
                                       size_t(Edit->GetLineHeight());
}

}  // namespace

namespace {
TEST_F(KlvEditPaintTest, BookmarksAreDrawnInTheGutter) {
  Show("one\r\ntwo\r\nthree");
  const uint32_t Face = PixelRgb(clBtnFace);
  auto GutterInk = [&](int Row) {
    int N = 0;
    for (int Y = (Row - 1) * Edit->GetLineHeight(); Y < Row * Edit->GetLineHeight(); ++Y)
      for (int X = 0; X < Edit->GetGutterWidth() - 2; ++X) N += pt::ClientPixel(Edit->GetHandle(), X, Y) != Face;
    return N;
  };
  EXPECT_EQ(GutterInk(2), 0);
  Edit->SetBookMark(3, 1, 2);
  Pump();
  EXPECT_GT(GutterInk(2), 0);
  EXPECT_EQ(GutterInk(1), 0);
  Edit->GetBookMarkOptions()->SetGlyphsVisible(false);
  Pump();
  EXPECT_EQ(GutterInk(2), 0);
}
}  // namespace
