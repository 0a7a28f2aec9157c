// The root dock site on a form edge: auto-size (the site takes the remembered size of the
// control docked into it and shrinks to a strip when that is hidden), the four hide bars
// of the auto-hidden controls drawn in its frame, and the sliding container that carries
// an auto-hidden control out over the form and back.
#include <algorithm>

#include "classlib/Scopes.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockControlPainters.h"
#include "docking/kdDockZones.h"

// Sizes a dock site to what is docked in it and slides its auto-hidden controls out of hide bars
// and back. A registered control leaves the site's layout for a container of its own beside the
// site, and gets a button on a bar. The frame calculation lays out bars and buttons, and hit
// testing and painting read those rectangles. Hovering a button starts the show timer, whose tick
// starts a slide; the sliding timer then steps it, and the hide timer later checks whether to
// slide back. FMovingControl with FMovingBar marks a slide in progress, while FShowingControl is
// set on arrival and cleared once hidden.
KLV_CLASS_IMPL(TkdDockSiteHideBar)
KLV_CLASS_IMPL(TkdDockSiteLeftHideBar)
KLV_CLASS_IMPL(TkdDockSiteTopHideBar)
KLV_CLASS_IMPL(TkdDockSiteRightHideBar)
KLV_CLASS_IMPL(TkdDockSiteBottomHideBar)
KLV_CLASS_IMPL(TkdDockSiteAutoHideContainer)
KLV_CLASS_IMPL(TkdDockSite)

namespace {

// The right and bottom edges are excluded, so two adjoining rectangles never both claim a point
// and a rectangle of zero thickness contains nothing.
bool PtIn(const TRect& R, const TPoint& P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }
bool IsVerticalBar(const TkdDockSiteHideBar* B) { return B->GetPosition() == ahpLeft || B->GetPosition() == ahpRight; }

// The text width of a caption in a font (no window needed).
int32_t TextWidthIn(TFont* AFont, const std::string& Text) {
  // A memory DC is enough to measure with. Its original font is selected back before the DC is
  // deleted, so the caption font is not left selected in it.
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, AFont->GetHandle());
  SIZE S{0, 0};
  GetTextExtentPoint32A(DC, Text.c_str(), static_cast<int>(Text.size()), &S);
  SelectObject(DC, Old);
  DeleteDC(DC);
  return S.cx;
}

// Shows or hides an auto-hidden control without its visibility rules running: sliding is
// not the user hiding the control (which would take it off its hide bar).
void SetVisibleQuietly(TkdCustomDockControl* C, bool Visible) {
  // The lock is a count, so nested calls work, and the scope exit lowers it even if SetVisible
  // throws.
  ++C->VisibilityLockRef();
  TScopeExit Unlock([C] { --C->VisibilityLockRef(); });
  C->SetVisible(Visible);
}

// The sliding container's thickness across its bar, and the size it slides out to.
int32_t Thickness(const TkdDockSiteHideBar* B, const TControl* Container) {
  return IsVerticalBar(B) ? Container->GetWidth() : Container->GetHeight();
}
// The target comes from the control's remembered size, not from the container, whose own size
// changes with each step. On the left bar a control with an original width of 200 slides from 0 to
// 200.
int32_t FullSize(const TkdDockSiteHideBar* B, const TkdCustomDockControl* C) {
  return IsVerticalBar(B) ? C->GetOriginalWidth() : C->GetOriginalHeight();
}

}  // namespace

// A container starts hidden; SlideTo and ShowImmediately make it visible once it has been
// positioned.
TkdDockSiteAutoHideContainer::TkdDockSiteAutoHideContainer(TComponent* AOwner) : TCustomControl(AOwner) {
  SetVisible(false);
  // It never erases: the control it carries fills it.
  SetControlStyle(GetControlStyle() + csOpaque);
}

void TkdDockSiteAutoHideContainer::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Each slide step grows the container and moves the control it carries: the control
  // keeps its pixels and paints only the strip it uncovers. Redrawing the whole container
  // on every size change, or painting it over its child, would repaint all of the control
  // on every step.
  Params.Style |= WS_CLIPCHILDREN;
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

TkdDockSiteAutoHideContainer::~TkdDockSiteAutoHideContainer() {
  // Dock controls are detached first so that they do not go down with the container. The loop runs
  // backwards because each SetParent(nullptr) takes an entry out of the list being walked.
  for (int32_t I = GetControlCount() - 1; I >= 0; --I)
    if (auto* C = dynamic_cast<TkdCustomDockControl*>(GetControl(I))) {
      // The count is raised just around the parent change and lowered by the scope exit, so an
      // exception cannot leave it raised. The other places here that reparent an auto-hidden
      // control do the same.
      ++TkdCustomDockControl::ParentChangeDepth();
      TScopeExit Allow([] { --TkdCustomDockControl::ParentChangeDepth(); });
      C->SetParent(nullptr);
    }
}

// The bars are stored as left, top, right, bottom. The index table in HideBar depends on this
// order, so change both together.
TkdDockSite::TkdDockSite(TComponent* AOwner) : TkdCustomDockSite(AOwner) {
  FHideBars[0] = std::make_unique<TkdDockSiteLeftHideBar>(this);
  FHideBars[1] = std::make_unique<TkdDockSiteTopHideBar>(this);
  FHideBars[2] = std::make_unique<TkdDockSiteRightHideBar>(this);
  FHideBars[3] = std::make_unique<TkdDockSiteBottomHideBar>(this);
  SetDoubleBuffered(true);
  UpdateDockZones();
}

// Timers stop first so that no tick works on controls while they are being detached.
TkdDockSite::~TkdDockSite() {
  for (UINT_PTR Id : {kSlidingTimer, kHideTimer, kShowTimer}) StopTimer(Id);
  // The sliding containers die with the site; the controls they carry belong to the form.
  for (auto& B : FHideBars)
    for (TkdCustomDockControl* C : B->Controls)
      if (C->GetAutoHideContainer()) {
        ++ParentChangeDepth();
        TScopeExit Allow([] { --ParentChangeDepth(); });
        C->SetParent(nullptr);
      }
  // A second pass, run once the controls are out of their containers.
  for (auto& B : FHideBars)
    for (TkdCustomDockControl* C : B->Controls) C->ForgetAutoHide();
  FShowingControl = FMovingControl = FHoverControl = nullptr;
  // The bars go last because the loops above walk them. From here on the entries are null, which
  // is why the lookups and Notification test a bar before using it.
  for (auto& B : FHideBars) B.reset();
}

// A dock site cannot sit inside another dock control. The check comes before the parent changes,
// so a refused call leaves the site where it was; a null parent passes, as the cast of null gives
// null.
void TkdDockSite::SetParent(TWinControl* AParent) {
  if (dynamic_cast<TkdCustomDockControl*>(AParent)) throw EkdDockingError(kd::sDockSiteWrongParent);
  TkdCustomDockControl::SetParent(AParent);
}

// ---------------------------------------------------------------------------------------
// Auto-size

bool TkdDockSite::CanAutoSize() const { return FAutoSize || GetChildCount() == 0 || IsLoading(); }

// Auto-size can be switched off at any time, but switched on only while the site has no children
// or is loading. Otherwise the call is ignored without an error.
void TkdDockSite::SetAutoSize(bool Value) {
  if (FAutoSize == Value || !CanAutoSize()) return;
  FAutoSize = Value;
  // During loading just the flag is stored; size and layout are left alone.
  if (IsLoading()) return;
  AdjustAutoSize();
  UpdateLayout();
}

// Only stores the size; the site changes when AdjustAutoSize next runs. Without auto-size the
// values are dropped.
void TkdDockSite::SetAutoSizeBounds(int32_t AWidth, int32_t AHeight) {
  if (!FAutoSize) return;
  FAutoSizeWidth = AWidth;
  FAutoSizeHeight = AHeight;
}

void TkdDockSite::AdjustAutoSize() {
  if (IsDestroying() || !FAutoSize || GetAlign() == alClient) return;
  // With children the site takes the size stored by SetAutoSizeBounds, without them its own
  // remembered size. On alLeft with a stored width of 250 and a current height of 600, the result
  // is 250 by 600, whatever height was stored.
  int32_t W = GetChildCount() > 0 ? FAutoSizeWidth : FOriginalWidth;
  int32_t H = GetChildCount() > 0 ? FAutoSizeHeight : FOriginalHeight;
  // On an edge only the extent across the edge is the site's own; along it the site spans
  // what its parent gives, and keeps that even when the parent is not realigned after this
  // (it is in the middle of its own alignment, or holds it back).
  switch (GetAlign()) {
    case alTop:
    case alBottom: W = GetWidth(); break;
    case alLeft:
    case alRight: H = GetHeight(); break;
    default: break;
  }
  SetBounds(GetLeft(), GetTop(), W, H);
  BringToFront();
}

// Returns the first of the two leading children that can itself be docked. CanDockHost reads null
// as room for a control, so this result is what limits an auto-size site to one.
TkdCustomDockControl* TkdDockSite::GetAutoSizeClientControl() const {
  if (!FAutoSize || GetChildCount() < 2) return nullptr;
  for (int32_t I = 0; I < 2; ++I)
    if (GetChild(I)->CanDock()) return GetChild(I);
  return nullptr;
}

void TkdDockSite::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {
  // The remembered size is read before the base class lays the control out, so the site is sized
  // from the values the control arrived with.
  const int32_t W = AControl->GetOriginalWidth(), H = AControl->GetOriginalHeight();
  TkdCustomDockSite::CreateLayout(AControl, AType, AIndex);
  SetAutoSizeBounds(W, H);
  AdjustAutoSize();
}

void TkdDockSite::DestroyLayout(TkdCustomDockControl* AControl) {
  TkdCustomDockSite::DestroyLayout(AControl);
  // Must follow the base call: AdjustAutoSize chooses by the number of children left, and falls
  // back to the site's own size when there are none.
  AdjustAutoSize();
}

void TkdDockSite::ChildVisibilityChanged(TkdCustomDockControl* AChild) {
  if (!FAutoSize || AChild != GetAutoSizeClientControl()) return;
  // With no hide bar in use, a hidden child gives the site back its own remembered size, and a
  // visible one gives it the child's.
  if (!HasAutoHideControls()) {
    if (AChild->GetVisible())
      SetAutoSizeBounds(AChild->GetOriginalWidth(), AChild->GetOriginalHeight());
    else
      SetAutoSizeBounds(FOriginalWidth, FOriginalHeight);
  } else if (TkdDockSiteHideBar* B = GetHideBarByPosition(GetAutoHidePositionFor(AChild))) {
    // Across the bar: the bar's thickness, or the child's remembered extent while it is
    // shown; along the bar: the child's remembered length.
    const bool Shown = AChild->GetVisible() && !AChild->GetAutoHide();
    const bool Vertical = IsVerticalBar(B);
    // With a left bar 24 wide and a child remembered as 200 by 300, the stored size is 24 by 300
    // while the child is hidden or auto-hidden, and 200 by 300 while it is shown.
    int32_t Across = Vertical ? Painter()->GetHideBarWidth() : Painter()->GetHideBarHeight();
    if (Shown) Across = Vertical ? AChild->GetOriginalWidth() : AChild->GetOriginalHeight();
    if (Vertical)
      SetAutoSizeBounds(Across, AChild->GetOriginalHeight());
    else
      SetAutoSizeBounds(AChild->GetOriginalWidth(), Across);
  }
  AdjustAutoSize();
}

// Records a size to return to later. Without auto-size, children follow the base rules; the rest
// handles the site itself, locked updates and the children of an auto-size site.
void TkdDockSite::UpdateOriginalSize(TkdCustomDockControl* AChild) {
  if (!FAutoSize && AChild != this) {
    TkdCustomDockSite::UpdateOriginalSize(AChild);
    return;
  }
  if (AChild == this || FVisibilityLock > 0 || FUpdateCount > 0) {
    // While something is docked, the site's extent is that of its child. Storing it would
    // overwrite the size the site shrinks back to once it is empty.
    if (FAutoSize && GetChildCount() > 0) return;
    AChild->SetOriginalWidth(GetWidth());
    AChild->SetOriginalHeight(GetHeight());
    return;
  }
  // Only the extent across the edge is passed to the child. Dragging an alLeft site to 220 wide
  // sets the child's original width to 220 and keeps its remembered height; other alignments store
  // nothing.
  switch (GetAlign()) {
    case alLeft:
    case alRight: AChild->SetOriginalWidth(GetWidth()); break;
    case alTop:
    case alBottom: AChild->SetOriginalHeight(GetHeight()); break;
    default: break;
  }
}

bool TkdDockSite::CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const {
  if (!TkdCustomDockSite::CanDockHost(AControl, AType)) return false;
  // An auto-size site accepts a single control, as client. A plain site accepts a client only
  // while empty, and the other docking types whenever the base class does.
  if (FAutoSize) return AType == dtClient && !GetAutoSizeClientControl();
  return AType != dtClient || GetChildCount() == 0;
}

void TkdDockSite::CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) {
  // The zones offered match CanDockHost: an auto-size site gets a client zone and no edge zones.
  // The invisible variant is tried only when the normal client zone does not validate.
  if (FAutoSize) {
    if (TkdClientZone::ValidateDockZone(this, AControl))
      kdInsertDockZone(AControl, std::make_unique<TkdAutoSizeClientZone>(this, 0));
    else if (TkdInvisibleClientZone::ValidateDockZone(this, AControl))
      kdInsertDockZone(AControl, std::make_unique<TkdInvisibleAutoSizeClientZone>(this, 0));
    return;
  }
  if (TkdClientZone::ValidateDockZone(this, AControl))
    kdInsertDockZone(AControl, std::make_unique<TkdClientZone>(this, 0));
  else if (TkdInvisibleClientZone::ValidateDockZone(this, AControl))
    kdInsertDockZone(AControl, std::make_unique<TkdInvisibleClientZone>(this, 0));
  kdCreateEdgeDockZones(this, AControl, AWidth);
}

void TkdDockSite::CreateResizeZones(TkdCustomDockControl* AControl) {
  // The site itself, auto-hidden controls and plain sites use the ordinary edge zones. For a
  // control docked in an auto-size site, the zones below are checked against and built for the
  // site, because its extent and the child's change together.
  if (!FAutoSize || AControl == this || AControl->GetAutoHide()) {
    kdCreateEdgeResizeZones(this, AControl);
    return;
  }
  const int32_t W = ResizeZonesWidth();
  if (TkdAutoSizeRightZone::ValidateResizeZone(this))
    kdInsertResizeZone(AControl, std::make_unique<TkdAutoSizeRightZone>(this, W));
  if (TkdAutoSizeLeftZone::ValidateResizeZone(this))
    kdInsertResizeZone(AControl, std::make_unique<TkdAutoSizeLeftZone>(this, W));
  if (TkdAutoSizeBottomZone::ValidateResizeZone(this))
    kdInsertResizeZone(AControl, std::make_unique<TkdAutoSizeBottomZone>(this, W));
  if (TkdAutoSizeTopZone::ValidateResizeZone(this))
    kdInsertResizeZone(AControl, std::make_unique<TkdAutoSizeTopZone>(this, W));
}

// An auto-size site hides its child towards the edge the site is aligned to. Without an edge the
// shape decides: 300 by 100 goes to the top, while 100 by 300 and also a square go to the left.
TkdAutoHidePosition TkdDockSite::GetAutoHidePositionFor(TkdCustomDockControl* AControl) {
  if (!FAutoSize) return TkdCustomDockSite::GetAutoHidePositionFor(AControl);
  switch (GetAlign()) {
    case alTop: return ahpTop;
    case alBottom: return ahpBottom;
    case alLeft: return ahpLeft;
    case alRight: return ahpRight;
    default: return AControl->GetWidth() > AControl->GetHeight() ? ahpTop : ahpLeft;
  }
}

// ---------------------------------------------------------------------------------------
// Hide bars

TkdDockSiteHideBar* TkdDockSite::HideBar(int32_t Index) const {
  // Maps the public order onto the stored one: index 0 gives FHideBars[1], the top bar. An index
  // outside 0 to 3 gives null.
  static const int32_t Order[4] = {1, 3, 0, 2};  // top, bottom, left, right
  return Index >= 0 && Index < 4 ? FHideBars[Order[Index]].get() : nullptr;
}

TkdDockSiteHideBar* TkdDockSite::GetHideBarByPosition(TkdAutoHidePosition APosition) const {
  for (auto& B : FHideBars)
    if (B && B->GetPosition() == APosition) return B.get();
  return nullptr;
}

TkdDockSiteHideBar* TkdDockSite::GetHideBarByControl(const TkdCustomDockControl* AControl) const {
  for (auto& B : FHideBars)
    if (B && std::find(B->Controls.begin(), B->Controls.end(), AControl) != B->Controls.end()) return B.get();
  return nullptr;
}

// A control on no bar also yields ahpLeft, so this cannot tell whether a control is registered;
// GetHideBarByControl can, by returning null.
TkdAutoHidePosition TkdDockSite::GetAutoHidePositionOf(const TkdCustomDockControl* AControl) const {
  TkdDockSiteHideBar* B = GetHideBarByControl(AControl);
  return B ? B->GetPosition() : ahpLeft;
}

bool TkdDockSite::HasAutoHideControls() const {
  for (auto& B : FHideBars)
    if (B && !B->Controls.empty()) return true;
  return false;
}

// Gives the button's length along the bar, which on a vertical bar is its height. The caption's
// text width counts in both directions.
int32_t TkdDockSite::GetButtonLength(const TkdDockSiteHideBar* ABar, TkdCustomDockControl* AControl) {
  const int32_t S = Painter()->GetHideBarButtonSpace();
  const bool Vertical = IsVerticalBar(ABar);
  TCustomImageList* Imgs = Images();
  const bool HasImages = Imgs && Imgs->GetCount() > 0;
  int32_t Extent = Vertical ? Painter()->GetImageHeight() : Painter()->GetImageWidth();
  TFont* F = GetFont();
  if (auto* Tabs = dynamic_cast<TkdTabContainerDockSite*>(AControl)) {
    if (!HasImages) Extent = 16;
    // Each page's segment (an image, or a page without one its whole caption), and beside
    // an image the widest caption, which the active page shows.
    int32_t Widest = 0, Segments = 0;
    bool AnyImage = false;
    for (int32_t I = 0; I < Tabs->GetChildCount(); ++I) {
      TkdCustomDockControl* C = Tabs->GetChild(I);
      if (!Tabs->IsValidChild(C)) continue;
      Widest = std::max(Widest, TextWidthIn(F, C->GetCaption()));
      if (Painter()->IsValidImageIndex(C->GetImageIndex())) {
        AnyImage = true;
        Segments += 2 * S + Extent;
      } else {
        Segments += Painter()->HideBarPageLength(C, ABar->GetPosition());
      }
    }
    // With a spacing of 4, an image extent of 16 and three pages that all have images, the
    // segments take 3 * 24 = 72; a widest caption of 60 adds 68, giving 140. Counting the widest
    // caption rather than the active one keeps this sum the same when the active page changes.
    return Segments + (AnyImage ? Widest + 2 * S : 0);
  }
  const int32_t Text = TextWidthIn(F, AControl->GetCaption());
  // With a spacing of 4, a caption 50 wide and an image extent of 16, the button is 50 + 16 + 16 =
  // 82 long; without images it is 50 + 12 = 62.
  return HasImages ? Text + 4 * S + Extent : Text + 3 * S;
}

void TkdDockSite::CalculateNC(TRect& ARect) {
  TkdCustomDockSite::CalculateNC(ARect);
  // All four bars are cut from this same copy, so bars that meet at a corner overlap there. The
  // first pass must finish before buttons are placed, because their start depends on the thickness
  // of the neighbouring bar.
  const TRect R = ARect;
  int32_t Thick[4] = {0, 0, 0, 0};  // by position: left, top, right, bottom
  for (auto& B : FHideBars) {
    const TkdAutoHidePosition P = B->GetPosition();
    // A bar without controls gets zero thickness and takes no room from the client area.
    const int32_t T = B->Controls.empty()
                          ? 0
                          : (IsVerticalBar(B.get()) ? Painter()->GetHideBarWidth() : Painter()->GetHideBarHeight());
    Thick[P] = T;
    switch (P) {
      case ahpLeft: B->Bounds = TRect{R.left, R.top, R.left + T, R.bottom}; break;
      case ahpRight: B->Bounds = TRect{R.right - T, R.top, R.right, R.bottom}; break;
      case ahpTop: B->Bounds = TRect{R.left, R.top, R.right, R.top + T}; break;
      default: B->Bounds = TRect{R.left, R.bottom - T, R.right, R.bottom}; break;
    }
  }
  ARect.left += Thick[ahpLeft];
  ARect.right -= Thick[ahpRight];
  ARect.top += Thick[ahpTop];
  ARect.bottom -= Thick[ahpBottom];
  const int32_t S = Painter()->GetHideBarButtonSpace(), O = Painter()->GetHideBarButtonOffset();
  for (auto& B : FHideBars) {
    // Rectangles are rebuilt in the order of Controls; painting and hit testing pair the two lists
    // by index.
    B->ButtonRects.clear();
    if (B->Controls.empty()) continue;
    const bool Vertical = IsVerticalBar(B.get());
    // Starts past the corner shared with the top or left bar. With the frame's top at 0, a spacing
    // of 4 and a top bar 24 high, the first button of the left bar starts at 28; if it is 60 long
    // it ends at 88 and the next starts at 92.
    int32_t Pos = Vertical ? B->Bounds.top + S + Thick[ahpTop] : B->Bounds.left + S + Thick[ahpLeft];
    for (TkdCustomDockControl* C : B->Controls) {
      const int32_t L = GetButtonLength(B.get(), C);
      if (Vertical)
        B->ButtonRects.push_back(TRect{B->Bounds.left + O, Pos, B->Bounds.right - O, Pos + L});
      else
        B->ButtonRects.push_back(TRect{Pos, B->Bounds.top + O, Pos + L, B->Bounds.bottom - O});
      Pos += L + S;
    }
  }
}

void TkdDockSite::NCPaint(TCanvas* ACanvas) {
  TkdCustomDockSite::NCPaint(ACanvas);
  for (int32_t I = 0; I < 4; ++I) {
    TkdDockSiteHideBar* B = HideBar(I);
    if (B->Controls.empty()) continue;
    Painter()->DrawHideBar(ACanvas, B->Bounds, B->GetPosition());
    // Stops at the shorter list: Controls changes on registering and removal, while the rectangles
    // are filled by CalculateNC.
    for (size_t J = 0; J < B->Controls.size() && J < B->ButtonRects.size(); ++J)
      Painter()->DrawHideBarButton(ACanvas, B->Controls[J], B->ButtonRects[J], B->GetPosition());
  }
}

// P is in window coordinates, like the button rectangles. Returns the control whose button is hit,
// or null. ASub is the page under the point when that control is a tab container, and null for
// other controls.
TkdCustomDockControl* TkdDockSite::GetControlAtPos(const TPoint& P, TkdCustomDockControl*& ASub) const {
  ASub = nullptr;
  for (int32_t I = 0; I < 4; ++I) {
    TkdDockSiteHideBar* B = HideBar(I);
    for (size_t J = 0; J < B->Controls.size() && J < B->ButtonRects.size(); ++J) {
      const TRect& R = B->ButtonRects[J];
      if (!PtIn(R, P)) continue;
      TkdCustomDockControl* C = B->Controls[J];
      if (auto* Tabs = dynamic_cast<TkdTabContainerDockSite*>(C)) {
        // Segments of the inactive pages at the button's ends, the active page in between;
        // each segment as long as the painter draws it (an image, or the page's caption).
        const bool Vertical = IsVerticalBar(B);
        TkdDockControlPainter* Pnt = const_cast<TkdDockSite*>(this)->Painter();
        const int32_t At = Vertical ? P.y : P.x;
        const int32_t Start = Vertical ? R.top : R.left, End = Vertical ? R.bottom : R.right;
        const int32_t Active = Tabs->GetActiveChildIndex();
        ASub = Tabs->GetActiveChild();
        // Take a button from 100 to 240 with three pages, the middle one active, and segments of
        // 24. Points 100 to 123 give the first page, 216 to 239 the last, and everything between
        // stays with the active page set above. The second loop runs backwards because it measures
        // from the button's end.
        int32_t Pos = Start;
        for (int32_t K = 0; K < Active; ++K) {
          TkdCustomDockControl* Page = Tabs->GetChild(K);
          if (!Tabs->IsValidChild(Page)) continue;
          const int32_t Seg = Pnt->HideBarPageLength(Page, B->GetPosition());
          if (At >= Pos && At < Pos + Seg) ASub = Page;
          Pos += Seg;
        }
        Pos = End;
        for (int32_t K = Tabs->GetChildCount() - 1; K > Active; --K) {
          TkdCustomDockControl* Page = Tabs->GetChild(K);
          if (!Tabs->IsValidChild(Page)) continue;
          const int32_t Seg = Pnt->HideBarPageLength(Page, B->GetPosition());
          if (At >= Pos - Seg && At < Pos) ASub = Page;
          Pos -= Seg;
        }
      }
      return C;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Registering auto-hidden controls

void TkdDockSite::RegisterAutoHideDockControl(TkdCustomDockControl* AControl, TkdAutoHidePosition APosition) {
  InvalidateNC(false);
  // Finishes whatever is shown or sliding first. It also clears the moving fields, so it has to
  // come before they are set below.
  HideImmediately(false);
  TkdDockSiteHideBar* B = GetHideBarByPosition(APosition);
  if (!B) return;
  AControl->SetAutoHidePositionValue(APosition);
  B->Controls.push_back(AControl);
  // Asks to be told when the control is freed, so that Notification can take it off the bar.
  AControl->FreeNotification(this);
  // Marking the control as moving makes SlideTo, ShowImmediately and HideCheck return early if the
  // reparenting below leads back into them. The scope exit clears the mark on every way out.
  FMovingControl = AControl;
  FMovingBar = B;
  TScopeExit Clear([this] {
    FMovingControl = nullptr;
    FMovingBar = nullptr;
  });
  // A container of its own, above the form's other controls, anchored to the bar's edge.
  auto* Container = new TkdDockSiteAutoHideContainer(this);
  switch (APosition) {
    case ahpLeft: Container->SetAnchors(TAnchors{akLeft, akTop, akBottom}); break;
    case ahpTop: Container->SetAnchors(TAnchors{akLeft, akTop, akRight}); break;
    case ahpRight: Container->SetAnchors(TAnchors{akTop, akRight, akBottom}); break;
    default: Container->SetAnchors(TAnchors{akLeft, akRight, akBottom}); break;
  }
  // The container is a sibling of the site, not its child, so it can extend over the form beyond
  // the site's bounds.
  Container->SetParent(GetParent());
  Container->BringToFront();
  {
    TUpdateScope Lock(AControl);
    // The control is aligned to the side opposite its bar, so its leading edge appears first. On
    // the left bar, with the container 50 wide and the control 200, the control's right-hand 50
    // pixels show.
    static const TAlign Aligns[4] = {alRight, alBottom, alLeft, alTop};  // by position
    AControl->SetAlign(Aligns[APosition]);
    ++ParentChangeDepth();
    TScopeExit Allow([] { --ParentChangeDepth(); });
    AControl->SetParent(Container);
    SetVisibleQuietly(AControl, false);
    AControl->SetBounds(0, 0, AControl->GetOriginalWidth(), AControl->GetOriginalHeight());
  }
  // The first control makes the bar take up room in the frame, which changes the client area.
  if (B->Controls.size() == 1) RecalculateNC();
  if (kdDockingController()->ActiveDockControl() == AControl) kdDockingController()->SetActiveDockControl(nullptr);
}

void TkdDockSite::UnregisterAutoHideDockControl(TkdCustomDockControl* AControl) {
  InvalidateNC(false);
  // The container stays visible here, as it is freed further down.
  if (FShowingControl == AControl) HideImmediately(true);
  TkdDockSiteHideBar* B = GetHideBarByControl(AControl);
  TkdDockSiteAutoHideContainer* Container = AControl->GetAutoHideContainer();
  if (!Container) {
    // Taken out of its container by the site's own destruction: nothing left to undo.
    if (IsDestroying() || AControl->IsDestroying()) return;
    kd::InternalError(kd::sAutoHideInternalError, "");
  }
  {
    TUpdateScope Lock(AControl);
    // Keeps the container from repainting while the control is taken out of it. Drawing is not
    // switched back on because the container is about to be freed.
    SendMessage(Container->GetHandle(), WM_SETREDRAW, FALSE, 0);
    SetVisibleQuietly(AControl, true);
    ++ParentChangeDepth();
    TScopeExit Allow([] { --ParentChangeDepth(); });
    // The control returns to the dock control it belonged to before hiding, and then to its
    // remembered size, since its bounds had followed the container.
    AControl->SetParent(AControl->ParentDockControl());
    AControl->SetDockType(AControl->GetDockType());
    AControl->SetBounds(AControl->GetLeft(), AControl->GetTop(), AControl->GetOriginalWidth(),
                        AControl->GetOriginalHeight());
  }
  // Freed only after the control has a new parent, so the control is not inside it at that moment.
  TObject::Free(Container);
  if (B) {
    B->Controls.erase(std::remove(B->Controls.begin(), B->Controls.end(), AControl), B->Controls.end());
    if (B->Controls.empty()) RecalculateNC();
  }
  AControl->SetAutoHidePositionValue(ahpUndefined);
}

// Drops a freed component from the bars and from the three control pointers, so that no timer tick
// or mouse move reaches it afterwards.
void TkdDockSite::Notification(TComponent* AComponent, TOperation Operation) {
  TkdCustomDockSite::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  bool Changed = false;
  for (auto& B : FHideBars) {
    if (!B) continue;
    auto It = std::find(B->Controls.begin(), B->Controls.end(), AComponent);
    if (It == B->Controls.end()) continue;
    B->Controls.erase(It);
    Changed = true;
  }
  for (TkdCustomDockControl** P : {&FShowingControl, &FMovingControl, &FHoverControl})
    if (*P == AComponent) *P = nullptr;
  // The step methods need bar and control together, so the bar is dropped along with the control.
  if (FMovingControl == nullptr) FMovingBar = nullptr;
  if (Changed && !IsDestroying()) RecalculateNC();
}

// ---------------------------------------------------------------------------------------
// Sliding

TRect TkdDockSite::ClientAreaInParent() const {
  // The frame's client rectangle is relative to the site, and the offset turns it into the
  // parent's coordinates, where the containers live. The whole site is used only if both extents
  // are zero. A site at (0, 40) shrunk to a left bar, with client rectangle (24, 0, 24, 500), has
  // no width but still gives (24, 40, 24, 540), so the slide starts beside the bar.
  TRect R = FClientRectNC;
  if (RectWidth(R) == 0 && RectHeight(R) == 0) R = TRect{0, 0, GetWidth(), GetHeight()};
  OffsetRect(&R, GetLeft(), GetTop());
  return R;
}

// Places the container with zero thickness at the inner edge of its bar and full length along it,
// ready to grow.
void TkdDockSite::SetInitialPosition(TkdDockSiteHideBar* B, TkdCustomDockControl* C) {
  TWinControl* K = C->GetAutoHideContainer();
  if (!K) return;
  const TRect A = ClientAreaInParent();
  switch (B->GetPosition()) {
    case ahpLeft: K->SetBounds(A.left, A.top, 0, RectHeight(A)); break;
    case ahpRight: K->SetBounds(A.right, A.top, 0, RectHeight(A)); break;
    case ahpTop: K->SetBounds(A.left, A.top, RectWidth(A), 0); break;
    default: K->SetBounds(A.left, A.bottom, RectWidth(A), 0); break;
  }
}

// From a left bar ending at 24, a control 200 wide covers 24 to 224. Right and bottom containers
// subtract the size from the far edge instead: 776 gives 576 to 776.
void TkdDockSite::SetFinalPosition(TkdDockSiteHideBar* B, TkdCustomDockControl* C) {
  TWinControl* K = C->GetAutoHideContainer();
  if (!K) return;
  const TRect A = ClientAreaInParent();
  const int32_t W = C->GetOriginalWidth(), H = C->GetOriginalHeight();
  switch (B->GetPosition()) {
    case ahpLeft: K->SetBounds(A.left, A.top, W, RectHeight(A)); break;
    case ahpRight: K->SetBounds(A.right - W, A.top, W, RectHeight(A)); break;
    case ahpTop: K->SetBounds(A.left, A.top, RectWidth(A), H); break;
    default: K->SetBounds(A.left, A.bottom - H, RectWidth(A), H); break;
  }
}

void TkdDockSite::MoveContainer(TkdDockSiteHideBar* B, TkdCustomDockControl* C, int32_t D) {
  TWinControl* K = C->GetAutoHideContainer();
  if (!K) return;
  const int32_t T = Thickness(B, K), Full = FullSize(B, C);
  // Steps that would overshoot are clamped. At 190 of 200, a step of 20 goes straight to the final
  // position; at 5, a step of -20 goes to the initial one instead of a negative size.
  if (D > 0 && T + D > Full) return SetFinalPosition(B, C);
  if (D < 0 && T + D < 0) return SetInitialPosition(B, C);
  // Right and bottom containers shift their origin by the step as well, so the edge at the bar
  // stays put while the opposite one moves.
  switch (B->GetPosition()) {
    case ahpLeft: K->SetBounds(K->GetLeft(), K->GetTop(), T + D, K->GetHeight()); break;
    case ahpTop: K->SetBounds(K->GetLeft(), K->GetTop(), K->GetWidth(), T + D); break;
    case ahpRight: K->SetBounds(K->GetLeft() - D, K->GetTop(), T + D, K->GetHeight()); break;
    default: K->SetBounds(K->GetLeft(), K->GetTop() - D, K->GetWidth(), T + D); break;
  }
}

int32_t TkdDockSite::ContainerThickness(const TkdDockSiteHideBar* B, TkdCustomDockControl* C) const {
  TWinControl* K = C->GetAutoHideContainer();
  return K ? Thickness(B, K) : 0;
}

// Refits the shown control, for instance to a changed site. One that is still sliding out is not
// yet FShowingControl and is left to its steps.
void TkdDockSite::UpdateShownPosition(TkdCustomDockControl* AControl) {
  if (AControl != FShowingControl) return;
  if (TkdDockSiteHideBar* B = GetHideBarByControl(AControl)) SetFinalPosition(B, AControl);
}

bool TkdDockSite::TimerRunning(UINT_PTR Id) const { return Id < 4 && FTimers[Id]; }

void TkdDockSite::StartTimer(UINT_PTR Id, int32_t Interval) {
  // Without a window nothing starts and the flag stays false, so a later call can try again.
  if (!HandleAllocated() || Id >= 4) return;
  // Intervals of zero or less become 1 ms. Starting an id that already runs replaces that timer
  // and begins its interval anew.
  SetTimer(const_cast<TkdDockSite*>(this)->GetHandle(), Id, static_cast<UINT>(std::max(1, Interval)), nullptr);
  FTimers[Id] = true;
}

void TkdDockSite::StopTimer(UINT_PTR Id) {
  if (Id >= 4 || !FTimers[Id]) return;
  FTimers[Id] = false;
  if (HandleAllocated()) KillTimer(GetHandle(), Id);
}

// SlideTo takes the first step directly and the timer takes the rest: with a full size of 200 and
// a step of 20, that is one call and nine ticks.
void TkdDockSite::ShowingStep() {
  if (!FMovingControl || !FMovingBar) return;
  const int32_t Step = AutoHideMovingSize();
  // A step below one pixel would never arrive: the control is shown at once.
  if (Step < 1)
    SetFinalPosition(FMovingBar, FMovingControl);
  else
    MoveContainer(FMovingBar, FMovingControl, Step);
  if (ContainerThickness(FMovingBar, FMovingControl) >= FullSize(FMovingBar, FMovingControl)) {
    StopTimer(kSlidingTimer);
    FMovingBar = nullptr;
    // Set only on arrival. Until then it differs from FMovingControl, which is how WndProc tells
    // sliding out from sliding in.
    FShowingControl = FMovingControl;
    FMovingControl = nullptr;
    RestartHideTimer();
  } else if (!TimerRunning(kSlidingTimer)) {
    StartTimer(kSlidingTimer, AutoHideMovingInterval());
  }
}

void TkdDockSite::HidingStep() {
  if (!FMovingControl || !FMovingBar) return;
  const int32_t Step = AutoHideMovingSize();
  if (Step < 1)
    SetInitialPosition(FMovingBar, FMovingControl);
  else
    MoveContainer(FMovingBar, FMovingControl, -Step);
  if (ContainerThickness(FMovingBar, FMovingControl) < 1) {
    TkdCustomDockControl* C = FMovingControl;
    // The event fires at the end of the slide, while FShowingControl still names the control.
    if (OnHideControl) OnHideControl(this, C);
    StopTimer(kSlidingTimer);
    TkdDockSiteAutoHideContainer* K = C->GetAutoHideContainer();
    if (!K) kd::InternalError(kd::sAutoHideInternalError, "");
    K->SetVisible(false);
    SetVisibleQuietly(C, false);
    FMovingBar = nullptr;
    FMovingControl = nullptr;
    FShowingControl = nullptr;
    // With FShowingControl already null this cannot start another slide; what is left for it is
    // stopping the hide timer.
    HideCheck();
  } else if (!TimerRunning(kSlidingTimer)) {
    StartTimer(kSlidingTimer, AutoHideMovingInterval());
  }
}

// Slides a control out, or with null slides the shown one back. A request made during a slide is
// dropped, not queued.
void TkdDockSite::SlideTo(TkdCustomDockControl* AControl) {
  if (AControl == FShowingControl || FMovingControl) return;
  if (AControl) {
    HideImmediately(false);
    FMovingBar = GetHideBarByControl(AControl);
    FMovingControl = AControl;
    TkdDockSiteAutoHideContainer* K = AControl->GetAutoHideContainer();
    if (!K || !FMovingBar) {
      // The fields are cleared before the error is reported, because a leftover FMovingControl
      // would make later calls return at once.
      FMovingBar = nullptr;
      FMovingControl = nullptr;
      kd::InternalError(kd::sAutoHideInternalError, "");
    }
    // Positioned before it is made visible, so it does not appear briefly at its previous place
    // and size.
    SetInitialPosition(FMovingBar, AControl);
    K->SetVisible(true);
    SetVisibleQuietly(AControl, true);
    K->BringToFront();
    if (OnShowControl) OnShowControl(this, AControl);
    ShowingStep();
    return;
  }
  if (!FShowingControl) return;
  FMovingBar = GetHideBarByControl(FShowingControl);
  FMovingControl = FShowingControl;
  HidingStep();
}

// Hides without sliding. The moving fields and the sliding timer are reset even if nothing was
// shown.
void TkdDockSite::HideImmediately(bool AKeepContainer) {
  if (TkdCustomDockControl* C = FShowingControl) {
    if (OnHideControl) OnHideControl(this, C);
    if (!AKeepContainer)
      if (TkdDockSiteAutoHideContainer* K = C->GetAutoHideContainer()) K->SetVisible(false);
    SetVisibleQuietly(C, false);
    if (kdDockingController()->ActiveDockControl() == C) kdDockingController()->SetActiveDockControl(nullptr);
    FShowingControl = nullptr;
    HideCheck();
  }
  FMovingControl = nullptr;
  FMovingBar = nullptr;
  StopTimer(kSlidingTimer);
}

// Goes straight to the final position and sets FShowingControl itself, with no sliding timer
// involved. Like SlideTo, it does nothing during a slide.
void TkdDockSite::ShowImmediately(TkdCustomDockControl* AControl) {
  if (FMovingControl || !AControl || AControl == FShowingControl) return;
  HideImmediately(false);
  TkdDockSiteHideBar* B = GetHideBarByControl(AControl);
  TkdDockSiteAutoHideContainer* K = AControl->GetAutoHideContainer();
  if (!B || !K) return;
  FShowingControl = AControl;
  SetFinalPosition(B, AControl);
  K->SetVisible(true);
  SetVisibleQuietly(AControl, true);
  K->BringToFront();
  if (OnShowControl) OnShowControl(this, AControl);
  RestartHideTimer();
}

// Gives the shown control a full new interval before the next check; with nothing shown the timer
// just stays stopped.
void TkdDockSite::RestartHideTimer() {
  StopTimer(kHideTimer);
  if (IsDestroying() || !FShowingControl) return;
  StartTimer(kHideTimer, AutoHideInterval());
}

// Decides whether the shown control may slide back. The early returns for pointer, focus and
// dragging leave the hide timer running, so the question is asked again at the next tick.
void TkdDockSite::HideCheck() {
  TkdDockingController* Ctl = kdDockingController();
  if (Ctl->DraggingControl() || Ctl->ResizingControl() || FMovingControl) return;
  if (!FShowingControl) {
    StopTimer(kHideTimer);
    return;
  }
  POINT Cur;
  GetCursorPos(&Cur);
  const TPoint P{Cur.x, Cur.y};
  // Over one of this site's hide bars.
  if (HandleAllocated()) {
    // Bar bounds are relative to the window's corner, frame included, so the screen position is
    // reduced by the window's origin. A non-empty bar counts even if the shown control belongs to
    // another one.
    RECT W;
    GetWindowRect(GetHandle(), &W);
    const TPoint Local{P.x - W.left, P.y - W.top};
    for (auto& B : FHideBars)
      if (!B->Controls.empty() && PtIn(B->Bounds, Local)) return;
  }
  // Over the shown control or a window inside it.
  if (FShowingControl->HandleAllocated()) {
    HWND Shown = FShowingControl->GetHandle();
    // Climbs from the window under the pointer, so a child window at any depth inside the shown
    // control keeps it out.
    for (HWND H = WindowFromPoint(Cur); H; H = ::GetParent(H))
      if (H == Shown) return;
  }
  // The control the user works in stays out, unless the options say otherwise.
  if (!Options().Contains(doHideAutoHideIfActive))
    if (TkdCustomDockControl* A = Ctl->ActiveDockControl())
      if (A->IsInside(FShowingControl)) return;
  SlideTo(nullptr);
}

void TkdDockSite::HideBarMouseMove(const TPoint& P) {
  if (!IsParentFormActive() && !ComponentState().Contains(csDesigning)) return;
  TkdCustomDockControl* Sub = nullptr;
  FHoverControl = GetControlAtPos(P, Sub);
  // Further moves do not restart a running timer, so gliding along the buttons does not postpone
  // it. FHoverControl still follows the pointer, and the tick compares against it.
  if (FHoverControl && !TimerRunning(kShowTimer)) StartTimer(kShowTimer, AutoShowInterval());
}

void TkdDockSite::ShowTimerTick() {
  // Stopped first because Windows timers repeat, and this one should fire once per hover.
  StopTimer(kShowTimer);
  if (!HandleAllocated()) return;
  POINT Cur;
  GetCursorPos(&Cur);
  RECT W;
  GetWindowRect(GetHandle(), &W);
  TkdCustomDockControl* Sub = nullptr;
  // The pointer may have moved since the last mouse message, so the position is tested again and
  // must still hit the hovered control.
  TkdCustomDockControl* C = GetControlAtPos(TPoint{Cur.x - W.left, Cur.y - W.top}, Sub);
  if (!C || C != FHoverControl) return;
  if (auto* Tabs = dynamic_cast<TkdTabContainerDockSite*>(C))
    if (Sub && Sub != Tabs->GetActiveChild()) {
      // Hiding first clears FShowingControl. Otherwise, with the container already out, SlideTo
      // below would return at once instead of sliding it out with the new page.
      HideImmediately(false);
      Tabs->SetActiveChild(Sub);
    }
  SlideTo(FHoverControl);
}

void TkdDockSite::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_TIMER:
      switch (Message.WParam) {
        case kSlidingTimer:
          // A moving control that is also the shown one is on its way back in; any other moving
          // control is on its way out.
          if (FMovingControl && FMovingControl == FShowingControl)
            HidingStep();
          else if (FMovingControl)
            ShowingStep();
          else
            StopTimer(kSlidingTimer);
          return;
        case kHideTimer: HideCheck(); return;
        case kShowTimer: ShowTimerTick(); return;
        default: break;
      }
      break;
    // With a left bar 24 wide, a pointer 10 pixels left of the client area arrives as x = -10 and
    // becomes 14, which lies inside the bar.
    case WM_MOUSEMOVE: {
      // The bars lie in the frame; the hit answer brings the pointer here as client
      // coordinates, which the frame's client offset turns into window coordinates.
      const TPoint P{GET_X_LPARAM(Message.LParam) + FClientRectNC.left,
                     GET_Y_LPARAM(Message.LParam) + FClientRectNC.top};
      TkdCustomDockControl* Sub = nullptr;
      if (GetControlAtPos(P, Sub)) {
        HideBarMouseMove(P);
        Message.Result = 0;
        return;
      }
      // Leaving the buttons drops the hover, so a show timer that is still running finds no match
      // and shows nothing.
      FHoverControl = nullptr;
      break;
    }
    case WM_LBUTTONDOWN: {
      const TPoint P{GET_X_LPARAM(Message.LParam) + FClientRectNC.left,
                     GET_Y_LPARAM(Message.LParam) + FClientRectNC.top};
      TkdCustomDockControl* Sub = nullptr;
      if (TkdCustomDockControl* C = GetControlAtPos(P, Sub)) {
        // A click hands the control to the docking controller as the active one instead of
        // starting a slide here, and the message goes no further.
        kdDockingController()->SetActiveDockControl(C);
        return;
      }
      break;
    }
    case CM_MOUSELEAVE:
      // Counts the hide interval afresh from the moment the pointer leaves; the message still goes
      // on to the base class.
      if (FShowingControl) RestartHideTimer();
      break;
    default: break;
  }
  TkdCustomDockSite::WndProc(Message);
}
