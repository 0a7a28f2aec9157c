// The control container item, its host and its view.
#include "bars/kdBarExtItems_Container.h"

#include <algorithm>
#include <vector>

#include "bars/kdBarExtItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarTexts.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarWindows.h"
#include "platform/win32.h"

// Shows a real control inside a bar by laying a host window over the rectangle of one view at a
// time. Painting a view leads to PlaceControl, which puts the host on the bar window and the
// control on the host, and enters the view in the host's View. The item hooks the control's
// WindowProc, so a resize of the control realigns the bars; FPlacing keeps the resizes made by
// PlaceControl itself out of that. The item owns the host but not the control, and the host leaves
// the bar window when its view is hidden or destroyed.
KLV_CLASS_IMPL(TPlaceForm)
KLV_CLASS_IMPL(TkdBarControlContainerItem)
KLV_CLASS_IMPL(EkdBarControlContainerError)
KLV_CLASS_IMPL(TkdBarControlContainerControl)

namespace {

COLORREF ContainerBrushColour(HBRUSH Brush) {
  LOGBRUSH LB{};
  // GetObject returns 0 when it can't read the brush, a null one included; the button face colour
  // serves then.
  return GetObject(Brush, sizeof LB, &LB) ? LB.lbColor : GetSysColor(COLOR_BTNFACE);
}

}  // namespace

// ---- host ------------------------------------------------------------------------------

TPlaceForm::TPlaceForm(TComponent* AOwner) : TCustomControl(AOwner) { SetVisible(false); }

void TPlaceForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_ERASEBKGND) {
    // Paint fills everything: no erase first.
    Message.Result = 1;
    return;
  }
  TCustomControl::WndProc(Message);
}

void TPlaceForm::Paint() {
  HDC DC = GetCanvas()->GetHandle();
  const TRect Client = GetClientRect();
  const RECT R{Client.left, Client.top, Client.right, Client.bottom};
  TCustomkdBarControl* Bar = View ? View->Parent() : nullptr;
  // With no view or no live bar to ask, the host fills itself with its own brush, which
  // PlaceControl has set to the bar's colour.
  if (!Bar || !IsLiveBarControl(Bar)) {
    FillRect(DC, &R, GetBrush()->GetHandle());
    return;
  }
  // The bar's own background, as it lies under this place of the bar window.
  POINT Old{};
  // Moves the origin so that drawing can use the bar window's coordinates. For a host at (40, 2)
  // the origin becomes (-40, -2), and the bar's point (40, 2) falls on the host's own corner, so a
  // patterned background runs on without a break.
  SetViewportOrgEx(DC, -GetLeft(), -GetTop(), &Old);
  TkdBarViewPaint P(View, DC, BarKindOf(Bar));
  RECT InBar = R;
  OffsetRect(&InBar, GetLeft(), GetTop());
  P.Background(DC, InBar);
  SetViewportOrgEx(DC, Old.x, Old.y, nullptr);
}

// ---- item ------------------------------------------------------------------------------

TkdBarControlContainerItem::TkdBarControlContainerItem(TComponent* AOwner) : TkdBarItem(AOwner) {
  ExtItemsInitialization();
  // Created without an owner component, so the unique_ptr alone deletes it.
  FPlaceForm = std::make_unique<TPlaceForm>(nullptr);
}

TkdBarControlContainerItem::~TkdBarControlContainerItem() {
  // Gives the control its own WindowProc back, since the hooked one is a method of this object.
  SetControl(nullptr);
  // The views go with the links first, so nothing refers to the host any more.
  DestroyLinks();
  if (FPlaceForm && FPlaceForm->GetParent()) FPlaceForm->SetParent(nullptr);
  FPlaceForm.reset();
}

// Goes through all links because a message from the control doesn't say which view caused it.
bool TkdBarControlContainerItem::AnyViewPlacing() const {
  for (int32_t I = 0; I < GetLinkCount(); ++I)
    if (auto* V = dynamic_cast<TkdBarControlContainerControl*>(GetLink(I)->GetControl()); V && V->IsPlacing())
      return true;
  return false;
}

void TkdBarControlContainerItem::SetControl(TControl* Value) {
  if (Value == FControl) return;
  // Checked before the old control is let go, so the exception leaves the item as it was.
  if (Value && FBarManager) {
    // One control, one container item in a manager.
    for (int32_t I = 0; I < FBarManager->GetItemCount(); ++I) {
      auto* Other = dynamic_cast<TkdBarControlContainerItem*>(FBarManager->GetItem(I));
      if (Other && Other != this && Other->GetControl() == Value)
        throw EkdBarControlContainerError(GetResourceText(SkdControlInUse));
    }
  }
  if (TControl* Old = FControl) {
    // Cleared first, so that ControlWindowProc no longer acts on messages that reach the old
    // control during its release.
    FControl = nullptr;
    Old->RemoveFreeNotification(this);
    Old->WindowProc = FSavedWindowProc;
    FSavedWindowProc = TWndMethod();
    const bool Designing = FBarManager && FBarManager->IsDesigning();
    // A control being destroyed is left alone. In design the control isn't laid on the host, so it
    // keeps its place on the form.
    if (!Old->ComponentState().Contains(csDestroying) && !Designing) Old->SetParent(nullptr);
  }
  if (Value) {
    FControl = Value;
    // Asks for the call of Notification when the control is freed; FControl would dangle
    // otherwise.
    Value->FreeNotification(this);
    FSavedWindowProc = Value->WindowProc;
    Value->WindowProc = TWndMethod(this, &TkdBarControlContainerItem::ControlWindowProc);
    // The starting size against which ControlWindowProc recognizes a change.
    FControlWidth = Value->GetWidth();
    FControlHeight = Value->GetHeight();
  }
  if (!IsLoadingItem()) RealignWindows();
}

void TkdBarControlContainerItem::ControlWindowProc(TMessage& Message) {
  // The saved handler may run code that replaces or frees the control, so the control is
  // remembered here and used afterwards only if it is still the one held.
  TControl* C = FControl;
  // The control handles the message first, so its width and height are already the new ones when
  // compared below.
  if (FSavedWindowProc) FSavedWindowProc(Message);
  if (!C || C != FControl || C->ComponentState().Contains(csDestroying) || AnyViewPlacing()) return;
  if (Message.Msg != WM_SIZE && Message.Msg != WM_WINDOWPOSCHANGED) return;
  // One resize can bring both messages; the second finds the size already stored and stops here.
  // The size is stored before the realign for the same reason.
  if (C->GetWidth() == FControlWidth && C->GetHeight() == FControlHeight) return;
  FControlWidth = C->GetWidth();
  FControlHeight = C->GetHeight();
  RealignWindows();
}

void TkdBarControlContainerItem::Notification(TComponent* AComponent, TOperation Operation) {
  TkdBarItem::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FControl) return;
  // The control is being freed: none of it may be touched any more.
  FControl = nullptr;
  // Dropped without being written back, because the control is going.
  FSavedWindowProc = TWndMethod();
  if (!IsLoadingItem() && !ComponentState().Contains(csDestroying)) RealignWindows();
}

void TkdBarControlContainerItem::SetName(const std::string& NewName) {
  TkdBarItem::SetName(NewName);
  // The placeholder shows the name.
  if (!FControl && !IsLoadingItem()) RealignWindows();
}

bool TkdBarControlContainerItem::CanAccelerate(const TkdBarItemLink* Link) const {
  auto* V = Link ? dynamic_cast<TkdBarControlContainerControl*>(Link->GetControl()) : nullptr;
  return V && V->InQuickList() && GetEnabled();
}

void TkdBarControlContainerItem::HideViewWindow(TkdBarItemControl* View) {
  auto* V = dynamic_cast<TkdBarControlContainerControl*>(View);
  // Only the view that the host is laid over may take it away. Hiding another view of the same
  // item, or its entry in the quick list, leaves the control where it is.
  if (!V || !V->OwnsPlacement() || !FPlaceForm || FPlaceForm->View != V) return;
  FPlaceForm->SetVisible(false);
  FPlaceForm->View = nullptr;
  // Off the bar window: a window going never takes the host and its control along.
  FPlaceForm->SetParent(nullptr);
  // From here on VisibleChanged leaves the host alone.
  V->FPlaced = false;
}

// ---- view ------------------------------------------------------------------------------

TkdBarControlContainerControl::~TkdBarControlContainerControl() {
  TkdBarControlContainerItem* Item = Container();
  // A view that doesn't have the host leaves it alone. The one that has it only detaches it: host
  // and control live on with the item and can be placed by another view.
  if (!Item || !Item->GetPlaceForm() || Item->GetPlaceForm()->View != this) return;
  TPlaceForm* Host = Item->GetPlaceForm();
  Host->SetVisible(false);
  Host->View = nullptr;
  Host->SetParent(nullptr);
}

TkdBarControlContainerItem* TkdBarControlContainerControl::Container() const {
  return dynamic_cast<TkdBarControlContainerItem*>(Item());
}

bool TkdBarControlContainerControl::InQuickList() const { return FParent && FParent->IsQuickCustomizingWindow(); }

bool TkdBarControlContainerControl::OwnsPlacement() const {
  TkdBarManager* M = GetBarManager();
  return !InQuickList() && Container() && Container()->GetControl() && !(M && M->IsDesigning());
}

bool TkdBarControlContainerControl::CanClick() const { return InQuickList(); }

// Outside the quick list the view can be selected in design only; at run time the control itself
// takes the input.
bool TkdBarControlContainerControl::CanSelect() const {
  if (InQuickList()) return TkdBarItemControl::CanSelect();
  TkdBarManager* M = GetBarManager();
  return M && M->IsDesigning() && TkdBarItemControl::CanSelect();
}

void TkdBarControlContainerControl::VisibleChanged() {
  TkdBarItemControl::VisibleChanged();
  TkdBarControlContainerItem* Item = Container();
  // Only the placed view passes its visibility on, so a second view can't hide the control under
  // the first.
  if (FPlaced && Item && Item->GetPlaceForm()->View == this)
    Item->GetPlaceForm()->SetVisible(FItemLink && FItemLink->GetVisible());
}

int32_t TkdBarControlContainerControl::GetHeight() {
  TkdBarControlContainerItem* Item = Container();
  if (!InQuickList() && Item && Item->GetControl()) return Item->GetControl()->GetHeight();
  // Without a control the text height counts, on a toolbar raised to the button height: with 16
  // and 22 the result is 16 in a menu and 22 on a toolbar.
  int32_t H = FParent ? FParent->ItemTextHeight : 0;
  TkdBarManager* M = GetBarManager();
  if (FParent && !FParent->IsMenuWindow() && M) H = std::max(H, M->ButtonHeight());
  return H;
}

int32_t TkdBarControlContainerControl::GetWidth() {
  TkdBarControlContainerItem* Item = Container();
  TkdBarManager* M = GetBarManager();
  const int32_t FontSize = M && M->GetFont() ? M->GetFont()->GetSize() : 8;
  // A caption of 60 with a glyph and buttons 23 wide gives 60 + 23 + 4 = 87; without a glyph and
  // with font size 8 it gives 68.
  if (InQuickList())
    return ShownCaptionWidth(FParent, GetCaption()) + (HasGlyph() && M ? M->ButtonWidth() + 4 : FontSize);
  if (Item && Item->GetControl()) return Item->GetControl()->GetWidth();
  const std::string Name = Item ? Item->GetName() : std::string();
  if (FParent && FParent->IsMenuWindow())
    return ShownCaptionWidth(FParent, Name) + 2 * FParent->ItemTextHeight +
           PainterOfWindow(FParent)->ContainerBorderWidth() + 6;
  return ShownCaptionWidth(FParent, Name) + FontSize;
}

void TkdBarControlContainerControl::Paint(HDC DC, const RECT& R0, int32_t PaintType) {
  TkdBarControlContainerItem* Item = Container();
  // An empty rectangle ends the call before PlaceControl, so the control isn't moved either.
  if (!Item || R0.right <= R0.left || R0.bottom <= R0.top) return;
  TkdBarManager* M = GetBarManager();
  TkdBarViewPaint P(this, DC, PaintType);
  if (InQuickList()) {
    TkdBarButtonState S;
    S.Hot = P.View.Hot && IsPressedUnderCursor();
    P.Painter->DrawButtonWithGlyph(P.View, R0, S, false, false);
    RECT T = R0;
    const int32_t FontSize = M && M->GetFont() ? M->GetFont()->GetSize() : 8;
    // Uses up the space that GetWidth added: past the glyph's button width, or half the font size
    // so that the other half remains on the right.
    T.left += HasGlyph() && M ? M->ButtonWidth() : FontSize / 2;
    P.Painter->ShiftPressedGlyph(P.View, S.Hot, T);
    P.Painter->DrawItemText(P.View, DC, false, false, false, false, P.View.Enabled, 0, T, P.Caption);
    return;
  }
  if (!Item->GetControl() || (M && M->IsDesigning())) {
    RECT R = R0;
    FrameRect(DC, &R, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&R, -1, -1);
    HBRUSH Hatch = CreateHatchBrush(HS_BDIAGONAL, GetSysColor(COLOR_BTNSHADOW));
    // The background colour fills the gaps between the hatch lines. The old colour is put back,
    // and the hatch brush is deleted since it was made for this call; the system brush above is
    // not.
    const COLORREF Bk = SetBkColor(DC, ContainerBrushColour(P.Window.BkBrush));
    FillRect(DC, &R, Hatch);
    SetBkColor(DC, Bk);
    DeleteObject(Hatch);
    const std::string Text =
        GetResourceText(SkdPlaceForThe) + (Item->GetControl() ? Item->GetControl()->GetName() : Item->GetName());
    auto* Toolbar = dynamic_cast<TkdBarControl*>(FParent);
    P.Painter->DrawItemText(P.View, DC, false, true, Toolbar && Toolbar->IsVertical(), false, true, 1, R, Text);
    return;
  }
  // Nothing is drawn for a hosted control; painting its view is what puts it in place.
  PlaceControl();
}

void TkdBarControlContainerControl::PlaceControl() {
  TkdBarControlContainerItem* Item = Container();
  // Moving the windows can cause a repaint of this view, and FPlacing stops that from placing
  // again.
  if (!OwnsPlacement() || FPlacing || !FItemLink || !FParent) return;
  TScopedValue Placing(FPlacing, true);
  TPlaceForm* Host = Item->GetPlaceForm();
  TControl* C = Item->GetControl();
  // In the bar window's coordinates, which fit the host because it becomes a child of that window.
  const RECT R = FItemLink->ItemRect;
  const bool HasRect = R.right > R.left && R.bottom > R.top;
  // A view without a rectangle takes the host only when it is the item's single link; with more
  // links it could pull the control off a bar that shows it.
  if (HasRect || Item->GetLinkCount() == 1) {
    if (Host->GetParent() != FParent) Host->SetParent(FParent);
  }
  // While the host still lies on another bar, an empty rectangle must not be applied to it there.
  if (HasRect || Host->GetParent() == FParent) Host->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
  if (C->GetParent() != Host) C->SetParent(Host);
  // An empty rectangle would shrink the control to nothing, so its size is left alone then.
  if (HasRect) {
    C->SetBounds(0, 0, R.right - R.left, R.bottom - R.top);
    C->SetVisible(true);
  }
  // Keeps the host's brush in the bar's colour for the case where the host paints without a live
  // bar.
  if (FParent->HandleAllocated()) {
    TkdBarPaintWindow W;
    FillPaintWindow(W, FParent, nullptr);
    if (W.BkBrush) Host->GetBrush()->SetColor(static_cast<TColor>(ContainerBrushColour(W.BkBrush)));
  }
  // Set before the host is shown, so its first painting finds the view whose bar background it
  // needs.
  Host->View = this;
  Host->SetVisible(true);
  FPlaced = true;
}
