// The floating window and the dock site inside it. The window is a sizable tool window
// (a utility window, transient for its form when floating windows stay on top); its
// caption is the handle of the docking drag: a press and a move start the drag of the
// control inside, never the window manager's move, and a double click docks the control
// back where it was.
#include <algorithm>

#include "classlib/Scopes.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockZones.h"

// Pairs a floating window with the dock site inside it. The site owns the window and creates it in
// its constructor; the window only keeps a plain pointer back, so the two must be separated before
// either goes. Mouse, close and key messages reach the window first, which passes them to the
// site, and the site hands them on to the one control docked in it. The site also remembers the
// floating position and size, which answer for the window whenever none exists.
KLV_CLASS_IMPL(TkdFloatForm)
KLV_CLASS_IMPL(TkdFloatDockSite)

// ---------------------------------------------------------------------------------------
// The floating window

TkdFloatForm::TkdFloatForm(TComponent* AOwner) : TCustomForm(AOwner) {
  SetBorderStyle(bsSizeToolWin);
  SetVisible(false);
}

TkdFloatForm::~TkdFloatForm() { DetachSite(); }

// The depth counter brackets the parent change, because the site's SetParent throws outside
// docking operations. The scope exit lowers it again even when SetParent throws.
void TkdFloatForm::AttachSite(TkdFloatDockSite* ASite) {
  FDockSite = ASite;
  ASite->SetDockType(dtClient);
  ++TkdCustomDockControl::ParentChangeDepth();
  TScopeExit Allow([] { --TkdCustomDockControl::ParentChangeDepth(); });
  ASite->SetParent(this);
  FAttached = true;
}

// Can be called twice: the site's destructor detaches first, then the window's destructor calls it
// again and returns at the null pointer.
void TkdFloatForm::DetachSite() {
  FAttached = false;
  if (!FDockSite) return;
  // The site is never freed with the window: it belongs to the form of its control.
  if (FDockSite->GetParent() == this) {
    ++TkdCustomDockControl::ParentChangeDepth();
    TScopeExit Allow([] { --TkdCustomDockControl::ParentChangeDepth(); });
    FDockSite->SetParent(nullptr);
  }
  FDockSite = nullptr;
}

// The flag is read in CreateParams, so a window that already has a handle must be recreated to
// show it. Without a handle the flag simply waits for the first creation.
void TkdFloatForm::SetOnTop() {
  if (FOnTop) return;
  FOnTop = true;
  if (HandleAllocated()) RecreateWnd();
}

void TkdFloatForm::ClearOnTop() {
  if (!FOnTop) return;
  FOnTop = false;
  if (HandleAllocated()) RecreateWnd();
}

void TkdFloatForm::CreateParams(TCreateParams& Params) {
  TCustomForm::CreateParams(Params);
  Params.ExStyle |= WS_EX_TOOLWINDOW;
  // Needs the site attached, since the owner window is found through it. A popup window with an
  // owner stays above that owner, which is what keeps the floating window on top of its form.
  if (FOnTop && FDockSite) {
    Params.Style |= WS_POPUP | WS_BORDER | WS_SYSMENU;
    if (TCustomForm* F = FDockSite->GetDockParentForm()) Params.WndParent = F->GetHandle();
  }
}

void TkdFloatForm::WndProc(TMessage& Message) {
  // Read before StartDocking can run, so that the later test against the dragged control uses the
  // one the window held when the message came in.
  TkdCustomDockControl* Child = FDockSite ? FDockSite->GetChildControl() : nullptr;
  switch (Message.Msg) {
    case WM_NCLBUTTONDOWN:
      if (Message.WParam == HTCAPTION && !IsIconic(GetHandle()) && FDockSite) {
        // Our caption: no move of the window manager's; the dock drag starts on a move.
        if (FDockSite->HandleAllocated())
          SendMessage(FDockSite->GetHandle(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(GetHandle()), HTCAPTION);
        SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        FCaptionPressed = true;
        // Non-client messages carry screen coordinates, so the press point is kept in those.
        FPressPoint = TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        SetCapture(GetHandle());
        Message.Result = 0;
        return;
      }
      break;
    case WM_NCMOUSEMOVE:
    case WM_MOUSEMOVE:
      if (FCaptionPressed) {
        TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        // Under capture the moves arrive as WM_MOUSEMOVE in client coordinates and must be
        // converted before they are compared. With the client origin at (480,320), a press at
        // (500,300) comes back as (20,-20), which converts to the same point and starts nothing.
        if (Message.Msg == WM_MOUSEMOVE) P = ClientToScreen(P);
        // Windows can send a move message without any movement, so the points are compared. A
        // difference of one pixel is enough to start the drag.
        if (P.x != FPressPoint.x || P.y != FPressPoint.y) {
          // The flag and the capture are given up before StartDocking, so the drag starts with the
          // mouse free and further moves do not start it again. It begins at the press point, then
          // Docking catches up to the current one, but only if the controller really took up this
          // control.
          FCaptionPressed = false;
          if (GetCapture() == GetHandle()) ReleaseCapture();
          if (FDockSite) FDockSite->StartDocking(FPressPoint);
          if (Child && kdDockingController()->DraggingControl() == Child) Child->Docking(P.x, P.y);
        }
        Message.Result = 0;
        return;
      }
      break;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP:
      // A press released without a move was just a click, so nothing is docked.
      if (FCaptionPressed) {
        FCaptionPressed = false;
        if (GetCapture() == GetHandle()) ReleaseCapture();
        Message.Result = 0;
        return;
      }
      break;
    case WM_NCLBUTTONDBLCLK:
      if (Message.WParam == HTCAPTION && !IsIconic(GetHandle()) && FDockSite &&
          !ComponentState().Contains(csDesigning)) {
        FCaptionPressed = false;
        if (GetCapture() == GetHandle()) ReleaseCapture();
        // The record passed here only fills the parameter: the site's override ignores it and uses
        // the record of its control.
        FDockSite->RestoreDockPosition(FDockSite->DockPositionRecord());
        Message.Result = 0;
        return;
      }
      break;
    case WM_CLOSE:
      if (!ComponentState().Contains(csDesigning)) {
        // The window does not close itself; the docked control decides what closing means.
        if (FDockSite) FDockSite->DoClose();
        Message.Result = 0;
        return;
      }
      break;
    case WM_MOVE:
      // The base class runs first, so that the form's Left and Top are up to date when the site
      // stores them.
      TCustomForm::WndProc(Message);
      if (FDockSite) FDockSite->StoreFloatPosition();
      return;
    case WM_MOUSEACTIVATE:
      TCustomForm::WndProc(Message);
      if (FDockSite) FDockSite->Activate();
      return;
    case kd::DM_HIDEFLOATFORM:
      // Hides at the window level only and leaves the Visible property alone, so DM_SHOWFLOATFORM
      // can bring the window back. That message shows it without activating it, and only if the
      // site is visible.
      if (HandleAllocated()) ShowWindow(GetHandle(), SW_HIDE);
      return;
    case kd::DM_SHOWFLOATFORM:
      if (HandleAllocated() && FDockSite && FDockSite->GetVisible()) ShowWindow(GetHandle(), SW_SHOWNA);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Shortcuts the floating window does not use work as on its form.
      TCustomForm::WndProc(Message);
      // Passed on only if the window left the key unanswered, and only with Ctrl or Alt down or
      // for F1 to F12. Ctrl+S goes to the form, a plain S does not, and Escape never does.
      if (!Message.Result && FDockSite)
        if (TCustomForm* F = FDockSite->GetDockParentForm(); F && F->HandleAllocated() && Message.WParam != VK_ESCAPE)
          if ((GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000) ||
              (Message.WParam >= VK_F1 && Message.WParam <= VK_F12))
            F->Perform(CM_APPKEYDOWN, Message.WParam, Message.LParam);
      return;
    default: break;
  }
  TCustomForm::WndProc(Message);
}

// ---------------------------------------------------------------------------------------
// The floating site

TkdFloatDockSite::TkdFloatDockSite(TComponent* AOwner) : TkdCustomDockSite(AOwner) { CreateFloatForm(); }

TkdFloatDockSite::~TkdFloatDockSite() {
  if (FFloatForm) {
    FFloatForm->DetachSite();
    FFloatForm.reset();
  }
}

void TkdFloatDockSite::CreateFloatForm() {
  TUpdateScope Lock(this);
  // Taken before the window is attached, so nothing the attaching does to the original size can
  // reach the new window. A size of zero leaves the window's own size as it is.
  const int32_t W = FOriginalWidth, H = FOriginalHeight;
  if (!FFloatForm) {
    FFloatForm = std::make_unique<TkdFloatForm>(nullptr);
    FFloatForm->AttachSite(this);
  }
  SetFloatFormPosition(FStoredFloatLeft, FStoredFloatTop);
  if (W > 0 && H > 0) SetFloatFormClientSize(W, H);
  // Comes after AttachSite, because the on-top style needs the site to find its owner form.
  if (Options().Contains(doFloatingOnTop) || ComponentState().Contains(csDesigning)) FFloatForm->SetOnTop();
}

// The site holds a single control, so a second layout is an internal error. AIndex is not used:
// the control goes in at index 0.
void TkdFloatDockSite::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {
  if (GetChildCount() != 0) kd::InternalError(kd::sCreateLayoutInternalError, ClassType()->ClassName());
  AControl->IncludeToDock(this, AType, 0);
  // The floating window is titled with its control's caption.
  UpdateCaption();
}

void TkdFloatDockSite::DestroyLayout(TkdCustomDockControl* AControl) {
  if (GetChildCount() != 1) kd::InternalError(kd::sDestroyLayoutInternalError, ClassType()->ClassName());
  AControl->ExcludeFromDock();
  // A floating window disappears when its control leaves.
  if (!IsDestroying()) DestroyDeferred();
}

void TkdFloatDockSite::SetParent(TWinControl* AParent) {
  if (AParent == GetParent()) return;
  // A parent may change during docking, inside an update, on destruction, or while the new parent
  // is loading. Any other change throws, and so does a parent that is not a form; null passes the
  // second test.
  const bool Docking = ParentChangeAllowed() || FUpdateCount > 0 || IsDestroying() ||
                       (AParent && AParent->ComponentState().Contains(csLoading));
  if (!Docking) throw EkdDockingError(kd::sCannotSetParent);
  if (AParent && !dynamic_cast<TCustomForm*>(AParent)) throw EkdDockingError(kd::sFloatSiteWrongParent);
  TkdCustomDockControl::SetParent(AParent);
}

int32_t TkdFloatDockSite::GetFloatLeft() const { return FFloatForm ? FFloatForm->GetLeft() : FStoredFloatLeft; }
int32_t TkdFloatDockSite::GetFloatTop() const { return FFloatForm ? FFloatForm->GetTop() : FStoredFloatTop; }
void TkdFloatDockSite::SetFloatLeft(int32_t Value) {
  // Stored as well as applied, so a value set while there is no window is used when one is
  // created.
  FStoredFloatLeft = Value;
  if (FFloatForm) FFloatForm->SetLeft(Value);
}
void TkdFloatDockSite::SetFloatTop(int32_t Value) {
  FStoredFloatTop = Value;
  if (FFloatForm) FFloatForm->SetTop(Value);
}
int32_t TkdFloatDockSite::GetFloatWidth() const {
  if (!FFloatForm) return FStoredFloatWidth;
  return FFloatForm->HandleAllocated() ? FFloatForm->GetClientWidth() : FFloatForm->GetWidth();
}
int32_t TkdFloatDockSite::GetFloatHeight() const {
  if (!FFloatForm) return FStoredFloatHeight;
  return FFloatForm->HandleAllocated() ? FFloatForm->GetClientHeight() : FFloatForm->GetHeight();
}

void TkdFloatDockSite::SetFloatFormPosition(int32_t X, int32_t Y) {
  FStoredFloatLeft = X;
  FStoredFloatTop = Y;
  if (FFloatForm) FFloatForm->SetBounds(X, Y, FFloatForm->GetWidth(), FFloatForm->GetHeight());
}

void TkdFloatDockSite::SetFloatFormClientSize(int32_t W, int32_t H) {
  // The size asked for is stored before it is limited, so the stored value can be larger than the
  // window.
  FStoredFloatWidth = W;
  FStoredFloatHeight = H;
  if (!FFloatForm) return;
  // Never larger than the work area, and on it.
  RECT Work{0, 0, 0, 0};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &Work, 0);
  const int32_t FrameW = FFloatForm->GetWidth() - FFloatForm->GetClientWidth(),
                FrameH = FFloatForm->GetHeight() - FFloatForm->GetClientHeight();
  // If the work area could not be read, the rectangle stays empty and no limit applies. Otherwise
  // the frame is taken off first: with a work area 1920 wide and a frame of 16, a width of 2000
  // becomes 1904.
  if (Work.right > Work.left) {
    W = std::min(W, static_cast<int32_t>(Work.right - Work.left) - FrameW);
    H = std::min(H, static_cast<int32_t>(Work.bottom - Work.top) - FrameH);
  }
  FFloatForm->SetClientWidth(std::max(W, 0));
  FFloatForm->SetClientHeight(std::max(H, 0));
}

void TkdFloatDockSite::ShowFloatForm() {
  if (!FFloatForm) return;
  if ((GetVisible() && IsParentFormVisible()) || ComponentState().Contains(csDesigning)) {
    if (FFloatForm->HandleAllocated())
      ShowWindow(FFloatForm->GetHandle(), SW_SHOWNA);
    else
      FFloatForm->SetVisible(true);
    // Brings the Visible property in line after ShowWindow has shown the window without activating
    // it. It must precede StoreFloatPosition, which ignores a form that is not visible.
    FFloatForm->SetVisible(true);
    StoreFloatPosition();
  }
}

void TkdFloatDockSite::HideFloatForm() {
  if (FFloatForm) FFloatForm->SetVisible(false);
}

void TkdFloatDockSite::StoreFloatPosition() {
  // A hidden window does not overwrite the last position the user saw.
  if (!FFloatForm || !FFloatForm->GetVisible()) return;
  FStoredFloatLeft = FFloatForm->GetLeft();
  FStoredFloatTop = FFloatForm->GetTop();
}

void TkdFloatDockSite::CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) {
  if (Options().Contains(doUseCaptionAreaToClientDocking) && TkdFloatZone::ValidateDockZone(this, AControl))
    kdInsertDockZone(AControl, std::make_unique<TkdFloatZone>(this, 0));
}

// Actions on the floating site are its control's.
void TkdFloatDockSite::StartDocking(const TPoint& Pt) {
  if (TkdCustomDockControl* C = GetChildControl()) C->StartDocking(Pt);
}
void TkdFloatDockSite::Activate() {
  if (TkdCustomDockControl* C = GetChildControl()) C->Activate();
}
void TkdFloatDockSite::DoClose() {
  if (TkdCustomDockControl* C = GetChildControl()) C->DoClose();
}
void TkdFloatDockSite::RestoreDockPosition(TkdDockPosition&) {
  // Each control returns by its own record, and one that is not dockable stays floating.
  if (TkdCustomDockControl* C = GetChildControl(); C && C->GetDockable())
    C->RestoreDockPosition(C->DockPositionRecord());
}

void TkdFloatDockSite::ChildVisibilityChanged(TkdCustomDockControl* AChild) {
  if (AChild != GetChildControl()) return;
  // Set before ShowFloatForm, which checks the site's own visibility.
  SetVisible(AChild->GetVisible());
  if (!FFloatForm) return;
  if (AChild->GetVisible() && IsParentFormVisible())
    ShowFloatForm();
  else
    HideFloatForm();
}

void TkdFloatDockSite::UpdateCaption() {
  if (!FFloatForm) return;
  // The control's caption is set first, so the site's event and then the controller's can replace
  // it; the last one to write wins.
  if (TkdCustomDockControl* C = GetChildControl()) FFloatForm->SetCaption(C->GetCaption());
  if (OnSetFloatFormCaption) OnSetFloatFormCaption(this, FFloatForm.get());
  kdDockingController()->DoSetFloatFormCaption(this, FFloatForm.get());
}

void TkdFloatDockSite::AssignOriginalSize(TkdCustomDockControl* ASource) {
  if (!FFloatForm) {
    TkdCustomDockSite::AssignOriginalSize(ASource);
    return;
  }
  SetFloatFormClientSize(ASource->GetOriginalWidth(), ASource->GetOriginalHeight());
}

void TkdFloatDockSite::UpdateOriginalSize(TkdCustomDockControl* AChild) {
  // The control takes over the site's current size as its original size, but only while the window
  // is showing.
  if (FFloatForm && FFloatForm->GetVisible()) {
    AChild->SetOriginalWidth(GetWidth());
    AChild->SetOriginalHeight(GetHeight());
  }
}
