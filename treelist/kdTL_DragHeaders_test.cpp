// Dragging bands and column headers (headless display): where a band or header would land,
// the events of a drag in their order, hiding by dropping outside with aoExtCustomizing
// (never the last visible column), the cursors, and the drop arrows' shape and colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

using namespace klv::classlib::testutil;

namespace {

// The fixture holds one form at a time, and the tree list lives under it. Tests that loop over
// cases reset Form at the end of a turn, so a tree list pointer or a reference into its draw info
// must not be carried into the next case.
class TreeListHeaderDragTest : public ControlTest {
 protected:
  // Bands of 100 pixels captioned "B0", "B1" ..., the band panel and the header panel
  // shown; Columns[b] names the columns of band b (one header row each).
  TkdTreeList* Make(const std::vector<std::vector<std::string>>& Columns, int W = 500) {
    // Assigning Form replaces the form of an earlier call, and with it the tree list that call
    // returned.
    Form = PlainForm(W, 200);
    // The form is passed as owner and set as parent, so nothing here deletes the tree list; it
    // goes when Form is reset or the fixture ends.
    auto* T = new TkdTreeList(Form.get());
    T->SetParent(Form.get());
    T->SetBounds(0, 0, W, 150);
    T->SetBorderStyle(bsNone);
    T->SetScrollBars(ssNone);
    T->BeginUpdate();
    T->SetDefaultLayout(false);
    T->SetShowBands(true);
    for (size_t B = 0; B < Columns.size(); ++B) {
      // A new tree list already has band 0, so only the later entries add one. Two entries in
      // Columns give two bands, not three. An empty Columns would still leave that one band, with
      // neither caption nor width set here.
      TkdTreeListBand* Band = B == 0 ? T->GetBands()->GetItem(0) : T->GetBands()->Add();
      Band->SetCaption("B" + std::to_string(B));
      Band->SetWidth(100);
      for (const std::string& Name : Columns[B]) {
        TkdTreeListColumn* C = T->CreateColumn();
        C->SetCaption(Name);
        // Columns are created in the order of the lists, band after band, so the first name of the
        // first band is the column that tests reach as GetColumn(0).
        C->SetBandIndex(static_cast<int32_t>(B));
      }
    }
    T->EndUpdate();
    Form->Show();
    // Handles the messages that showing the form has queued, so that callers can read the draw
    // info and send mouse input at once.
    Pump();
    return T;
  }
  TOwned<TForm> Form;
};

// Finds a band by its visible index among the bands laid out for drawing. The result is a
// reference into the tree list's draw info, so use it before the layout changes. A band that is
// not there throws, which fails the test at once instead of letting it go on with a made-up
// rectangle.
const TCustomkdTreeList::TBandEntry& BandEntry(TkdTreeList* T, int32_t V) {
  for (const auto& B : T->CalcDrawInfo().Bands)
    if (B.Band == V) return B;
  throw std::runtime_error("band not on screen");
}

// Finds a header by its column's caption and returns the first match, so captions have to be
// unique within a test. It searches only the headers laid out for drawing; a hidden column throws
// here, while ColumnIndex still finds it.
const TCustomkdTreeList::THeaderEntry& HeaderEntry(TkdTreeList* T, const std::string& Caption) {
  for (const auto& H : T->CalcDrawInfo().Headers)
    if (T->GetColumn(H.Column)->GetCaption() == Caption) return H;
  throw std::runtime_error("header not on screen");
}

// Walks the tree list's columns rather than the drawn headers, so the index is the one GetColumn
// takes and hidden columns are found as well. Gives -1 for an unknown caption.
int32_t ColumnIndex(TkdTreeList* T, const std::string& Caption) {
  for (int32_t I = 0; I < T->GetColumnCount(); ++I)
    if (T->GetColumn(I)->GetCaption() == Caption) return I;
  return -1;
}

// Lists the captions in the order of the band collection, not of the screen. After dragging B0
// behind B2 the result is "B1 B2 B0".
std::string BandOrder(TkdTreeList* T) {
  std::string S;
  for (int32_t I = 0; I < T->GetBandCount(); ++I) S += (S.empty() ? "" : " ") + T->GetBands()->GetItem(I)->GetCaption();
  return S;
}

// The shown headers as "band:row:caption", in band, row and position order.
std::string HeaderOrder(TkdTreeList* T) {
  // The band number is the visible one, so hiding a band renumbers those after it: with bands a
  // and b, hiding the first turns "0:0:a 1:0:b" into "0:0:b". Expected strings have to allow for
  // that.
  std::string S;
  for (const auto& H : T->CalcDrawInfo().Headers)
    S += (S.empty() ? "" : " ") + std::to_string(H.Band) + ":" + std::to_string(H.Row) + ":" +
         T->GetColumn(H.Column)->GetCaption();
  return S;
}

// A point in the left (Fraction below 0.5) or right part of a rectangle, at its middle row.
TPoint Within(const TRect& R, double Fraction) {
  // The offset is cut to whole pixels. In a band from 200 to 300, a Fraction of 0.25 gives x 225
  // and 0.75 gives 275, well clear of the middle and of the edges, where a press would start a
  // sizing.
  return TPoint{R.left + static_cast<int32_t>((R.right - R.left) * Fraction), (R.top + R.bottom) / 2};
}

// Expected is the visible index the band will have after the move, so a place behind the dragged
// band counts one less. Band 0 before band 2 is gap 2, less 1 for its own removal, hence 1; behind
// band 2 it is gap 3, hence 2. Moving band 2 to the front subtracts nothing. -2 means no change or
// a place barred by a fixed band, -1 means outside the panel.
TEST_F(TreeListHeaderDragTest, BandDropPositions) {
  struct Case {
    const char* Name;
    int32_t Dragged;
    int32_t Over;  // the visible band under the cursor; -1 right of the last band, -2 below the panel
    double Fraction;
    TkdTreeListBandFixed FirstFixed, LastFixed;
    int32_t Expected;
  } Cases[] = {
      {"band 0 into the left half of band 1: no change", 0, 1, 0.25, bfNone, bfNone, -2},
      {"band 0 into the right half of band 2", 0, 2, 0.75, bfNone, bfNone, 2},
      {"band 0 into the left half of band 2", 0, 2, 0.25, bfNone, bfNone, 1},
      {"band 0 onto itself", 0, 0, 0.75, bfNone, bfNone, -2},
      {"band 2 into the left half of band 0", 2, 0, 0.25, bfNone, bfNone, 0},
      {"band 2 into the right half of band 0", 2, 0, 0.75, bfNone, bfNone, 1},
      {"band 2 into the right half of band 1: no change", 2, 1, 0.75, bfNone, bfNone, -2},
      {"band 1 right of the last band", 1, -1, 0, bfNone, bfNone, 3},
      {"band 1 below the band panel", 1, -2, 0, bfNone, bfNone, -1},
      {"band 2 before the fixed-left band", 2, 0, 0.25, bfLeft, bfNone, -2},
      {"band 2 after the fixed-left band", 2, 0, 0.75, bfLeft, bfNone, 1},
      {"band 1 after the fixed-right band", 1, 3, 0.75, bfNone, bfRight, -2},
      {"band 1 right of the fixed-right band", 1, -1, 0, bfNone, bfRight, -2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Four bands of 100 pixels leave 100 of the 500 free, so a point 20 pixels right of the last
    // band is still inside the control.
    TkdTreeList* T = Make({{"a"}, {"b"}, {"c"}, {"d"}});
    T->GetBands()->GetItem(0)->SetFixed(C.FirstFixed);
    T->GetBands()->GetItem(3)->SetFixed(C.LastFixed);
    const auto& I = T->CalcDrawInfo();
    TPoint P{};
    // The two negative values of Over choose points on no band at all: one level with the band
    // panel but beyond its last band, the other down in the rows. The first counts as a drop at
    // the end, the second as a drop outside.
    if (C.Over >= 0)
      P = Within(BandEntry(T, C.Over).Clip, C.Fraction);
    else if (C.Over == -1)
      P = TPoint{I.Bands.back().Clip.right + 20, (I.BandRect.top + I.BandRect.bottom) / 2};
    else
      P = TPoint{150, I.CellsRect.top + 10};
    // A marker that no real arrow place can equal, because the leftmost place is 5 pixels left of
    // the control's edge. If it is still there after the call, the method has not written to
    // Arrow.
    TPoint Arrow{-100, -100};
    EXPECT_EQ(T->GetBandDropPosition(P, C.Dragged, Arrow), C.Expected);
    if (C.Expected < 0) EXPECT_EQ(Arrow.x, -100) << "no place, the arrows stay";
    Form.reset();
  }
}

// The arrows stand on the edge of the target band: its left edge when dropping before it,
// its right edge after it, 9 pixels above the band panel.
TEST_F(TreeListHeaderDragTest, TheArrowsMarkTheEdgeOfTheTarget) {
  TkdTreeList* T = Make({{"a"}, {"b"}, {"c"}, {"d"}});
  const auto& B2 = BandEntry(T, 2);
  const int32_t Top = T->CalcDrawInfo().BandRect.top;
  TPoint Arrow{-100, -100};
  // The results are ignored here; BandDropPositions covers them. Only the arrow point is of
  // interest.
  T->GetBandDropPosition(Within(B2.Clip, 0.25), 0, Arrow);
  // The arrows' box is 11 pixels wide, so its middle column is x 5. Placing the box 5 pixels left
  // of the edge puts the tips on it: for an edge at 200 the box covers 195 to 205 with the tips at
  // 200.
  EXPECT_EQ(Arrow.x, B2.Clip.left - 5);
  EXPECT_EQ(Arrow.y, Top - 9);
  T->GetBandDropPosition(Within(B2.Clip, 0.75), 0, Arrow);
  EXPECT_EQ(Arrow.x, B2.Clip.right - 5);
  const auto& C = HeaderEntry(T, "c");
  // The header version takes the absolute column index and the header's position in its row. Its
  // arrows go 9 pixels above the target header's own cell, not above the band panel.
  T->GetHeaderDropPosition(Within(C.Clip, 0.25), ColumnIndex(T, "a"), 0, Arrow);
  EXPECT_EQ(Arrow.x, C.Clip.left - 5);
  EXPECT_EQ(Arrow.y, C.Rect.top - 9);
}

// Expected holds band, row, position and Result. Result is -3 for a place that can be taken, -2
// for no change or a refused place, and -1 outside the panels. Within its own row the dragged
// header is not counted: a (0) before c (2) is 2 less 1, so 1. In another band nothing is
// subtracted: behind e (1) is 2.
TEST_F(TreeListHeaderDragTest, HeaderDropPositions) {
  struct Case {
    const char* Name;
    const char* Dragged;
    const char* Over;  // the header under the cursor; "" beside the bands, "-" below the panels
    double Fraction;
    bool SecondRow;   // band 1 gets a second row (column "f"), so the header panel has two lines
    bool OwnColumns;  // band 1 keeps only its own columns
    TkdHeaderPosInfo Expected;
  } Cases[] = {
      {"a into the left half of c", "a", "c", 0.25, false, false, {0, 0, 1, -3}},
      {"a into the left half of b: no change", "a", "b", 0.25, false, false, {0, 0, 1, -2}},
      {"a into the right half of c", "a", "c", 0.75, false, false, {0, 0, 2, -3}},
      {"c into the right half of b: no change", "c", "b", 0.75, false, false, {0, 0, 1, -2}},
      {"c into the left half of a", "c", "a", 0.25, false, false, {0, 0, 0, -3}},
      {"a onto itself", "a", "a", 0.75, false, false, {0, 0, 0, -2}},
      {"a before d of band 1", "a", "d", 0.25, false, false, {1, 0, 0, -3}},
      {"a after e of band 1", "a", "e", 0.75, false, false, {1, 0, 2, -3}},
      {"a right of the last band", "a", "", 0, false, false, {1, 0, 2, -3}},
      {"a below the header panel", "a", "-", 0, false, false, {-1, -1, -1, -1}},
      {"a into a band that keeps its own columns", "a", "d", 0.25, false, true, {1, 0, 0, -2}},
      {"a under the shorter column b of a two-line panel", "a", "b+", 0.5, true, false, {0, 1, 1, -3}},
      {"f from the second row before d in the first", "f", "d", 0.25, true, false, {1, 0, 0, -3}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The bands are widened to 300 and 200 below, which leaves 100 of the 600 pixels free for the
    // point beside the last band.
    TkdTreeList* T = Make({{"a", "b", "c"}, {"d", "e"}}, 600);
    T->GetBands()->GetItem(0)->SetWidth(300);
    T->GetBands()->GetItem(1)->SetWidth(200);
    // Rows count from 0, so f stands in the second line of band 1. Band 0 keeps its single row,
    // which leaves empty panel under its headers for the "b+" case.
    if (C.SecondRow) {
      T->SetHeaderPanelRowCount(2);
      TkdTreeListColumn* F = T->CreateColumn();
      F->SetCaption("f");
      F->SetBandIndex(1);
      F->SetRowIndex(1);
    }
    T->GetBands()->GetItem(1)->SetOnlyOwnColumns(C.OwnColumns);
    // Widths, rows and the own-columns setting changed after Make had shown the form, so a new
    // layout is requested before points are read from the draw info.
    T->RequestLayout();
    const auto& I = T->CalcDrawInfo();
    const std::string Over = C.Over;
    TPoint P{};
    // The empty name has to be tested first, since back() on an empty string is undefined.
    if (Over.empty()) {
      P = TPoint{I.Bands.back().Clip.right + 20, (I.HeaderRect.top + I.HeaderRect.bottom) / 2};
    } else if (Over == "-") {
      P = TPoint{50, I.CellsRect.top + 10};
    } else if (Over.back() == '+') {
      // The trailing "+" is cut off to find the header, and the point is taken 3 pixels below that
      // header's cell. For a under b the expected place is row 1 of band 0, a row the band does
      // not have yet.
      const auto& H = HeaderEntry(T, Over.substr(0, 1));
      P = TPoint{(H.Clip.left + H.Clip.right) / 2, H.Rect.bottom + 3};
    } else {
      P = Within(HeaderEntry(T, Over).Clip, C.Fraction);
    }
    const int32_t Dragged = ColumnIndex(T, C.Dragged);
    TPoint Arrow{-100, -100};
    // Besides the column index the method needs the header's present position in its row, taken
    // here from the draw info, to tell a real move from no change.
    const TkdHeaderPosInfo R = T->GetHeaderDropPosition(P, Dragged, HeaderEntry(T, C.Dragged).Pos, Arrow);
    EXPECT_EQ(R.BandIndex, C.Expected.BandIndex);
    EXPECT_EQ(R.RowIndex, C.Expected.RowIndex);
    EXPECT_EQ(R.ColIndex, C.Expected.ColIndex);
    EXPECT_EQ(R.Result, C.Expected.Result);
    Form.reset();
  }
}

// Records the drag events of a tree list as short lines.
struct TDragLog {
  // Tests compare the joined lines as one string, so a missing, extra or misplaced event shows up
  // as a difference.
  std::vector<std::string> Lines;
  // The handlers copy the two caption helpers, which end with the constructor, but hold the log
  // itself by pointer. The log must therefore stay where it is and outlive the events. The
  // handlers leave their reference arguments untouched, so recording a drag does not change its
  // outcome.
  explicit TDragLog(TkdTreeList* T) {
    auto Band = [](TkdTreeListBand* B) { return B->GetCaption(); };
    auto Col = [](TkdTreeListColumn* C) { return C->GetCaption(); };
    T->OnCanBandDragging = [=, this](TObject*, TkdTreeListBand* B, bool&) { Lines.push_back("CanBand " + Band(B)); };
    T->OnStartBandDragging = [=, this](TObject*, TkdTreeListBand* B) { Lines.push_back("StartBand " + Band(B)); };
    T->OnDragOverBand = [=, this](TObject*, TkdTreeListBand* B, TPoint, bool&) {
      // Consecutive repeats are merged, because the event can come with every mouse move. The
      // expected strings then don't depend on how many moves a drag is made of.
      if (Lines.empty() || Lines.back() != "OverBand " + Band(B)) Lines.push_back("OverBand " + Band(B));
    };
    T->OnDragEndBand = [=, this](TObject*, TkdTreeListBand* B, TPoint, int32_t Abs, int32_t Vis, int32_t& New, bool&) {
      // Reads as absolute index, visible index, then the new place. "EndBand B0 0 0>2" is band 0
      // dropped behind band 2, and ">-1" is a drop outside the panel.
      Lines.push_back("EndBand " + Band(B) + " " + std::to_string(Abs) + " " + std::to_string(Vis) + ">" +
                      std::to_string(New));
    };
    T->OnHideBand = [=, this](TObject*, TkdTreeListBand* B) { Lines.push_back("HideBand " + Band(B)); };
    T->OnCanHeaderDragging = [=, this](TObject*, TkdTreeListColumn* C, bool&) {
      Lines.push_back("CanHeader " + Col(C));
    };
    T->OnStartHeaderDragging = [=, this](TObject*, TkdTreeListColumn* C) { Lines.push_back("StartHeader " + Col(C)); };
    T->OnDragOverHeader = [=, this](TObject*, TkdTreeListColumn* C, TPoint, bool&) {
      if (Lines.empty() || Lines.back() != "OverHeader " + Col(C)) Lines.push_back("OverHeader " + Col(C));
    };
    T->OnDragEndHeader = [=, this](TObject*, TkdTreeListColumn* C, TPoint, TkdHeaderPosInfo& P, bool&) {
      Lines.push_back("EndHeader " + Col(C) + " " + std::to_string(P.BandIndex) + ":" + std::to_string(P.RowIndex) +
                      ":" + std::to_string(P.ColIndex) + ":" + std::to_string(P.Result));
    };
    T->OnColumnMoved = [this](TObject*, int32_t From, int32_t To) {
      // For a drop outside the panel the target index is -1, as in "ColumnMoved 0>-1".
      Lines.push_back("ColumnMoved " + std::to_string(From) + ">" + std::to_string(To));
    };
    T->OnEndDragColumn = [=, this](TObject*, int32_t, int32_t, TkdTreeListColumn* C, int32_t& To) {
      Lines.push_back("EndDragColumn " + Col(C) + " " + std::to_string(To));
    };
    T->OnHeaderMoved = [=, this](TObject*, TkdTreeListColumn* C) { Lines.push_back("HeaderMoved " + Col(C)); };
    T->OnHideHeader = [=, this](TObject*, TkdTreeListColumn* C) { Lines.push_back("HideHeader " + Col(C)); };
  }
  std::string Text() const {
    std::string S;
    for (const std::string& L : Lines) S += (S.empty() ? "" : ", ") + L;
    return S;
  }
};

// Presses at From, moves 6 pixels right (the drag starts), then to To and releases (or
// presses Esc before releasing).
void DragAndDrop(TkdTreeList* T, TPoint From, TPoint To, bool Escape = false) {
  // Both points come in client coordinates and are converted before the press, while the layout is
  // still the one the caller measured.
  const TPoint A = ScreenPoint(T, From.x, From.y), B = ScreenPoint(T, To.x, To.y);
  // Moves the clock past the double-click time, so that the press cannot pair up with a click from
  // an earlier case.
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  pt::MouseDown(A.x, A.y);
  Pump();
  // Six pixels is the shortest move that starts a drag; with five the item stays merely pressed.
  // The messages are handled after each step so that the drag has begun before the pointer jumps
  // to its target.
  pt::MouseMove(A.x + 6, A.y);
  Pump();
  pt::MouseMove(B.x, B.y);
  Pump();
  if (Escape) {
    pt::KeyPress(VK_ESCAPE);
    Pump();
  }
  // The button is released after Esc as well. This keeps the simulated mouse from staying down for
  // the next case and checks that a release after the cancel adds no event.
  pt::MouseUp(B.x, B.y);
  Pump();
}

TEST_F(TreeListHeaderDragTest, ABandDragByMouseAndItsEvents) {
  TkdTreeList* T = Make({{"a"}, {"b"}, {"c"}});
  T->SetBandColor(clYellow);
  T->SetFocus();
  // The log is attached before the press, so that the question whether the band may be dragged is
  // recorded too.
  TDragLog Log(T);
  const TPoint From = Within(BandEntry(T, 0).Clip, 0.3);
  const TPoint A = ScreenPoint(T, From.x, From.y);
  pt::MouseDown(A.x, A.y);
  pt::MouseMove(A.x + 5, A.y);
  Pump();
  EXPECT_EQ(T->GetState(), TCustomkdTreeList::msBandPressed) << "5 pixels do not start a drag";
  pt::MouseMove(A.x + 6, A.y);
  Pump();
  ASSERT_EQ(T->GetState(), TCustomkdTreeList::msBandDragging);
  // The image appears as soon as the drag starts, before there is a place to drop. The arrows are
  // looked for only after the move to band 2.
  ASSERT_NE(T->GetDragImage(), nullptr);
  EXPECT_TRUE(IsWindowVisible(T->GetDragImage()->Handle()));
  // The image is the band's caption cell, centred on the cursor.
  RECT IR{};
  GetWindowRect(T->GetDragImage()->Handle(), &IR);
  EXPECT_EQ(IR.right - IR.left, 100);
  EXPECT_EQ(IR.bottom - IR.top, T->Metrics().BandPanelHeight);
  EXPECT_EQ((IR.left + IR.right) / 2, A.x + 6);
  // The helper returns 0x00RRGGBB, so yellow reads as 0xFFFF00. The point 4,4 lies inside the
  // cell, off its border.
  EXPECT_EQ(pt::WindowPixel(T->GetDragImage()->Handle(), 4, 4), 0xFFFF00u) << "the caption cell in BandColor";
  // Only x changes: the target is three quarters into band 2 on the row of the press, so the
  // pointer stays on the band panel throughout.
  const TPoint To = ScreenPoint(T, Within(BandEntry(T, 2).Clip, 0.75).x, From.y);
  pt::MouseMove(To.x, To.y);
  Pump();
  ASSERT_NE(T->GetDropArrows(), nullptr);
  EXPECT_TRUE(IsWindowVisible(T->GetDropArrows()->Handle()));
  // Both feedback windows stay on top and never take the activation or the focus.
  for (HWND W : {T->GetDropArrows()->Handle(), T->GetDragImage()->Handle()}) {
    const LONG Ex = GetWindowLong(W, GWL_EXSTYLE);
    EXPECT_TRUE((Ex & WS_EX_TOPMOST) && (Ex & WS_EX_NOACTIVATE));
  }
  EXPECT_EQ(GetActiveWindow(), Form->GetHandle());
  EXPECT_EQ(GetFocus(), T->GetHandle());
  pt::MouseUp(To.x, To.y);
  Pump();
  // The new place is 2 rather than 3, since the dragged band no longer counts once it is taken
  // out.
  EXPECT_EQ(Log.Text(), "CanBand B0, StartBand B0, OverBand B0, EndBand B0 0 0>2");
  EXPECT_EQ(BandOrder(T), "B1 B2 B0");
  EXPECT_EQ(HeaderOrder(T), "0:0:b 1:0:c 2:0:a") << "the columns stay with their band";
  EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
  // The end of the drag leaves neither feedback object behind; both getters return null, so
  // handles taken during the drag are no use from here on.
  EXPECT_EQ(T->GetDropArrows(), nullptr);
  EXPECT_EQ(T->GetDragImage(), nullptr);
}

TEST_F(TreeListHeaderDragTest, AHeaderDragByMouseAndItsEvents) {
  struct Case {
    const char* Name;
    bool TwoBands;
    const char* Events;
    const char* Order;
  } Cases[] = {
      {"one visible band: the moved and end-drag events follow", false,
       "CanHeader a, StartHeader a, OverHeader a, EndHeader a 0:0:2:-3, ColumnMoved 0>2, EndDragColumn a 2, "
       "HeaderMoved a",
       "0:0:b 0:0:c 0:0:a"},
      {"two visible bands: only the end of the drag", true,
       "CanHeader a, StartHeader a, OverHeader a, EndHeader a "
       "0:0:2:-3, HeaderMoved a",
       "0:0:b 0:0:c 0:0:a 1:0:d"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = C.TwoBands ? Make({{"a", "b", "c"}, {"d"}}) : Make({{"a", "b", "c"}});
    // Gives the three headers of band 0 room side by side. In the two-band case d follows in band
    // 1 and must keep its place.
    T->GetBands()->GetItem(0)->SetWidth(300);
    T->SetFocus();
    TDragLog Log(T);
    // Dropping on the right part of c sends a from position 0 to 2: c's gap is 3, less 1 for a
    // itself.
    DragAndDrop(T, Within(HeaderEntry(T, "a").Clip, 0.3), Within(HeaderEntry(T, "c").Clip, 0.75));
    EXPECT_EQ(Log.Text(), C.Events);
    EXPECT_EQ(HeaderOrder(T), C.Order);
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
    Form.reset();
  }
}

// Dropping outside the panel hides the dragged band or column with aoExtCustomizing, unless
// it is the last visible column or its customizing is disabled; Esc drops nothing.
TEST_F(TreeListHeaderDragTest, HidingByDroppingOutside) {
  struct Case {
    const char* Name;
    bool Band;
    bool ExtCustomizing, DisableCustomizing, OneColumn, Escape;
    const char* Events;
    const char* Headers;
  } Cases[] = {
      {"a band dropped outside is hidden", true, true, false, false, false,
       "CanBand B0, StartBand B0, OverBand B0, EndBand B0 0 0>-1, HideBand B0", "0:0:b"},
      {"without aoExtCustomizing it stays", true, false, false, false, false,
       "CanBand B0, StartBand B0, OverBand B0, EndBand B0 0 0>-1", "0:0:a 1:0:b"},
      {"a band that may not be customized stays", true, true, true, false, false,
       "CanBand B0, StartBand B0, OverBand B0, EndBand B0 0 0>-1", "0:0:a 1:0:b"},
      {"Esc ends the band drag without a drop", true, true, false, false, true, "CanBand B0, StartBand B0, OverBand B0",
       "0:0:a 1:0:b"},
      {"a header dropped outside is hidden", false, true, false, false, false,
       "CanHeader a, StartHeader a, OverHeader a, EndHeader a -1:-1:-1:-1, HideHeader a", "1:0:b"},
      {"the last visible column stays", false, true, false, true, false,
       "CanHeader a, StartHeader a, OverHeader a, EndHeader a -1:-1:-1:-1, ColumnMoved 0>-1, EndDragColumn a -1",
       "0:0:a"},
      {"a column that may not be customized stays", false, true, true, false, false,
       "CanHeader a, StartHeader a, OverHeader a, EndHeader a -1:-1:-1:-1", "0:0:a 1:0:b"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // OneColumn also leaves a single band. With one visible band the general column events follow
    // the end of the drag, which is why that case expects ColumnMoved and EndDragColumn with -1 as
    // the target, yet no HideHeader.
    TkdTreeList* T = C.OneColumn ? Make({{"a"}}) : Make({{"a"}, {"b"}});
    if (C.ExtCustomizing) T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoExtCustomizing});
    // Band and column are both marked, whichever of them the case drags, so one flag serves both
    // kinds.
    T->GetBands()->GetItem(0)->SetDisableCustomizing(C.DisableCustomizing);
    T->GetColumn(0)->SetDisableCustomizing(C.DisableCustomizing);
    T->SetFocus();
    TDragLog Log(T);
    const auto& I = T->CalcDrawInfo();
    const TPoint From = C.Band ? Within(BandEntry(T, 0).Clip, 0.3) : Within(HeaderEntry(T, "a").Clip, 0.3);
    // The target lies 30 pixels down in the rows area, below the band and header panels, which is
    // a drop outside for either kind of drag.
    DragAndDrop(T, From, TPoint{50, I.CellsRect.top + 30}, C.Escape);
    EXPECT_EQ(Log.Text(), C.Events);
    EXPECT_EQ(HeaderOrder(T), C.Headers);
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
    Form.reset();
  }
}

// Over its panel the drag shows the control's cursor; elsewhere the delete cursor, which
// also shows where OnDragOverBand refuses.
TEST_F(TreeListHeaderDragTest, TheCursorShowsWhereDroppingHides) {
  TkdTreeList* T = Make({{"a"}, {"b"}});
  T->SetFocus();
  bool Refuse = false;
  // The handler reads Refuse by reference, so setting it later changes the answer for the next
  // mouse move without a new drag.
  T->OnDragOverBand = [&](TObject*, TkdTreeListBand*, TPoint, bool& Accept) { Accept = !Refuse; };
  const auto& I = T->CalcDrawInfo();
  const TPoint From = ScreenPoint(T, 30, (I.BandRect.top + I.BandRect.bottom) / 2);
  pt::MouseDown(From.x, From.y);
  pt::MouseMove(From.x + 10, From.y);
  Pump();
  ASSERT_EQ(T->GetState(), TCustomkdTreeList::msBandDragging);
  const HCURSOR Delete = Screen->GetCursors(crkdTLDelete);
  EXPECT_NE(Delete, Screen->GetCursors(crDefault)) << "the cursor comes from the resources";
  EXPECT_NE(GetCursor(), Delete);
  // Keeps x and takes only y from the converted point, so the pointer goes straight down from the
  // band panel into the rows.
  pt::MouseMove(From.x + 10, ScreenPoint(T, 0, I.CellsRect.top + 20).y);
  Pump();
  EXPECT_EQ(GetCursor(), Delete);
  Refuse = true;
  // Back over the band panel, where the control's cursor would show if the handler accepted. The
  // delete cursor now comes from the refusal alone.
  pt::MouseMove(From.x + 20, From.y);
  Pump();
  EXPECT_EQ(GetCursor(), Delete);
  // Esc before the release, so that the test ends without a drop.
  pt::KeyPress(VK_ESCAPE);
  pt::MouseUp(From.x + 20, From.y);
  Pump();
  EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
}

// The drop arrows: a window of 11 pixels by the band panel's height + 18, shaped to two
// seven-point arrows with black outlines filled with ArrowsColor, the down arrow's tip 9
// pixels above the band panel's top... and its pixels.
TEST_F(TreeListHeaderDragTest, DropArrowsShapeAndColour) {
  TkdTreeList* T = Make({{"a"}, {"b"}, {"c"}});
  T->SetArrowsColor(clRed);
  T->SetFocus();
  const auto& I = T->CalcDrawInfo();
  const int32_t PanelHeight = I.BandRect.bottom - I.BandRect.top;
  const TPoint From = ScreenPoint(T, 30, (I.BandRect.top + I.BandRect.bottom) / 2);
  const TPoint To = ScreenPoint(T, Within(BandEntry(T, 2).Clip, 0.75).x, (I.BandRect.top + I.BandRect.bottom) / 2);
  pt::MouseDown(From.x, From.y);
  pt::MouseMove(From.x + 10, From.y);
  pt::MouseMove(To.x, To.y);
  Pump();
  ASSERT_NE(T->GetDropArrows(), nullptr);
  HWND W = T->GetDropArrows()->Handle();
  RECT R{};
  GetWindowRect(W, &R);
  // The pointer is in the right part of band 2, so the arrows belong on that band's right edge, 5
  // pixels left of it and 9 above the panel.
  const TPoint Arrow = ScreenPoint(T, BandEntry(T, 2).Clip.right - 5, I.BandRect.top - 9);
  EXPECT_EQ(R.left, Arrow.x);
  EXPECT_EQ(R.top, Arrow.y);
  EXPECT_EQ(R.right - R.left, 11);
  // Nine rows for each arrow, one above the panel and one below. With a panel of 20 pixels H is
  // 38: the down arrow takes rows 0 to 8, the panel rows 9 to 28, and the up arrow rows 29 to 37,
  // with its tip at H - 9.
  const int32_t H = PanelHeight + 18;
  EXPECT_EQ(R.bottom - R.top, H);
  // The shape: the down arrow's stem (x 3..7) in the top row, the up arrow's stem in the
  // bottom row, nothing in the corners or between the arrows.
  std::vector<RECT> Shape;
  ASSERT_TRUE(pt::NativeShape(W, &Shape));
  // The shape comes as a list of rectangles whose right and bottom edges are exclusive, so a point
  // on those edges belongs to the next rectangle or to none.
  auto InShape = [&](int X, int Y) {
    for (const RECT& S : Shape)
      if (X >= S.left && X < S.right && Y >= S.top && Y < S.bottom) return true;
    return false;
  };
  struct Pixel {
    const char* Name;
    int X, Y;
    bool Shown;
    uint32_t Colour;  // 0x00RRGGBB when shown
  } Pixels[] = {
      {"top-left corner", 0, 0, false, 0},
      {"top-right corner", 10, 0, false, 0},
      {"down stem's outline", 3, 0, true, 0x000000},
      {"down stem's inside", 5, 1, true, 0xFF0000},
      {"down head's inside", 5, 5, true, 0xFF0000},
      {"down head's tip", 5, 8, true, 0x000000},
      {"beside the down head's tip", 1, 7, false, 0},
      {"between the arrows", 5, H / 2, false, 0},
      {"up head's tip", 5, H - 9, true, 0x000000},
      {"up head's inside", 5, H - 6, true, 0xFF0000},
      {"up stem's outline", 7, H - 1, true, 0x000000},
      {"bottom-left corner", 0, H - 1, false, 0},
  };
  for (const Pixel& P : Pixels) {
    SCOPED_TRACE(P.Name);
    EXPECT_EQ(InShape(P.X, P.Y), P.Shown);
    // Colours are compared only for points inside the shape; outside it the window does not show
    // its own pixels.
    if (P.Shown) EXPECT_EQ(pt::WindowPixel(W, P.X, P.Y), P.Colour);
  }
  pt::MouseUp(To.x, To.y);
  Pump();
}

// A node drag's cursor: crMultiDrag for more than one selected node; the copy cursors with
// Ctrl only where the tree list allows copy drags (never in this family's own classes).
TEST_F(TreeListHeaderDragTest, NodeDragCursors) {
  // Stands in for a derived control that allows copy drags. Copy is set per case, so the same
  // class also shows what Ctrl does while copying is off.
  struct TCopyTree : TkdTreeList {
    using TkdTreeList::TkdTreeList;
    bool Copy = false;
    bool CanCopyDrag() const override { return Copy; }
  };
  struct Case {
    const char* Name;
    bool Copy, Ctrl;
    int Selected;
    bool Accepted;
    TCursor Expected;
  } Cases[] = {
      {"one node", false, false, 1, true, crDrag},
      {"two nodes", false, false, 2, true, crMultiDrag},
      {"Ctrl without copy drags", false, true, 2, true, crMultiDrag},
      {"refused", false, false, 1, false, crNoDrop},
      {"a copy drag of one node", true, true, 1, true, crkdTLDragCopy},
      {"a copy drag of two nodes", true, true, 2, true, crkdTLMultiDragCopy},
      {"a copy-capable tree without Ctrl", true, false, 2, true, crMultiDrag},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Form = PlainForm(300, 200);
    auto* T = new TCopyTree(Form.get());
    T->SetParent(Form.get());
    // Selecting two nodes needs multiple selection. The column is created before the nodes because
    // their text is stored under column 0.
    T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoMultiSelect});
    T->CreateColumn();
    T->Copy = C.Copy;
    for (const char* Text : {"a", "b", "c"}) T->Add()->SetString(0, Text);
    for (int I = 0; I < C.Selected; ++I) T->Items(I)->SetSelected(true);
    // Ctrl is pressed before the cursor is asked for and released afterwards, or the next case
    // would start with the key still down.
    if (C.Ctrl) pt::KeyDown(VK_CONTROL);
    Pump();
    // The drag object is asked directly, with no drag running, so the answer rests on acceptance,
    // selection, Ctrl and the tree's copy setting. A refused target gives crNoDrop.
    EXPECT_EQ(T->NodeDragObject()->GetDragCursor(C.Accepted, 0, 0), C.Expected);
    if (C.Ctrl) pt::KeyUp(VK_CONTROL);
    Pump();
    Form.reset();
  }
  // The node drag runs with that object, and its targets still see the tree list.
  Form = PlainForm(300, 200);
  auto* T = new TkdTreeList(Form.get());
  T->SetParent(Form.get());
  T->SetBounds(0, 0, 250, 150);
  T->CreateColumn();
  for (const char* Text : {"a", "b", "c"}) T->Add()->SetString(0, Text);
  // With automatic drag mode the press and moves below start the drag by themselves; the test
  // makes no call to begin one.
  T->SetDragMode(dmAutomatic);
  Form->Show();
  T->SetFocus();
  Pump();
  TDragObject* Seen = nullptr;
  TObject* Source = nullptr;
  // Records both views of the same drag: the object that runs it, and the source handed to a drop
  // target. The second must be the control, so that handlers comparing the source with a tree list
  // keep working.
  T->OnDragOver = [&](TObject*, TObject* S, int32_t, int32_t, TDragState, bool& Accept) {
    Seen = DragObjectInProgress();
    Source = S;
    Accept = true;
  };
  const TRect R = T->GetNodeRect(T->Items(1), true);
  const TPoint P = ScreenPoint(T, 40, (R.top + R.bottom) / 2);
  pt::MouseDown(P.x, P.y);
  pt::MouseMove(P.x, P.y + 8);
  pt::MouseMove(P.x, P.y + 9);
  pt::MouseUp(P.x, P.y + 9);
  Pump();
  // Seen and Source start as null, so these checks also fail if the event has not come at all.
  EXPECT_EQ(Seen, T->NodeDragObject());
  EXPECT_EQ(Source, T);
}

// The rubber lines, drawn by inverting pixels: one line from the header panel down for a
// column, a double line from the band panel down for a band, a double line across the rows
// area for a panel, one line from the indicator's left for a row. Each checked pixel is
// compared with itself after Esc has taken the line away.
TEST_F(TreeListHeaderDragTest, RubberLinePixels) {
  enum TKind { kColumn, kBand, kHeaderPanel, kRow };
  struct TPixel {
    int X, Y;
    bool OnLine;
  };
  const struct Case {
    const char* Name;
    TKind Kind;
  } Cases[] = {{"a column", kColumn}, {"a band", kBand}, {"the header panel", kHeaderPanel}, {"a row", kRow}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = Make({{"a", "b"}}, 300);
    T->GetBands()->GetItem(0)->SetWidth(200);
    T->SetShowIndicator(true);
    T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoHeaderPanelSizing, aoRowSizing});
    // Sizing a row needs a node to take hold of; the other kinds work on an empty tree.
    if (C.Kind == kRow) T->Add()->SetString(0, "row");
    T->SetFocus();
    Pump();
    // A copy, not a reference: the rectangles are used after the sizing has begun and must remain
    // those from before the press.
    const auto I = T->CalcDrawInfo();
    const int32_t BandY = (I.BandRect.top + I.BandRect.bottom) / 2,
                  HeaderY = (I.HeaderRect.top + I.HeaderRect.bottom) / 2, RowsY = I.CellsRect.bottom - 10,
                  Line = T->Metrics().HeaderLineHeight;
    TPoint Press{}, Move{};
    switch (C.Kind) {
      // The press lands 2 pixels inside the right edge, where it takes hold of the edge and starts
      // a sizing instead of pressing the header.
      case kColumn: Press = TPoint{I.Headers[0].Rect.right - 2, HeaderY}, Move = TPoint{15, 0}; break;
      case kBand: Press = TPoint{I.Bands[0].Rect.right - 2, BandY}, Move = TPoint{15, 0}; break;
      // The panel is pulled down by exactly one header line, which makes the line's place
      // predictable: the old bottom plus Line.
      case kHeaderPanel: Press = TPoint{150, I.HeaderRect.bottom - 1}, Move = TPoint{0, Line}; break;
      case kRow:
        // With the indicator shown, rows are sized from it.
        Press =
            TPoint{(I.IndicatorRect.left + I.IndicatorRect.right) / 2, T->GetNodeRect(T->Items(0), true).bottom - 1};
        Move = TPoint{0, 10};
        break;
    }
    const TPoint A = ScreenPoint(T, Press.x, Press.y);
    pt::MouseDown(A.x, A.y);
    pt::MouseMove(A.x + Move.x, A.y + Move.y);
    Pump();
    // The line's client position is an x for a column or band and a y for the header panel or a
    // row. -1 means no line, so a positive value also proves that the sizing has started.
    const int32_t Pos = T->GetRubberLine();
    ASSERT_GT(Pos, 0);
    std::vector<TPixel> Pixels;
    switch (C.Kind) {
      case kColumn:
        // The column's line leaves the band panel free and is one pixel wide, hence the plain
        // pixels at BandY and at Pos + 1.
        Pixels = {{Pos, BandY, false}, {Pos, HeaderY, true}, {Pos, RowsY, true}, {Pos + 1, RowsY, false}};
        break;
      case kBand:
        // The band's line starts in the band panel and covers Pos and Pos + 1; the third pixel
        // must be plain.
        Pixels = {{Pos, BandY, true}, {Pos + 1, BandY, true}, {Pos + 1, RowsY, true}, {Pos + 2, RowsY, false}};
        break;
      case kHeaderPanel:
        EXPECT_EQ(Pos, I.HeaderRect.bottom + Line);
        // x 2 lies in the indicator, which this line leaves out. A row's line does cross it, so
        // the same x is expected on the line there.
        Pixels = {{150, Pos, true}, {150, Pos + 1, true}, {150, Pos + 2, false}, {2, Pos, false}};
        break;
      case kRow: Pixels = {{150, Pos, true}, {150, Pos + 1, false}, {2, Pos, true}}; break;
    }
    std::vector<uint32_t> Shown;
    // The pixels are read while the line is on screen. The plain values can be had only after Esc,
    // so the comparison has to wait.
    for (const TPixel& P : Pixels) Shown.push_back(pt::ClientPixel(T->GetHandle(), P.X, P.Y));
    pt::KeyPress(VK_ESCAPE);
    Pump();
    EXPECT_EQ(T->GetRubberLine(), -1);
    for (size_t K = 0; K < Pixels.size(); ++K) {
      SCOPED_TRACE("pixel " + std::to_string(Pixels[K].X) + "," + std::to_string(Pixels[K].Y));
      const uint32_t Plain = pt::ClientPixel(T->GetHandle(), Pixels[K].X, Pixels[K].Y);
      // The mask drops the unused top byte that the inversion also sets. A white pixel, 0xFFFFFF,
      // must have shown as 0 under the line, and a pixel beside it must be the same both times.
      EXPECT_EQ(Shown[K], Pixels[K].OnLine ? (~Plain & 0xFFFFFFu) : Plain);
    }
    pt::MouseUp(A.x + Move.x, A.y + Move.y);
    Pump();
    Form.reset();
  }
}

// The feedback hides and shows in nested pairs: the arrows, the image and the rubber line
// leave the screen at the first hide and come back at the matching show.
TEST_F(TreeListHeaderDragTest, FeedbackHidesAndShowsInPairs) {
  TkdTreeList* T = Make({{"a"}, {"b"}, {"c"}});
  T->SetFocus();
  const auto I = T->CalcDrawInfo();
  const int32_t BandY = (I.BandRect.top + I.BandRect.bottom) / 2;
  const TPoint From = ScreenPoint(T, 30, BandY), To = ScreenPoint(T, Within(BandEntry(T, 2).Clip, 0.75).x, BandY);
  pt::MouseDown(From.x, From.y);
  pt::MouseMove(From.x + 10, From.y);
  pt::MouseMove(To.x, To.y);
  Pump();
  ASSERT_EQ(T->GetState(), TCustomkdTreeList::msBandDragging);
  // The window handles are kept so that visibility can be asked of the system itself, whatever the
  // tree list reports.
  HWND Arrows = T->GetDropArrows()->Handle(), Image = T->GetDragImage()->Handle();
  RECT Before{};
  GetWindowRect(Arrows, &Before);
  auto Shown = [&] { return std::make_pair(IsWindowVisible(Arrows) != 0, IsWindowVisible(Image) != 0); };
  EXPECT_EQ(Shown(), std::make_pair(true, true));
  // Two hides need two shows. The windows go at the first one; the second only deepens the
  // nesting, and the first show afterwards must bring nothing back.
  T->HideDragFeedback();
  T->HideDragFeedback();
  EXPECT_EQ(Shown(), std::make_pair(false, false));
  T->ShowDragFeedback();
  EXPECT_EQ(Shown(), std::make_pair(false, false)) << "one hide is still open";
  T->ShowDragFeedback();
  EXPECT_EQ(Shown(), std::make_pair(true, true));
  RECT After{};
  GetWindowRect(Arrows, &After);
  EXPECT_EQ(RectText(After), RectText(Before));
  pt::MouseUp(To.x, To.y);
  Pump();
  // A sizing's rubber line likewise.
  const TRect Cell = T->CalcDrawInfo().Headers[0].Rect;
  const TPoint Edge = ScreenPoint(T, Cell.right - 2, (Cell.top + Cell.bottom) / 2);
  // Keeps this press from counting as the second half of a double-click with the press of the band
  // drag.
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  pt::MouseDown(Edge.x, Edge.y);
  pt::MouseMove(Edge.x + 20, Edge.y);
  Pump();
  const int32_t Pos = T->GetRubberLine(), Y = T->CalcDrawInfo().CellsRect.bottom - 5;
  ASSERT_GT(Pos, 0);
  const uint32_t Drawn = pt::ClientPixel(T->GetHandle(), Pos, Y);
  T->HideDragFeedback();
  EXPECT_EQ(T->GetRubberLine(), -1);
  // The line is drawn by inverting, so the pixel beneath it must be the exact inverse of the one
  // read while it was shown.
  EXPECT_EQ(pt::ClientPixel(T->GetHandle(), Pos, Y), ~Drawn & 0xFFFFFFu);
  T->ShowDragFeedback();
  EXPECT_EQ(T->GetRubberLine(), Pos);
  EXPECT_EQ(pt::ClientPixel(T->GetHandle(), Pos, Y), Drawn);
  pt::MouseUp(Edge.x + 20, Edge.y);
  Pump();
}

// A band drag resting within 12 pixels of either end of the scrolling part scrolls the
// panels 32 pixels every 100 ms, and the drop place follows; a drag elsewhere stops it.
TEST_F(TreeListHeaderDragTest, ADragNearAnEndScrollsThePanels) {
  // Five bands of 100 pixels in a control 300 wide leave 200 pixels to scroll, enough for the two
  // steps below.
  TkdTreeList* T = Make({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}, 300);
  T->SetFocus();
  const auto I = T->CalcDrawInfo();
  const int32_t BandY = (I.BandRect.top + I.BandRect.bottom) / 2;
  // Five pixels from the right end is within the 12-pixel zone that starts the scrolling.
  const TPoint From = ScreenPoint(T, 30, BandY), Near = ScreenPoint(T, I.CellsRect.right - 5, BandY);
  pt::MouseDown(From.x, From.y);
  pt::MouseMove(From.x + 10, From.y);
  pt::MouseMove(Near.x, Near.y);
  Pump();
  ASSERT_EQ(T->GetState(), TCustomkdTreeList::msBandDragging);
  EXPECT_EQ(T->GetDragHScrollDirection(), 1);
  EXPECT_TRUE(T->IsTimerRunning(TCustomkdTreeList::tkDragHScroll));
  // The pointer rests at this client point for the whole scroll. The same point is asked about
  // before and after, so a different answer can come only from the panels moving under it.
  const TPoint Resting = T->ScreenToClient(Near);
  TPoint Arrow{-100, -100};
  // At x 295 the pointer is in the right half of band 2, which runs from 200 to 300: gap 3, less 1
  // for the dragged band 0, gives 2.
  EXPECT_EQ(T->GetBandDropPosition(Resting, 0, Arrow), 2);
  pt::AdvanceClock(100);
  Pump();
  // One 100 ms step. Band 3 now starts at 268 and is cut off at 300, so x 295 falls in the right
  // half of its visible part: gap 4, less 1, gives 3.
  EXPECT_EQ(T->GetLeftCoord(), 32);
  // The cursor now rests on the next band: the drop place and the arrows moved with it.
  EXPECT_EQ(T->GetBandDropPosition(Resting, 0, Arrow), 3);
  EXPECT_EQ(T->GetArrowPosition().x, Arrow.x);
  EXPECT_EQ(T->GetArrowPosition().y, Arrow.y);
  pt::AdvanceClock(100);
  Pump();
  EXPECT_EQ(T->GetLeftCoord(), 64);
  // Away from the ends nothing scrolls.
  pt::MouseMove(From.x + 100, From.y);
  Pump();
  EXPECT_FALSE(T->IsTimerRunning(TCustomkdTreeList::tkDragHScroll));
  // Time for one more step passes on purpose: the position must still be 64, two steps of 32, with
  // the timer stopped.
  pt::AdvanceClock(100);
  Pump();
  EXPECT_EQ(T->GetLeftCoord(), 64);
  pt::MouseUp(From.x + 100, From.y);
  Pump();
  EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
}

// Showing a hidden band at a visible position, and a hidden column at a place, with their
// events (what a customizing box would ask for).
TEST_F(TreeListHeaderDragTest, ShowingBandsAndColumns) {
  struct Case {
    const char* Name;
    int32_t Position;
    const char* Bands;
  } Cases[] = {
      {"first", 0, "B1 B0 B2"},
      {"where it was", 1, "B0 B1 B2"},
      {"last", 2, "B0 B2 B1"},
      {"below 0 counts as 0", -3, "B1 B0 B2"},
      {"past the end goes last", 9, "B0 B2 B1"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = Make({{"a"}, {"b"}, {"c"}});
    T->GetBands()->GetItem(1)->SetVisible(false);
    std::string Event;
    T->OnShowBand = [&](TObject*, TkdTreeListBand* B, int32_t P) { Event = B->GetCaption() + " " + std::to_string(P); };
    // The second argument is the band's index in the collection; the position counts visible bands
    // only. With B0 and B2 showing, position 2 is behind both.
    T->ShowBand(C.Position, 1);
    EXPECT_EQ(BandOrder(T), C.Bands);
    // The event gets the position raised to 0 if negative but not cut at the top: -3 arrives as 0,
    // while 9 arrives as 9 although the band simply goes last.
    EXPECT_EQ(Event, "B1 " + std::to_string(std::max(C.Position, 0)));
    Form.reset();
  }
  TkdTreeList* T = Make({{"a", "b", "x"}, {"d"}});
  T->GetColumn(ColumnIndex(T, "x"))->SetVisible(false);
  std::string Event;
  T->OnShowHeader = [&](TObject*, TkdTreeListColumn* C, int32_t B, int32_t R, int32_t P) {
    Event = C->GetCaption() + " " + std::to_string(B) + ":" + std::to_string(R) + ":" + std::to_string(P);
  };
  // Arguments are band, row, position and column index. The column is shown in band 1 before d
  // although it belonged to band 0, so showing can also move it.
  T->ShowColumn(1, 0, 0, ColumnIndex(T, "x"));
  EXPECT_EQ(HeaderOrder(T), "0:0:a 0:0:b 1:0:x 1:0:d");
  EXPECT_EQ(Event, "x 1:0:0");
}

// Another window taking the mouse ends a drag without its drop.
TEST_F(TreeListHeaderDragTest, CancelModeEndsTheDragWithoutADrop) {
  TkdTreeList* T = Make({{"a", "b"}});
  T->SetHeaderColor(clAqua);
  T->GetBands()->GetItem(0)->SetWidth(200);
  T->SetFocus();
  TDragLog Log(T);
  const auto& H = HeaderEntry(T, "a");
  const TPoint From = ScreenPoint(T, H.Rect.left + 20, (H.Rect.top + H.Rect.bottom) / 2);
  pt::MouseDown(From.x, From.y);
  pt::MouseMove(From.x + 120, From.y);
  Pump();
  ASSERT_EQ(T->GetState(), TCustomkdTreeList::msHeaderDragging);
  // The drag image is the header cell in HeaderColor, one header line high.
  ASSERT_NE(T->GetDragImage(), nullptr);
  EXPECT_EQ(T->GetDragImage()->Width(), H.Rect.right - H.Rect.left);
  EXPECT_EQ(T->GetDragImage()->Height(), T->Metrics().HeaderLineHeight);
  EXPECT_EQ(pt::WindowPixel(T->GetDragImage()->Handle(), 4, 4), 0x00FFFFu);
  // SendMessage returns only after the control has handled the message, so the state can be
  // checked without pumping.
  SendMessage(T->GetHandle(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
  EXPECT_EQ(T->GetDropArrows(), nullptr);
  EXPECT_EQ(T->GetDragImage(), nullptr);
  // The button comes up after the drag is already over. The log must end with the OverHeader line,
  // with no end or move event.
  pt::MouseUp(From.x + 120, From.y);
  Pump();
  EXPECT_EQ(Log.Text(), "CanHeader a, StartHeader a, OverHeader a");
  EXPECT_EQ(HeaderOrder(T), "0:0:a 0:0:b");
}

// OnDragEndBand and OnDragEndHeader may refuse the drop or send it elsewhere; a place that
// does not exist changes nothing, and an exception leaves no feedback behind.
TEST_F(TreeListHeaderDragTest, TheEndEventsMayRefuseOrRedirect) {
  struct Case {
    const char* Name;
    bool Band;
    int32_t NewIndex;         // for a band: what the handler sets (-100 leaves it)
    TkdHeaderPosInfo NewPos;  // for a header: what the handler sets (Result -100 leaves it)
    bool Refuse, Raise;
    const char* Bands;
    const char* Headers;
  } Cases[] = {
      {"a band drop as it is", true, -100, {}, false, false, "B1 B2 B0", "0:0:b 1:0:c 2:0:a"},
      {"a refused band drop", true, -100, {}, true, false, "B0 B1 B2", "0:0:a 1:0:b 2:0:c"},
      {"a band sent elsewhere", true, 1, {}, false, false, "B1 B0 B2", "0:0:b 1:0:a 2:0:c"},
      {"a band sent nowhere", true, 42, {}, false, false, "B0 B1 B2", "0:0:a 1:0:b 2:0:c"},
      {"a raising handler", true, -100, {}, false, true, "B0 B1 B2", "0:0:a 1:0:b 2:0:c"},
      {"a header sent elsewhere", false, 0, {1, 0, 0, -3}, false, false, "B0 B1 B2", "1:0:a 1:0:b 2:0:c"},
      {"a header sent to a band that is not there",
       false,
       0,
       {7, 0, 0, -3},
       false,
       false,
       "B0 B1 B2",
       "0:0:a 1:0:b 2:0:c"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = Make({{"a"}, {"b"}, {"c"}});
    T->SetFocus();
    // The exception is thrown before New or Accept is touched, so that case tests only how the
    // drag cleans up. -100 serves as "leave it" because -1, -2 and the small positive numbers are
    // real answers.
    T->OnDragEndBand = [&](TObject*, TkdTreeListBand*, TPoint, int32_t, int32_t, int32_t& New, bool& Accept) {
      if (C.Raise) throw Exception("refused");
      if (C.NewIndex != -100) New = C.NewIndex;
      Accept = !C.Refuse;
    };
    T->OnDragEndHeader = [&](TObject*, TkdTreeListColumn*, TPoint, TkdHeaderPosInfo& Pos, bool&) {
      if (C.NewPos.Result != -100) Pos = C.NewPos;
    };
    const auto& I = T->CalcDrawInfo();
    const TPoint From = C.Band ? Within(BandEntry(T, 0).Clip, 0.3) : Within(HeaderEntry(T, "a").Clip, 0.3);
    // The header is dropped in the rows area, which alone would be a drop outside. Its move into
    // band 1 therefore comes entirely from the place that the handler writes.
    const TPoint To = C.Band ? Within(BandEntry(T, 2).Clip, 0.75) : TPoint{50, I.CellsRect.top + 30};
    const TPoint A = ScreenPoint(T, From.x, From.y), B = ScreenPoint(T, To.x, To.y);
    pt::MouseDown(A.x, A.y);
    pt::MouseMove(A.x + 6, A.y);
    pt::MouseMove(B.x, B.y);
    Pump();
    ASSERT_NE(T->GetState(), TCustomkdTreeList::msIdle);
    if (C.Raise) {
      // The drag is ended by a direct call instead of a mouse release, so the exception comes
      // straight back to the test. The checks after it must hold here too: idle state, no arrows,
      // no image.
      EXPECT_THROW(T->EndBandDrag(true), Exception);
    } else if (C.Band) {
      T->EndBandDrag(true);
    } else {
      T->EndHeaderDrag(true);
    }
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
    EXPECT_EQ(T->GetDropArrows(), nullptr);
    EXPECT_EQ(T->GetDragImage(), nullptr);
    // The simulated button is still down although the drag has ended. Its release must not drop a
    // second time, which the order checks below would show.
    pt::MouseUp(B.x, B.y);
    Pump();
    EXPECT_EQ(BandOrder(T), C.Bands);
    EXPECT_EQ(HeaderOrder(T), C.Headers);
    Form.reset();
  }
}

}  // namespace

// A pressed band, header or corner button is drawn pressed only while the mouse is over
// it: leaving repaints it released, coming back pressed again, and a release elsewhere
// clicks nothing. The flat look inverts a pressed item; the standard one sinks it.
TEST_F(TreeListHeaderDragTest, PressedItemsFollowTheMouse) {
  enum TItem { Band, Header, BandCorner, HeaderCorner };
  struct Case {
    const char* Name;
    TItem Item;
    TkdLookAndFeel Look;
    int32_t State;
  } const Cases[] = {
      {"a band, flat", Band, lfFlat, TCustomkdTreeList::msBandPressed},
      {"a header, flat", Header, lfFlat, TCustomkdTreeList::msHeaderPressed},
      {"the band corner, ultra flat", BandCorner, lfUltraFlat, TCustomkdTreeList::msBandCornerPressed},
      {"the header corner, flat", HeaderCorner, lfFlat, TCustomkdTreeList::msHeaderCornerPressed},
      {"a band, standard", Band, lfStandard, TCustomkdTreeList::msBandPressed},
      {"a header, standard", Header, lfStandard, TCustomkdTreeList::msHeaderPressed},
      {"the header corner, standard", HeaderCorner, lfStandard, TCustomkdTreeList::msHeaderCornerPressed},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = Make({{"a", "b"}, {"c"}});
    T->SetLookAndFeel(C.Look);
    T->SetBandColor(clYellow);
    T->SetHeaderColor(clAqua);
    // The indicator gives the two corner buttons their rectangles, and the options below make them
    // clickable.
    T->SetShowIndicator(true);
    T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoBandButtonClicking, aoHeaderButtonClicking});
    // Refusing the drag keeps the item in its pressed state when the mouse moves away; otherwise
    // leaving it would start a drag and there would be no release elsewhere to test.
    T->OnCanBandDragging = [](TObject*, TkdTreeListBand*, bool& Allow) { Allow = false; };
    T->OnCanHeaderDragging = [](TObject*, TkdTreeListColumn*, bool& Allow) { Allow = false; };
    // One counter for the four click events, so a click reported for the wrong item is counted as
    // well.
    int Clicks = 0;
    T->OnBandClick = [&](TObject*, TkdTreeListBand*) { ++Clicks; };
    T->OnColumnClick = [&](TObject*, TkdTreeListColumn*) { ++Clicks; };
    T->OnBandButtonClick = [&](TObject*) { ++Clicks; };
    T->OnHeaderButtonClick = [&](TObject*) { ++Clicks; };
    T->SetFocus();
    Pump();
    const auto& I = T->CalcDrawInfo();
    const TRect R = C.Item == Band         ? BandEntry(T, 0).Clip
                    : C.Item == Header     ? HeaderEntry(T, "a").Rect
                    : C.Item == BandCorner ? I.BandIndicatorRect
                                           : I.HeaderIndicatorRect;
    // Stops the case if the item has no area, since the probe and the press would then hit
    // something else.
    ASSERT_FALSE(IsRectEmpty(&R));
    // The standard look's sunken edge shows at the top-left pixel; the flat looks' inverted
    // face a little inside.
    const TPoint Probe = C.Look == lfStandard ? TPoint{R.left, R.top} : TPoint{R.left + 3, R.top + 3};
    // The baseline is read from the real window before the press. The later checks compare against
    // it, so they don't depend on exact theme colours.
    const uint32_t Released = pt::WindowPixel(T->GetHandle(), Probe.x, Probe.y);
    const TPoint On = ScreenPoint(T, (R.left + R.right) / 2, (R.top + R.bottom) / 2);
    const TPoint Off = ScreenPoint(T, 250, 120);  // the rows, no header
    pt::MouseDown(On.x, On.y);
    Pump();
    ASSERT_EQ(T->GetState(), C.State);
    const uint32_t Pressed = pt::WindowPixel(T->GetHandle(), Probe.x, Probe.y);
    if (C.Look == lfStandard)
      EXPECT_NE(Pressed, Released);
    else
      EXPECT_EQ(Pressed, Released ^ 0xFFFFFFu);
    pt::MouseMove(Off.x, Off.y);
    Pump();
    EXPECT_EQ(pt::WindowPixel(T->GetHandle(), Probe.x, Probe.y), Released) << "left";
    // Only the drawing changes when the mouse leaves. The state stays pressed, which is what lets
    // the item be drawn sunken or inverted again on return.
    EXPECT_EQ(T->GetState(), C.State) << "still pressed";
    pt::MouseMove(On.x + 1, On.y);
    Pump();
    EXPECT_EQ(pt::WindowPixel(T->GetHandle(), Probe.x, Probe.y), Pressed) << "back";
    pt::MouseMove(Off.x, Off.y);
    pt::MouseUp(Off.x, Off.y);
    Pump();
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(pt::WindowPixel(T->GetHandle(), Probe.x, Probe.y), Released);
    // Pressed and released in place, it clicks.
    pt::MouseDown(On.x, On.y);
    // The same item and handlers now give exactly one click, which shows that the zero above came
    // from releasing elsewhere and not from a handler that is never called.
    pt::MouseUp(On.x, On.y);
    Pump();
    EXPECT_EQ(Clicks, 1);
    Form.reset();
  }
}
