// Docking and resizing zones.
#include "docking/kdDockZones.h"

#include <algorithm>

#include "docking/kdDockControlPainters.h"
#include "docking/kdDockPanel.h"

// Implements the areas of a dock control where a dragged control can be dropped or an edge can be
// pulled to a new size. The builder functions near the end ask a zone class whether it suits a
// host, then put the new zone at the front of AControl's dock or resize list, so creation order
// decides list order. A zone takes screen points, compares them with geometry read afresh from its
// owner, and passes an accepted dock or resize on to the controls. Feedback is painted by
// inverting pixels, which is why the drawing code avoids covering a pixel twice. Resize zones work
// from two points, the start of the drag and the current position.
KLV_CLASS_IMPL(TkdZone)
KLV_CLASS_IMPL(TkdLeftZone)
KLV_CLASS_IMPL(TkdRightZone)
KLV_CLASS_IMPL(TkdTopZone)
KLV_CLASS_IMPL(TkdBottomZone)
KLV_CLASS_IMPL(TkdAutoHideLeftZone)
KLV_CLASS_IMPL(TkdAutoHideRightZone)
KLV_CLASS_IMPL(TkdAutoHideTopZone)
KLV_CLASS_IMPL(TkdAutoHideBottomZone)
KLV_CLASS_IMPL(TkdAutoSizeLeftZone)
KLV_CLASS_IMPL(TkdAutoSizeRightZone)
KLV_CLASS_IMPL(TkdAutoSizeTopZone)
KLV_CLASS_IMPL(TkdAutoSizeBottomZone)
KLV_CLASS_IMPL(TkdHorizContainerZone)
KLV_CLASS_IMPL(TkdVertContainerZone)
KLV_CLASS_IMPL(TkdClientZone)
KLV_CLASS_IMPL(TkdInvisibleClientZone)
KLV_CLASS_IMPL(TkdFloatZone)
KLV_CLASS_IMPL(TkdAutoSizeClientZone)
KLV_CLASS_IMPL(TkdInvisibleAutoSizeClientZone)
KLV_CLASS_IMPL(TkdTabContainerZone)
KLV_CLASS_IMPL(TkdTabContainerCaptionZone)
KLV_CLASS_IMPL(TkdTabContainerTabZone)
KLV_CLASS_IMPL(TkdDockPanelClientZone)
KLV_CLASS_IMPL(TkdDockPanelCaptionClientZone)

namespace {

// The right and bottom edges are exclusive: a rectangle from 0 to 10 contains x = 9 but not x =
// 10, so adjoining rectangles never share a point and an empty one contains none.
bool PtIn(const TRect& R, const TPoint& P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }

// PATINVERT combines the brush with the pixels by XOR, so painting the same bar again with the
// same brush restores the screen. Callers compute extents by subtraction, and a piece that comes
// out zero or negative is skipped here.
void Bar(HDC DC, int32_t X, int32_t Y, int32_t W, int32_t H) {
  if (W > 0 && H > 0) PatBlt(DC, X, Y, W, H, PATINVERT);
}

// The caption offset of the left and top edge zones: with doUseCaptionAreaToClientDocking
// the caption area takes tab drops, so the edge zone starts below (beside) it.
int32_t CaptionOffset(TkdCustomDockControl* O, bool Vertical) {
  if (!O->Options().Contains(doUseCaptionAreaToClientDocking) || !O->HasCaption()) return 0;
  // A vertical caption shifts only the left zone and a horizontal one only the top zone, so the
  // other of the two starts at 0.
  if (O->IsCaptionVertical() != Vertical) return 0;
  int32_t A = O->Painter()->GetCaptionHeight();
  // The border lies outside the caption, so it is added: a caption height of 20 with a border of 2
  // gives an offset of 22.
  if (O->HasBorder()) A += O->Painter()->GetBorderWidth();
  return A;
}

// The extent of the owner's parent window across which an edge may grow.
int32_t ParentExtent(TkdCustomDockControl* O, bool Horizontal) {
  TWinControl* P = O->GetParent();
  // An extent of 0 refuses every resize, because CanResizeTo rejects any size that is not below
  // the limit.
  if (!P) return 0;
  return Horizontal ? P->GetClientWidth() : P->GetClientHeight();
}

// With no OnCanResize handler the answer is yes. A handler gets the proposed size and the answer
// so far, which starts as true.
bool AskCanResize(TkdCustomDockControl* O, int32_t W, int32_t H) {
  bool Resize = true;
  if (O->OnCanResize) O->OnCanResize(O, W, H, Resize);
  return Resize;
}

// An edge check: may AOwner take this side's zone in AControl's list (the side allowed
// and no zone of the same side already there whose owner has the same extent).
bool EdgeDockValid(TkdCustomDockControl* AOwner, TkdCustomDockControl* AControl, TkdDockingType Side) {
  if (!AOwner->GetAllowDockClients().Contains(Side)) return false;
  const bool Vertical = Side == dtLeft || Side == dtRight;
  // This keeps nested hosts with coinciding edges from stacking zones for the same side. If a left
  // zone of a host 300 high is already listed, another host 300 high gets none, while one 280 high
  // still does. The host processed first wins, so the order in which hosts add their zones
  // matters.
  for (auto& Z : AControl->DockZones()) {
    if (Z->DockType() != Side) continue;
    TkdCustomDockControl* O = Z->GetOwner();
    if (Vertical ? O->GetHeight() == AOwner->GetHeight() : O->GetWidth() == AOwner->GetWidth()) return false;
  }
  return true;
}

// A child that is visible but auto-hidden counts as not shown.
bool IsShownChild(const TkdCustomDockControl* Parent, const TkdCustomDockControl* C) {
  return C->ParentDockControl() == Parent && C->GetVisible() && !C->GetAutoHide();
}

// The auto-hide side the root dock site reports for AOwner.
TkdAutoHidePosition AutoHideSide(TkdCustomDockControl* AOwner) {
  // Reports ahpUndefined both for a control that is not auto-hidden and for one without a dock
  // site, so callers can compare the result with a real side directly.
  if (!AOwner->GetAutoHide()) return ahpUndefined;
  TkdDockSite* S = AOwner->GetDockSite();
  return S ? S->GetAutoHidePositionOf(AOwner) : ahpUndefined;
}

}  // namespace

// The four bars run round the frame like a pinwheel, each leaving one corner to its neighbour,
// because a corner inverted twice would vanish. For a 100 by 50 rectangle at the origin and F = 4,
// the top bar covers x 4 to 100, the right bar y 4 to 50, the bottom bar x 0 to 96 and the left
// bar y 0 to 46.
void kdDrawSelectionFrame(HDC DC, const TRect& R, int32_t F) {
  const int32_t W = R.right - R.left, H = R.bottom - R.top;
  Bar(DC, R.left + F, R.top, W - F, F);
  Bar(DC, R.right - F, R.top + F, F, H - F);
  Bar(DC, R.left, R.bottom - F, W - F, F);
  Bar(DC, R.left, R.top, F, H - F);
}

// Outlines a page together with one tab, leaving the line between them open. R is in screen
// coordinates, while S (the tab row) and T (the tab) count from R's top left corner; of S only the
// edge that faces the page is used.
void kdDrawTabbedSelection(HDC DC, const TRect& R, const TRect& S, const TRect& T, int32_t F, bool TabsAtBottom) {
  const int32_t L = R.left, Tp = R.top, Rt = R.right, Bt = R.bottom;
  if (TabsAtBottom) {
    // Example with R 200 by 100 at the origin, S.top 80, T from x 20 to 60 and y 80 to 100, F = 4:
    // Row is 80, the row line covers x 4 to 20 and 60 to 196 at y 76, and the tab's sides run from
    // y 76 to 100, so they join that line.
    const int32_t Row = Tp + S.top;                              // the top edge of the tab row
    Bar(DC, L, Tp, Rt - L, F);                                   // along the page's top
    Bar(DC, L, Tp + F, F, Row - Tp - F);                         // down the left side
    Bar(DC, Rt - F, Tp + F, F, Row - Tp - F);                    // down the right side
    Bar(DC, L + F, Row - F, L + T.left - (L + F), F);            // the row's top, left of the tab
    Bar(DC, L + T.right, Row - F, Rt - F - (L + T.right), F);    // and right of it
    Bar(DC, L + T.left, Row - F, F, Tp + T.bottom - (Row - F));  // the tab's left side
    Bar(DC, L + T.right - F, Row - F, F, Tp + T.bottom - (Row - F));
    // The tab's sides already cover its bottom corners, so this bar is 2 * F narrower than the
    // tab: 32 for a tab 40 wide with F = 4.
    Bar(DC, L + T.left + F, Tp + T.bottom - F, T.right - T.left - 2 * F, F);  // the tab's bottom
  } else {
    // The mirrored case: the page starts at Row and its full-width bar lies at the bottom, so the
    // side bars stop F above the bottom edge. The tab's sides reach down to Row + F to meet the
    // row line.
    const int32_t Row = Tp + S.bottom;  // the bottom edge of the tab row
    Bar(DC, L, Bt - F, Rt - L, F);
    Bar(DC, L, Row, F, Bt - F - Row);
    Bar(DC, Rt - F, Row, F, Bt - F - Row);
    Bar(DC, L + F, Row, L + T.left - (L + F), F);
    Bar(DC, L + T.right, Row, Rt - F - (L + T.right), F);
    Bar(DC, L + T.left, Tp + T.top, F, Row + F - (Tp + T.top));
    Bar(DC, L + T.right - F, Tp + T.top, F, Row + F - (Tp + T.top));
    Bar(DC, L + T.left + F, Tp + T.top, T.right - T.left - 2 * F, F);
  }
  (void)Bt;
}

// ---------------------------------------------------------------------------------------
// The zone base

TkdZone::TkdZone(TkdCustomDockControl* AOwner, int32_t AWidth) : FOwner(AOwner), FWidth(AWidth) {
  // The other methods use FOwner without checking it, so a zone without an owner must not come
  // into being.
  if (!AOwner) throw EAssertionFailed(std::string(kd::sZoneWithoutOwner) + " (kdDockControl)");
}

int32_t TkdZone::SelectionFrameWidth() const { return FOwner->SelectionFrameWidth(); }

namespace {
// A limit of 0 means no limit, and the limits themselves are excluded: with MinWidth 50 and
// MaxWidth 200 the accepted widths are 51 to 199. HeightAllowed follows the same rule.
bool WidthAllowed(const TkdSizeConstraints& C, int32_t W) {
  return !(C.MinWidth && W <= C.MinWidth) && !(C.MaxWidth && W >= C.MaxWidth);
}
bool HeightAllowed(const TkdSizeConstraints& C, int32_t H) {
  return !(C.MinHeight && H <= C.MinHeight) && !(C.MaxHeight && H >= C.MaxHeight);
}
}  // namespace

// Checks both directions; the four edge zones override this to test only the direction they
// change.
bool TkdZone::IsAllowedSize(int32_t NewWidth, int32_t NewHeight) const {
  return WidthAllowed(FOwner->Constraints, NewWidth) && HeightAllowed(FOwner->Constraints, NewHeight);
}

// The owner decides, given the side this zone stands for, so the same control may be accepted by
// one zone of a host and refused by another.
bool TkdZone::CanDock(TkdCustomDockControl* AControl) { return FOwner->CanDockHost(AControl, DockType()); }

// Gives the owner's outer rectangle in screen coordinates. Size always comes from the control; the
// origin comes from the window if a handle exists, otherwise from Left and Top mapped through the
// parent, or used as they are when there is no parent.
TRect TkdZone::OwnerWindowRect() const {
  TRect R{0, 0, FOwner->GetWidth(), FOwner->GetHeight()};
  TPoint O{FOwner->GetLeft(), FOwner->GetTop()};
  if (FOwner->HandleAllocated()) {
    RECT W;
    // The window rectangle includes the non-client area, so zone rectangles are measured from the
    // outer corner of the window and not from its client area.
    GetWindowRect(FOwner->GetHandle(), &W);
    O = TPoint{W.left, W.top};
  } else if (FOwner->GetParent()) {
    O = FOwner->GetParent()->ClientToScreen(O);
  }
  OffsetRect(&R, O.x, O.y);
  return R;
}

// Rectangle() is relative to the owner, so it is moved by the owner's screen origin. This is the
// default preview; zones that can predict where AControl will land override it.
void TkdZone::GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect) {
  ARect = Rectangle();
  TRect W = OwnerWindowRect();
  OffsetRect(&ARect, W.left, W.top);
}

// Moves the point into the owner's coordinates instead of moving the rectangle: with the owner at
// (300, 200), screen point (305, 250) becomes (5, 50), which a left zone 20 wide starting at 0
// contains.
bool TkdZone::IsZonePoint(const TPoint& ScreenPoint) {
  TRect W = OwnerWindowRect();
  return PtIn(Rectangle(), TPoint{ScreenPoint.x - W.left, ScreenPoint.y - W.top});
}

void TkdZone::DoDock(TkdCustomDockControl* AControl) { AControl->DockTo(FOwner, DockType(), DockIndex()); }

// The shape comes from GetDockingSelection, so a zone can change its preview by overriding that
// alone. Point plays no part here.
void TkdZone::DrawDockingSelection(HDC DC, TkdCustomDockControl* AControl, const TPoint& Point) {
  TRect R;
  GetDockingSelection(AControl, R);
  kdDrawSelectionFrame(DC, R, SelectionFrameWidth());
}

// Fills the whole rectangle, unlike the docking preview, because a resize shows a single line at
// the future edge.
void TkdZone::DrawResizingSelection(HDC DC, const TPoint& Point) {
  TRect R;
  GetResizingSelection(Point, R);
  Bar(DC, R.left, R.top, R.right - R.left, R.bottom - R.top);
}

// ---------------------------------------------------------------------------------------
// Edge zones

TRect TkdLeftZone::Rectangle() const {
  // With an offset of 22 and a zone width of 20 the strip covers x 22 to 42. It keeps the full
  // height, so it crosses the top and bottom strips at the corners, and list order matters there.
  int32_t A = CaptionOffset(FOwner, true);
  return TRect{A, 0, A + Width(), FOwner->GetHeight()};
}
TRect TkdTopZone::Rectangle() const {
  int32_t A = CaptionOffset(FOwner, false);
  return TRect{0, A, FOwner->GetWidth(), A + Width()};
}
TRect TkdRightZone::Rectangle() const {
  return TRect{FOwner->GetWidth() - Width(), 0, FOwner->GetWidth(), FOwner->GetHeight()};
}
TRect TkdBottomZone::Rectangle() const {
  return TRect{0, FOwner->GetHeight() - Width(), FOwner->GetWidth(), FOwner->GetHeight()};
}

// Left and right zones check only the width limits, top and bottom only the heights.
bool TkdLeftZone::IsAllowedSize(int32_t W, int32_t) const { return WidthAllowed(FOwner->Constraints, W); }
bool TkdRightZone::IsAllowedSize(int32_t W, int32_t) const { return WidthAllowed(FOwner->Constraints, W); }
bool TkdTopZone::IsAllowedSize(int32_t, int32_t H) const { return HeightAllowed(FOwner->Constraints, H); }
bool TkdBottomZone::IsAllowedSize(int32_t, int32_t H) const { return HeightAllowed(FOwner->Constraints, H); }

// Where AControl would land with its remembered size, never more than the owner's extent
// less two frame widths.
void TkdLeftZone::GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect) {
  // The two frame widths keep part of the host outside the preview. With a host 300 wide and a
  // frame of 4, a control remembered as 400 wide is shown 292 wide, and one of 120 keeps its 120.
  const int32_t H2 = 2 * SelectionFrameWidth(), OW = AControl->GetOriginalWidth();
  ARect = TRect{0, 0, OW < FOwner->GetWidth() - H2 ? OW : FOwner->GetWidth() - H2, FOwner->GetHeight()};
  TRect W = OwnerWindowRect();
  OffsetRect(&ARect, W.left, W.top);
}
void TkdRightZone::GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect) {
  // The same cap expressed as a left edge: host 300, control 400 gives X = -100, which is raised
  // to 8, so the preview spans 8 to 300 and is again 292 wide.
  const int32_t H2 = 2 * SelectionFrameWidth(), X = FOwner->GetWidth() - AControl->GetOriginalWidth();
  ARect = TRect{X > H2 ? X : H2, 0, FOwner->GetWidth(), FOwner->GetHeight()};
  TRect W = OwnerWindowRect();
  OffsetRect(&ARect, W.left, W.top);
}
void TkdTopZone::GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect) {
  const int32_t H2 = 2 * SelectionFrameWidth(), OH = AControl->GetOriginalHeight();
  ARect = TRect{0, 0, FOwner->GetWidth(), OH < FOwner->GetHeight() - H2 ? OH : FOwner->GetHeight() - H2};
  TRect W = OwnerWindowRect();
  OffsetRect(&ARect, W.left, W.top);
}
void TkdBottomZone::GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect) {
  const int32_t H2 = 2 * SelectionFrameWidth(), Y = FOwner->GetHeight() - AControl->GetOriginalHeight();
  ARect = TRect{0, Y > H2 ? Y : H2, FOwner->GetWidth(), FOwner->GetHeight()};
  TRect W = OwnerWindowRect();
  OffsetRect(&ARect, W.left, W.top);
}

void TkdLeftZone::GetResizingSelection(const TPoint& P, TRect& ARect) {
  TRect W = OwnerWindowRect();
  // The line lies on the inner side of the moving edge: it starts at the mouse for left and top
  // zones and ends there for right and bottom ones.
  ARect = TRect{P.x, W.top, P.x + SelectionFrameWidth(), W.bottom};
}
void TkdRightZone::GetResizingSelection(const TPoint& P, TRect& ARect) {
  TRect W = OwnerWindowRect();
  ARect = TRect{P.x - SelectionFrameWidth(), W.top, P.x, W.bottom};
}
void TkdTopZone::GetResizingSelection(const TPoint& P, TRect& ARect) {
  TRect W = OwnerWindowRect();
  ARect = TRect{W.left, P.y, W.right, P.y + SelectionFrameWidth()};
}
void TkdBottomZone::GetResizingSelection(const TPoint& P, TRect& ARect) {
  TRect W = OwnerWindowRect();
  ARect = TRect{W.left, P.y - SelectionFrameWidth(), W.right, P.y};
}

// S is where the drag began and P where it is now. Pulling a left edge from x = 500 to 470 turns a
// width of 200 into 230; the same move on a right edge gives 170. The whole offset is added to the
// current size, so applying a resize twice with the same start point would count it twice.
int32_t TkdLeftZone::NewSize(const TPoint& S, const TPoint& P) const { return FOwner->GetWidth() + S.x - P.x; }
int32_t TkdRightZone::NewSize(const TPoint& S, const TPoint& P) const { return FOwner->GetWidth() + P.x - S.x; }
int32_t TkdTopZone::NewSize(const TPoint& S, const TPoint& P) const { return FOwner->GetHeight() + S.y - P.y; }
int32_t TkdBottomZone::NewSize(const TPoint& S, const TPoint& P) const { return FOwner->GetHeight() + P.y - S.y; }
int32_t TkdLeftZone::SizeLimit() const { return ParentExtent(FOwner, true); }
int32_t TkdRightZone::SizeLimit() const { return ParentExtent(FOwner, true); }
int32_t TkdTopZone::SizeLimit() const { return ParentExtent(FOwner, false); }
int32_t TkdBottomZone::SizeLimit() const { return ParentExtent(FOwner, false); }

// Generates the resize check and the resize itself for an edge zone; Horizontal tells whether the
// width or the height changes, and the other extent is passed on as it stands. The new size must
// be above 0 and below SizeLimit: with a limit of 800, 799 goes on and 800 is refused. The
// OnCanResize handler is asked last, so it sees only sizes that passed the limits.
#define KD_EDGE_RESIZE(Name, Horizontal)                                                             \
  bool Name::CanResizeTo(const TPoint& S, const TPoint& P) {                                         \
    const int32_t N = NewSize(S, P);                                                                 \
    if (N <= 0 || N >= SizeLimit()) return false;                                                    \
    const int32_t W = Horizontal ? N : FOwner->GetWidth(), H = Horizontal ? FOwner->GetHeight() : N; \
    return IsAllowedSize(W, H) && AskCanResize(FOwner, W, H);                                        \
  }                                                                                                  \
  void Name::DoResize(const TPoint& S, const TPoint& E) {                                            \
    if (Horizontal)                                                                                  \
      FOwner->SetWidth(NewSize(S, E));                                                               \
    else                                                                                             \
      FOwner->SetHeight(NewSize(S, E));                                                              \
  }
KD_EDGE_RESIZE(TkdLeftZone, true)
KD_EDGE_RESIZE(TkdRightZone, true)
KD_EDGE_RESIZE(TkdTopZone, false)
KD_EDGE_RESIZE(TkdBottomZone, false)
#undef KD_EDGE_RESIZE

bool TkdLeftZone::ValidateDockZone(TkdCustomDockControl* O, TkdCustomDockControl* C) {
  return EdgeDockValid(O, C, dtLeft);
}
bool TkdRightZone::ValidateDockZone(TkdCustomDockControl* O, TkdCustomDockControl* C) {
  return EdgeDockValid(O, C, dtRight);
}
bool TkdTopZone::ValidateDockZone(TkdCustomDockControl* O, TkdCustomDockControl* C) {
  return EdgeDockValid(O, C, dtTop);
}
bool TkdBottomZone::ValidateDockZone(TkdCustomDockControl* O, TkdCustomDockControl* C) {
  return EdgeDockValid(O, C, dtBottom);
}

// A resizable edge stands opposite the side the owner is docked at.
bool TkdLeftZone::ValidateResizeZone(TkdCustomDockControl* O) {
  // A control docked at the right has its free edge on the left, hence the crossed sides here and
  // in the three checks below. Without a parent dock control there is nothing to resize against.
  return O->ParentDockControl() && O->GetDockType() == dtRight;
}
bool TkdRightZone::ValidateResizeZone(TkdCustomDockControl* O) {
  return O->ParentDockControl() && O->GetDockType() == dtLeft;
}
bool TkdTopZone::ValidateResizeZone(TkdCustomDockControl* O) {
  return O->ParentDockControl() && O->GetDockType() == dtBottom;
}
bool TkdBottomZone::ValidateResizeZone(TkdCustomDockControl* O) {
  return O->ParentDockControl() && O->GetDockType() == dtTop;
}

// ---------------------------------------------------------------------------------------
// Auto-hide edges: the control slid out of a hide bar is resized from its inner edge.

namespace {
// The window that holds the site's sliding container, and the site's own extent.
int32_t AutoHideLimit(TkdCustomDockControl* O, bool Horizontal) {
  TkdDockSite* S = O->GetDockSite();
  // As with a missing parent, a limit of 0 makes every resize fail.
  if (!S) return 0;
  // An auto-sizing site does not give its own client area as the room to grow in. The room is what
  // its parent has left beside it: a parent 1000 wide and a site 24 wide leave 976.
  if (S->GetAutoSize()) {
    TWinControl* P = S->GetParent();
    if (!P) return 0;
    return Horizontal ? P->GetClientWidth() - S->GetWidth() : P->GetClientHeight() - S->GetHeight();
  }
  return Horizontal ? S->GetClientWidth() : S->GetClientHeight();
}
// The site is told after the size has changed, so that it can update the position of the shown
// control for the new extent.
void AfterAutoHideResize(TkdCustomDockControl* O) {
  if (TkdDockSite* S = O->GetDockSite()) S->UpdateShownPosition(O);
}
}  // namespace

// Adds the auto-hide behaviour to an edge zone: another limit, a notice to the site after the
// inherited resize, and a check by hide side instead of dock type. Inside this macro Bar is the
// hide side and not the drawing function.
#define KD_AUTOHIDE_IMPL(Name, Horizontal, Bar)                                 \
  int32_t Name::SizeLimit() const { return AutoHideLimit(FOwner, Horizontal); } \
  void Name::DoResize(const TPoint& S, const TPoint& E) {                       \
    inherited::DoResize(S, E);                                                  \
    AfterAutoHideResize(FOwner);                                                \
  }                                                                             \
  bool Name::ValidateResizeZone(TkdCustomDockControl* O) {                      \
    return O->GetAutoHide() && O->GetDockSite() && AutoHideSide(O) == Bar;      \
  }
// The sides are crossed because a control slid out from the right bar can only be pulled by its
// left edge, and so on for the others.
KD_AUTOHIDE_IMPL(TkdAutoHideLeftZone, true, ahpRight)
KD_AUTOHIDE_IMPL(TkdAutoHideRightZone, true, ahpLeft)
KD_AUTOHIDE_IMPL(TkdAutoHideTopZone, false, ahpBottom)
KD_AUTOHIDE_IMPL(TkdAutoHideBottomZone, false, ahpTop)
#undef KD_AUTOHIDE_IMPL

// Auto-size edges: the inner edge of an auto-sizing dock site, by its alignment.
bool TkdAutoSizeLeftZone::ValidateResizeZone(TkdCustomDockControl* O) {
  return O->GetParent() && O->GetAlign() == alRight;
}
bool TkdAutoSizeRightZone::ValidateResizeZone(TkdCustomDockControl* O) {
  // An unaligned site passes this check and the one for the bottom edge, so it can be resized in
  // both directions; an aligned site has one free edge, opposite its alignment.
  return O->GetParent() && (O->GetAlign() == alNone || O->GetAlign() == alLeft);
}
bool TkdAutoSizeTopZone::ValidateResizeZone(TkdCustomDockControl* O) {
  return O->GetParent() && O->GetAlign() == alBottom;
}
bool TkdAutoSizeBottomZone::ValidateResizeZone(TkdCustomDockControl* O) {
  return O->GetParent() && (O->GetAlign() == alNone || O->GetAlign() == alTop);
}

// Splitters: the member grows against its next shown neighbour.
bool TkdHorizContainerZone::CanResizeTo(const TPoint& S, const TPoint& P) {
  // The ordinary size checks run first, then the container judges the move. It gets the distance
  // and not a size, since the neighbour must give up what the member gains: a drag from x = 500 to
  // 530 passes 30.
  if (!inherited::CanResizeTo(S, P)) return false;
  TkdSideContainerDockSite* C = FOwner->GetSideContainer();
  return !C || C->CanResizeChild(FOwner, P.x - S.x);
}
void TkdHorizContainerZone::DoResize(const TPoint& S, const TPoint& E) {
  // The inherited resize is not called, because setting the member's width alone would leave the
  // neighbour unchanged; the container does the sharing.
  if (TkdSideContainerDockSite* C = FOwner->GetSideContainer()) C->ResizeChild(FOwner, E.x - S.x);
}
bool TkdVertContainerZone::CanResizeTo(const TPoint& S, const TPoint& P) {
  if (!inherited::CanResizeTo(S, P)) return false;
  TkdSideContainerDockSite* C = FOwner->GetSideContainer();
  return !C || C->CanResizeChild(FOwner, P.y - S.y);
}
void TkdVertContainerZone::DoResize(const TPoint& S, const TPoint& E) {
  if (TkdSideContainerDockSite* C = FOwner->GetSideContainer()) C->ResizeChild(FOwner, E.y - S.y);
}

// ---------------------------------------------------------------------------------------
// Client zones

TRect TkdClientZone::Rectangle() const { return TRect{0, 0, FOwner->GetWidth(), FOwner->GetHeight()}; }

bool TkdClientZone::ValidateDockZone(TkdCustomDockControl* O, TkdCustomDockControl* C) {
  // Holds only for a control's own, still empty area: a host being examined for another control
  // fails O == C.
  return O->GetAllowDockClients().Contains(dtClient) && O == C && O->GetChildCount() == 0;
}

// Covers a host with exactly two children, neither of them shown, so that its area looks empty
// although it is not. TkdClientZone demands no children, so the two checks never both pass.
bool TkdInvisibleClientZone::ValidateDockZone(TkdCustomDockControl* O, TkdCustomDockControl* C) {
  if (!O->GetAllowDockClients().Contains(dtClient) || O != C || O->GetChildCount() != 2) return false;
  return !IsShownChild(O, O->GetChild(0)) && !IsShownChild(O, O->GetChild(1));
}

// Finds the control inside the seemingly empty host that can really take the drop. The result may
// be null and is worked out on each call, not stored.
TkdCustomDockControl* TkdInvisibleClientZone::DockTarget() const {
  TkdCustomDockControl* Host = FOwner;
  // A bounded walk: every step goes one level down the tree.
  for (int32_t Depth = 0; Host && Depth < 256; ++Depth) {
    if (Host->GetChildCount() == 0) return Host;
    TkdCustomDockControl* Candidate = nullptr;
    for (int32_t I = 0; I < Host->GetChildCount(); ++I) {
      TkdCustomDockControl* C = Host->GetChild(I);
      if (C->GetDockType() != dtClient) continue;
      // A client child whose CanDock() holds replaces an earlier choice, and the last such child
      // wins. A childless client child is only a fallback, taken while there is no candidate.
      if (C->CanDock() || (!Candidate && C->GetChildCount() == 0)) Candidate = C;
    }
    if (!Candidate) return nullptr;
    if (Candidate->CanDock()) return Candidate;
    // Reached only with the childless fallback, which the test at the top of the loop then returns
    // on the next pass.
    Host = Candidate;
  }
  return nullptr;
}

// Tries the target as client first, then right, then bottom, and keeps the first side it accepts.
// AType is written only when the result is true, so callers must test the result before using it.
bool TkdInvisibleClientZone::TargetType(TkdCustomDockControl* AControl, TkdDockingType& AType) const {
  TkdCustomDockControl* T = DockTarget();
  if (!T) return false;
  for (TkdDockingType D : {dtClient, dtRight, dtBottom})
    if (T->CanDockHost(AControl, D)) {
      AType = D;
      return true;
    }
  return false;
}

bool TkdInvisibleClientZone::CanDock(TkdCustomDockControl* AControl) {
  TkdDockingType D;
  return TargetType(AControl, D);
}

void TkdInvisibleClientZone::DoDock(TkdCustomDockControl* AControl) {
  TkdDockingType D;
  // Target and side are looked up again, so the drop follows the tree as it is now, even if it
  // changed after CanDock was asked. Nothing happens if no side is accepted.
  if (TargetType(AControl, D)) AControl->DockTo(DockTarget(), D, -1);
}

// A floating site passes drops on to the client zone of its only child; with no child, or more
// than one, there is no such zone. The returned pointer belongs to the child's zone list, so it
// must not be kept beyond the call.
TkdZone* TkdFloatZone::ChildClientZone() const {
  auto* Site = dynamic_cast<TkdFloatDockSite*>(FOwner);
  TkdCustomDockControl* Child = Site ? Site->GetChildControl() : nullptr;
  if (!Child || Site->GetChildCount() != 1) return nullptr;
  for (auto& Z : Child->DockZones())
    if (Z->GetOwner() == Child && Z->DockType() == dtClient) return Z.get();
  return nullptr;
}

// There is no rectangle test: the zone is hit wherever the controller finds the floating site
// itself to be the dock control under the point.
bool TkdFloatZone::IsZonePoint(const TPoint& P) { return kdDockingController()->GetDockControlAtPos(P) == FOwner; }

bool TkdFloatZone::CanDock(TkdCustomDockControl* AControl) {
  TkdZone* Z = ChildClientZone();
  return Z && Z->CanDock(AControl);
}

void TkdFloatZone::DoDock(TkdCustomDockControl* AControl) {
  if (TkdZone* Z = ChildClientZone()) Z->DoDock(AControl);
}

void TkdFloatZone::DrawDockingSelection(HDC DC, TkdCustomDockControl* AControl, const TPoint& Point) {
  if (TkdZone* Z = ChildClientZone()) Z->DrawDockingSelection(DC, AControl, Point);
}

bool TkdFloatZone::ValidateDockZone(TkdCustomDockControl* O, TkdCustomDockControl* C) {
  return O == C && dynamic_cast<TkdFloatDockSite*>(O) != nullptr;
}

namespace {
// Where a control dropped onto an auto-sizing site would stand: its remembered size at the
// site's edge, never less than the site.
void AutoSizeSelection(const TkdZone* Z, TkdCustomDockControl* Site, TkdCustomDockControl* AControl, TRect& R) {
  const TRect W = Z->OwnerWindowRect();
  const int32_t SW = Site->GetWidth(), SH = Site->GetHeight();
  // The larger extent is used so that the preview never shrinks the site. A site aligned to the
  // bottom, 10 high and ending at y = 600, shows a control remembered as 150 high from y = 450 to
  // 600: the edge it is aligned to stays put and the opposite one moves.
  const int32_t MW = std::max(SW, AControl->GetOriginalWidth()), MH = std::max(SH, AControl->GetOriginalHeight());
  switch (Site->GetAlign()) {
    case alTop: R = TRect{W.left, W.top, W.left + SW, W.top + MH}; break;
    case alBottom: R = TRect{W.left, W.bottom - MH, W.left + SW, W.bottom}; break;
    case alLeft: R = TRect{W.left, W.top, W.left + MW, W.top + SH}; break;
    case alRight: R = TRect{W.right - MW, W.top, W.right, W.top + SH}; break;
    case alClient: R = W; break;
    default: R = TRect{W.left, W.top, W.left + MW, W.top + MH}; break;
  }
}
}  // namespace

void TkdAutoSizeClientZone::GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect) {
  AutoSizeSelection(this, FOwner, AControl, ARect);
}
bool TkdAutoSizeClientZone::IsZonePoint(const TPoint& P) {
  // A point outside the zone's rectangle still counts if the controller finds the site there; the
  // invisible variant relies on the controller alone.
  return TkdZone::IsZonePoint(P) || kdDockingController()->GetDockControlAtPos(P) == FOwner;
}
void TkdInvisibleAutoSizeClientZone::GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect) {
  AutoSizeSelection(this, FOwner, AControl, ARect);
}
bool TkdInvisibleAutoSizeClientZone::IsZonePoint(const TPoint& P) {
  return kdDockingController()->GetDockControlAtPos(P) == FOwner;
}

// ---------------------------------------------------------------------------------------
// Tab zones

TkdTabContainerDockSite* TkdTabContainerZone::Container() const {
  return dynamic_cast<TkdTabContainerDockSite*>(FOwner);
}

// Accepts a tab container with an active page, and also a control that sits inside such a
// container, so a page can offer its container's tabs. In both cases only the control's own zone
// qualifies.
bool TkdTabContainerZone::ValidateDockZone(TkdCustomDockControl* O, TkdCustomDockControl* C) {
  if (O != C) return false;
  auto* T = dynamic_cast<TkdTabContainerDockSite*>(O);
  if (T && T->GetActiveChild()) return true;
  auto* P = dynamic_cast<TkdTabContainerDockSite*>(O->ParentDockControl());
  return P && P->GetActiveChild();
}

void TkdTabContainerZone::GetTabsRect(TRect& ARect) {
  TkdTabContainerDockSite* T = Container();
  ARect = T ? T->GetTabsRect() : Rectangle();
}

// Gives the tab outline to preview, relative to the container. An index that matches an existing
// tab uses that tab, otherwise a new tab is placed after the last valid one, and the whole zone
// rectangle serves when there is no tab to go by.
void TkdTabContainerZone::GetTabRect(TkdCustomDockControl* AControl, TRect& ARect) {
  TkdTabContainerDockSite* T = Container();
  if (!T) {
    ARect = Rectangle();
    return;
  }
  const int32_t I = DockIndex();
  if (I >= 0 && I < T->TabRectCount()) {
    ARect = T->GetTabRect(I);
    return;
  }
  const int32_t Last = T->GetLastValidChildIndex();
  if (Last < 0 || Last >= T->TabRectCount()) {
    ARect = Rectangle();
    return;
  }
  // A new tab after the last one: as wide as the dragged control's caption would make it.
  ARect = T->GetTabRect(Last);
  // The new tab begins where the last one ends. If that ends at 110, the caption text is 45 wide
  // and images are 16 wide, it spans 110 to 171.
  ARect.left = ARect.right;
  ARect.right += T->GetCanvas()->TextWidth(AControl->GetCaption());
  const int32_t IW = T->Painter()->GetImageWidth();
  if (IW > 0) ARect.right += IW;
}

namespace {
// The tab clamped into the strip: at least three frame widths wide, never outside it.
void ClampTab(TRect& T, const TRect& S, int32_t F) {
  // Three frame widths leave room for both tab sides and a gap of one frame between them. With a
  // strip from 0 to 200 and F = 4, a tab from 190 to 260 becomes 188 to 200.
  if (T.left < S.left) {
    T.left = S.left;
    T.right = std::max(T.right, S.left + 3 * F);
  }
  if (T.right > S.right) {
    T.right = S.right;
    T.left = std::min(T.left, S.right - 3 * F);
  }
}
}  // namespace

void TkdTabContainerZone::DrawDockingSelection(HDC DC, TkdCustomDockControl* AControl, const TPoint& Point) {
  TkdTabContainerDockSite* C = Container();
  // Without a tab container behind the zone there are no tab rectangles, so the plain frame is
  // drawn.
  if (!C) {
    TkdZone::DrawDockingSelection(DC, AControl, Point);
    return;
  }
  const TRect R = OwnerWindowRect();
  const int32_t F = SelectionFrameWidth();
  TRect S, T;
  GetTabsRect(S);
  GetTabRect(AControl, T);
  // A tab placed after the last one can run past the strip, so it is clamped before the outline is
  // built from it.
  ClampTab(T, S, F);
  kdDrawTabbedSelection(DC, R, S, T, F, C->GetTabsPosition() == tctpBottom);
}

bool TkdTabContainerCaptionZone::IsZonePoint(const TPoint& P) {
  // The caption rectangle is consulted only while a caption exists. The point is first made
  // relative to the window, as in the ordinary zone test.
  if (!FOwner->HasCaption()) return false;
  const TRect W = OwnerWindowRect();
  return PtIn(FOwner->CaptionRect, TPoint{P.x - W.left, P.y - W.top});
}

// Hit only while the point is over this zone's own tab. The container expects client coordinates
// here, unlike the caption test, which counts from the window corner.
bool TkdTabContainerTabZone::IsZonePoint(const TPoint& P) {
  TkdTabContainerDockSite* C = Container();
  return C && C->GetTabAtPos(C->ScreenToClient(P)) == TabIndex;
}

bool TkdTabContainerTabZone::ValidateDockZone(TkdCustomDockControl* O, TkdCustomDockControl* C) {
  auto* T = dynamic_cast<TkdTabContainerDockSite*>(O);
  return O == C && T && T->HasTabs();
}

// Uses the panel's own tab rectangles to preview the page and tab, and the plain frame if the
// owner is not a dock panel.
void TkdDockPanelClientZone::DrawDockingSelection(HDC DC, TkdCustomDockControl* AControl, const TPoint& Point) {
  auto* P = dynamic_cast<TkdDockPanel*>(FOwner);
  if (!P) {
    TkdZone::DrawDockingSelection(DC, AControl, Point);
    return;
  }
  kdDrawTabbedSelection(DC, OwnerWindowRect(), P->GetTabsRect(), P->GetTabRect(), SelectionFrameWidth(),
                        P->GetEffectiveTabPosition() == tctpBottom);
}

bool TkdDockPanelCaptionClientZone::IsZonePoint(const TPoint& P) {
  if (!FOwner->HasCaption()) return false;
  const TRect W = OwnerWindowRect();
  return PtIn(FOwner->CaptionRect, TPoint{P.x - W.left, P.y - W.top});
}

// ---------------------------------------------------------------------------------------
// Zone lists

void kdInsertDockZone(TkdCustomDockControl* AControl, std::unique_ptr<TkdZone> Z) {
  // The list takes ownership and the newest zone comes first, so zones added last precede all
  // earlier ones in a walk from the front.
  AControl->DockZones().insert(AControl->DockZones().begin(), std::move(Z));
}
void kdInsertResizeZone(TkdCustomDockControl* AControl, std::unique_ptr<TkdZone> Z) {
  AControl->ResizeZones().insert(AControl->ResizeZones().begin(), std::move(Z));
}

namespace {
// The host becomes the zone's owner, but the zone is stored in AControl's list; the two differ
// when a control collects zones from the hosts around it. The check runs before the zone is
// created, so a refused one leaves no trace.
template <class Z>
void AddDockZone(TkdCustomDockControl* AHost, TkdCustomDockControl* AControl, int32_t AWidth) {
  if (Z::ValidateDockZone(AHost, AControl)) kdInsertDockZone(AControl, std::make_unique<Z>(AHost, AWidth));
}
template <class Z>
void AddResizeZone(TkdCustomDockControl* AHost, TkdCustomDockControl* AControl) {
  if (Z::ValidateResizeZone(AHost)) kdInsertResizeZone(AControl, std::make_unique<Z>(AHost, AHost->ResizeZonesWidth()));
}
}  // namespace

// The four sides are checked separately, so a host may offer only some of them. Since each goes to
// the front, the list then begins with bottom, top, right, left, as far as they were accepted.
void kdCreateEdgeDockZones(TkdCustomDockControl* AHost, TkdCustomDockControl* AControl, int32_t AWidth) {
  AddDockZone<TkdLeftZone>(AHost, AControl, AWidth);
  AddDockZone<TkdRightZone>(AHost, AControl, AWidth);
  AddDockZone<TkdTopZone>(AHost, AControl, AWidth);
  AddDockZone<TkdBottomZone>(AHost, AControl, AWidth);
}

void kdCreateEdgeResizeZones(TkdCustomDockControl* AHost, TkdCustomDockControl* AControl) {
  // An auto-hidden control gets only auto-hide zones. The early return keeps the ordinary edges
  // out, whose checks go by the dock type and not by the hide side.
  if (AControl->GetAutoHide() && AControl->GetDockSite()) {
    AddResizeZone<TkdAutoHideRightZone>(AHost, AControl);
    AddResizeZone<TkdAutoHideLeftZone>(AHost, AControl);
    AddResizeZone<TkdAutoHideBottomZone>(AHost, AControl);
    AddResizeZone<TkdAutoHideTopZone>(AHost, AControl);
    return;
  }
  AddResizeZone<TkdRightZone>(AHost, AControl);
  AddResizeZone<TkdLeftZone>(AHost, AControl);
  AddResizeZone<TkdBottomZone>(AHost, AControl);
  AddResizeZone<TkdTopZone>(AHost, AControl);
}

void kdCreateLayoutSiteDockZones(TkdLayoutDockSite* AHost, TkdCustomDockControl* AControl, int32_t AWidth) {
  TkdCustomDockControl* Sibling = AHost->SiblingDockControl();
  // While the sibling is docked as client, the site offers no zones at all, neither client nor
  // edge.
  if (Sibling && Sibling->GetDockType() == dtClient) return;
  if (TkdClientZone::ValidateDockZone(AHost, AControl))
    kdInsertDockZone(AControl, std::make_unique<TkdClientZone>(AHost, 0));
  else
    AddDockZone<TkdInvisibleClientZone>(AHost, AControl, 0);
  // Added after the client zone so that the edge strips stand before it in the list; the client
  // zone covers the owner's whole area, strips included.
  kdCreateEdgeDockZones(AHost, AControl, AWidth);
}

void kdCreateTabContainerDockZones(TkdTabContainerDockSite* AHost, TkdCustomDockControl* AControl, int32_t AWidth) {
  const bool CaptionArea = AHost->Options().Contains(doUseCaptionAreaToClientDocking);
  // Inserted first, this zone ends up behind the edge and tab zones. With the caption option on it
  // is left out, and the caption zone added at the end heads the list instead.
  if (!CaptionArea) AddDockZone<TkdTabContainerZone>(AHost, AControl, 0);
  kdCreateEdgeDockZones(AHost, AControl, AWidth);
  // One zone for each valid child, given that child's index. Children that are not valid are
  // skipped, but the numbering still counts them.
  if (TkdTabContainerTabZone::ValidateDockZone(AHost, AControl))
    for (int32_t I = 0; I < AHost->GetChildCount(); ++I)
      if (AHost->IsValidChild(AHost->GetChild(I)))
        kdInsertDockZone(AControl, std::make_unique<TkdTabContainerTabZone>(AHost, I));
  if (CaptionArea) AddDockZone<TkdTabContainerCaptionZone>(AHost, AControl, 0);
}

void kdCreateDockPanelDockZones(TkdCustomDockControl* APanel, TkdCustomDockControl* AControl, int32_t AWidth) {
  const bool CaptionArea = APanel->Options().Contains(doUseCaptionAreaToClientDocking);
  TkdTabContainerDockSite* Tabs = APanel->GetTabContainer();
  if (!CaptionArea) {
    // A panel in a tab container gets a zone owned by the container, so the drop adds a page
    // there. If that check fails, for instance without an active page, the panel falls back to its
    // own client zone.
    if (Tabs && TkdTabContainerZone::ValidateDockZone(APanel, AControl))
      kdInsertDockZone(AControl, std::make_unique<TkdTabContainerZone>(Tabs, 0));
    else if (APanel == AControl)
      kdInsertDockZone(AControl, std::make_unique<TkdDockPanelClientZone>(APanel, 0));
  }
  kdCreateEdgeDockZones(APanel, AControl, AWidth);
  // As with tab containers, the caption zone comes last in creation and so first in the list, and
  // only in the panel's own list.
  if (CaptionArea && APanel == AControl) {
    if (Tabs)
      kdInsertDockZone(AControl, std::make_unique<TkdTabContainerCaptionZone>(Tabs, 0));
    else
      kdInsertDockZone(AControl, std::make_unique<TkdDockPanelCaptionClientZone>(APanel, 0));
  }
}

void kdCreateSideContainerResizeZones(TkdSideContainerDockSite* AHost, TkdCustomDockControl* AControl) {
  kdCreateEdgeResizeZones(AHost, AControl);
  // The splitter after a member (AControl itself, or the tab container that holds it).
  TkdCustomDockControl* Member = AControl->GetSideContainerItem();
  if (!Member || Member->ParentDockControl() != AHost || !AHost->IsValidChild(Member)) return;
  // A control inside a tab container has that container as its member, so it gets no splitter of
  // its own; the container receives it when it is AControl.
  if (Member != AControl) return;
  // The last valid member has no neighbour after it to trade space with: of three members, the
  // first two get a splitter.
  if (AHost->GetLastValidChild() == Member) return;
  const int32_t W = AHost->ResizeZonesWidth();
  // The zone is owned by the member and not by the container, since the resize names the member to
  // grow and reaches the container through it.
  if (dynamic_cast<TkdHorizContainerDockSite*>(AHost))
    kdInsertResizeZone(AControl, std::make_unique<TkdHorizContainerZone>(Member, W));
  else
    kdInsertResizeZone(AControl, std::make_unique<TkdVertContainerZone>(Member, W));
}

void TkdTabContainerDockSite::CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) {
  kdCreateTabContainerDockZones(this, AControl, AWidth);
}
