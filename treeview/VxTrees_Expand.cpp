// Expanding and collapsing, full expansion and collapse, and the toggle animation.
#include <algorithm>
#include <chrono>

#include "classlib/Forms.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_Internal.h"

// Switches nodes between expanded and collapsed while keeping total heights, the visible count and
// the caches in step with the flag. ToggleExpansion does the work: it asks the handlers, may play
// an animation that scrolls screen pixels, then updates the totals and repaints. SetExpanded and
// the two full walks go through it, so vetoes and events apply to them as well. The walks run with
// updates suspended and a state flag set. Handlers may delete nodes, so a node watch is checked
// after callbacks before the node is used again.
void TBaseVxTree::SetExpanded(PVxNode Node, bool Value) {
  // A toggle would undo a state that already matches, so equal values stop here, as do null and
  // FRoot.
  if (Node && Node != FRoot && Node->Has(nsExpanded) != Value) ToggleExpansion(Node);
}

namespace {
// Travels as the untyped pointer through Animate to each step. It lives on AnimateToggle's stack,
// which works because Animate returns only after the last step.
struct TToggleData {
  bool Expand;
  HDC DC;
  HBRUSH Brush;
  TRect R;
};
}  // namespace

// A veto from the expanding or collapsing handler leaves flag and heights as they were. While
// FUpdateCount is above zero the totals are still maintained, but scrolling and painting are
// skipped.
void TBaseVxTree::ToggleExpansion(PVxNode Node) {
  Assert(Node != nullptr, "Node must not be nil.");
  if (Node == FRoot || Node->Has(nsDeleting)) return;
  TNodeWatch Watch(this, Node);
  PVxNode LastTopNode = FUpdateCount == 0 ? GetTopNode() : nullptr;
  bool Allowed;
  const bool Animated = FUpdateCount == 0 && HasAnimatedToggle() && HandleAllocated();
  if (Node->Has(nsExpanded)) {
    Allowed = FireOnCollapsing(Node);
    if (!Watch.Alive()) return;
    if (Allowed) {
      if (Animated && !HasState(tsFullCollapsing)) AnimateToggle(Node, false, 0);
      TStructureGuard Guard(this);
      const bool Displayed = IsFullyVisible(Node);
      // Counted while the node is still expanded, because these are the rows FVisibleCount must
      // lose. Expanding counts after setting the flag for the same reason.
      const uint32_t Below = Displayed ? CountDisplayedBelow(Node) : 0;
      PropagateTotalHeight(Node, Node->NodeHeight, false);
      if (Displayed) FVisibleCount -= Below;
      Node->Exclude(nsExpanded);
      InvalidateCache();
      FireOnCollapsed(Node);
      if (!Watch.Alive()) return;
      if (HasAutoOption(toAutoFreeOnCollapse) && Node->ChildCount > 0) {
        RemoveChildren(Node, false);
        if (!Watch.Alive()) return;
        // ChildCount is now zero, so this flag is what makes the next expansion call InitChildren
        // and build the children again.
        Node->Include(nsHasChildren);
      }
    }
  } else {
    Allowed = FireOnExpanding(Node);
    if (!Watch.Alive()) return;
    if (Allowed) {
      TStructureGuard Guard(this);
      if (!Node->Has(nsInitialized)) InitializeNode(Node);
      if (!Watch.Alive()) return;
      // Children are created on demand. If the count is still zero afterwards, the node stays
      // collapsed and OnExpanded does not fire.
      if (Node->Has(nsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
      if (!Watch.Alive()) return;
      if (Node->Has(nsExpanded)) {
        // Initializing it expanded it already (OnInitNode asked for that).
      } else if (Node->ChildCount > 0) {
        // Visible children of heights 20 and 60 beside a hidden one of 20 give 80; a child's
        // TotalHeight brings in its own open branch.
        int64_t HeightDelta = 0;
        for (PVxNode C = Node->FirstChild; C; C = C->NextSibling)
          if (C->Has(nsVisible)) HeightDelta += static_cast<int64_t>(C->TotalHeight);
        // Must come before the flag and heights change, since it scrolls the picture of the
        // collapsed state.
        if (Animated && FStructureDepth == 1) AnimateToggle(Node, true, HeightDelta);
        Node->Include(nsExpanded);
        PropagateTotalHeight(Node, HeightDelta, true);
        if (IsFullyVisible(Node)) FVisibleCount += CountDisplayedBelow(Node);
        InvalidateCache();
        FireOnExpanded(Node);
        if (!Watch.Alive()) return;
      }
    }
  }
  if (!Allowed) return;
  InvalidateCache();
  if (FUpdateCount == 0) {
    StartCacheValidation();
    if (Node->ChildCount > 0) {
      RefreshScrollBars(true);
      if (HasAutoOption(toAutoScrollOnExpand) && Node->Has(nsExpanded)) {
        // TotalHeight already includes the opened branch. With a client height of 300 and a branch
        // of 500 the node goes to the top; a branch of 200 only has its last child brought into
        // view.
        if (GetClientHeight() < static_cast<int64_t>(Node->TotalHeight))
          SetTopNode(Node);
        else if (Node->LastChild)
          BringNodeIntoView(Node->LastChild, HasSelectionOption(toCenterScrollIntoView), false);
      }
      // With the same top node, rows above this one have not moved, so repainting starts at the
      // node.
      if (GetTopNode() == LastTopNode)
        InvalidateFromNode(Node);
      else
        Invalidate();
    } else {
      InvalidateNodeRect(Node);
    }
  }
}

bool TBaseVxTree::HasAnimatedToggle() const {
  return AnimationOptions().Contains(toAnimatedToggle) && FAnimationDuration > 0;
}

void TBaseVxTree::AnimateToggle(PVxNode Node, bool Expand, int64_t HeightDelta) {
  const TRect Row = NodeDisplayRect(Node, NoColumn, false, false);
  const int32_t CH = GetClientHeight();
  if (Expand) {
    if (Row.top >= CH || HasState(tsFullExpanding) || HasState(tsPainting)) return;
    if (!NextVisibleNodeUninitialized(Node)) return;
    Application_CancelHint();
    // Flushes pending painting first, because the steps shift whatever pixels are on the screen.
    Update();
    if (Row.bottom >= CH) return;
  } else {
    Application_CancelHint();
    Update();
  }
  // Limits the distance to the space below the row. With a client height of 400, a row bottom of
  // 120 and 90 pixels of children, Steps is min(281, 90) = 90.
  int64_t Steps;
  if (Expand)
    Steps = std::min<int64_t>(CH - Row.bottom + 1, HeightDelta);
  else
    Steps = std::min<int64_t>(static_cast<int64_t>(Node->TotalHeight) - Node->NodeHeight, CH - Row.bottom + 1);
  if (Steps <= 0) return;
  TToggleData Data{Expand, GetDC(GetHandle()), CreateSolidBrush(ColorToRGB(GetColor())),
                   TRect{0, Row.bottom, static_cast<LONG>(std::max<int64_t>(GetClientWidth(), FRangeX)), CH}};
  struct TRelease {
    HWND W;
    TToggleData& D;
    ~TRelease() {
      ReleaseDC(W, D.DC);
      DeleteObject(D.Brush);
    }
  } Release{GetHandle(), Data};
  Animate(static_cast<uint32_t>(Steps), FAnimationDuration, TAnimateCallback(this, &TBaseVxTree::AnimateToggleStep),
          &Data);
}

bool TBaseVxTree::AnimateToggleStep(int32_t Step, int32_t StepSize, void* Data) {
  if (StepSize <= 0) return true;
  auto* D = static_cast<TToggleData*>(Data);
  const int32_t DY = D->Expand ? StepSize : -StepSize;
  ScrollDC(D->DC, 0, DY, &D->R, &D->R, nullptr, nullptr);
  // Scrolling leaves old pixels in the vacated strip. One blank band, a pixel larger than the
  // step, is enough: with a step of 4, five rows are cleared, and the next scroll copies them
  // onward while the strip it vacates is already blank.
  if (Step == 0) {
    TRect Band = D->R;
    if (D->Expand)
      Band.bottom = Band.top + StepSize + 1;
    else
      Band.top = Band.bottom - StepSize - 1;
    if (UsesColumns())
      EraseToggleBand(D->DC, Band);
    else
      FillRect(D->DC, &Band, D->Brush);
  }
  return true;
}

void TBaseVxTree::EraseToggleBand(HDC DC, const TRect& Band) {
  TVxTreeColumns* Columns = FHeader->GetColumns();
  TRect R = Band;
  TColumnIndex Column = Columns->ColumnFromPosition(static_cast<int32_t>(R.left - FOffsetX));
  const int32_t CW = GetClientWidth();
  HBRUSH Background = CreateSolidBrush(ColorToRGB(GetColor()));
  while (R.left < CW) {
    // No further column: the rest of the client width gets the tree's own colour.
    if (Column < 0) {
      R.right = CW;
      FillRect(DC, &R, Background);
      break;
    }
    int32_t L, Rt;
    Columns->GetColumnBounds(Column, L, Rt);
    R.right = static_cast<LONG>(Rt + FOffsetX);
    TVxTreeColumn* C = Columns->Items(Column);
    if (C->GetOptions().Contains(coParentColor)) {
      FillRect(DC, &R, Background);
    } else {
      HBRUSH B = CreateSolidBrush(ColorToRGB(C->GetColor()));
      FillRect(DC, &R, B);
      DeleteObject(B);
    }
    R.left = R.right;
    Column = Columns->GetNextVisibleColumn(Column);
  }
  DeleteObject(Background);
}

// Runs synchronously and blocks the caller. A call made during a running animation, or with zero
// duration, returns without invoking the callback.
void TBaseVxTree::Animate(uint32_t Steps, uint32_t Duration, TAnimateCallback Callback, void* Data) {
  if (HasState(tsAnimating) || Duration == 0) return;
  ChangeTreeStates({tsAnimating}, {});
  struct TLeave {
    TBaseVxTree* T;
    ~TLeave() { T->ChangeTreeStates({}, {tsAnimating, tsHintAnimationStop}); }
  } Leave{this};
  auto Terminating = [] { return Application && Application->GetTerminated(); };
  // Pixels per millisecond, rounded, at least 1. For 300 steps in 200 ms this is 2, giving 150
  // frames of about 1 ms.
  int32_t StepSize = std::max<int32_t>(static_cast<int32_t>(static_cast<double>(Steps) / Duration + 0.5), 1);
  int32_t RemainingSteps = static_cast<int32_t>(Steps) / StepSize;
  int32_t Step = 0;
  int64_t RemainingTime = Duration;
  while (RemainingSteps > 0 && RemainingTime > 0 && !Terminating()) {
    const DWORD T0 = GetTickCount();
    if (!Callback(Step, StepSize, Data)) break;
    // Wait for this step's share of the time. The wait blocks (a sleep the length of the
    // share), it does not spin.
    const int64_t Share = RemainingTime / RemainingSteps;
    // The unsigned subtraction stays right when the tick counter wraps around.
    const int64_t Spent = static_cast<int64_t>(GetTickCount() - T0);
    if (Share > Spent) Sleep(static_cast<DWORD>(Share - Spent));
    const int64_t Elapsed = static_cast<int64_t>(GetTickCount() - T0);
    RemainingTime = std::max<int64_t>(RemainingTime - Elapsed, 0);
    --RemainingSteps;
    if (Elapsed > static_cast<int64_t>(Duration)) RemainingSteps = 0;
    while (RemainingSteps > 0 && RemainingTime / RemainingSteps == 0) {
      ++StepSize;
      RemainingSteps = static_cast<int32_t>(RemainingTime / StepSize);
    }
    // Zero only on the first frame, which AnimateToggleStep relies on for its blank band.
    Step = static_cast<int32_t>(Steps) - RemainingSteps * StepSize;
  }
  // A closing call with step size 0 marks the end, even if a callback broke the loop;
  // AnimateToggleStep ignores it.
  if (!Terminating()) Callback(0, 0, Data);
}

void TBaseVxTree::FullExpand(PVxNode Node) {
  if (GetRootNodeCount() == 0) return;
  SuspendUpdates();
  TUpdateResumer Resume(this);
  TStateScope Expanding(this, tsFullExpanding);
  // First node after the branch: the next sibling of Node or of its nearest ancestor that has one.
  // Null means the walk runs to the end of the tree.
  PVxNode Stop = nullptr;
  if (Node && Node != FRoot) {
    for (PVxNode Run = Node; Run != FRoot; Run = Run->Parent)
      if (Run->NextSibling) {
        Stop = Run->NextSibling;
        break;
      }
  } else {
    Node = FRoot->FirstChild;
  }
  if (!Node->Has(nsInitialized)) InitializeNode(Node);
  for (PVxNode Run = Node; Run && Run != Stop;) {
    if (!Run->Has(nsExpanded)) {
      TNodeWatch Watch(this, Run);
      ToggleExpansion(Run);
      if (!Watch.Alive()) break;  // a handler deleted it: stop rather than walk freed records
    }
    // Fetched after the toggle, so children created by the expansion are visited too.
    Run = NextNode(Run);
  }
}

void TBaseVxTree::FullCollapse(PVxNode Node) {
  if (GetRootNodeCount() == 0) return;
  if (Node == FRoot) Node = nullptr;
  SuspendUpdates();
  TUpdateResumer Resume(this);
  TStateScope Collapsing(this, tsFullCollapsing);
  PVxNode Run = LastVisibleNodeUninitialized(Node);
  while (Run && Run != Node) {
    // Taken before the toggle, because collapsing may free Run's children. Walking backwards
    // closes inner branches before the nodes that contain them.
    PVxNode Prev = PreviousNodeUninitialized(Run);
    if (Run->Has(nsExpanded) && Run->Has(nsHasChildren)) {
      TNodeWatch PrevWatch(this, Prev);
      ToggleExpansion(Run);
      if (Prev && !PrevWatch.Alive()) break;
    }
    Run = Prev;
  }
  if (Node && Node->Has(nsExpanded) && Node->Has(nsHasChildren)) ToggleExpansion(Node);
}
