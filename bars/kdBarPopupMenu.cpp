// The popup menu component: its links, its font and picture, and the openings (at a point,
// at the mouse, as a button's drop-down) with the message loop that keeps the caller until
// the menu closes.
#include "bars/kdBarPopupMenu.h"

#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarViews.h"
#include "classlib/Controls.h"
#include "classlib/Forms.h"
#include "classlib/Resources.h"
#include "platform/ModalLoop.h"
#include "platform/win32.h"

// Keeps a popup menu's links, font and picture, tied to a bar manager, and turns them into a menu
// window on request. PopupAtCursor, PopupEx and DropDownFrom all end in PopupAt, which has the
// links create the window, hooks its showing and closing events and then pumps messages until it
// closes. PopupEx and DropDownFrom pass their extra settings through fields that PopupAt reads and
// that are reset afterwards. The font either follows the manager's or is the menu's own, and a
// guard flag tells the two kinds of font change apart. Event handlers may free the menu while it
// is open, so PopupAt and PopupEx watch its lifetime.
KLV_CLASS_IMPL(TkdBarPopupMenu)

TkdBarPopupMenu::TkdBarPopupMenu(TComponent* AOwner) : TComponent(AOwner) {
  // Only an owner that is a form is asked for its own manager; any other owner, or a form without
  // one, gets the first manager in the list.
  TkdBarManager* M = dynamic_cast<TCustomForm*>(AOwner) ? ManagerOfForm(AOwner) : nullptr;
  if (!M) M = BarManagerList().GetManager(0);
  if (!M) throw EkdBarManagerError(GetResourceText(SkdNoBarManagers));
  FFont = std::make_unique<TFont>();
  FBackgroundBitmap = std::make_unique<TBitmap>();
  FItemLinks = std::make_unique<TkdBarItemLinks>(M, this);
  FItemLinks->SetUseRecentItems(false);
  // The font and the links must exist by now, since this call copies the manager's font into one
  // and hands the manager to the other.
  SetBarManager(M);
  FFont->OnChange = [this](TObject*) {
    // A change made outside the guard, such as through SetFont, switches the menu to its own font;
    // a guarded copy of the manager's font leaves the flag as it was.
    if (!FChangingUseOwnFont) FUseOwnFont = true;
    if (FUseOwnFont) MakeOwnFont();
  };
}

TkdBarPopupMenu::~TkdBarPopupMenu() {
  FItemLinks.reset();
  if (FFont) FFont->OnChange = nullptr;
  if (FOwnFontHandle) DeleteObject(FOwnFontHandle);
  if (FBarManager) {
    FBarManager->RemovePopupMenu(this);
    FBarManager->RemoveFreeNotification(this);
  }
}

void TkdBarPopupMenu::SetBarManager(TkdBarManager* Value) {
  // Null is refused except during destruction, so a living menu can't be detached through this
  // setter.
  if (!Value && !ComponentState().Contains(csDestroying)) return;
  if (FBarManager == Value) return;
  if (FBarManager) {
    FBarManager->RemovePopupMenu(this);
    FBarManager->RemoveFreeNotification(this);
  }
  FBarManager = Value;
  if (FBarManager) {
    FBarManager->FreeNotification(this);
    FBarManager->AddPopupMenu(this);
    if (!FUseOwnFont && FBarManager->GetFont()) {
      TScopedValue Changing(FChangingUseOwnFont, true);
      FFont->Assign(FBarManager->GetFont());
    }
  }
  if (FItemLinks) FItemLinks->SetBarManager(Value);
}

void TkdBarPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FBarManager) {
    if (TkdBarSubMenuControl* Menu = GetSubMenuControl()) Menu->Close();
    // The field is cleared directly because SetBarManager would refuse null unless the menu itself
    // is being destroyed.
    FBarManager = nullptr;
    if (FItemLinks) FItemLinks->SetBarManager(nullptr);
  }
}

void TkdBarPopupMenu::SetFont(TFont* Value) {
  if (Value) FFont->Assign(Value);
}

void TkdBarPopupMenu::ManagerFontChanged() {
  if (FUseOwnFont) {
    MakeOwnFont();
    return;
  }
  if (!FBarManager || !FBarManager->GetFont()) return;
  TScopedValue Changing(FChangingUseOwnFont, true);
  FFont->Assign(FBarManager->GetFont());
}

void TkdBarPopupMenu::MakeOwnFont() {
  if (FOwnFontHandle) DeleteObject(FOwnFontHandle);
  const LOGFONTA LF = FFont->GetLogFont();
  FOwnFontHandle = CreateFontIndirect(&LF);
}

void TkdBarPopupMenu::SetUseOwnFont(bool Value) {
  if (FUseOwnFont == Value) return;
  // With the guard up, the Assign below can't turn the flag back on, and as the flag is already
  // false the change handler builds no new handle either.
  TScopedValue Changing(FChangingUseOwnFont, true);
  FUseOwnFont = Value;
  if (Value) {
    MakeOwnFont();
    return;
  }
  if (FBarManager && FBarManager->GetFont()) FFont->Assign(FBarManager->GetFont());
  if (FOwnFontHandle) DeleteObject(FOwnFontHandle);
  // Cleared so that neither MakeOwnFont nor the destructor deletes the same handle twice.
  FOwnFontHandle = nullptr;
}

void TkdBarPopupMenu::SetItemLinks(TkdBarItemLinks* Value) {
  if (Value) FItemLinks->Assign(Value);
}

void TkdBarPopupMenu::SetUseRecentItems(bool Value) {
  FUseRecentItems = Value;
  FItemLinks->SetUseRecentItems(Value);
}

void TkdBarPopupMenu::SetBackgroundBitmap(TBitmap* Value) { FBackgroundBitmap->Assign(Value); }

void TkdBarPopupMenu::Loaded() {
  TComponent::Loaded();
  FItemLinks->ApplyLoadedState();
}

void TkdBarPopupMenu::DoPaintBar(TCanvas* Canvas, const RECT& R) {
  if (OnPaintBar) OnPaintBar(this, Canvas, R);
}

bool TkdBarPopupMenu::IsShortCut(TkdShortCut ShortCut) { return FItemLinks->IsShortCut(ShortCut); }

TkdBarSubMenuControl* TkdBarPopupMenu::GetSubMenuControl() const {
  auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(FItemLinks->GetBarControl());
  // A window that is already closing counts as none, so a new opening need not wait for it.
  return Menu && !Menu->IsClosing() ? Menu : nullptr;
}

TkdBarItem* TkdBarPopupMenu::MenuOpenerItem() const {
  TkdBarSubMenuControl* Menu = GetSubMenuControl();
  return Menu && Menu->DropDownOwner ? Menu->DropDownOwner->Item() : nullptr;
}

void TkdBarPopupMenu::PopupAtCursor() {
  POINT P{};
  GetCursorPos(&P);
  PopupAt(P.x, P.y);
}

void TkdBarPopupMenu::PopupEx(int32_t X, int32_t Y, int32_t OwnerWidth, int32_t OwnerHeight, bool Animate,
                              const RECT* OwnerRect) {
  FOwnerWidth = OwnerWidth;
  FOwnerHeight = OwnerHeight;
  FAnimate = Animate;
  FHasOwnerRect = OwnerRect != nullptr;
  if (OwnerRect) FOwnerRect = *OwnerRect;
  // PopupAt may run a whole message loop, in which the menu can be freed; the restorer then must
  // not touch its fields.
  const TLifeFlag::TWatch Alive = FLife.Watch();
  // The parameters hold for this opening only, however it ends.
  struct TRestore {
    TkdBarPopupMenu* Menu;
    const TLifeFlag::TWatch& Alive;
    ~TRestore() {
      if (!Alive.Alive()) return;
      Menu->FOwnerWidth = Menu->FOwnerHeight = 0;
      Menu->FAnimate = true;
      Menu->FHasOwnerRect = false;
      Menu->FOwnerRect = RECT{0, 0, 0, 0};
    }
  } Restore{this, Alive};
  PopupAt(X, Y);
}

void TkdBarPopupMenu::DropDownFrom(TkdBarButtonControl* View, bool ByMouse) {
  if (!View || !View->Parent() || GetSubMenuControl()) return;
  TCustomkdBarControl* W = View->Parent();
  const RECT R = W->GetItemScreenRect(View);
  auto* Toolbar = dynamic_cast<TkdBarControl*>(W);
  // From a menu window or a vertical toolbar the list opens beside the button, otherwise below it.
  // For a button at left 100, top 50, right 180, bottom 72 that means point (180, 50) with owner
  // width 80, or point (100, 72) with owner height 22.
  const bool Sideways = W->IsMenuWindow() || (Toolbar && Toolbar->IsVertical());
  // Makes PopupAt return as soon as the list is shown, instead of waiting for it to close.
  FNoMessageLoop = true;
  FDropDownView = View;
  TScopeExit Reset([this] {
    FNoMessageLoop = false;
    FDropDownView = nullptr;
  });
  if (Sideways)
    PopupEx(R.right, R.top, R.right - R.left, 0, ByMouse, &R);
  else
    PopupEx(R.left, R.bottom, 0, R.bottom - R.top, ByMouse, &R);
  // A menu the button lies in holds the list as its open sub-menu: the mouse leaving that
  // menu for the list keeps the button selected and the list open.
  if (auto* ParentMenu = dynamic_cast<TkdBarSubMenuControl*>(W); ParentMenu && IsLiveBarControl(ParentMenu))
    if (TkdBarSubMenuControl* Menu = GetSubMenuControl(); Menu && Menu->DropDownOwner == View)
      ParentMenu->SetChildMenu(Menu);
}

void TkdBarPopupMenu::PopupAt(int32_t X, int32_t Y) {
  if (GetSubMenuControl() || !FBarManager) return;
  // Modal mouse states of the form end first: a window holding the capture lets it go.
  if (HWND Capture = GetCapture()) {
    SendMessage(Capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(FItemLinks->CreateBarControl());
  if (!Menu) return;
  Menu->SetBounds(X, Y, Menu->GetWidth(), Menu->GetHeight());
  if (FHasOwnerRect) Menu->OwnerItemRect = FOwnerRect;
  Menu->OwnerItemWidth = FOwnerWidth;
  Menu->OwnerItemHeight = FOwnerHeight;
  if (FDropDownView) {
    Menu->DropDownOwner = FDropDownView;
    Menu->SetParentBarControl(nullptr);
  }
  if (auto* Control = dynamic_cast<TWinControl*>(GetOwner()); Control && Control->HandleAllocated())
    Menu->ParentWindowHandle = Control->GetHandle();
  // FPoppedUp is set here, during ShowMenuAnimated, and the message loop depends on it: if the
  // window never shows, the loop ends before its first message.
  Menu->OnShowing = [this](TObject*) {
    FPoppedUp = true;
    if (OnPopup) OnPopup(this);
  };
  Menu->OnClosed = [this](TObject*) {
    // Cleared before OnCloseUp runs, so that handler already sees IsPoppedUp as false.
    FPoppedUp = false;
    if (OnCloseUp) OnCloseUp(this);
  };
  Menu->Animating = FAnimate;
  const TLifeFlag::TWatch Alive = FLife.Watch();
  ShowMenuAnimated(Menu);
  if (!Alive.Alive() || FNoMessageLoop) return;
  // Every message goes where it was meant, commands included, until the menu closed.
  MSG M{};
  // The lifetime is tested first because FPoppedUp belongs to the menu and can't be read once it
  // is freed.
  const auto Open = [&] { return Alive.Alive() && FPoppedUp; };
  while (Open()) {
    if (!klv::platform::GetModalMessage(M, Open)) break;
    TranslateMessage(&M);
    DispatchMessage(&M);
  }
}
