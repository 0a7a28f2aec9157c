// The dock panel: the pane the application puts its content on.
#include "docking/kdDockPanel.h"

#include "classlib/Format.h"
#include "docking/kdDockControlPainters.h"
#include "docking/kdDockZones.h"

// Implements the pane that holds application content and takes its place in the dock tree. Docking
// onto it comes in through CanDockHost and CreateLayout, which either reuse the container the
// panel already sits in or build a new one around it. Outside a tab container it can show a single
// tab of its own: CalculateNC lays that tab out, NCPaint draws it and the mouse handlers hit-test
// it. Dragging the tab off its strip starts docking, and double-clicking it switches between
// floating and docked. Layout must run before painting or hit-testing, since both read the stored
// tab rectangles.
KLV_CLASS_IMPL(TkdDockPanel)

int32_t kdTextWidth(TFont* AFont, const std::string& AText);

namespace {
bool IsEdge(TkdDockingType T) { return T == dtLeft || T == dtTop || T == dtRight || T == dtBottom; }
// Right and bottom edges are exclusive: a rectangle from 0 to 10 contains 0 and 9 but not 10.
bool PtIn(const TRect& R, const TPoint& P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }

// The panel class is found by name when a stored layout creates panels.
struct TRegisterPanel {
  // Runs during static initialization, through the global object below, so the class is registered
  // before any layout is loaded from main.
  TRegisterPanel() { RegisterClass(TkdDockPanel::StaticClass()); }
} GRegisterPanel;
}  // namespace

TkdDockPanel::TkdDockPanel(TComponent* AOwner) : TkdCustomDockControl(AOwner) {
  SetDoubleBuffered(true);
  SetBounds(0, 0, 185, 140);
}

void TkdDockPanel::SetShowSingleTab(bool Value) {
  if (FShowSingleTab == Value) return;
  FShowSingleTab = Value;
  InvalidateNC(true);
}

void TkdDockPanel::SetTabPosition(TkdTabContainerTabsPosition Value) {
  if (FTabPosition == Value) return;
  FTabPosition = Value;
  InvalidateNC(true);
}

// The panel's own position counts only while its single tab is switched on; otherwise the form's
// default properties decide, and without those the bottom.
TkdTabContainerTabsPosition TkdDockPanel::GetEffectiveTabPosition() const {
  if (FShowSingleTab) return FTabPosition;
  if (auto* P = kdDockingController()->DefaultTabContainerSiteProperties(GetDockParentForm())) return P->TabsPosition;
  return tctpBottom;
}

bool TkdDockPanel::IsSingleTabPoint(const TPoint& P) const {
  if (!HasTabs()) return false;
  TPoint W = P;
  auto* Self = const_cast<TkdDockPanel*>(this);
  // FTabRect is in window coordinates while P is in client ones, so the offset of the client
  // origin is added. With the window at screen x 100 and its client area at 104, client x 10
  // becomes 14. Without a handle the point is compared unshifted.
  if (Self->HandleAllocated()) {
    RECT WR;
    GetWindowRect(Self->Handle(), &WR);
    TPoint O = ClientToScreen(TPoint{0, 0});
    W.x += O.x - WR.left;
    W.y += O.y - WR.top;
  }
  return PtIn(FTabRect, W);
}

void TkdDockPanel::CalculateSingleTab(TRect& R) {
  TkdDockControlPainter* P = Painter();
  const int32_t H = P->GetTabHeight();
  const int32_t Indent = P->GetTabVertOffset();
  const int32_t Margin = P->GetTabHorizInterval();
  const TkdTabContainerTabsPosition Pos = GetEffectiveTabPosition();
  const bool Shown = HasTabs();
  FTabsRect = kdCutTabStrip(R, H, Pos, Shown);
  TCustomImageList* Imgs = Images();
  // Text plus a margin on both sides, then room for an image: text 60, margin 5 and images 16 wide
  // give 70 + 26 = 96.
  int32_t W = kdTextWidth(GetFont(), GetCaption()) + 2 * Margin;
  if (Imgs && Imgs->GetCount() > 0) W += 2 * Margin + Imgs->GetWidth();
  FTabRect.left = FTabsRect.left + Margin;
  // The side facing the content gets a double indent. With a strip from 130 to 150 and an indent
  // of 2, a bottom tab spans 134 to 148 and a top tab 132 to 146.
  FTabRect.top = FTabsRect.top + Indent + (Pos == tctpBottom ? Indent : 0);
  FTabRect.bottom = FTabsRect.bottom - Indent - (Pos == tctpTop ? Indent : 0);
  FTabRect.right = std::min(FTabRect.left + W, FTabsRect.right - Margin);
}

void TkdDockPanel::CalculateNC(TRect& ARect) {
  // The inherited step takes its share of ARect first; the tab strip is then cut from what is
  // left.
  inherited::CalculateNC(ARect);
  CalculateSingleTab(ARect);
}

void TkdDockPanel::NCPaint(TCanvas* ACanvas) {
  inherited::NCPaint(ACanvas);
  if (!HasTabs()) return;
  // FTabPosition can be used directly here: HasTabs implies FShowSingleTab, and then the effective
  // position is the same value.
  Painter()->DrawTabs(ACanvas, FTabsRect, FTabRect, FTabPosition);
  Painter()->DrawTab(ACanvas, this, FTabRect, true, FTabPosition);
}

bool TkdDockPanel::HasTabs() const { return FShowSingleTab && !GetTabContainer(); }

// A floating panel has no border. In a tab container it loses its border when more than one child
// is valid or the container is auto-hidden, unless the panel itself is auto-hidden.
bool TkdDockPanel::HasBorder() const {
  if (GetFloatDockSite()) return false;
  if (TkdTabContainerDockSite* T = GetTabContainer())
    if (!FAutoHide && (T->GetValidChildCount() > 1 || T->GetAutoHide())) return false;
  return true;
}

bool TkdDockPanel::HasCaption() const { return FShowCaption && HasBorder(); }

bool TkdDockPanel::CanAutoHide() const {
  if (IsLoading()) return true;
  if (!GetDockSite()) return false;
  TkdCustomDockControl* Host = GetAutoHideHostSite();
  // A panel whose auto-hide is hosted by another control cannot hide on its own.
  return !Host || Host == this;
}

bool TkdDockPanel::CanMaximize() const {
  TkdSideContainerDockSite* S = GetSideContainer();
  return !FAutoHide && S && S->GetValidChildCount() > 1;
}

bool TkdDockPanel::CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const {
  // A panel outside the tree has no place to share with another.
  if (!ParentDockControl()) return false;
  // The docking options only widen what the current container accepts, for instance an edge dock
  // onto a tabbed panel; the inherited check must still agree.
  TkdDockingOptions O = Options();
  bool Allowed;
  if (TkdContainerDockSite* C = GetContainer()) {
    Allowed = C->CanContainerDock(AType);
    if (dynamic_cast<TkdTabContainerDockSite*>(C))
      Allowed = Allowed || (IsEdge(AType) && O.Contains(doSideContainerCanInTabContainer));
    else
      Allowed = Allowed || (AType == dtClient && O.Contains(doTabContainerCanInSideContainer)) ||
                (IsEdge(AType) && O.Contains(doSideContainerCanInSideContainer));
  } else {
    Allowed = AType == dtClient || IsEdge(AType);
  }
  return Allowed && inherited::CanDockHost(AControl, AType);
}

void TkdDockPanel::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {
  // A container that accepts the type takes the control at this panel's index. Otherwise a new
  // container is nested: docking P3 as client onto P2 in V[P1 P2] gives V[P1 T[P2 P3]].
  if (TkdContainerDockSite* C = GetContainer(); C && C->CanContainerDock(AType)) {
    DockIntoContainer(C, AControl, GetDockIndex(), AType);
    return;
  }
  if (AType == dtClient)
    CreateTabContainerLayout(AControl, -1);
  else if (IsEdge(AType))
    CreateContainerLayout(AControl, AType, -1);
  else
    kd::InternalError(kd::sCreateLayoutInternalError, "TkdContainerDockSite", "kdDockPanel");
}

void TkdDockPanel::CreateTabContainerLayout(TkdCustomDockControl* AControl, int32_t AIndex) {
  // The inherited call must come first, because GetTabContainer finds the new container only
  // afterwards. It then takes over the panel's tab side.
  inherited::CreateTabContainerLayout(AControl, AIndex);
  if (FShowSingleTab)
    if (TkdTabContainerDockSite* T = GetTabContainer()) T->SetTabsPosition(FTabPosition);
}

void TkdDockPanel::SetParent(TWinControl* AParent) {
  if (AParent == GetParent()) return;
  // Docking operations, destruction and loading really change the parent; any other call is turned
  // into a docking request below.
  bool InOperation = ParentChangeAllowed() || IsDestroying() || IsLoading() ||
                     (AParent && AParent->ComponentState().Contains(csLoading));
  if (InOperation) {
    // A null parent passes, as does the auto-hide container while the panel is auto-hidden.
    if (AParent && !dynamic_cast<TkdCustomDockControl*>(AParent) &&
        !(FAutoHide && dynamic_cast<TkdDockSiteAutoHideContainer*>(AParent)))
      throw EkdDockingError(Format(kd::sDockControlWrongParent, {ClassType()->ClassName()}));
    inherited::SetParent(AParent);
    return;
  }
  // Application code setting the parent: dock into a dock control, else float there.
  if (auto* D = dynamic_cast<TkdCustomDockControl*>(AParent)) {
    // The first accepted type wins. If the target refuses all three, the panel floats over it
    // instead.
    for (TkdDockingType T : {dtLeft, dtTop, dtClient})
      if (D->CanDockHost(this, T)) {
        DockTo(D, T, -1);
        return;
      }
  }
  if (!AParent) {
    UnDock();
    return;
  }
  // Left and Top are taken relative to the parent's client origin: origin 100,50 with Left 10 and
  // Top 20 floats at 110,70.
  TPoint O = AParent->ClientToScreen(TPoint{0, 0});
  MakeFloating(O.x + GetLeft(), O.y + GetTop());
}

void TkdDockPanel::CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) {
  kdCreateDockPanelDockZones(this, AControl, AWidth);
}

// Dock controls join a panel through containers built around it, never as its children.
void TkdDockPanel::ValidateChildInsert(TControl* AControl) {
  if (dynamic_cast<TkdCustomDockControl*>(AControl))
    throw EkdDockingError(Format(kd::sDockPanelWrongChild, {AControl->ClassType()->ClassName()}));
}

void TkdDockPanel::SingleTabMouseDown(const TPoint& P) {
  FTabPressed = IsSingleTabPoint(P);
  FTabPressPoint = P;
  // Capture keeps the moves and the release coming here once the pointer leaves the panel.
  if (FTabPressed) SetMouseCapture(true);
}

void TkdDockPanel::SingleTabMouseUp(const TPoint& P) {
  if (!FTabPressed) return;
  SetMouseCapture(false);
  FTabPressed = false;
}

void TkdDockPanel::SingleTabMouseMove(const TPoint& P) {
  if (!FTabPressed) return;
  if (!(IsParentFormActive() || IsFloatFormActive())) return;
  if (IsSingleTabPoint(P)) return;
  // Capture and the pressed flag are cleared before docking starts, so further moves cannot start
  // it twice. The drag begins from the press point, not from where the pointer left the tab.
  SetMouseCapture(false);
  FTabPressed = false;
  StartDocking(ClientToScreen(FTabPressPoint));
}

void TkdDockPanel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) SingleTabMouseDown(TPoint{X, Y});
}

void TkdDockPanel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft) SingleTabMouseUp(TPoint{X, Y});
}

void TkdDockPanel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  SingleTabMouseMove(TPoint{X, Y});
}

void TkdDockPanel::DblClick() {
  inherited::DblClick();
  if (ComponentState().Contains(csDesigning) || !Options().Contains(doDblClickDocking) || FAutoHide) return;
  // DblClick carries no coordinates, so the cursor position is read and converted for the hit
  // test.
  POINT Pt{};
  GetCursorPos(&Pt);
  if (!IsSingleTabPoint(ScreenToClient(TPoint{Pt.x, Pt.y}))) return;
  if (OnStartDocking) OnStartDocking(this, Pt.x, Pt.y);
  if (GetFloatDockSite())
    RestoreDockPosition(FDockPosition);
  else
    MakeFloating();
  if (OnEndDocking) OnEndDocking(this, nullptr, Pt.x, Pt.y);
}
