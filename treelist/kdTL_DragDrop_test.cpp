// Dragging nodes (headless display): the drop side of a drag over the rows scrolls near
// the top and bottom rows and the ends of the scrolling part, the focus follows the
// cursor, a branch whose button the drag rests on opens (or keeps toggling with
// aoDragCollapse), and every timer belongs to the tree list the drag is over.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_TestUtil.h"
#include "treelist/kdTL_ViewTestUtil.h"

using namespace klv::classlib::testutil;
using namespace klv::treelist::test;
using kdtl_test::Name;

namespace {

class TreeListDragTest : public ControlTest {
 protected:
  TkdTreeList* Make(int X = 0, int W = 200, int H = 150) {
    if (!Form) {
      Form = PlainForm(460, 200);
      Form->Show();
    }
    auto* T = AppTree(Form.get(), X, 0, W, H);
    T->SetBorderStyle(bsNone);
    T->SetScrollBars(ssNone);
    T->SetDragMode(dmAutomatic);
    return T;
  }
  TOwned<TForm> Form;
};

int32_t MidY(TCustomkdTreeList* T, TkdTreeListNode* N) {
  const TRect R = T->GetNodeRect(N, true);
  return (R.top + R.bottom) / 2;
}

// Ends a drag the test left waiting for a timer: the release happens where the mouse is.
void ReleaseAt(TPoint P) { pt::MouseUp(P.x, P.y); }

}  // namespace

// Which way the rows and the columns scroll for a drag resting at a point of the rows, and
// where the focus goes.
TEST_F(TreeListDragTest, TheDropSideScrollsNearTheEdgesAndTheFocusFollows) {
  struct Case {
    const char* Name;
    int TopIndex;
    const char* Row;  // "top", "last full", "middle", "last node"
    int X;            // -1: the middle of the row
    int Rows, Horizontal;
  } Cases[] = {
      {"the top row when it is the first root stays", 0, "top", -1, 0, 0},
      {"the top row below the first root scrolls up", 3, "top", -1, -1, 0},
      {"the last full row scrolls down", 0, "last full", -1, 1, 0},
      {"a middle row does not scroll", 0, "middle", -1, 0, 0},
      {"the last node never scrolls down", 12, "last node", -1, 0, 0},
      {"near the left end the columns scroll left", 0, "middle", 5, 0, -1},
      {"near the right end the columns scroll right", 0, "middle", 195, 0, 1},
      {"on the left end itself nothing scrolls", 0, "middle", 0, 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = Make();
    std::vector<std::string> Texts;
    for (int I = 0; I < 20; ++I) Texts.push_back("n" + std::to_string(100 + I));
    T->BeginUpdate();
    for (const std::string& S : Texts) T->Add()->SetString(0, S);
    T->EndUpdate();
    Pump();
    T->SetTopIndex(C.TopIndex);
    Pump();
    const int Top = T->GetTopIndex();
    const std::string Row = C.Row;
    TkdTreeListNode* N = Row == "top"         ? T->GetAbsoluteNode(Top)
                         : Row == "last full" ? T->GetAbsoluteNode(Top + T->GetPageRowCount() - 1)
                         : Row == "last node" ? T->GetLastVisibleNode()
                                              : T->GetAbsoluteNode(Top + 2);
    ASSERT_NE(N, nullptr);
    // The drop side serves this tree list's own node drag.
    T->SetState(TCustomkdTreeList::msNodeDragging);
    bool Accept = false;
    T->DragOver(T, C.X < 0 ? 60 : C.X, MidY(T, N), dsDragMove, Accept);
    EXPECT_EQ(T->GetDragScrollDirection(), C.Rows);
    EXPECT_EQ(T->GetDragHScrollDirection(), C.Horizontal);
    EXPECT_EQ(T->IsTimerRunning(TCustomkdTreeList::tkDragScroll), C.Rows != 0);
    EXPECT_EQ(T->IsTimerRunning(TCustomkdTreeList::tkDragHScroll), C.Horizontal != 0);
    EXPECT_EQ(T->GetFocusedNode(), N) << "the focus follows the drag";
    // Leaving the tree list stops what it started.
    T->DragOver(T, 60, MidY(T, N), dsDragLeave, Accept);
    EXPECT_FALSE(T->IsTimerRunning(TCustomkdTreeList::tkDragScroll));
    EXPECT_FALSE(T->IsTimerRunning(TCustomkdTreeList::tkDragHScroll));
    T->SetState(TCustomkdTreeList::msIdle);
    Form.reset();
  }
}

// Nothing happens for a drag that neither comes from the tree list nor was taken as a
// hovering drag (a tree list without OnDragOver ignores another control's drag).
TEST_F(TreeListDragTest, AForeignDragWithoutOnDragOverLeavesTheTreeAlone) {
  TkdTreeList* T = Make();
  Fill(T, {"a", "b", "c"}, 2);
  Pump();
  TkdTreeListNode* Focused = T->GetFocusedNode();
  bool Accept = true;
  T->DragOver(Form.get(), 8, MidY(T, T->Items(2)), dsDragEnter, Accept);
  EXPECT_FALSE(Accept);
  EXPECT_EQ(T->GetHoverDragObject(), nullptr);
  EXPECT_EQ(T->GetFocusedNode(), Focused);
  EXPECT_FALSE(T->IsTimerRunning(TCustomkdTreeList::tkDragExpand));
}

// A node dragged onto a collapsed branch's button and held there: after
// WaitForExpandNodeTime the branch opens; with aoDragCollapse it keeps toggling, every
// twice that time.
TEST_F(TreeListDragTest, ABranchUnderTheRestingDragOpens) {
  struct Case {
    const char* Name;
    bool Collapse;
    int Toggles;  // toggles seen before the test releases the mouse
  } Cases[] = {
      {"opens once", false, 1},
      {"aoDragCollapse keeps toggling", true, 3},
  };
  const uint32_t Wait = 30;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = Make();
    Fill(T, {"a", "b", "c"}, 2);
    if (C.Collapse) T->SetOptionsEx(T->GetOptionsEx() + aoDragCollapse);
    T->SetWaitForExpandNodeTime(Wait);
    T->SetFocus();
    Pump();
    std::vector<bool> States;
    std::vector<std::chrono::steady_clock::time_point> Times;
    const TPoint Button = ScreenPoint(T, 8, MidY(T, T->Items(1)));
    auto Seen = [&](TObject*, TkdTreeListNode* N) {
      if (N != T->Items(1)) return;
      States.push_back(N->GetExpanded());
      Times.push_back(std::chrono::steady_clock::now());
      if (static_cast<int>(States.size()) == C.Toggles) ReleaseAt(Button);
    };
    T->OnExpanded = Seen;
    T->OnCollapsed = Seen;
    const TPoint From = ScreenPoint(T, 60, MidY(T, T->Items(0)));
    pt::MouseDown(From.x, From.y);
    pt::MouseMove(From.x, From.y + 8);
    pt::MouseMove(Button.x, Button.y);
    Pump();
    ASSERT_EQ(static_cast<int>(States.size()), C.Toggles);
    for (size_t I = 0; I < States.size(); ++I) EXPECT_EQ(States[I], I % 2 == 0) << I;
    for (size_t I = 1; I < Times.size(); ++I)
      EXPECT_GE(Times[I] - Times[I - 1], std::chrono::milliseconds(2 * Wait - 2)) << I;
    EXPECT_FALSE(T->IsTimerRunning(TCustomkdTreeList::tkDragExpand));
    EXPECT_EQ(T->GetDragNode(), nullptr);
    EXPECT_EQ(T->GetExpandHoverNode(), nullptr);
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
    Form.reset();
  }
}

// A drag from one tree list resting on the last full row of another (which takes it as a
// hovering drag through OnDragOver) scrolls only that one; moving back and releasing leaves
// no timer running in either.
TEST_F(TreeListDragTest, EachTreeListRunsItsOwnDropTimers) {
  TkdTreeList* A = Make(0, 200, 150);
  TkdTreeList* B = Make(240, 200, 150);
  Fill(A, {"a", "b", "c"}, 0);
  B->BeginUpdate();
  for (int I = 0; I < 30; ++I) B->Add()->SetString(0, "n" + std::to_string(100 + I));
  B->EndUpdate();
  int Offers = 0;
  B->OnDragOver = [&](TObject*, TObject* Source, int32_t, int32_t, TDragState, bool& Accept) {
    ++Offers;
    Accept = Source == A;
  };
  Pump();
  TkdTreeListNode* Last = B->GetAbsoluteNode(B->GetPageRowCount() - 1);
  const TPoint Over = ScreenPoint(B, 60, MidY(B, Last));
  const TPoint Back = ScreenPoint(A, 60, MidY(A, A->Items(2)));
  bool RunningInB = false, RunningInA = true;
  TDragObject* Hover = nullptr;
  int Scrolls = 0;
  B->OnChangeTopVisibleNode = [&](TObject*) {
    if (++Scrolls != 2) return;
    RunningInB = B->IsTimerRunning(TCustomkdTreeList::tkDragScroll);
    RunningInA = A->IsTimerRunning(TCustomkdTreeList::tkDragScroll);
    Hover = B->GetHoverDragObject();
    pt::MouseMove(Back.x, Back.y);
    pt::MouseUp(Back.x, Back.y);
  };
  const TPoint From = ScreenPoint(A, 60, MidY(A, A->Items(0)));
  pt::MouseDown(From.x, From.y);
  pt::MouseMove(From.x + 10, From.y);
  pt::MouseMove(Over.x, Over.y);
  Pump();
  ASSERT_EQ(Scrolls, 2);
  EXPECT_TRUE(RunningInB);
  EXPECT_FALSE(RunningInA);
  EXPECT_NE(Hover, nullptr) << "the other tree list's drag hovered over B";
  EXPECT_GT(Offers, 0);
  EXPECT_EQ(B->GetTopIndex(), 2);
  EXPECT_EQ(B->GetHoverDragObject(), nullptr);
  EXPECT_EQ(Name(A->GetFocusedNode()), "c") << "the focus followed the drag back";
  for (TkdTreeList* T : {A, B})
    for (auto K : {TCustomkdTreeList::tkDragScroll, TCustomkdTreeList::tkDragHScroll, TCustomkdTreeList::tkDragExpand})
      EXPECT_FALSE(T->IsTimerRunning(K));
}
