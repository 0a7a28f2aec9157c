// What the bar manager does with the messages of its form's window: floating toolbars
// follow the form's activation, minimizing and hiding (they are top-level windows of
// their own), stay inside the work area when the display changes, come back after the
// form's window was made again; system colours and fonts; F1 on an item.
#include <algorithm>

#include "bars/kdBarDocks.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "lookandfeel/kcControls.h"
#include "platform/win32.h"

namespace {

// The floating bar windows of a manager (visible or not).
std::vector<TkdBarControl*> FloatingWindows(const TkdBarManager* M) {
  std::vector<TkdBarControl*> R;
  TkdBars* Bars = M->GetBars();
  for (int32_t I = 0; Bars && I < Bars->Count(); ++I)
    if (TkdBarControl* W = Bars->GetItem(I)->GetControl(); W && W->IsFloating() && W->HandleAllocated()) R.push_back(W);
  return R;
}

TCustomkdBarControl* BarWindowOf(HWND Window) {
  return Window ? dynamic_cast<TCustomkdBarControl*>(TWinControl::FindControl(Window)) : nullptr;
}

bool FormIsMinimized(TCustomForm* Form) {
  return Form->GetWindowState() == wsMinimized || (Form->HandleAllocated() && IsIconic(Form->GetHandle()));
}

}  // namespace

void TkdBarManager::FormMessage(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TCustomForm* Form = FOwnerForm;
  if (!Form) return;
  if (Form->ComponentState().Contains(csDestroying)) {
    // The layout is written once, when the form's window goes with the form (the manager
    // goes with it too).
    if (Msg != WM_DESTROY || FDesigning || FLayoutWritten) return;
    FLayoutWritten = true;
    WriteStoredLayout();
    return;
  }
  if (IsDestroying()) return;
  switch (Msg) {
    case WM_CREATE: ShowWaitingBars(); break;
    case WM_ACTIVATE: {
      const bool Active = LOWORD(WParam) != WA_INACTIVE;
      if (!Active) {
        // Activating one of our own bar or menu windows keeps the form active.
        TCustomkdBarControl* W = BarWindowOf(reinterpret_cast<HWND>(LParam));
        if (W && W->GetBarManager() == this) break;
      }
      SetFormActive(Active, false, reinterpret_cast<HWND>(LParam));
      break;
    }
    case WM_SYSCOLORCHANGE:
      SysColorChanged();
      if (Form->GetFormStyle() == fsMDIForm)
        for (int32_t I = 0; I < BarManagerList().Count(); ++I) {
          TkdBarManager* M = BarManagerList().GetManager(I);
          if (M != this && M->GetOwnerForm() && M->GetOwnerForm()->GetFormStyle() == fsMDIChild)
            M->FormMessage(Msg, WParam, LParam);
        }
      break;
    case WM_WININICHANGE:
      if (WParam == SPI_SETNONCLIENTMETRICS)
        UpdateSystemFont();
      else if (WParam == SPI_SETWORKAREA)
        KeepFloatingBarsOnScreen();
      break;
    case WM_ACTIVATEAPP:
      if (WParam == 0) {
        SetFormActive(false, false, nullptr);
        if (FSelectedItem) {
          if (TCustomkdBarControl* W = FSelectedItem->Parent(); W && W->HandleAllocated())
            SendMessage(W->GetHandle(), WM_MOUSELEAVE, 0, 0);
        }
        FSelectedItem = nullptr;
      }
      break;
    case WM_WINDOWPOSCHANGING:
      // Hidden with the form even when inactive forms keep their floating bars.
      if (LParam && (reinterpret_cast<const WINDOWPOS*>(LParam)->flags & SWP_HIDEWINDOW))
        SetFormActive(false, true, nullptr);
      break;
    case WM_HELP:
      if (LParam) ShowItemHelp(*reinterpret_cast<const HELPINFO*>(LParam));
      break;
    case WM_DISPLAYCHANGE: KeepFloatingBarsOnScreen(); break;
    case WM_SYSCOMMAND: {
      const WPARAM Command = WParam & 0xFFF0;
      if (Command == SC_CLOSE && FDesigning) CloseMenus();
      if (Command != SC_MINIMIZE && Command != SC_MAXIMIZE && Command != SC_RESTORE && Command != SC_CLOSE) break;
      for (TkdBarControl* W : FloatingWindows(this)) {
        if (!W->GetBar() || !W->GetBar()->GetVisible()) continue;
        if (Command == SC_MINIMIZE || Command == SC_CLOSE) {
          ShowWindow(W->GetHandle(), SW_HIDE);
        } else {
          ShowWindow(W->GetHandle(), SW_SHOWNOACTIVATE);
          UpdateWindow(W->GetHandle());
        }
      }
      break;
    }
    case WM_MDIACTIVATE:
      if (Form->GetFormStyle() == fsMDIChild)
        SetFormActive(Form->HandleAllocated() && reinterpret_cast<HWND>(LParam) == Form->GetHandle(), false, nullptr);
      break;
  }
}

void TkdBarManager::ShowWaitingBars() {
  // Docked bars come back with their dock's window, which the class library makes right
  // after the form's (ShowBarsAgain); floating ones are shown again here, the last added
  // first. A bar that cannot have its window yet stays for its dock to show.
  for (size_t I = FBarsToShowAgain.size(); I-- > 0;) {
    if (I >= FBarsToShowAgain.size()) continue;  // a bar's showing changed the list
    TkdBar* Bar = FBarsToShowAgain[I];
    if (Bar->GetDockingStyle() != dsNone) continue;
    TkdBarControl* W = Bar->GetControl();
    if (Bar->GetVisible() && !(W && W->HandleAllocated())) {
      Bar->SetVisible(false);
      Bar->SetVisible(true);
      W = Bar->GetControl();
      if (!W || !W->HandleAllocated()) continue;
    }
    ForgetBarToShowAgain(Bar);
  }
}

void TkdBarManager::SetFormActive(bool Active, bool Forced, HWND Window) {
  FFormActive = Active;
  ShowFloatingBars(Active, Forced, Window);
}

void TkdBarManager::ShowFloatingBars(bool Active, bool Forced, HWND Window) {
  if (FShowingFloatingBars || !FOwnerForm) return;
  TScopedValue Running(FShowingFloatingBars, true);
  const std::vector<TkdBarControl*> Floating = FloatingWindows(this);
  if (!FHideFloatingBarsWhenInactive && !Forced)
    // The captions show the new state.
    for (TkdBarControl* W : Floating)
      SetWindowPos(W->GetHandle(), nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (Active) {
    if (FormIsMinimized(FOwnerForm)) return;
    // A bar made visible before the form was shown (a layout read at start-up) has no
    // window yet: it gets one now, where the bar was placed.
    for (int32_t I = 0; FBars && I < FBars->Count(); ++I) {
      TkdBarControl* W = FBars->GetItem(I)->GetControl();
      if (!W || !W->IsFloating() || W->HandleAllocated() || !FBars->GetItem(I)->GetVisible()) continue;
      W->HandleNeeded();
      if (W->HandleAllocated()) ShowWindow(W->GetHandle(), SW_SHOWNOACTIVATE);
    }
    for (TkdBarControl* W : Floating)
      if (W->GetBar() && W->GetBar()->GetVisible()) ShowWindow(W->GetHandle(), SW_SHOWNOACTIVATE);
    return;
  }
  HWND FormWindow = FOwnerForm->HandleAllocated() ? FOwnerForm->GetHandle() : nullptr;
  if (Window && FormWindow && GetParent(Window) == FormWindow) return;
  if (TCustomkdBarControl* Open = TCustomkdBarControl::ActiveBarControl(); Open && Open->IsMenuWindow()) {
    TkdBarManager* Owner = Open->GetBarManager();
    bool Close = Owner == this;
    if (!Close && FOwnerForm->GetFormStyle() == fsMDIForm && Owner && Owner->GetOwnerForm() &&
        Owner->GetOwnerForm()->GetFormStyle() == fsMDIChild)
      Close = true;
    if (Close) Open->CloseAll();
  }
  if (!FHideFloatingBarsWhenInactive && !Forced) return;
  if (Window) {
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    TWinControl* Control = TWinControl::FindControl(Window);
    const bool Ours = Process == GetCurrentProcessId();
    const bool AppWindow = Application && Window == Application->GetHandleIfAllocated();
    // Our own bars, menus and hints take the activation without hiding the floating bars.
    if (Ours && !AppWindow && (!Control || !dynamic_cast<TCustomForm*>(Control))) return;
  }
  for (TkdBarControl* W : Floating)
    SetWindowPos(W->GetHandle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  if (FormWindow) SendMessage(FormWindow, WM_NCACTIVATE, FALSE, 0);
}

void TkdBarManager::KeepFloatingBarsOnScreen() {
  if (!FOwnerForm || !FBars) return;
  RECT FR{FOwnerForm->GetLeft(), FOwnerForm->GetTop(), FOwnerForm->GetLeft() + FOwnerForm->GetWidth(),
          FOwnerForm->GetTop() + FOwnerForm->GetHeight()};
  if (FOwnerForm->HandleAllocated()) GetWindowRect(FOwnerForm->GetHandle(), &FR);
  const TRect Work = MonitorWorkAreaAt(TPoint{FR.left + (FR.right - FR.left) / 2, FR.top + (FR.bottom - FR.top) / 2});
  for (int32_t I = 0; I < FBars->Count(); ++I) {
    TkdBar* Bar = FBars->GetItem(I);
    if (Bar->GetDockingStyle() != dsNone || Bar->GetDockControl()) continue;
    TkdBarControl* W = Bar->GetControl();
    const bool HasWindow = W && W->HandleAllocated();
    RECT R{};
    if (HasWindow) {
      GetWindowRect(W->GetHandle(), &R);
    } else {
      const int32_t Frame = FloatFrameWidth();
      R.left = Bar->GetFloatLeft();
      R.top = Bar->GetFloatTop();
      R.right = R.left + Bar->GetFloatClientWidth() + 2 * Frame;
      R.bottom = R.top + Bar->GetFloatClientHeight() + 2 * Frame + GetSystemMetrics(SM_CYSMCAPTION) + 1;
    }
    // Bottom, top, right, left in this order: the top-left corner wins for a bar larger
    // than the work area.
    int32_t DX = 0, DY = 0;
    if (R.bottom > Work.bottom) DY = Work.bottom - R.bottom;
    if (R.top + DY < Work.top) DY = Work.top - R.top;
    if (R.right > Work.right) DX = Work.right - R.right;
    if (R.left + DX < Work.left) DX = Work.left - R.left;
    if (DX == 0 && DY == 0) continue;
    if (HasWindow)
      SetWindowPos(W->GetHandle(), nullptr, R.left + DX, R.top + DY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else {
      Bar->SetFloatLeft(R.left + DX);
      Bar->SetFloatTop(R.top + DY);
    }
  }
}

void TkdBarManager::ShowItemHelp(const HELPINFO& Info) {
  if (FDesigning || Info.iContextType != HELPINFO_WINDOW) return;
  TkdBarItemControl* View = nullptr;
  uint32_t Context = 0;
  if (TCustomkdBarControl* Top = TCustomkdBarControl::ActiveBarControl(); Top && Top->IsMenuWindow()) {
    // The selected entry of the innermost menu, else the entries that opened the menus.
    TCustomkdBarControl* Reached = Top;
    for (TCustomkdBarControl* W = Top; W; W = W->GetParentBarControl()) {
      Reached = W;
      TkdBarItemControl* V = W->GetSelectedControl();
      if (V && V->Item() && V->Item()->GetHelpContext() != 0) {
        View = V;
        break;
      }
    }
    if (!View) {
      HWND ReachedWindow = Reached->HandleAllocated() ? Reached->GetHandle() : nullptr;
      Top->CloseAll();
      Context = ReachedWindow && IsWindow(ReachedWindow) ? GetWindowContextHelpId(ReachedWindow) : 0;
      if (Context != 0 && Application) Application->HelpContext(Context);
      return;
    }
  } else if (TCustomkdBarControl* W = BarWindowOf(static_cast<HWND>(Info.hItemHandle)); W && W->HandleAllocated()) {
    POINT P = Info.MousePos;
    ScreenToClient(W->GetHandle(), &P);
    View = W->ItemControlAtPos(P);
  }
  if (!View || !View->Item()) return;
  const RECT R = View->Parent()->GetItemScreenRect(View);
  const POINT At{(R.left + R.right) / 2, R.bottom};
  Context = View->Item()->GetHelpContext();
  CloseMenus();
  if (Context == 0 || !Application) return;
  const bool HelpIcon = FOwnerForm && FOwnerForm->HandleAllocated() &&
                        (GetWindowLong(FOwnerForm->GetHandle(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
  if (HelpIcon) {
    Application->HelpCommand(HELP_SETPOPUP_POS, static_cast<ULONG_PTR>(MAKELONG(At.x, At.y)));
    Application->HelpCommand(HELP_CONTEXTPOPUP, Context);
  } else {
    Application->HelpContext(Context);
  }
}

void TkdBarManager::WriteStoredLayout() {
  if (StoreInRegistry) WriteLayoutToRegistry(RegistryPath);
  if (StoreInIniFile) WriteLayoutToIni(IniFileName);
}
