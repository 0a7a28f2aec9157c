// The custom popup window and the window-thread hooks that close open popups.
#include <algorithm>

#include "lookandfeel/kcContainer.h"
#include "platform/win32_kernel.h"

// Tracks the open popups and closes them when the user or the system turns elsewhere. OpenPopup
// lists the window and installs three hooks on the calling thread, which watch clicks, system
// keys, hiding, closing and deactivation and end popups through ClosePopupWindow. That method
// takes the popup off the list before hiding it, so messages raised by the hiding find it closed
// already, and the hooks go when the list runs empty. The list keeps opening order, and closing
// shrinks it, so code that closes while looping uses a copy, starts again or counts down with a
// bounds check.
KLV_CLASS_IMPL(TkcCustomPopupWindow)

namespace {

std::vector<TkcCustomPopupWindow*>& Open() {
  static auto* L = new std::vector<TkcCustomPopupWindow*>();  // to the end of the program
  return *L;
}
// True while HandleOutsideClick closes a popup; CallWndHook then swallows a caption's deactivation
// for whichever window gets it, not just for an opener's form.
bool gClosingByClick = false;
HHOOK gCallWndHook = nullptr, gGetMsgHook = nullptr, gMouseHook = nullptr;

HWND HandleOf(TWinControl* C) { return C && C->HandleAllocated() ? C->GetHandle() : nullptr; }
// Null counts as being destroyed, so callers can pass GetOpener() unchecked.
bool Destroying(TComponent* C) { return !C || C->GetComponentState().Contains(csDestroying); }
TCustomForm* OpenerForm(TkcCustomPopupWindow* P) { return P->GetOpener() ? P->GetOpener()->GetParentForm() : nullptr; }

bool WindowIn(HWND Root, HWND W) { return Root && W && (W == Root || IsChild(Root, W)); }

// The window is the popup's, lies inside it, or belongs to a popup opened from it.
bool BelongsToPopup(TkcCustomPopupWindow* P, HWND W, int Depth = 0) {
  if (WindowIn(HandleOf(P), W)) return true;
  // Bounds the recursion should popups be openers of each other. A popup at depth 9 still has its
  // own window tested above, but those opened from it are not followed.
  if (Depth > 8) return false;
  // With popup B opened from a control inside popup A, a click in B is no part of A's window, but
  // B's opener is, so the recursion on B answers true and A stays open.
  for (TkcCustomPopupWindow* Q : Open())
    if (Q != P && Q->GetOpener() && WindowIn(HandleOf(P), HandleOf(Q->GetOpener())) && BelongsToPopup(Q, W, Depth + 1))
      return true;
  return false;
}

bool BelongsToOpenerForm(TkcCustomPopupWindow* P, HWND W) {
  TCustomForm* F = OpenerForm(P);
  if (!F || !F->HandleAllocated()) return false;
  HWND FW = F->GetHandle();
  if (WindowIn(FW, W)) return true;
  // A form embedded in another window counts everything in the top-level window around it, so a
  // click beside the form closes its popup too.
  if (GetParent(FW)) return WindowIn(GetAncestor(FW, GA_ROOT), W);
  return false;
}

TkcCustomPopupWindow* PopupOfWindow(HWND W) {
  for (TkcCustomPopupWindow* P : Open())
    if (!Destroying(P) && HandleOf(P) == W) return P;
  return nullptr;
}

// The one window whose next message is swallowed (its caption must not go inactive while
// a popup of its form closes or is open), and its own procedure.
HWND gSwallowWnd = nullptr;
WNDPROC gSwallowOld = nullptr;

// A WH_CALLWNDPROC hook can look at a message but not stop it, so CallWndHook puts this procedure
// in place for one message. It restores the old one first, then answers TRUE, which lets the
// activation change go on while the caption stays drawn as active.
LRESULT SwallowOnce(HWND H, UINT Msg, WPARAM W, LPARAM L) {
  if (H != gSwallowWnd) return DefWindowProc(H, Msg, W, L);
  SetWindowLongPtr(H, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gSwallowOld));
  gSwallowWnd = nullptr;
  gSwallowOld = nullptr;
  return TRUE;
}

bool IsOpenerFormWindow(HWND W) {
  for (TkcCustomPopupWindow* P : Open())
    if (TCustomForm* F = OpenerForm(P); F && F->HandleAllocated() && F->GetHandle() == W) return true;
  return false;
}

LRESULT CallWndHook(int Code, WPARAM W, LPARAM L) {
  if (Code == HC_ACTION && !Open().empty()) {
    const auto* M = reinterpret_cast<CWPSTRUCT*>(L);
    switch (M->message) {
      case WM_NCACTIVATE:
        // There is one slot for a swapped procedure. Without the gSwallowWnd test a second swap
        // would overwrite the saved procedure before SwallowOnce had put it back.
        if (!M->wParam && !gSwallowWnd && (gClosingByClick || IsOpenerFormWindow(M->hwnd))) {
          gSwallowOld = reinterpret_cast<WNDPROC>(GetWindowLongPtr(M->hwnd, GWLP_WNDPROC));
          gSwallowWnd = M->hwnd;
          SetWindowLongPtr(M->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SwallowOnce));
        }
        break;
      case WM_DESTROY:
        if (TkcCustomPopupWindow* P = PopupOfWindow(M->hwnd)) P->Close();
        break;
      case WM_CLOSE:
        // Works on a copy, because ClosePopupWindow erases from the list.
        for (TkcCustomPopupWindow* P : std::vector<TkcCustomPopupWindow*>(Open())) {
          if (Destroying(P)) continue;
          if (HandleOf(P) == M->hwnd) {
            P->ClosePopupWindow(false);
            // The close of a focus-taking popup is passed on to its opener's form. It is posted,
            // so the form handles it from the message loop after this hook has returned.
            TCustomForm* F = OpenerForm(P);
            if (!P->IsOpen() && P->GetTakesFocus() && !Destroying(P->GetOpener()) && F && F->HandleAllocated())
              PostMessage(F->GetHandle(), WM_CLOSE, 0, 0);
            break;
          }
          if (!P->GetTakesFocus() && !Destroying(P->GetOpener())) {
            TCustomForm* F = OpenerForm(P);
            if (!F || !F->HandleAllocated() || F->GetHandle() == M->hwnd) {
              P->ClosePopupWindow(false);
              break;
            }
          }
        }
        break;
      case WM_SHOWWINDOW:
        if (!M->wParam) {
          auto& L2 = Open();
          // With popups A, B and C open in that order and B's opener being hidden, C closes first,
          // then B, and A stays. The bounds check covers close events that end further popups.
          for (size_t I = L2.size(); I-- > 0;) {
            TkcCustomPopupWindow* P = L2[I];
            if (Destroying(P) || Destroying(P->GetOpener()) || HandleOf(P->GetOpener()) != M->hwnd) continue;
            // It and every popup opened after it, newest first.
            for (size_t J = L2.size(); J-- > I;)
              if (J < L2.size()) L2[J]->ClosePopupWindow(false);
            break;
          }
        }
        break;
      case WM_WINDOWPOSCHANGED:
        // Starts the search again after each close, since the erase invalidates the loop's
        // iterators. It ends because a close without a query always takes the popup off the list.
        for (bool Closed = true; Closed;) {
          Closed = false;
          for (TkcCustomPopupWindow* P : Open())
            if (!Destroying(P) && P->HandleAllocated() && HandleOf(P->GetOpener()) == M->hwnd &&
                !IsWindowVisible(M->hwnd)) {
              P->ClosePopupWindow(false);
              Closed = true;
              break;
            }
        }
        break;
      case WM_ACTIVATEAPP:
        if (!M->wParam) {
          for (bool Closed = true; Closed;) {
            Closed = false;
            for (TkcCustomPopupWindow* P : Open()) {
              // Posted messages do not pass a WH_CALLWNDPROC hook, so this deactivation is not
              // swallowed and the form's caption does go inactive.
              if (TCustomForm* F = OpenerForm(P); F && F->HandleAllocated())
                PostMessage(F->GetHandle(), WM_NCACTIVATE, FALSE, 0);
              if (P->GetTakesFocus() && Screen && Screen->GetActiveForm() == P) continue;
              TWinControl* Opener = P->GetOpener();
              P->ClosePopupWindow(false);
              if (auto* C = dynamic_cast<TkcControl*>(Opener)) C->FocusChanged();
              Closed = true;
              break;
            }
          }
        }
        break;
      default: break;
    }
  }
  // The handlers above may have removed the hooks by closing the last popup. That does no harm
  // here, as CallNextHookEx ignores its first argument.
  return CallNextHookEx(gCallWndHook, Code, W, L);
}

LRESULT GetMsgHook(int Code, WPARAM W, LPARAM L) {
  // Acts when a message is really taken from the queue, not when it is just peeked at. The newest
  // popup decides, and a refused key becomes WM_NULL, which windows ignore.
  if (Code == HC_ACTION && W == PM_REMOVE && !Open().empty()) {
    auto* M = reinterpret_cast<MSG*>(L);
    if (M->message == WM_SYSKEYDOWN) {
      TkcCustomPopupWindow* P = Open().back();
      if (!(P->GetTakesFocus() && P->GetRunsModal()) && !P->AcceptsSysKey(static_cast<uint16_t>(M->wParam)))
        M->message = WM_NULL;
    }
  }
  return CallNextHookEx(gGetMsgHook, Code, W, L);
}

LRESULT MouseHook(int Code, WPARAM W, LPARAM L) {
  if (Code == HC_ACTION && !Open().empty() &&
      (W == WM_LBUTTONDOWN || W == WM_LBUTTONDBLCLK || W == WM_NCLBUTTONDOWN || W == WM_NCLBUTTONDBLCLK)) {
    const auto* M = reinterpret_cast<MOUSEHOOKSTRUCT*>(L);
    // A non-zero result keeps the click from reaching its window.
    if (!HandleOutsideClick(M->hwnd, M->pt, W == WM_LBUTTONDOWN || W == WM_LBUTTONDBLCLK)) return 1;
  }
  return CallNextHookEx(gMouseHook, Code, W, L);
}

}  // namespace

const std::vector<TkcCustomPopupWindow*>& OpenPopups() { return Open(); }

// The hooks are in place exactly while a popup is open (they act only then anyway).
void InstallPopupHooks() {
  // One handle stands for all three, as they are set and cleared together.
  if (gCallWndHook) return;
  const DWORD Thread = GetCurrentThreadId();
  gCallWndHook = SetWindowsHookEx(WH_CALLWNDPROC, CallWndHook, nullptr, Thread);
  gGetMsgHook = SetWindowsHookEx(WH_GETMESSAGE, GetMsgHook, nullptr, Thread);
  gMouseHook = SetWindowsHookEx(WH_MOUSE, MouseHook, nullptr, Thread);
}

namespace {
void RemovePopupHooks() {
  for (HHOOK* H : {&gCallWndHook, &gGetMsgHook, &gMouseHook}) {
    if (*H) UnhookWindowsHookEx(*H);
    *H = nullptr;
  }
}
// Called on closing and again from the destructor; the second call finds nothing to erase.
void RemoveFromOpen(TkcCustomPopupWindow* P) {
  auto& L = Open();
  L.erase(std::remove(L.begin(), L.end(), P), L.end());
  if (L.empty()) RemovePopupHooks();
}
}  // namespace

// Returns false when the click should be dropped. A popup closes if the click is outside it and
// its nested popups but within its opener's form; each close starts a new pass over a fresh copy
// of the list.
bool HandleOutsideClick(HWND AWindow, TPoint AScreenPoint, bool AClientArea) {
  bool Answer = true;
  for (bool Again = true; Again;) {
    Again = false;
    for (TkcCustomPopupWindow* P : std::vector<TkcCustomPopupWindow*>(Open())) {
      if (P->GetTakesFocus() && !(Screen && Screen->GetActiveForm() == P)) continue;
      if (BelongsToPopup(P, AWindow)) continue;
      if (BelongsToOpenerForm(P, AWindow)) {
        TWinControl* Opener = P->GetOpener();
        bool OnAnchor = false;
        if (AClientArea && Opener && WindowIn(HandleOf(Opener), AWindow)) {
          TRect A = P->AnchorRect;
          // Shifts the anchor from the opener's coordinates to the screen's: (0, 0, 100, 20) with
          // its corner at screen (60, 80) becomes (60, 80, 160, 100). PtInRect leaves out the
          // right and bottom edges.
          const TPoint TL = Opener->ClientToScreen(TPoint{A.left, A.top});
          OffsetRect(&A, TL.x - A.left, TL.y - A.top);
          OnAnchor = PtInRect(&A, AScreenPoint) != FALSE;
          if (OnAnchor) P->ClosedByOpenerClick = true;
        }
        const bool WasLocked = P->DeactivationLocked;
        gClosingByClick = true;
        // Hiding the popup can deactivate it, and Deactivate would then close other popups as
        // well; the lock prevents that.
        P->DeactivationLocked = true;
        P->ClosePopupWindow(false);
        P->DeactivationLocked = WasLocked;
        gClosingByClick = false;
        // Checked after the close, whose events may have hidden the opener; a click on its anchor
        // then has no target left.
        if (OnAnchor && (Destroying(Opener) || !Opener->GetVisible())) Answer = false;
        Again = true;
        break;
      }
    }
  }
  return Answer;
}

// ----- the popup ------------------------------------------------------------------------------
TkcCustomPopupWindow::TkcCustomPopupWindow(TWinControl* AOpener) : TkcPopupWindow(nullptr), FOpener(AOpener) {
  SetFormStyle(fsNormal);
  SetKeyPreview(true);
  FStyle = std::make_unique<TkcContainerStyle>(this, false);
  FStyle->OnValuesChanged = TNotifyEvent([this](TObject*) { PopupStyleChanged(); });
  FViewInfo = std::make_unique<TkcContainerViewInfo>();
  if (FOpener) FOpener->FreeNotification(this);
}

TkcCustomPopupWindow::~TkcCustomPopupWindow() { RemoveFromOpen(this); }

void TkcCustomPopupWindow::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FOpener) {
    // Closes before the pointer is cleared, so the close events can still ask for the opener.
    ClosePopupWindow(false);
    FOpener = nullptr;
  }
}

bool TkcCustomPopupWindow::IsOpen() const {
  const auto& L = Open();
  return std::find(L.begin(), L.end(), this) != L.end();
}

void TkcCustomPopupWindow::SetTakesFocus(bool Value) {
  if (Value == FTakesFocus) return;
  FTakesFocus = Value;
  if (IsOpen()) {
    // Reopening is needed because the focus mode is applied in OpenPopup; the target is kept to be
    // handed back to it.
    TWinControl* Target = FFocusTarget;
    ClosePopupWindow(false);
    OpenPopup(Target);
  }
}

void TkcCustomPopupWindow::OpenPopup(TWinControl* AFocusTarget) {
  if (IsOpen()) return;
  // Contents and size have to be settled before the position is worked out and the bounds are set.
  PreparePopup();
  FitToChildren();
  TPoint P;
  ComputePopupPosition(P);
  SetBounds(P.x, P.y, FWidth, FHeight);
  InstallPopupHooks();
  Open().push_back(this);
  if (FTakesFocus) {
    // Takes the wanted control if it can have the focus and is a tab stop, else the first tab stop
    // inside the popup, else the popup itself.
    TWinControl* Target = nullptr;
    if (AFocusTarget && AFocusTarget->CanFocus() && AFocusTarget->GetTabStop()) Target = AFocusTarget;
    if (!Target) {
      std::vector<TWinControl*> List;
      GetTabOrderList(List);
      for (TWinControl* C : List)
        if (C->GetTabStop()) {
          Target = C;
          break;
        }
    }
    FFocusTarget = Target ? Target : this;
  } else {
    FFocusTarget = AFocusTarget;
  }
  if (OnPopupShowing) OnPopupShowing(this);
  const bool Locked = DeactivationLocked;
  // Showing moves the activation about, and an unlocked Deactivate would close the popup while it
  // is opening.
  DeactivationLocked = true;
  Show();
  if (FTakesFocus) {
    if (FFocusTarget && FFocusTarget != this && FFocusTarget->CanFocus()) FFocusTarget->SetFocus();
  } else {
    // Shown without taking the activation: the opener's form stays active.
    if (TCustomForm* F = FOpener ? FOpener->GetParentForm() : nullptr; F && F->HandleAllocated())
      SetActiveWindow(F->GetHandle());
    if (FFocusTarget && FFocusTarget->CanFocus()) FFocusTarget->SetFocus();
    SetWindowPos(GetHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  DeactivationLocked = Locked;
  // A result left from an earlier run would end the modal loop below at once.
  SetModalResult(mrNone);
  DoPopupShown();
  if (FTakesFocus && FRunsModal) {
    MSG M;
    while (GetVisible() && IsOpen() && Application && !Application->Terminated()) {
      // Looks first and removes just Alt+Enter, Alt+Space and Alt itself, so that other system
      // keys stay queued for HandleMessage.
      if (PeekMessage(&M, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_NOREMOVE) &&
          (M.wParam == VK_RETURN || M.wParam == VK_MENU || M.wParam == VK_SPACE))
        PeekMessage(&M, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_REMOVE);
      // If CloseQuery refuses, ClosePopupWindow resets the result to mrNone and the loop goes on.
      if (GetModalResult() != mrNone) ClosePopupWindow(true);
      if (!IsOpen()) break;
      Application->HandleMessage();
    }
  }
}

void TkcCustomPopupWindow::ClosePopupWindow(bool AskCloseQuery) {
  if (!IsOpen()) return;
  if (AskCloseQuery && !CloseQuery()) {
    SetModalResult(mrNone);
    return;
  }
  RemoveFromOpen(this);
  DoPopupClosing();
  if (HandleAllocated()) ShowWindow(GetHandle(), SW_HIDE);
  Hide();
  DoPopupClosed();
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  // The opener takes the focus back when its form kept it.
  if (FOpener && !::Destroying(FOpener))
    if (TCustomForm* F = FOpener->GetParentForm();
        F && F->HandleAllocated() && GetFocus() == F->GetHandle() && FOpener->CanFocus())
      FOpener->SetFocus();
}

void TkcCustomPopupWindow::Deactivate() {
  TForm::Deactivate();
  if (DeactivationLocked) return;
  auto& L = Open();
  // Closes from the newest popup back to the one that is now active, sparing popups whose window
  // is disabled. With A, B and C open and A active, C and B go.
  const HWND Active = GetActiveWindow();
  for (size_t I = L.size(); I-- > 0;) {
    if (I >= L.size()) continue;
    TkcCustomPopupWindow* P = L[I];
    if (HandleOf(P) == Active) break;
    if (P->HandleAllocated() && IsWindowEnabled(P->GetHandle())) P->ClosePopupWindow(false);
  }
  if (IsOpen()) ClosePopupWindow(false);
}

void TkcCustomPopupWindow::PaintWindow(HDC DC) {
  ComputeContainerFrame(*FViewInfo, *FStyle, FWidth, FHeight, GetEnabled(), false, false, false);
  // The canvas borrows the DC for this one painting and lets go of it afterwards.
  FFormCanvas->SetHandle(DC);
  FViewInfo->Render(FCanvasWrapper.get());
  FFormCanvas->SetHandle(nullptr);
}

void TkcCustomPopupWindow::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_APP + 0x65:
      DeactivationLocked = true;
      ClosePopupWindow(false);
      DeactivationLocked = false;
      if (FOpener && FOpener->HandleAllocated()) SendMessage(FOpener->GetHandle(), WM_SETFOCUS, 0, 0);
      return;
    // The message carries the focus target as a bare pointer, so the control must still exist when
    // the message is handled.
    case WM_APP + 0x66: OpenPopup(reinterpret_cast<TWinControl*>(Message.WParam)); return;
    case WM_ACTIVATEAPP: return;  // the hooks take care of it
    case WM_ERASEBKGND:
      if (!ErasesPopupBackground()) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_KEYDOWN:
      // While the popup holds the mouse capture, Escape ends the capture and goes no further; the
      // popup stays open.
      if (Message.WParam == VK_ESCAPE && IsOpen() && HandleAllocated() && GetCapture() == GetHandle()) {
        ReleaseCapture();
        return;
      }
      break;
    default: break;
  }
  inherited::Dispatch(Message);
}
