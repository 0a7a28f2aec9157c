// The tab container: several dock controls in one place, one shown at a time, with a tab
// strip (scrolled by two buttons, or squeezed to fit) along its top or bottom edge.
#include <algorithm>

#include "classlib/Scopes.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockControlPainters.h"
#include "docking/kdDockZones.h"

// Keeps several dock controls in one place and shows the active one by bringing it to the front,
// with a tab strip in the window frame. CalculateNC lets CalculateTabs cut the strip from the
// frame and fill one rectangle per child, indexed like the children; painting, hit tests and
// scrolling read those rectangles. FFirstTabIndex is the first tab not scrolled out, and changing
// it calls for a new calculation. Mouse input runs from the Mouse* overrides to the Tabs* methods,
// and a held scroll button repeats through a window timer. The remaining methods decide where
// controls may dock and keep FActiveChild on a valid page.
KLV_CLASS_IMPL(TkdTabContainerDockSite)

namespace {
bool IsEdge(TkdDockingType T) { return T == dtLeft || T == dtTop || T == dtRight || T == dtBottom; }
// Right and bottom edges are outside, so tabs that share an edge never both match. With tabs at
// 4..52 and 52..100, x = 52 belongs to the second.
bool PtIn(const TRect& R, const TPoint& P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }
// The timer's id within this window; WndProc compares WM_TIMER against it. FScrollTimerId holds it
// while the timer runs and -1 otherwise.
constexpr UINT_PTR kScrollTimer = 1;
}  // namespace

// Measures on a 1x1 bitmap made at the first call and kept, so no window is needed. The canvas is
// shared by all callers, which is why the font is set before each measurement.
int32_t kdTextWidth(TFont* AFont, const std::string& AText) {
  static TBitmap* Measure = [] {
    auto* B = new TBitmap();
    B->SetSize(1, 1);
    return B;
  }();
  Measure->GetCanvas()->SetFont(AFont);
  return Measure->GetCanvas()->TextWidth(AText);
}

TkdTabContainerDockSite::TkdTabContainerDockSite(TComponent* AOwner) : TkdContainerDockSite(AOwner) {}

TkdTabContainerDockSite::~TkdTabContainerDockSite() {
  // The timer belongs to the window, so there is nothing to kill once the handle is gone.
  if (FScrollTimerId != -1 && HandleAllocated()) KillTimer(FHandle, kScrollTimer);
}

void TkdTabContainerDockSite::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TkdTabContainerDockSite*>(Source)) {
    // The setters are used rather than the fields so that a changed value also renews the frame.
    SetTabsPosition(S->FTabsPosition);
    SetTabsScroll(S->FTabsScroll);
  }
  inherited::Assign(Source);
}

void TkdTabContainerDockSite::SetTabsPosition(TkdTabContainerTabsPosition Value) {
  if (FTabsPosition == Value) return;
  FTabsPosition = Value;
  // Within this class, true goes with changes that move the tabs or the strip, and false with
  // changes of appearance alone.
  InvalidateNC(true);
}

void TkdTabContainerDockSite::SetTabsScroll(bool Value) {
  if (FTabsScroll == Value) return;
  FTabsScroll = Value;
  // Without scrolling there are no buttons to bring tabs back, so the row has to start at the
  // first tab again.
  if (!Value) FFirstTabIndex = 0;
  InvalidateNC(true);
}

// ---------------------------------------------------------------------------------------
// Frame layout

TRect kdCutTabStrip(TRect& R, int32_t Height, TkdTabContainerTabsPosition Pos, bool Shown) {
  // The strip is returned even when it is not shown, but R shrinks only when it is. For R from 0
  // to 100 and Height 20 at the bottom, the strip is 80..100 and R ends at 80.
  TRect Strip{R.left, R.top, R.right, R.top + Height};
  if (Pos == tctpBottom) {
    Strip.bottom = R.bottom;
    Strip.top = R.bottom - Height;
    // When R is lower than the strip, the strip is pinned to R's top edge. For R from 0 to 10 and
    // Height 20 it becomes 0..20, and a shown strip leaves R with height 0 instead of a negative
    // one.
    if (Strip.top < R.top) {
      Strip.top = R.top;
      Strip.bottom = R.top + Height;
    }
    if (Shown) R.bottom = Strip.top;
  } else if (Shown) {
    R.top = Strip.bottom;
  }
  return Strip;
}

// R comes in as the frame area still free and goes out without the strip. The order inside
// matters: the buttons are placed first, then widths are found, scrolled tabs brought back,
// rectangles laid out, and the button states decided last from those rectangles.
void TkdTabContainerDockSite::CalculateTabs(TRect& R) {
  TkdDockControlPainter* P = Painter();
  const int32_t H = P->GetTabHeight();
  const int32_t Indent = P->GetTabVertOffset();
  const int32_t Margin = P->GetTabHorizInterval();
  const int32_t BtnSize = P->GetTabsButtonSize();
  const bool Shown = HasTabs();
  FTabsRect = kdCutTabStrip(R, H, FTabsPosition, Shown);
  // Cleared first because GetLastVisibleTabIndex below reads both flags to decide whether the
  // buttons take up room.
  FForwardEnabled = FBackEnabled = false;
  if (FTabsScroll) {
    // The buttons are laid out from the right with a one pixel gap. For a strip ending at 200, a
    // margin of 4 and a button size of 14, forward covers 182..196 and back 167..181.
    FForwardButtonRect.right = FTabsRect.right - Margin;
    FForwardButtonRect.left = FForwardButtonRect.right - BtnSize;
    FBackButtonRect.right = FForwardButtonRect.left - 1;
    FBackButtonRect.left = FBackButtonRect.right - BtnSize;
    int32_t Top = FTabsRect.top + Indent + (H - Indent - BtnSize) / 2;
    FForwardButtonRect.top = FBackButtonRect.top = Top;
    FForwardButtonRect.bottom = FBackButtonRect.bottom = Top + BtnSize;
  }
  // Natural widths, or the squeezed equal width.
  const int32_t N = GetChildCount();
  // Hidden children get an empty rectangle so that tab and child indexes stay equal. The vector
  // must have its full size before GetLastVisibleTabIndex runs, which otherwise calls this method
  // again.
  FTabRects.assign(static_cast<size_t>(N), TRect{0, 0, 0, 0});
  TCustomImageList* Imgs = Images();
  const int32_t ImgW = (Imgs && Imgs->GetCount() > 0) ? Imgs->GetWidth() : 0;
  std::vector<int32_t> Widths(static_cast<size_t>(N), 0);
  int32_t Sum = 0, ShownCount = 0;
  TFont* Font = GetFont();
  for (int32_t I = 0; I < N; ++I) {
    TkdCustomDockControl* C = GetChild(I);
    // With a margin of 4, a 40 pixel caption gives 48; a 16 pixel image adds 8 + 16 and makes it
    // 72.
    int32_t W = kdTextWidth(Font, C->GetCaption()) + 2 * Margin;
    if (ImgW > 0) W += 2 * Margin + ImgW;
    Widths[static_cast<size_t>(I)] = W;
    if (IsValidChild(C)) {
      Sum += W;
      ++ShownCount;
    }
  }
  const int32_t Avail = RectWidth(FTabsRect) - 2 * Margin;
  // Three tabs needing 240 in 192 available pixels get 64 each; a remainder of the division stays
  // free at the right. The ShownCount test prevents a division by zero when no child is valid,
  // since Avail can be zero or less.
  if (!FTabsScroll && Sum >= Avail && ShownCount > 0)
    for (int32_t I = 0; I < N; ++I) Widths[static_cast<size_t>(I)] = Avail / ShownCount;
  // This has to come before the rectangles are laid out, because it may lower FFirstTabIndex.
  if (FTabsScroll && FFirstTabIndex > 0) BringBackScrolledTabs(Widths, Margin);
  // The side of the strip that faces the page gets the indent twice, the other side once. A bottom
  // strip at 80..100 with an indent of 2 has its tabs at 84..98.
  int32_t Top = FTabsRect.top + Indent + (FTabsPosition == tctpBottom ? Indent : 0);
  int32_t Bottom = FTabsRect.bottom - Indent - (FTabsPosition == tctpTop ? Indent : 0);
  int32_t X = FTabsRect.left + Margin;
  // Scrolled-out tabs are laid leftwards from the start of the row, so they end up outside the
  // strip. With the start at 4 and widths 50 and 60, tab 1 covers -56..4 and tab 0 covers
  // -106..-56. The std::min guards against an index beyond the children that are left.
  for (int32_t I = std::min(FFirstTabIndex, N) - 1; I >= 0; --I) {
    if (!IsValidChild(GetChild(I))) continue;
    FTabRects[static_cast<size_t>(I)] = TRect{X - Widths[static_cast<size_t>(I)], Top, X, Bottom};
    X -= Widths[static_cast<size_t>(I)];
  }
  X = FTabsRect.left + Margin;
  // Tabs may run past the right edge here; GetLastVisibleTabIndex works out which of them still
  // fit.
  for (int32_t I = std::max(FFirstTabIndex, 0); I < N; ++I) {
    if (!IsValidChild(GetChild(I))) continue;
    FTabRects[static_cast<size_t>(I)] = TRect{X, Top, X + Widths[static_cast<size_t>(I)], Bottom};
    X += Widths[static_cast<size_t>(I)];
  }
  FBackEnabled = GetPrevValidChildIndex(FFirstTabIndex) >= 0;
  // The forward button needs the last fully visible tab, which depends on whether the
  // buttons show: decide with the back button's state first, then with both.
  int32_t Last = GetLastVisibleTabIndex();
  FForwardEnabled = GetNextValidChildIndex(Last) >= 0;
  // The first answer was measured against the whole strip, since both flags were off. Now that
  // forward is on, the buttons take room, so the last visible tab is determined again.
  if (FForwardEnabled && !FBackEnabled) {
    Last = GetLastVisibleTabIndex();
    FForwardEnabled = GetNextValidChildIndex(Last) >= 0;
  }
}

// Tabs scrolled out on the left come back once the strip has room for them and for every
// tab after them: the strip was narrow when the active tab was scrolled into view (panels
// docked before the window had its size) and has grown since, or tabs after them went away.
void TkdTabContainerDockSite::BringBackScrolledTabs(const std::vector<int32_t>& Widths, int32_t Margin) {
  // Tail is the width of the tabs from the first unscrolled one to the end, All that of every
  // valid tab.
  int32_t Tail = 0, All = 0;
  for (int32_t I = 0; I < GetChildCount(); ++I) {
    if (!IsValidChild(GetChild(I))) continue;
    All += Widths[static_cast<size_t>(I)];
    if (I >= FFirstTabIndex) Tail += Widths[static_cast<size_t>(I)];
  }
  const int32_t Start = FTabsRect.left + Margin;
  if (Start + All <= FTabsRect.right) {  // all of them, and no buttons needed
    FFirstTabIndex = 0;
    return;
  }
  const int32_t Limit = FBackButtonRect.left - Margin;
  for (int32_t I = GetPrevValidChildIndex(FFirstTabIndex); I >= 0; I = GetPrevValidChildIndex(I)) {
    // With Start 4, Limit 163 and Tail 80, a 60 pixel tab comes back (144), but a further 50 pixel
    // tab does not (194). As the whole tail has to fit, a strip that is still too full keeps the
    // user's scroll position.
    if (Start + Tail + Widths[static_cast<size_t>(I)] > Limit) break;
    Tail += Widths[static_cast<size_t>(I)];
    FFirstTabIndex = I;
  }
}

void TkdTabContainerDockSite::CalculateNC(TRect& ARect) {
  // The base class takes its part of the frame first, and the strip is cut from what remains.
  inherited::CalculateNC(ARect);
  CalculateTabs(ARect);
}

int32_t TkdTabContainerDockSite::GetLastVisibleTabIndex() {
  // The rectangles are out of date when children were added or removed since the last calculation,
  // and indexing them by child would then be wrong.
  if (TabRectCount() != GetChildCount()) {
    TRect R = GetBoundsRect();
    R = TRect{0, 0, RectWidth(R), RectHeight(R)};
    CalculateTabs(R);
  }
  if (GetValidChildCount() <= 1) return FFirstTabIndex;
  const int32_t Margin = Painter()->GetTabHorizInterval();
  const bool Buttons = FTabsScroll && (FForwardEnabled || FBackEnabled);
  // Starting with the first tab means that one too wide for the strip is still reported as
  // visible, so the result is never below FFirstTabIndex.
  int32_t Prev = FFirstTabIndex;
  for (int32_t I = std::max(FFirstTabIndex, 0); I < GetChildCount(); ++I) {
    if (!IsValidChild(GetChild(I))) continue;
    const TRect& T = FTabRects[static_cast<size_t>(I)];
    // A tab counts as visible only when its right edge fits too. While the buttons show, the limit
    // is one margin left of the back button instead of the strip's edge.
    if ((Buttons && T.right > FBackButtonRect.left - Margin) || T.right > FTabsRect.right)
      return std::max(Prev == I ? FFirstTabIndex : Prev, FFirstTabIndex);
    Prev = I;
  }
  return std::max(Prev, FFirstTabIndex);
}

TRect TkdTabContainerDockSite::GetTabRect(int32_t Index) const {
  // An index of -1, as for a control that is not a child, gives an empty rectangle; PaintTabs
  // relies on this for the active tab.
  if (Index < 0 || Index >= TabRectCount()) return TRect{0, 0, 0, 0};
  return FTabRects[static_cast<size_t>(Index)];
}

int32_t TkdTabContainerDockSite::GetTabAtPos(const TPoint& P) {
  if (!HasTabs()) return -1;
  // Tab rectangles are in window coordinates; P is a client point.
  TPoint W = P;
  if (HandleAllocated()) {
    RECT WR;
    GetWindowRect(FHandle, &WR);
    TPoint O = ClientToScreen(TPoint{0, 0});
    // Adds the distance from the window corner to the client corner. With the window at (100, 100)
    // and the client area at (110, 130) on screen, client point (5, -8) becomes (15, 22). Points
    // on a strip in the frame lie outside the client area, so negative values are normal.
    W.x += O.x - WR.left;
    W.y += O.y - WR.top;
  }
  for (int32_t I = 0; I < TabRectCount(); ++I)
    if (IsValidChild(GetChild(I)) && PtIn(FTabRects[static_cast<size_t>(I)], W)) return I;
  return -1;
}

// Moves by one valid tab and does nothing at the first one, so the timer can call it repeatedly.
void TkdTabContainerDockSite::ScrollBack() {
  int32_t I = GetPrevValidChildIndex(FFirstTabIndex);
  if (I < 0) return;
  FFirstTabIndex = I;
  InvalidateNC(true);
}

// Does not test whether more tabs are waiting at the right. A step taken when the remaining tabs
// already fit is undone by the next CalculateTabs, through BringBackScrolledTabs.
void TkdTabContainerDockSite::ScrollForward() {
  int32_t I = GetNextValidChildIndex(FFirstTabIndex);
  if (I < 0) return;
  FFirstTabIndex = I;
  InvalidateNC(true);
}

void TkdTabContainerDockSite::MakeActiveTabVisible() {
  // With fewer than two valid pages there is no strip to scroll.
  if (IsLoading() || !FActiveChild || GetValidChildCount() < 2) return;
  const int32_t A = IndexOfChild(FActiveChild);
  // Runs again after each step, since the last visible tab depends on rectangles laid out from
  // FFirstTabIndex.
  auto Recalc = [this] {
    TRect R{0, 0, GetWidth(), GetHeight()};
    CalculateTabs(R);
  };
  Recalc();
  if (A >= FFirstTabIndex && A <= GetLastVisibleTabIndex()) return;
  // The active tab is scrolled out at the left: step back until the row starts at it or before it.
  while (FFirstTabIndex > A) {
    int32_t I = GetPrevValidChildIndex(FFirstTabIndex);
    if (I < 0) break;
    FFirstTabIndex = I;
    Recalc();
  }
  // The active tab is beyond the right end: drop tabs from the left until it fits. The row never
  // starts after the active tab, so a tab wider than the strip ends up as the first one.
  while (GetLastVisibleTabIndex() < A) {
    int32_t I = GetNextValidChildIndex(FFirstTabIndex);
    if (I < 0 || I > A) break;
    FFirstTabIndex = I;
    Recalc();
  }
  InvalidateNC(true);
}

// ---------------------------------------------------------------------------------------
// Painting

void TkdTabContainerDockSite::PaintTabs(TCanvas* ACanvas) {
  if (!HasTabs() || FTabRects.empty()) return;
  TkdDockControlPainter* P = Painter();
  TRect Active = FActiveChild ? GetTabRect(IndexOfChild(FActiveChild)) : TRect{0, 0, 0, 0};
  P->DrawTabs(ACanvas, FTabsRect, Active, FTabsPosition);
  TkdClipScope Clip(ACanvas->GetHandle());
  if (ScrollButtonsShown()) {
    // The buttons are drawn before their area is excluded from clipping; afterwards nothing more
    // could be painted there.
    P->DrawTabsRightButton(ACanvas, FForwardButtonRect, FForwardPressed, FForwardHot, FForwardEnabled, FTabsPosition);
    P->DrawTabsLeftButton(ACanvas, FBackButtonRect, FBackPressed, FBackHot, FBackEnabled, FTabsPosition);
    // Keeps a tab that is cut off at the right from painting over the buttons. The change of
    // clipping happens within the scope of Clip.
    ExcludeClipRect(ACanvas->GetHandle(), FBackButtonRect.left - P->GetTabHorizInterval(), FTabsRect.top,
                    FTabsRect.right, FTabsRect.bottom);
  }
  for (int32_t I = 0; I < TabRectCount(); ++I) {
    TkdCustomDockControl* C = GetChild(I);
    const TRect& T = FTabRects[static_cast<size_t>(I)];
    // The top left corner decides: scrolled-out tabs and tabs starting past the right edge are
    // skipped, while one that starts inside and runs over is still drawn.
    if (IsValidChild(C) && PtIn(FTabsRect, TPoint{T.left, T.top}))
      P->DrawTab(ACanvas, C, T, C == FActiveChild, FTabsPosition);
  }
}

void TkdTabContainerDockSite::NCPaint(TCanvas* ACanvas) {
  inherited::NCPaint(ACanvas);
  PaintTabs(ACanvas);
}

// ---------------------------------------------------------------------------------------
// Mouse on the strip (client coordinates)

namespace {
// The button rectangles are in window coordinates like the tabs, so mouse points need the same
// shift as in GetTabAtPos. Without a window the point is returned unchanged.
TPoint ClientToWindowPt(TkdTabContainerDockSite* C, const TPoint& P) {
  if (!C->HandleAllocated()) return P;
  RECT WR;
  GetWindowRect(C->Handle(), &WR);
  TPoint O = C->ClientToScreen(TPoint{0, 0});
  return TPoint{P.x + O.x - WR.left, P.y + O.y - WR.top};
}
}  // namespace

void TkdTabContainerDockSite::TabsMouseDown(const TPoint& P) {
  TPoint W = ClientToWindowPt(this, P);
  // TabsMouseUp leaves the timer running until its next tick, so an earlier one may still be
  // active when the next press comes.
  if (FScrollTimerId != -1) {
    if (HandleAllocated()) KillTimer(FHandle, kScrollTimer);
    FScrollTimerId = -1;
  }
  if (ScrollButtonsShown() && PtIn(FForwardButtonRect, W)) {
    // A press on a disabled button ends here, so it cannot select a tab lying underneath.
    if (!FForwardEnabled) return;
    FForwardPressed = true;
  } else if (ScrollButtonsShown() && PtIn(FBackButtonRect, W)) {
    if (!FBackEnabled) return;
    FBackPressed = true;
  } else {
    // GetTabAtPos does its own conversion and takes the client point P, not W. FPressPoint is kept
    // as a client point too, for the start of a drag.
    FPressedTabIndex = GetTabAtPos(P);
    FPressPoint = P;
    if (FPressedTabIndex >= 0) {
      TkdCustomDockControl* C = GetChild(FPressedTabIndex);
      // The tab is selected on the press, not on the release, so a drag that follows takes the
      // control just made active. The capture keeps moves coming after the pointer leaves the tab.
      SetActiveChild(C);
      kdDockingController()->SetActiveDockControl(C);
      SetMouseCapture(true);
    }
    return;
  }
  InvalidateNC(false);
  if (HandleAllocated()) {
    // The press itself does not scroll. Each tick scrolls one tab while the button is held, and
    // TabsMouseUp adds one step, so a short click moves by one tab.
    SetTimer(FHandle, kScrollTimer, static_cast<UINT>(TabsScrollInterval()), nullptr);
    FScrollTimerId = static_cast<int32_t>(kScrollTimer);
  }
  SetMouseCapture(true);
}

void TkdTabContainerDockSite::TabsMouseUp(const TPoint& P) {
  TPoint W = ClientToWindowPt(this, P);
  if (FForwardPressed || FBackPressed) {
    SetMouseCapture(false);
    // Releasing away from the pressed button cancels this last step.
    if (FForwardPressed && PtIn(FForwardButtonRect, W)) ScrollForward();
    if (FBackPressed && PtIn(FBackButtonRect, W)) ScrollBack();
    // Clearing both flags also stops the timer, because ScrollTimerTick kills it when it finds
    // neither set.
    FForwardPressed = FBackPressed = false;
    InvalidateNC(false);
  } else if (FPressedTabIndex >= 0) {
    SetMouseCapture(false);
    FPressedTabIndex = -1;
  }
}

void TkdTabContainerDockSite::TabsMouseMove(const TPoint& P) {
  TPoint W = ClientToWindowPt(this, P);
  bool FH = ScrollButtonsShown() && PtIn(FForwardButtonRect, W);
  bool BH = !FH && ScrollButtonsShown() && PtIn(FBackButtonRect, W);
  // Repaints on a change of the hot state alone, not on every move.
  if (FH != FForwardHot || BH != FBackHot) {
    FForwardHot = FH;
    FBackHot = BH;
    InvalidateNC(false);
  }
  // A drag starts when the pointer leaves the pressed tab, not at the first small movement. The
  // comparison with the press point ignores moves without motion, as selecting the tab may have
  // shifted the row beneath a still pointer.
  if (FPressedTabIndex >= 0 && (P.x != FPressPoint.x || P.y != FPressPoint.y) && GetTabAtPos(P) != FPressedTabIndex) {
    // The capture and the pressed tab are given up before StartDocking, so the drag begins with no
    // press pending here. It starts from the press point, where the tab was grabbed, and not from
    // the current one.
    SetMouseCapture(false);
    FPressedTabIndex = -1;
    if (FActiveChild) FActiveChild->StartDocking(ClientToScreen(FPressPoint));
  }
}

void TkdTabContainerDockSite::TabsMouseLeave() {
  if (!FForwardHot && !FBackHot) return;
  FForwardHot = FBackHot = false;
  InvalidateNC(false);
}

void TkdTabContainerDockSite::ScrollTimerTick() {
  // The timer ends itself here once the button has been released.
  if (!FForwardPressed && !FBackPressed) {
    if (FScrollTimerId != -1 && HandleAllocated()) KillTimer(FHandle, kScrollTimer);
    FScrollTimerId = -1;
    return;
  }
  POINT Pt{};
  // A timer message carries no mouse position, so the cursor is read. Scrolling pauses while the
  // pointer is off the held button and resumes when it returns.
  GetCursorPos(&Pt);
  TPoint W = ClientToWindowPt(this, ScreenToClient(TPoint{Pt.x, Pt.y}));
  if (FForwardPressed && PtIn(FForwardButtonRect, W)) ScrollForward();
  if (FBackPressed && PtIn(FBackButtonRect, W)) ScrollBack();
}

// ---------------------------------------------------------------------------------------
// Tree behaviour

bool TkdTabContainerDockSite::CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const {
  // A tab container that is not docked anywhere takes nothing, not even a new page.
  if (!ParentDockControl()) return false;
  TkdDockingOptions O = Options();
  bool Allowed = AType == dtClient;
  // Next to a side container, an edge is allowed when that container runs in the matching
  // direction, or when the options permit nesting one side container in another. Elsewhere an edge
  // needs the option for tab containers in side containers. The inherited check can still refuse.
  if (auto* S = dynamic_cast<TkdSideContainerDockSite*>(ParentDockControl())) {
    Allowed = Allowed || S->CanContainerDock(AType) || (IsEdge(AType) && O.Contains(doSideContainerCanInSideContainer));
  } else {
    Allowed = Allowed || (IsEdge(AType) && O.Contains(doTabContainerCanInSideContainer));
  }
  return Allowed && inherited::CanDockHost(AControl, AType);
}

void TkdTabContainerDockSite::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {
  if (AType == dtClient) {
    // Docking as client adds the control as a page at AIndex.
    AControl->IncludeToDock(this, dtClient, AIndex);
    return;
  }
  if (IsEdge(AType)) {
    // A parent container that accepts this direction takes the control beside this one, at this
    // container's index. Otherwise a new container is created to hold both.
    if (auto* PC = GetContainer(); PC && PC->CanContainerDock(AType))
      DockIntoContainer(PC, AControl, GetDockIndex(), AType);
    else
      CreateContainerLayout(AControl, AType, -1);
    return;
  }
  kd::InternalError(kd::sCreateLayoutInternalError, ClassType()->ClassName());
}

void TkdTabContainerDockSite::DestroyLayout(TkdCustomDockControl* AControl) {
  const bool WasActive = AControl == FActiveChild;
  // Index and active state are read before the inherited call, as they cannot be found once the
  // control has left.
  const int32_t Index = IndexOfChild(AControl);
  if (WasActive) FActiveChild = nullptr;
  inherited::DestroyLayout(AControl);
  // The old index now names the page that followed the removed one, so that neighbour is
  // preferred. With one page or none left, no new active page is chosen here.
  if (WasActive && GetChildCount() > 1) ValidateActiveChild(Index);
}

bool TkdTabContainerDockSite::CanAbsorbSideContainer(TkdCustomDockControl* AContainer) const {
  // The option for side containers inside tab containers means that they stay whole; without it
  // they are absorbed.
  return !Options().Contains(doSideContainerCanInTabContainer);
}

bool TkdTabContainerDockSite::CanAbsorbTabContainer(TkdCustomDockControl* AContainer) const { return true; }

void TkdTabContainerDockSite::IncludeToDock(TkdCustomDockControl* AParent, TkdDockingType AType, int32_t AIndex) {
  // Where the parent absorbs tab containers, the pages move over and this container is not docked
  // itself. As CanAbsorbTabContainer above returns true, one tab container dropped into another
  // merges with it. An empty container has nothing to pass on and is docked normally.
  if (AParent->CanAbsorbTabContainer(this) && GetChildCount() > 0) {
    PassChildrenTo(AParent, AType, AIndex);
    return;
  }
  inherited::IncludeToDock(AParent, AType, AIndex);
}

// A valid active page is kept. Otherwise the choice goes to the page now holding the old active
// control, then, for -1, to the first valid page, and for other values to the page at AIndex, the
// next one, and the previous one. If page 2 of 0..2 is hidden, nothing follows, so page 1 is
// taken. The result can be null when no page is valid.
void TkdTabContainerDockSite::ValidateActiveChild(int32_t AIndex) {
  if (!FActiveChild || !IsValidChild(FActiveChild)) {
    TkdCustomDockControl* New = nullptr;
    TkdCustomDockControl* PC = FActiveChild ? FActiveChild->ParentDockControl() : nullptr;
    if (PC && PC != this && IsValidChild(PC))
      New = PC;
    else if (AIndex == -1)
      New = GetFirstValidChild();
    else if (AIndex >= 0 && AIndex < GetChildCount() && IsValidChild(GetChild(AIndex)))
      New = GetChild(AIndex);
    else if (TkdCustomDockControl* N = GetNextValidChild(AIndex))
      New = N;
    else
      New = GetPrevValidChild(AIndex);
    if (New != FActiveChild) {
      FActiveChild = New;
      if (FActiveChild) FActiveChild->BringToFront();
      UpdateCaption();
      InvalidateNC(false);
    }
  }
  MakeActiveTabVisible();
}

void TkdTabContainerDockSite::ActiveChildChanged() {
  inherited::ActiveChildChanged();
  if (FActiveChild) FActiveChild->BringToFront();
  // A pinned group is represented on the dock site's frame, so the site has to repaint as well.
  if (FAutoHide)
    if (TkdDockSite* S = GetDockSite()) S->InvalidateNC(false);
  InvalidateNC(false);
}

void TkdTabContainerDockSite::UpdateLayout() {
  inherited::UpdateLayout();
  // A layout pass may change the stacking of the pages, so the active one is raised again.
  if (FActiveChild) FActiveChild->BringToFront();
  InvalidateNC(false);
}

void TkdTabContainerDockSite::ChildVisibilityChanged(TkdCustomDockControl* AChild) {
  inherited::ChildVisibilityChanged(AChild);
  if (IsValidChild(AChild)) return;
  const int32_t Index = IndexOfChild(AChild);
  if (AChild == FActiveChild) {
    // Cleared first, so the replacement is chosen by the hidden page's index and its neighbours.
    FActiveChild = nullptr;
    ValidateActiveChild(Index);
  }
  // A tab that vanished from the visible part leaves room, which is used to scroll one tab back
  // in.
  if (Index >= FFirstTabIndex && Index <= GetLastVisibleTabIndex()) ScrollBack();
}

void TkdTabContainerDockSite::UpdateCaption() {
  std::string Text = FActiveChild ? FActiveChild->GetCaption() : std::string();
  // Stops the climb through the parents when nothing changed; otherwise each parent can renew its
  // own caption from this one.
  if (Text == GetCaption()) return;
  SetCaption(Text);
  if (ParentDockControl()) ParentDockControl()->UpdateCaption();
}

bool TkdTabContainerDockSite::HasBorder() const {
  // A container with a single valid page looks like that page alone, so it shows a border only
  // when pinned. In a floating window it shows none.
  return !GetFloatDockSite() && (GetValidChildCount() > 1 || FAutoHide);
}

bool TkdTabContainerDockSite::HasCaption() const {
  return Options().Contains(doTabContainerHasCaption) && FShowCaption && !GetFloatDockSite() &&
         (GetValidChildCount() > 1 || FAutoHide);
}

// A pinned container has no strip, and one page needs none. Layout, painting and hit tests all
// depend on this answer.
bool TkdTabContainerDockSite::HasTabs() const { return !FAutoHide && GetValidChildCount() > 1; }

bool TkdTabContainerDockSite::IsCaptionActive() const {
  // The container also counts as active when the active dock control is one of its own pages;
  // controls nested deeper do not match this test.
  if (inherited::IsCaptionActive()) return true;
  TkdCustomDockControl* A = kdDockingController()->ActiveDockControl();
  return A && A->ParentDockControl() == this;
}

bool TkdTabContainerDockSite::CanAutoHide() const {
  if (IsLoading()) return true;
  if (!GetDockSite()) return false;
  // Refuses when another control around this one is already the auto-hide host, since hidden
  // groups do not nest.
  TkdCustomDockControl* Host = GetAutoHideHostSite();
  return !Host || Host == this;
}

void TkdTabContainerDockSite::DoClose() {
  if (Options().Contains(doTabContainerCanClose)) {
    inherited::DoClose();
    return;
  }
  TkdCustomDockControl* C = FActiveChild;
  if (!C) return;
  // Closing the front page shortens the group's hide-bar button when it is pinned.
  TkdDockSite* Site = FAutoHide ? GetDockSite() : nullptr;
  C->DoClose();
  if (Site && !Site->IsDestroying()) Site->RecalculateNC();
}

void TkdTabContainerDockSite::DoAutoHide() {
  // A pinned container can be unpinned as a whole even when the option is off. With the option off
  // and nothing pinned, only the active page is hidden.
  if (FAutoHide || Options().Contains(doTabContainerCanAutoHide)) {
    inherited::DoAutoHide();
    return;
  }
  if (FActiveChild) FActiveChild->DoAutoHide();
}

bool TkdTabContainerDockSite::CanResizeAtPos(const TPoint& P) {
  // P is a screen point here, unlike in the Tabs* methods. Where a tab and a resize border
  // overlap, the tab wins.
  return inherited::CanResizeAtPos(P) && GetTabAtPos(ScreenToClient(P)) < 0;
}

bool TkdTabContainerDockSite::CanMaximize() const {
  auto* S = dynamic_cast<TkdSideContainerDockSite*>(ParentDockControl());
  // Maximizing needs a side container with at least one more valid child whose room can be taken.
  return !FAutoHide && S && S->GetValidChildCount() > 1;
}

// ---------------------------------------------------------------------------------------
// Input routing

void TkdTabContainerDockSite::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) TabsMouseDown(TPoint{X, Y});
}

void TkdTabContainerDockSite::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft) TabsMouseUp(TPoint{X, Y});
}

void TkdTabContainerDockSite::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  // Hot buttons and tab drags work when the parent form or the floating form is active, and also
  // at design time.
  if (IsParentFormActive() || IsFloatFormActive() || ComponentState().Contains(csDesigning))
    TabsMouseMove(TPoint{X, Y});
}

void TkdTabContainerDockSite::DblClick() {
  inherited::DblClick();
  if (!Options().Contains(doDblClickDocking) || FAutoHide || ComponentState().Contains(csDesigning)) return;
  POINT Pt{};
  // DblClick receives no coordinates, so the cursor position is read and matched against the tabs.
  GetCursorPos(&Pt);
  const TPoint P = ScreenToClient(TPoint{Pt.x, Pt.y});
  const int32_t I = GetTabAtPos(P);
  if (I < 0) return;
  TkdCustomDockControl* C = GetChild(I);
  if (!C->GetDockable()) return;
  if (OnStartDocking) OnStartDocking(this, Pt.x, Pt.y);
  // Floats the page whose tab was hit, not the whole container. The two events enclose the move,
  // so handlers see the same start and end as for a drag.
  C->MakeFloating();
  if (OnEndDocking) OnEndDocking(this, nullptr, Pt.x, Pt.y);
}

void TkdTabContainerDockSite::WndProc(TMessage& Message) {
  // The scroll timer is consumed here; timers with other ids go on to the base class, as does
  // CM_MOUSELEAVE after the hot state has been cleared.
  if (Message.Msg == WM_TIMER && Message.WParam == kScrollTimer) {
    ScrollTimerTick();
    Message.Result = 0;
    return;
  }
  if (Message.Msg == CM_MOUSELEAVE) TabsMouseLeave();
  inherited::WndProc(Message);
}
