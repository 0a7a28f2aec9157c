// The mouse on the tree list (headless display): clicks with Ctrl and Shift, the expand
// button, double clicks, the editor delay after a click on the focused cell, the drag
// threshold, and scrolling every 60 ms while the left button selects outside the rows,
// each tree list with its own timers.
#include <gtest/gtest.h>

#include <sstream>

#include "classlib/ControlsTestUtil.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_TestUtil.h"
#include "treelist/kdTL_ViewTestUtil.h"

using namespace klv::classlib::testutil;
using namespace klv::treelist::test;
using kdtl_test::Name;

namespace {

// Counts the editor openings the mouse asks for (the base tree list hosts no editor).
class TEditorCountingTree : public TkdTreeList {
 public:
  using TkdTreeList::TkdTreeList;
  void ShowEditor() override { ++EditorOpenings; }
  int EditorOpenings = 0;
};

class TreeListMouseTest : public ControlTest {
 protected:
  // A tree list set up as the application's, at X on the form, without border or scroll
  // bars.
  TEditorCountingTree* Make(int X = 0, int W = 200, int H = 150) {
    if (!Form) {
      Form = PlainForm(440, 200);
      Form->Show();
    }
    auto* T = AppTree<TEditorCountingTree>(Form.get(), X, 0, W, H);
    T->SetBorderStyle(bsNone);
    T->SetScrollBars(ssNone);
    return T;
  }
  TOwned<TForm> Form;
};

int32_t RowY(TCustomkdTreeList* T, TkdTreeListNode* N) {
  const TRect R = T->GetNodeRect(N, true);
  return (R.top + R.bottom) / 2;
}

// Clicks the text of a node with modifiers ("S" Shift, "C" Ctrl).
void ClickNode(TCustomkdTreeList* T, TkdTreeListNode* N, const std::string& Mods = "") {
  const bool Shift = Mods.find('S') != std::string::npos, Ctrl = Mods.find('C') != std::string::npos;
  if (Shift) pt::KeyDown(VK_SHIFT);
  if (Ctrl) pt::KeyDown(VK_CONTROL);
  Click(T, 60, RowY(T, N));
  if (Ctrl) pt::KeyUp(VK_CONTROL);
  if (Shift) pt::KeyUp(VK_SHIFT);
  Pump();
}

TEST_F(TreeListMouseTest, ClicksWithCtrlAndShift) {
  struct Case {
    const char* Name;
    const char* Clicks;  // "b" plain, "S:d" with Shift, "C:d" with Ctrl, "CS:e" with both
    const char* Focused;
    const char* Selected;
    const char* Anchor;
  } Cases[] = {
      {"a plain click selects only the node", "b d", "d", "d", "d"},
      {"Shift extends from the anchor", "b S:d", "d", "b c d", "b"},
      {"Shift again replaces the range", "b S:d S:a", "a", "a b", "b"},
      {"Ctrl toggles one node", "b C:d", "d", "b d", "d"},
      {"Ctrl twice deselects it", "b C:d C:d", "d", "b", "d"},
      {"Ctrl and Shift add from the focused node", "a C:c CS:e", "e", "a c d e", "c"},
      {"a plain click on a selected node keeps only it", "b S:d c", "c", "c", "c"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEditorCountingTree* T = Make();
    Fill(T, {"a", "b", "c", "d", "e"}, 0);
    T->SetFocus();
    Pump();
    std::istringstream In(C.Clicks);
    std::string Token;
    while (In >> Token) {
      std::string Mods;
      if (const size_t Colon = Token.find(':'); Colon != std::string::npos) {
        Mods = Token.substr(0, Colon);
        Token = Token.substr(Colon + 1);
      }
      ClickNode(T, T->Items(Token[0] - 'a'), Mods);
      pt::AdvanceClock(GetDoubleClickTime() + 10);  // no click pairs into a double click
      Pump();
    }
    EXPECT_EQ(Name(T->GetFocusedNode()), C.Focused);
    EXPECT_EQ(kdtl_test::SelectedNames(*T), C.Selected);
    EXPECT_EQ(Name(T->GetSelectionAnchor()), C.Anchor);
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
    Form.reset();
  }
}

TEST_F(TreeListMouseTest, TheExpandButtonTogglesWithoutFocusOrMouseDown) {
  TEditorCountingTree* T = Make();
  Fill(T, {"a", "b"}, 2);
  int Downs = 0, Clicks = 0;
  T->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++Downs; };
  T->OnClick = [&](TObject*) { ++Clicks; };
  T->SetFocus();
  ClickNode(T, T->Items(1));
  ASSERT_EQ(Downs, 1);
  ASSERT_EQ(Clicks, 1);
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  Click(T, 8, RowY(T, T->Items(0)));
  Pump();
  EXPECT_TRUE(T->Items(0)->GetExpanded());
  EXPECT_EQ(Name(T->GetFocusedNode()), "b");
  EXPECT_EQ(Downs, 1);
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  Click(T, 8, RowY(T, T->Items(0)));
  Pump();
  EXPECT_FALSE(T->Items(0)->GetExpanded());
  // A right click on a row's text focuses and selects it; in the bare indent it does not.
  const TPoint Text = ScreenPoint(T, 60, RowY(T, T->Items(0)));
  pt::MouseClick(Text.x, Text.y, 3);
  Pump();
  EXPECT_EQ(Name(T->GetFocusedNode()), "a");
  EXPECT_EQ(kdtl_test::SelectedNames(*T), "a");
  T->Items(1)->GetItem(0)->SetImageIndex(-1);
  T->Items(1)->GetItem(0)->SetSelectedIndex(-1);
  T->Items(1)->SetExpanded(true);
  const TPoint Indent = ScreenPoint(T, 20, RowY(T, T->Items(1)->GetItem(0)));
  pt::MouseClick(Indent.x, Indent.y, 3);
  Pump();
  EXPECT_EQ(Name(T->GetFocusedNode()), "a");
}

TEST_F(TreeListMouseTest, DoubleClicks) {
  struct Case {
    const char* Name;
    bool DblClkExpanding;
    bool OnText;
    bool Expands;
  } Cases[] = {
      {"on the text with DblClkExpanding", true, true, true},
      {"on the text without DblClkExpanding", false, true, false},
      {"below the rows", true, false, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEditorCountingTree* T = Make();
    Fill(T, {"a"}, 2);
    T->SetDblClkExpanding(C.DblClkExpanding);
    int Doubles = 0;
    T->OnDblClick = [&](TObject*) { ++Doubles; };
    T->SetFocus();
    Pump();
    const int32_t Y = C.OnText ? RowY(T, T->Items(0)) : 120;
    Click(T, 60, Y);
    Click(T, 60, Y);
    Pump();
    EXPECT_EQ(T->Items(0)->GetExpanded(), C.Expands);
    EXPECT_EQ(Doubles, 1);
    Form.reset();
  }
}

// A click on the focused cell opens the editor after the double-click time; a double click
// within it toggles the node instead.
TEST_F(TreeListMouseTest, EditorDelayAfterAClickOnTheFocusedCell) {
  TEditorCountingTree* T = Make();
  Fill(T, {"a", "b"}, 2);
  T->SetFocus();
  ClickNode(T, T->Items(1));
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  ClickNode(T, T->Items(0));
  EXPECT_FALSE(T->IsTimerRunning(TCustomkdTreeList::tkEditorDelay));  // the click moved the focus
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  ClickNode(T, T->Items(0));
  EXPECT_TRUE(T->IsTimerRunning(TCustomkdTreeList::tkEditorDelay));
  EXPECT_EQ(T->EditorOpenings, 0);
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  EXPECT_EQ(T->EditorOpenings, 1);
  EXPECT_FALSE(T->IsTimerRunning(TCustomkdTreeList::tkEditorDelay));
  ClickNode(T, T->Items(0));
  ClickNode(T, T->Items(0));  // the second press pairs into a double click
  EXPECT_TRUE(T->Items(0)->GetExpanded());
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  EXPECT_EQ(T->EditorOpenings, 1);
}

// With DragMode dmAutomatic a press on a row starts the node drag once the mouse has moved
// more than 5 pixels.
TEST_F(TreeListMouseTest, ADragStartsAfterSixPixels) {
  struct Case {
    const char* Name;
    int DX, DY;
    bool Starts;
  } Cases[] = {
      {"5 px right", 5, 0, false},
      {"5 px up", 0, -5, false},
      {"6 px right", 6, 0, true},
      {"6 px down", 0, 6, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEditorCountingTree* T = Make();
    Fill(T, {"a", "b", "c"}, 0);
    T->SetDragMode(dmAutomatic);
    int Starts = 0;
    T->OnStartDrag = [&](TObject*, TDragObject*&) {
      ++Starts;
      EXPECT_EQ(T->GetState(), TCustomkdTreeList::msNodeDragging);
      T->EndDrag(false);
    };
    T->SetFocus();
    Pump();
    const TPoint P = ScreenPoint(T, 60, RowY(T, T->Items(1)));
    pt::MouseDown(P.x, P.y);
    Pump();
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msSelecting);
    pt::MouseMove(P.x + C.DX, P.y + C.DY);
    Pump();
    EXPECT_EQ(Starts, C.Starts ? 1 : 0);
    pt::MouseUp(P.x + C.DX, P.y + C.DY);
    Pump();
    EXPECT_EQ(Name(T->GetFocusedNode()), "b");
    EXPECT_EQ(kdtl_test::SelectedNames(*T), "b");
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
    Form.reset();
  }
}

// Holding the left button above the rows scrolls one row every 60 ms; each tree list runs
// its own timer, so releasing in one leaves the other scrolling.
TEST_F(TreeListMouseTest, SelectionScrollEverySixtyMillisecondsPerTreeList) {
  TEditorCountingTree* A = Make(0);
  TEditorCountingTree* B = Make(220);
  for (TEditorCountingTree* T : {A, B}) {
    T->BeginUpdate();
    for (int I = 0; I < 40; ++I) T->Add()->SetString(0, "n" + std::to_string(I));
    T->EndUpdate();
    T->SetTopIndex(20);
  }
  // Presses on the third row of each, then the cursor leaves the rows upwards.
  auto PressAndLeaveUp = [&](TEditorCountingTree* T) {
    T->SetFocus();
    Pump();
    const TPoint P = ScreenPoint(T, 60, RowY(T, T->GetAbsoluteNode(22)));
    pt::MouseDown(P.x, P.y);
    Pump();
    EXPECT_EQ(T->GetFocusedAbsoluteIndex(), 22);
    const TPoint Above = ScreenPoint(T, 60, -5);
    pt::MouseMove(Above.x, Above.y);
    Pump();
    EXPECT_EQ(T->GetFocusedAbsoluteIndex(), 20);  // the top row first
    EXPECT_TRUE(T->IsTimerRunning(TCustomkdTreeList::tkScroll));
    return Above;
  };
  const TPoint AboveA = PressAndLeaveUp(A);
  pt::AdvanceClock(60);
  Pump();
  EXPECT_EQ(A->GetFocusedAbsoluteIndex(), 19);
  pt::MouseUp(AboveA.x, AboveA.y);
  Pump();
  EXPECT_FALSE(A->IsTimerRunning(TCustomkdTreeList::tkScroll));
  // B scrolls; A, released, stays.
  const TPoint AboveB = PressAndLeaveUp(B);
  pt::AdvanceClock(60);
  Pump();
  pt::AdvanceClock(60);
  Pump();
  EXPECT_EQ(B->GetFocusedAbsoluteIndex(), 18);
  EXPECT_EQ(A->GetFocusedAbsoluteIndex(), 19);
  // Back inside the rows the scroll stops and the row under the mouse is focused.
  const TPoint Inside = ScreenPoint(B, 60, RowY(B, B->GetAbsoluteNode(B->GetTopIndex() + 1)));
  pt::MouseMove(Inside.x, Inside.y);
  Pump();
  EXPECT_FALSE(B->IsTimerRunning(TCustomkdTreeList::tkScroll));
  EXPECT_EQ(B->GetFocusedAbsoluteIndex(), B->GetTopIndex() + 1);
  pt::MouseUp(Inside.x, Inside.y);
  Pump();
  EXPECT_EQ(B->GetState(), TCustomkdTreeList::msIdle);
  static_cast<void>(AboveB);
}

// Sizing rows, columns and the header panel: the rubber line follows the mouse inside its
// range, the release applies the size, Esc cancels.
TEST_F(TreeListMouseTest, SizingRowsWithTheRubberLine) {
  TEditorCountingTree* T = Make();
  Fill(T, {"a", "b", "c"}, 0);
  T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoRowSizing});
  T->SetFocus();
  Pump();
  const int32_t Base = T->GetDefaultRowHeight(), Edge = T->GetNodeRect(T->Items(0), true).bottom;
  const TPoint Press = ScreenPoint(T, 60, Edge - 1);
  pt::MouseDown(Press.x, Press.y);
  Pump();
  EXPECT_EQ(T->GetState(), TCustomkdTreeList::msRowSizing);
  EXPECT_EQ(T->GetRubberLine(), Edge - 1);
  pt::MouseMove(Press.x, Press.y + 10);
  Pump();
  EXPECT_EQ(T->GetRubberLine(), Edge + 9);
  // The line inverts the white rows area.
  EXPECT_EQ(pt::ClientPixel(T->GetHandle(), 150, Edge + 9), 0x000000u);
  pt::MouseUp(Press.x, Press.y + 10);
  Pump();
  EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
  EXPECT_EQ(T->GetRubberLine(), -1);
  EXPECT_EQ(T->GetDefaultRowHeight(), Base + 9);  // the line's distance from the row's top
  // Upwards the line stops at the smallest row.
  const int32_t Edge2 = T->GetNodeRect(T->Items(0), true).bottom;
  const TPoint Press2 = ScreenPoint(T, 60, Edge2 - 1);
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  pt::MouseDown(Press2.x, Press2.y);
  pt::MouseMove(Press2.x, ScreenPoint(T, 0, 2).y);
  Pump();
  EXPECT_EQ(T->GetRubberLine(), T->GetMinRowHeight());
  pt::MouseUp(Press2.x, ScreenPoint(T, 0, 2).y);
  Pump();
  EXPECT_EQ(T->GetDefaultRowHeight(), T->GetMinRowHeight());
}

TEST_F(TreeListMouseTest, SizingColumnsAndTheHeaderPanel) {
  TEditorCountingTree* T = Make(0, 300, 150);
  T->CreateColumn();
  Fill(T, {"a"}, 0);
  T->SetShowHeader(true);
  T->SetOptions(T->GetOptions() - TkdTreeListOptions{aoAutoWidth});
  T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoHeaderPanelSizing});
  T->GetColumn(0)->SetWidth(100);
  T->GetColumn(1)->SetWidth(80);
  T->SetFocus();
  Pump();
  int Changed = 0;
  T->OnChangedColumnsWidth = [&](TObject*) { ++Changed; };
  const auto I = T->CalcDrawInfo();
  ASSERT_EQ(I.Headers.size(), 2u);
  const int32_t Edge = I.Headers[0].Rect.right, Y = I.HeaderRect.top + 3;
  // Esc cancels: nothing changes.
  const TPoint Press = ScreenPoint(T, Edge - 2, Y);
  pt::MouseDown(Press.x, Press.y);
  pt::MouseMove(Press.x + 20, Press.y);
  Pump();
  EXPECT_EQ(T->GetState(), TCustomkdTreeList::msColumnSizing);
  EXPECT_EQ(T->GetRubberLine(), Edge + 18);
  pt::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
  EXPECT_EQ(T->GetRubberLine(), -1);
  pt::MouseUp(Press.x + 20, Press.y);
  Pump();
  EXPECT_EQ(T->GetColumn(0)->GetWidth(), 100);
  EXPECT_EQ(Changed, 0);
  // The release applies the width. In the default layout without aoAutoWidth the band
  // grows with the column and the next column keeps its width.
  const int32_t Band = T->GetBandWidth(0);
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  pt::MouseDown(Press.x, Press.y);
  pt::MouseMove(Press.x + 20, Press.y);
  pt::MouseUp(Press.x + 20, Press.y);
  Pump();
  EXPECT_EQ(T->GetColumn(0)->GetWidth(), 100 + 19);
  EXPECT_EQ(T->GetColumn(1)->GetWidth(), 80);
  EXPECT_EQ(T->GetBands()->GetItem(0)->GetWidth(), Band + 19);
  EXPECT_EQ(Changed, 1);
  // Below its minimum a column stops at the minimum.
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  pt::MouseDown(ScreenPoint(T, T->CalcDrawInfo().Headers[0].Rect.right - 2, Y).x, Press.y);
  pt::MouseMove(ScreenPoint(T, 1, Y).x, Press.y);
  Pump();
  EXPECT_EQ(T->GetRubberLine(), T->GetColumn(0)->GetMinWidth());
  pt::MouseUp(ScreenPoint(T, 1, Y).x, Press.y);
  Pump();
  EXPECT_EQ(T->GetColumn(0)->GetWidth(), T->GetColumn(0)->GetMinWidth() + 1);
  // The header panel snaps to whole header lines.
  const int32_t Line = T->Metrics().HeaderLineHeight, Bottom = T->CalcDrawInfo().HeaderRect.bottom;
  const TPoint Panel = ScreenPoint(T, 50, Bottom - 1);
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  pt::MouseDown(Panel.x, Panel.y);
  pt::MouseMove(Panel.x, Panel.y + Line - 3);
  Pump();
  EXPECT_EQ(T->GetState(), TCustomkdTreeList::msHeaderPanelSizing);
  EXPECT_EQ(T->GetRubberLine(), Bottom + Line);
  pt::MouseUp(Panel.x, Panel.y + Line - 3);
  Pump();
  EXPECT_EQ(T->GetHeaderPanelRowCount(), 2);
}

// Without the default layout's band-header width, or with several band rows, a sized
// column takes its width from its neighbour and the band keeps its width.
TEST_F(TreeListMouseTest, ASizedColumnTakesFromItsNeighbourOutsideTheBandHeaderWidthLayout) {
  TEditorCountingTree* T = Make(0, 300, 150);
  T->CreateColumn();
  Fill(T, {"a"}, 0);
  T->SetShowHeader(true);
  T->SetOptions(T->GetOptions() - TkdTreeListOptions{aoAutoWidth});
  T->SetDefaultLayout(false);
  T->SetOptionsEx(T->GetOptionsEx() - TkdTreeListOptionsEx{aoBandHeaderWidth});
  T->GetColumn(0)->SetWidth(100);
  T->GetColumn(1)->SetWidth(80);
  Pump();
  const auto I = T->CalcDrawInfo();
  ASSERT_EQ(I.Headers.size(), 2u);
  const int32_t W0 = T->GetColumnAutoWidth(0), W1 = T->GetColumnAutoWidth(1), Band = T->GetBandWidth(0);
  const TPoint Press = ScreenPoint(T, I.Headers[0].Rect.right - 2, I.HeaderRect.top + 3);
  pt::MouseDown(Press.x, Press.y);
  pt::MouseMove(Press.x + 20, Press.y);
  pt::MouseUp(Press.x + 20, Press.y);
  Pump();
  EXPECT_EQ(T->GetColumn(0)->GetWidth(), W0 + 19);
  EXPECT_EQ(T->GetColumn(1)->GetWidth(), W1 - 19);
  EXPECT_EQ(T->GetBandWidth(0), Band);
}

// A double click on a column's edge fits that column, on a band's edge every column of the
// band; each is one change of the widths, told once.
TEST_F(TreeListMouseTest, DoubleClicksOnColumnAndBandEdgesFitTheirWidths) {
  const struct {
    const char* Name;
    bool Band;
  } Cases[] = {{"column edge", false}, {"band edge", true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Form.reset();
    TEditorCountingTree* T = Make(0, 400, 150);
    T->CreateColumn();
    T->BeginUpdate();
    TkdTreeListNode* N = T->Add();
    N->SetString(0, "a rather long first text");
    N->SetString(1, "another long text here");
    T->EndUpdate();
    T->SetShowHeader(true);
    T->SetShowBands(true);
    T->SetOptions(T->GetOptions() - TkdTreeListOptions{aoAutoWidth});
    T->GetColumn(0)->SetWidth(40);
    T->GetColumn(1)->SetWidth(40);
    Pump();
    int Changed = 0, WidthsAtChange = 0;
    T->OnChangedColumnsWidth = [&](TObject*) {
      ++Changed;
      WidthsAtChange = T->GetColumn(0)->GetWidth() + T->GetColumn(1)->GetWidth();
    };
    const auto I = T->CalcDrawInfo();
    ASSERT_EQ(I.Headers.size(), 2u);
    ASSERT_EQ(I.Bands.size(), 1u);
    const TPoint At = C.Band ? ScreenPoint(T, I.Bands[0].Rect.right - 2, (I.BandRect.top + I.BandRect.bottom) / 2)
                             : ScreenPoint(T, I.Headers[0].Rect.right - 2, I.HeaderRect.top + 3);
    ASSERT_EQ(T->GetHitInfo(T->ScreenToClient(At)).HitType, C.Band ? htBandEdge : htColumnEdge);
    pt::MouseMove(At.x, At.y);
    pt::MouseClick(At.x, At.y);
    pt::MouseClick(At.x, At.y);
    Pump();
    EXPECT_GT(T->GetColumn(0)->GetWidth(), 100) << "fitted to its text";
    EXPECT_EQ(T->GetColumn(1)->GetWidth() > 100, C.Band) << "the other column fitted only by the band's edge";
    EXPECT_EQ(Changed, 1);
    EXPECT_EQ(WidthsAtChange, T->GetColumn(0)->GetWidth() + T->GetColumn(1)->GetWidth()) << "told after the fit";
    pt::AdvanceClock(GetDoubleClickTime() + 10);
  }
}

// A header press released over the same column sorts by it (aoAutoSort): ascending, then
// descending; Ctrl clears the sort; released over another column nothing happens.
TEST_F(TreeListMouseTest, HeaderClicksSortByTheColumn) {
  TEditorCountingTree* T = Make(0, 300, 150);
  T->CreateColumn();
  Fill(T, {"b", "a", "c"}, 0);
  T->SetShowHeader(true);
  int Clicks = 0;
  T->OnColumnClick = [&](TObject*, TkdTreeListColumn*) { ++Clicks; };
  T->SetFocus();
  Pump();
  const auto I = T->CalcDrawInfo();
  const int32_t Y = (I.HeaderRect.top + I.HeaderRect.bottom) / 2;
  const TPoint First = ScreenPoint(T, I.Headers[0].Rect.left + 20, Y);
  const TPoint Second = ScreenPoint(T, I.Headers[1].Rect.left + 20, Y);
  auto Roots = [&] { return kdtl_test::ChildNames(*T, nullptr); };
  struct Case {
    const char* Name;
    TPoint Press, Release;
    bool Ctrl;
    const char* Order;
    TkdTreeListColumnSort Sorted;
    int Clicks;
  } Cases[] = {
      {"released over another column", First, Second, false, "b a c", csNone, 0},
      {"first click: ascending", First, First, false, "a b c", csUp, 1},
      {"second click: descending", First, First, false, "c b a", csDown, 2},
      {"third click: ascending again", First, First, false, "a b c", csUp, 3},
      {"Ctrl+click clears the sort", First, First, true, "a b c", csNone, 4},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    pt::AdvanceClock(GetDoubleClickTime() + 10);
    if (C.Ctrl) pt::KeyDown(VK_CONTROL);
    pt::MouseDown(C.Press.x, C.Press.y);
    Pump();
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msHeaderPressed);
    pt::MouseMove(C.Release.x, C.Release.y);
    pt::MouseUp(C.Release.x, C.Release.y);
    if (C.Ctrl) pt::KeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
    EXPECT_EQ(Roots(), C.Order);
    EXPECT_EQ(T->GetColumn(0)->GetSorted(), C.Sorted);
    EXPECT_EQ(Clicks, C.Clicks);
  }
}

// Band captions and the corner buttons above the indicator click when released over what
// was pressed.
TEST_F(TreeListMouseTest, BandAndCornerButtonClicks) {
  TEditorCountingTree* T = Make(0, 300, 150);
  Fill(T, {"a"}, 0);
  T->SetShowHeader(true);
  T->SetShowBands(true);
  T->SetShowIndicator(true);
  T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoBandButtonClicking, aoHeaderButtonClicking});
  std::vector<std::string> Log;
  T->OnBandClick = [&](TObject*, TkdTreeListBand* B) { Log.push_back("band " + std::to_string(B->GetIndex())); };
  T->OnBandButtonClick = [&](TObject*) { Log.push_back("band corner"); };
  T->OnHeaderButtonClick = [&](TObject*) { Log.push_back("header corner"); };
  T->SetFocus();
  Pump();
  const auto I = T->CalcDrawInfo();
  const TPoint Band = ScreenPoint(T, 60, I.BandRect.top + 3), BandCorner = ScreenPoint(T, 3, I.BandRect.top + 3),
               HeaderCorner = ScreenPoint(T, 3, (I.HeaderRect.top + I.HeaderRect.bottom) / 2),
               Row = ScreenPoint(T, 60, I.CellsRect.top + 5);
  struct Case {
    const char* Name;
    TPoint Press, Release;
    TCustomkdTreeList::TMouseState Pressed;
    const char* Logged;
  } Cases[] = {
      {"a band caption", Band, Band, TCustomkdTreeList::msBandPressed, "band 0"},
      {"a band press released on a row", Band, Row, TCustomkdTreeList::msBandPressed, ""},
      {"the band corner", BandCorner, BandCorner, TCustomkdTreeList::msBandCornerPressed, "band corner"},
      {"the header corner", HeaderCorner, HeaderCorner, TCustomkdTreeList::msHeaderCornerPressed, "header corner"},
      {"the header corner released elsewhere", HeaderCorner, Band, TCustomkdTreeList::msHeaderCornerPressed, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Log.clear();
    pt::AdvanceClock(GetDoubleClickTime() + 10);
    pt::MouseDown(C.Press.x, C.Press.y);
    Pump();
    EXPECT_EQ(T->GetState(), C.Pressed);
    pt::MouseMove(C.Release.x, C.Release.y);
    pt::MouseUp(C.Release.x, C.Release.y);
    Pump();
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
    EXPECT_EQ(Log.empty() ? "" : Log[0], C.Logged);
    EXPECT_LE(Log.size(), 1u);
  }
}

// The middle button's full-scroll mode over 40 rows with a vertical scroll bar: a round
// mark at the press; 40 pixels below it the speed is (40 - 14) / 5 + 1 = 6, one line every
// 7 ticks of 20 ms; at most 12 (every tick); up scrolls back; the middle release before leaving the start
// area keeps the mode, a left click ends it.
TEST_F(TreeListMouseTest, FullScrollMode) {
  TEditorCountingTree* T = Make();
  T->SetScrollBars(ssVertical);
  T->BeginUpdate();
  for (int I = 0; I < 40; ++I) T->Add()->SetString(0, "n" + std::to_string(I));
  T->EndUpdate();
  T->SetFocus();
  Pump();
  const TPoint Start = ScreenPoint(T, 100, 60);
  pt::MouseDown(Start.x, Start.y, 2);
  pt::MouseUp(Start.x, Start.y, 2);
  Pump();
  ASSERT_TRUE(T->IsFullScrolling());
  ASSERT_NE(T->GetFullScrollPopup(), nullptr);
  EXPECT_TRUE(IsWindowVisible(T->GetFullScrollPopup()));
  std::vector<RECT> Shape;
  EXPECT_TRUE(pt::NativeShape(T->GetFullScrollPopup(), &Shape));
  auto Ticks = [&](int N) {
    for (int I = 0; I < N; ++I) {
      pt::AdvanceClock(20);
      Pump();
    }
  };
  // The ticks count on from the press: any 7 in a row hold one line at speed 6.
  pt::MouseMove(Start.x + 30, Start.y + 40);
  Pump();
  EXPECT_EQ(T->GetFullScrollSpeed(), 6);
  Ticks(7);
  EXPECT_EQ(T->GetTopIndex(), 1);
  Ticks(14);
  EXPECT_EQ(T->GetTopIndex(), 3);
  pt::MouseMove(Start.x, Start.y + 400);
  Pump();
  EXPECT_EQ(T->GetFullScrollSpeed(), 12);
  Ticks(3);
  EXPECT_EQ(T->GetTopIndex(), 6);
  pt::MouseMove(Start.x, Start.y - 40);
  Pump();
  Ticks(7);
  EXPECT_EQ(T->GetTopIndex(), 5);
  // Back inside the start area nothing moves.
  pt::MouseMove(Start.x + 5, Start.y - 5);
  Pump();
  Ticks(20);
  EXPECT_EQ(T->GetTopIndex(), 5);
  // Any other button ends the mode.
  pt::MouseClick(Start.x, Start.y);
  Pump();
  EXPECT_FALSE(T->IsFullScrolling());
  EXPECT_EQ(T->GetFullScrollPopup(), nullptr);
  Ticks(20);
  EXPECT_EQ(T->GetTopIndex(), 5);
  // Once the mouse has left the start area the middle release ends it; Esc does too.
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  pt::MouseDown(Start.x, Start.y, 2);
  pt::MouseMove(Start.x, Start.y + 60);
  pt::MouseUp(Start.x, Start.y + 60, 2);
  Pump();
  EXPECT_FALSE(T->IsFullScrolling());
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  pt::MouseDown(Start.x, Start.y, 2);
  Pump();
  ASSERT_TRUE(T->IsFullScrolling());
  pt::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(T->IsFullScrolling());
  pt::MouseUp(Start.x, Start.y, 2);
  Pump();
}

}  // namespace
