// The command bars' keyboard, mouse and call-window hooks and the key routing behind them.
#include "bars/kdBarHooks.h"

#include <cctype>
#include <string>

#include "bars/kdBarCategories.h"
#include "bars/kdBarCustForm.h"
#include "bars/kdBarEditItems.h"
#include "bars/kdBarHints.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "platform/win32.h"

namespace {

// The hooks' state, for the one thread that owns the forms.
struct THookState {
  HHOOK Keyboard = nullptr;
  HHOOK Mouse = nullptr;
  HHOOK CallWnd = nullptr;
  bool AltAlone = false;
  bool KeyForwarded = false;
  uint16_t ForwardedKey = 0;
  bool CaptionButtonHeld = false;
  bool KeyFromItemView = false;
  bool InMouseHook = false;
  bool InCallWndHook = false;
};

THookState& State() {
  static THookState S;
  return S;
}

bool KeyIsDown(int Key) { return (GetAsyncKeyState(Key) & 0x8000) != 0; }
// The keyboard hook runs as its key is taken from the queue, so the thread's state is the
// one that key was typed in. The keyboard's state now may be that of keys typed later:
// keys typed ahead (Alt+E, Down, Enter before the menu showed) must read as typed.
bool KeyWasDown(int Key) { return GetKeyState(Key) < 0; }

// The window the hooks see a message for may belong to no control of ours.
TCustomkdBarControl* BarControlOfWindow(HWND Window) {
  auto* C = dynamic_cast<TCustomkdBarControl*>(TWinControl::FindControl(Window));
  return C && IsLiveBarControl(C) ? C : nullptr;
}

// The deepest window under the cursor.
HWND WindowAtCursor(POINT& Cursor) {
  GetCursorPos(&Cursor);
  return WindowFromPoint(Cursor);
}

// A control's form, for the popup-menu links: the form that owns the control's window.
TCustomForm* FormOfControl(TWinControl* Control) { return Control ? GetParentForm(Control) : nullptr; }

// The focused control and the popup-menu links of its form's manager.
TkdBarPopupMenuLinks* FocusedLinks(TWinControl*& Control, HWND& Focus) {
  Focus = GetFocus();
  Control = Focus ? TWinControl::FindControl(Focus) : nullptr;
  TkdBarManager* M = ManagerOfForm(FormOfControl(Control));
  return M ? M->GetPopupMenuLinks() : nullptr;
}

bool ShowFocusedControlPopup() {
  TWinControl* Control = nullptr;
  HWND Focus = nullptr;
  TkdBarPopupMenuLinks* Links = FocusedLinks(Control, Focus);
  return Links && Links->ShowPopup(Control, Focus, POINT{-1, -1});
}

bool FocusedControlShortCut(TkdShortCut ShortCut) {
  TWinControl* Control = nullptr;
  HWND Focus = nullptr;
  TkdBarPopupMenuLinks* Links = FocusedLinks(Control, Focus);
  return Links && Links->IsShortCut(Control, ShortCut);
}

// The selected view of the window hosts the focused window (an edit view being typed in).
bool SelectedViewHoldsFocus(TCustomkdBarControl* Window) {
  if (!Window->GetSelectedControl() || !Window->HandleAllocated()) return false;
  HWND Focus = GetFocus();
  return Focus && IsChild(Window->GetHandle(), Focus);
}

void EnterMainMenu(TkdBarManager* Manager) {
  TkdBarControl* Menu = Manager->GetMainMenuControl();
  if (!Menu || !Menu->HandleAllocated() || !IsWindowVisible(Menu->GetHandle())) return;
  TkdBarItemLink* First = Menu->GetItemLinks() ? Menu->GetItemLinks()->GetFirstSelectable() : nullptr;
  // Entered afresh: the first entry is selected, not opened as after an earlier press.
  Menu->DropDownMode = false;
  Menu->EnterKeyboardMode(First ? First->GetControl() : nullptr);
}

bool IsButtonDownMessage(UINT Msg) {
  switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK: return true;
  }
  return false;
}

// Right and middle button messages: outside the open menus they are swallowed, so that a
// right click beside a menu neither closes it nor opens a context menu behind it.
bool IsRightOrMiddleMessage(UINT Msg) {
  switch (Msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_NCMBUTTONDBLCLK: return true;
  }
  return false;
}

// The manager of the window runs the drag of a menu's detach bar, which takes its own input.
bool DetachingMenu(TCustomkdBarControl* Window) {
  TkdBarManager* M = Window->GetBarManager();
  return M && M->IsDetachingMenu();
}

bool IsKeyboardModeToolbar(TCustomkdBarControl* Window) {
  auto* Bar = dynamic_cast<TkdBarControl*>(Window);
  TkdBarManager* M = Bar ? Bar->GetBarManager() : nullptr;
  return M && M->GetKeyboardModeBar() == Bar;
}

// The item view being edited in the open chain (a field of a toolbar in keyboard mode or
// of a menu), none when nobody edits.
TkdBarWinControl* EditedViewInChain() {
  for (TCustomkdBarControl* W = TCustomkdBarControl::ActiveBarControl(); W; W = W->GetParentBarControl())
    if (auto* V = dynamic_cast<TkdBarWinControl*>(W->GetSelectedControl()); V && V->IsEditing()) return V;
  return nullptr;
}

// Whether a mouse message belongs to the item being edited rather than lying outside the
// bars: the drop-down window of a combo (a list, a calendar, a tree) floats over the screen
// apart from the bar windows, yet a click on it is the combo's own; and a release taken by
// the field or the drop-down while it holds the mouse (a spin button or a calendar arrow let
// go off it) ends that press, not the edit.
bool MessageOfEditedItem(UINT Msg, HWND Target) {
  TkdBarWinControl* V = EditedViewInChain();
  if (!V) return false;
  HWND Drop = nullptr;
  if (auto* Combo = dynamic_cast<TCustomkdBarComboControl*>(V); Combo && Combo->GetDroppedDown())
    if (TCustomkdBarCombo* Item = Combo->Combo()) Drop = Item->GetDropDownWindow();
  POINT Cursor{};
  if (Drop && IsWindowVisible(Drop) && IsChildWindowOf(WindowAtCursor(Cursor), Drop)) return true;
  const bool LeftUp = Msg == WM_LBUTTONUP || Msg == WM_NCLBUTTONUP;
  const HWND Capture = GetCapture();
  if (!LeftUp || !Capture || Capture != Target) return false;
  return (V->GetWindow() && IsChildWindowOf(Capture, V->GetWindow())) || (Drop && IsChildWindowOf(Capture, Drop));
}

// Closes the open chains while the message is a press outside them (or a release outside
// any item of a chain that a release would not otherwise end).
void CloseMenusForMouse(UINT Msg, HWND Target) {
  for (;;) {
    TCustomkdBarControl* Top = TCustomkdBarControl::ActiveBarControl();
    if (!Top) return;
    const bool LeftUp = Msg == WM_LBUTTONUP || Msg == WM_NCLBUTTONUP;
    const bool Closes = IsButtonDownMessage(Msg) || (LeftUp && !ItemViewAtMouse() && !Top->IsCustomizing() &&
                                                     (IsKeyboardModeToolbar(Top) || Top->GetParentBarControl()));
    if (!Closes || MouseOverOpenMenu() || MessageOfEditedItem(Msg, Target)) return;
    Top->CloseAll();
    if (TCustomkdBarControl::ActiveBarControl() == Top) return;  // nothing closed: stop
  }
}

// A right click on a control of a form with a manager opens the control's linked menu.
bool RightClickPopup(const MOUSEHOOKSTRUCT& Data) {
  TWinControl* Control = TWinControl::FindControl(Data.hwnd);
  if (!Control || !Control->GetEnabled()) return false;
  TkdBarManager* M = ManagerOfForm(FormOfControl(Control));
  TkdBarPopupMenuLinks* Links = M ? M->GetPopupMenuLinks() : nullptr;
  return Links && Links->ShowPopup(Control, Data.hwnd, Data.pt);
}

// The deepest visible window at a screen point below the top-level window of Hit, disabled
// ones included (the bars of a disabled document form lie inside it).
HWND DeepestWindowAt(HWND Hit, POINT Screen) {
  HWND W = Hit ? GetAncestor(Hit, GA_ROOT) : nullptr;
  while (W) {
    POINT P = Screen;
    ScreenToClient(W, &P);
    HWND Child = ChildWindowFromPointEx(W, P, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (!Child || Child == W) break;
    W = Child;
  }
  return W;
}

// A press on a document form that the Customize dialog serves arrives at the disabled
// frame: it is taken as the document form's own, with the disabled window's hit-test code.
void CustomizedMDIChildInput(UINT& Msg, MOUSEHOOKSTRUCT& Data) {
  TkdBarCustomizingForm* Dialog = CustomizingForm();
  TkdBarManager* M = Dialog ? Dialog->GetBarManager() : nullptr;
  TCustomForm* Child = M ? M->GetOwnerForm() : nullptr;
  if (!Child || Child->GetFormStyle() != fsMDIChild || Child->ComponentState().Contains(csDesigning) ||
      !Child->HandleAllocated())
    return;
  HWND Client = GetParent(Child->GetHandle());
  if (!Client || GetParent(Client) != Data.hwnd || !IsFormWindow(Data.hwnd)) return;
  POINT P = Data.pt;
  ScreenToClient(Client, &P);
  if (ChildWindowFromPointEx(Client, P, CWP_SKIPINVISIBLE) != Child->GetHandle()) return;
  if (Msg >= WM_MOUSEMOVE && Msg <= WM_MBUTTONDBLCLK) Msg = Msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
  Data.hwnd = Child->GetHandle();
  Data.wHitTestCode = static_cast<UINT>(HTERROR);
}

// The bar under the cursor that takes the input of a form disabled for customizing: the
// first bar of the customizing manager whose window is the deepest window at the cursor,
// while the Customize dialog is the active window. Tells the bar where the cursor is.
TCustomkdBarControl* CustomizingBarUnderCursor(UINT Msg, MOUSEHOOKSTRUCT& Data) {
  if (static_cast<LRESULT>(static_cast<int32_t>(Data.wHitTestCode)) != HTERROR || !IsFormWindow(Data.hwnd))
    return nullptr;
  TkdBarManager* M = ManagerOfFormWindow(Data.hwnd);
  if (!M || !M->IsCustomizing()) M = BarManagerList().CustomizingManager();
  TkdBarCustomizingForm* Dialog = CustomizingForm();
  if (!M || !M->IsCustomizing() || !Dialog || !Dialog->HandleAllocated() || GetActiveWindow() != Dialog->GetHandle())
    return nullptr;
  POINT Cursor{};
  HWND Under = DeepestWindowAt(WindowAtCursor(Cursor), Cursor);
  TkdBars* Bars = M->GetBars();
  for (int32_t I = 0; I < Bars->Count(); ++I) {
    TkdBarControl* W = Bars->GetItem(I)->GetControl();
    if (!W || !W->HandleAllocated() || W->GetHandle() != Under) continue;
    Data.hwnd = W->GetHandle();
    Data.wHitTestCode = static_cast<UINT>(SendMessage(
        Data.hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(Data.pt.x), static_cast<WORD>(Data.pt.y))));
    SendMessage(Data.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(Data.hwnd),
                MAKELPARAM(static_cast<WORD>(Data.wHitTestCode), static_cast<WORD>(Msg)));
    return W;
  }
  return nullptr;
}

// Hands a message of the disabled form to the bar window as its own client message.
void SendRedirectedMouseMessage(TCustomkdBarControl* Bar, UINT Msg, POINT Screen) {
  if (Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCMBUTTONDBLCLK) Msg = Msg - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
  POINT P = Screen;
  ScreenToClient(Bar->GetHandle(), &P);
  if (Msg != WM_MOUSEMOVE)
    if (TkdBarCustomizingForm* Dialog = CustomizingForm(); Dialog && Dialog->HandleAllocated())
      SetForegroundWindow(Dialog->GetHandle());
  const bool Swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  WPARAM Keys = 0;
  if (KeyIsDown(VK_CONTROL)) Keys |= MK_CONTROL;
  if (KeyIsDown(Swapped ? VK_RBUTTON : VK_LBUTTON)) Keys |= MK_LBUTTON;
  if (KeyIsDown(Swapped ? VK_LBUTTON : VK_RBUTTON)) Keys |= MK_RBUTTON;
  if (KeyIsDown(VK_MBUTTON)) Keys |= MK_MBUTTON;
  if (KeyIsDown(VK_SHIFT)) Keys |= MK_SHIFT;
  SendMessage(Bar->GetHandle(), Msg, Keys, MAKELPARAM(static_cast<WORD>(P.x), static_cast<WORD>(P.y)));
}

bool IsMDIClientWindow(HWND Window) {
  char Name[32] = {};
  const int N = Window ? GetClassName(Window, Name, sizeof(Name)) : 0;
  std::string S(Name, N > 0 ? static_cast<size_t>(N) : 0);
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S == "MDICLIENT";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Installation

void InstallBarHooks(TkdBarManager* Manager) {
  TkdBarManagerList& L = BarManagerList();
  bool Listed = false;
  for (int32_t I = 0; I < L.Count(); ++I) Listed |= L.GetManager(I) == Manager;
  if (!Listed) L.Add(Manager);
  CreateBarHintWindow();
  THookState& S = State();
  if (!S.Keyboard) S.Keyboard = SetWindowsHookEx(WH_KEYBOARD, BarKeyboardHook, nullptr, GetCurrentThreadId());
  if (!S.Mouse) S.Mouse = SetWindowsHookEx(WH_MOUSE, BarMouseHook, nullptr, GetCurrentThreadId());
  if (!S.CallWnd) S.CallWnd = SetWindowsHookEx(WH_CALLWNDPROC, BarCallWndProcHook, nullptr, GetCurrentThreadId());
}

void RemoveBarHooks(TkdBarManager* Manager) {
  BarManagerList().Remove(Manager);
  if (BarManagerList().Count() > 0) return;
  THookState& S = State();
  for (HHOOK* H : {&S.CallWnd, &S.Mouse, &S.Keyboard}) {
    if (*H) UnhookWindowsHookEx(*H);
    *H = nullptr;
  }
  S.AltAlone = S.KeyForwarded = false;
  FreeBarHintWindow();
}

bool BarHooksInstalled() {
  const THookState& S = State();
  return S.Keyboard && S.Mouse && S.CallWnd;
}

void SetBarCaptionButtonHeld(bool Value) { State().CaptionButtonHeld = Value; }
void SetBarKeyFromItemView(bool Value) { State().KeyFromItemView = Value; }

// ---------------------------------------------------------------------------------------
// Small services

TShiftState CurrentShiftState() {
  TShiftState S;
  if (KeyWasDown(VK_SHIFT)) S.Include(ssShift);
  if (KeyWasDown(VK_MENU)) S.Include(ssAlt);
  if (KeyWasDown(VK_CONTROL)) S.Include(ssCtrl);
  return S;
}

bool AnyKeyDown() {
  // Called for Alt's release, which the thread's state still holds down.
  for (int K = 1; K < 256; ++K)
    if (K != VK_MENU && K != VK_LMENU && K != VK_RMENU && KeyWasDown(K)) return true;
  return false;
}

TCustomForm* FormOfWindow(HWND Window) {
  return Window ? dynamic_cast<TCustomForm*>(TWinControl::FindControl(Window)) : nullptr;
}

bool IsFormWindow(HWND Window) { return FormOfWindow(Window) != nullptr; }

HWND TopLevelFormWindow(HWND Window) {
  HWND Found = nullptr;
  for (HWND W = Window; W; W = GetParent(W))
    if (IsFormWindow(W)) Found = W;
  return Found;
}

TkdBarManager* ManagerOfFormWindow(HWND Window) {
  // Asked for every message sent on the thread: the window's control is compared with the
  // managers' forms as it is, without first asking whether it is a form at all.
  const TWinControl* Control = TWinControl::FindControl(Window);
  if (!Control) return nullptr;
  const TkdBarManagerList& L = BarManagerList();
  for (int32_t I = 0; I < L.Count(); ++I)
    if (const TCustomForm* Form = L.GetManager(I)->GetOwnerForm(); Form && Form == Control) return L.GetManager(I);
  return nullptr;
}

bool IsChildWindowOf(HWND Child, HWND Parent) {
  for (HWND W = Child; W; W = GetParent(W))
    if (W == Parent) return true;
  return false;
}

void ManagersForKey(TkdBarManager*& Own, TkdBarManager*& Effective) {
  Own = Effective = nullptr;
  HWND Active = GetActiveWindow();
  TCustomForm* Form = FormOfWindow(Active);
  if (!Form || !IsWindowEnabled(Active) || Form->ComponentState().Contains(csDesigning)) return;
  if (Form->GetFormStyle() == fsMDIForm && Form->GetActiveMDIChild()) Form = Form->GetActiveMDIChild();
  Own = ManagerOfForm(Form);
  if (!Own) {
    if (auto* ParentForm = dynamic_cast<TCustomForm*>(Form->GetParent())) Own = ManagerOfForm(ParentForm);
  }
  Effective = Own;
  TCustomForm* MainForm = Application ? Application->GetMainForm() : nullptr;
  TkdBarManager* MainManager = ManagerOfForm(MainForm);
  if (Form->GetFormStyle() == fsMDIChild) {
    if (MainManager) Effective = MainManager;
  } else if ((Form->GetFormStyle() == fsNormal || Form->GetFormStyle() == fsStayOnTop) && !Own && MainManager &&
             MainManager->AllowCallFromAnotherForm && MainForm->HandleAllocated() &&
             IsWindowEnabled(MainForm->GetHandle())) {
    Effective = MainManager;
  }
  if (!Own) Own = Effective;
}

bool IsBarShortCut(TkdBarManager* Manager, TkdShortCut ShortCut) {
  if (!Manager || ShortCut == 0) return false;
  TkdBar* Main = Manager->GetMainMenuBar();
  if (Main && Main->IsShortCut(ShortCut)) return true;
  TkdBars* Bars = Manager->GetBars();
  for (int32_t I = 0; I < Bars->Count(); ++I) {
    TkdBar* Bar = Bars->GetItem(I);
    if (Bar != Main && Bar->GetVisible() && Bar->IsShortCut(ShortCut)) return true;
  }
  return false;
}

TkdBarItemLink* FindManagerAccel(TkdBarManager* Manager, uint16_t Key, TShiftState Shift) {
  if (!Manager) return nullptr;
  TkdBar* Main = Manager->GetMainMenuBar();
  if (Main)
    if (TkdBarItemLink* L = Main->GetItemLinks()->FindAccel(Key, Shift, nullptr)) return L;
  TkdBars* Bars = Manager->GetBars();
  for (int32_t I = 0; I < Bars->Count(); ++I) {
    TkdBar* Bar = Bars->GetItem(I);
    if (Bar == Main || !Bar->GetVisible()) continue;
    if (TkdBarItemLink* L = Bar->GetItemLinks()->FindAccel(Key, Shift, nullptr)) return L;
  }
  return nullptr;
}

bool ProcessShortCut(uint16_t Key) {
  TShiftState Shift = CurrentShiftState();
  const TkdShortCut Cut = ShortCut(Key, Shift);
  if (FocusedControlShortCut(Cut)) return true;
  TkdBarManager *Own = nullptr, *Effective = nullptr;
  ManagersForKey(Own, Effective);
  if (IsBarShortCut(Effective, Cut)) return true;
  if (Own != Effective && IsBarShortCut(Own, Cut)) return true;
  if (!Shift.Contains(ssAlt)) return false;

  // Menu accelerators: Alt with the key that the caption marks.
  Shift.Exclude(ssAlt);
  TkdBarItemLink* Link = FindManagerAccel(Effective, Key, Shift);
  if (!Link && Own != Effective) Link = FindManagerAccel(Own, Key, Shift);
  if (!Link || !Link->GetItem() || !Link->GetItem()->GetEnabled()) return false;
  TkdBarItemControl* View = Link->GetControl();
  auto* Window = dynamic_cast<TkdBarControl*>(Link->GetBarControl());
  if (!View || !Window) return false;
  // A second search from the match comes back to it when no other link shares the key.
  const bool Unique = Link->GetLinks()->FindAccel(Key, Shift, Link) == Link;
  if (!View->CanClick() || !Unique) {
    // A unique key on a menu's opener opens its menu as Down on the selected opener does:
    // selected first without opening, whatever an earlier press left.
    const bool Opens = Unique && View->IsExpandable();
    if (Opens) Window->DropDownMode = false;
    Window->EnterKeyboardMode(View);
    if (Opens && Window->HandleAllocated()) SendMessage(Window->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
    return true;
  }
  if (View->IsExpandable()) {
    Window->DropDownMode = true;
    Window->EnterKeyboardMode(View);
  }
  View->ControlClick(false);
  return true;
}

bool MouseOverOpenMenu() {
  POINT P{};
  TCustomkdBarControl* W = BarControlOfWindow(WindowAtCursor(P));
  return W && W->IsInActiveChain();
}

TkdBarItemControl* ItemViewAtMouse() {
  POINT P{};
  // The deepest window may be a part of an item view (an edit item's field): its bar
  // window is the nearest ancestor that is one.
  TCustomkdBarControl* W = nullptr;
  for (HWND H = WindowAtCursor(P); H && !W; H = GetAncestor(H, GA_PARENT)) W = BarControlOfWindow(H);
  if (!W || !W->HandleAllocated()) return nullptr;
  ScreenToClient(W->GetHandle(), &P);
  return W->ItemControlAtPos(P);
}

// ---------------------------------------------------------------------------------------
// The hooks

LRESULT BarKeyboardHook(int Code, WPARAM WParam, LPARAM LParam) {
  THookState& S = State();
  LRESULT Result = 0;
  const auto Key = static_cast<uint16_t>(WParam & 0xFF);
  const bool Up = (static_cast<DWORD>(LParam) & 0x80000000u) != 0;
  if (S.CaptionButtonHeld) {
    Result = 1;
  } else if (Code < 0 || WParam == VK_PROCESSKEY) {
    // input-method keys are the input method's
  } else if (S.KeyForwarded && Up && Key == S.ForwardedKey) {
    // the key-up of a key whose key-down went to a menu (and may have closed it)
    S.KeyForwarded = false;
    Result = 1;
  } else if (TCustomkdBarControl* Menu = TCustomkdBarControl::ActiveBarControl(); Menu && !DetachingMenu(Menu)) {
    if (!Menu->IsCustomizing()) {
      if (!SelectedViewHoldsFocus(Menu)) {
        if (!Up) {
          S.KeyForwarded = true;
          S.ForwardedKey = Key;
        }
        // The flag stays until the key's release comes through here, however soon it was
        // typed: the release of Enter that chose a command is not the next window's.
        if (Menu->HandleAllocated()) SendMessage(Menu->GetHandle(), Up ? WM_KEYUP : WM_KEYDOWN, WParam, LParam);
        Result = 1;
      }
    } else if (Key == VK_ESCAPE && Menu->HandleAllocated() && GetCapture() == Menu->GetHandle()) {
      ReleaseCapture();
      Result = 1;
    }
  } else if (!GetCapture()) {
    const TShiftState Shift = CurrentShiftState();
    if ((Up && Key == VK_APPS) || (!Up && Key == VK_F10 && Shift == TShiftState{ssShift})) {
      if (ShowFocusedControlPopup()) Result = 1;
    }
    TkdBarManager *Own = nullptr, *Effective = nullptr;
    if (Result == 0) ManagersForKey(Own, Effective);
    if (Effective && !Effective->IsCustomizingOrDesigning() && !Effective->InKeyboardMode()) {
      if (!Up) {
        if (Key == VK_MENU) {
          S.AltAlone = true;
        } else {
          S.AltAlone = false;
          if (ProcessShortCut(Key)) Result = 1;
        }
      } else if (Effective->GetMainMenuBar()) {
        const bool AltAlone = Key == VK_MENU && S.AltAlone && !AnyKeyDown();
        const bool F10 = Key == VK_F10 && Effective->UseF10ForMenu && Shift.Empty();
        S.AltAlone = false;
        if (AltAlone || F10) {
          EnterMainMenu(Effective);
          Result = 1;
        }
      } else {
        S.AltAlone = false;
      }
    }
  }
  if (S.KeyFromItemView) return 0;
  const LRESULT Next = CallNextHookEx(S.Keyboard, Code, WParam, LParam);
  return Result ? Result : Next;
}

LRESULT BarMouseHook(int Code, WPARAM WParam, LPARAM LParam) {
  THookState& S = State();
  LRESULT Result = 0;
  auto Msg = static_cast<UINT>(WParam);
  auto* Data = reinterpret_cast<MOUSEHOOKSTRUCT*>(LParam);
  if (!S.InMouseHook && Code >= 0 && Data) {
    TScopedValue<bool> Busy(S.InMouseHook, true);
    // The input of a form the Customize dialog disabled reaches the bars on it.
    MOUSEHOOKSTRUCT Target = *Data;
    CustomizedMDIChildInput(Msg, Target);
    TCustomkdBarControl* Redirect = CustomizingBarUnderCursor(Msg, Target);
    if (TCustomkdBarControl* Top = TCustomkdBarControl::ActiveBarControl()) {
      if (IsRightOrMiddleMessage(Msg) && !ItemViewAtMouse() && !MouseOverOpenMenu()) {
        Result = 1;
      } else if (!DetachingMenu(Top)) {
        CloseMenusForMouse(Msg, Data->hwnd);
        if (!IsWindow(Data->hwnd) || !IsWindowVisible(Data->hwnd)) Result = 1;
      }
    }
    if (Result == 0 && Redirect && IsLiveBarControl(Redirect)) {
      SendRedirectedMouseMessage(Redirect, Msg, Target.pt);
      Result = 1;
    } else if (Result == 0 && (Msg == WM_RBUTTONUP || Msg == WM_NCRBUTTONUP) && RightClickPopup(*Data)) {
      Result = 1;
    }
  }
  const LRESULT Next = CallNextHookEx(S.Mouse, Code, WParam, LParam);
  return Result ? Result : Next;
}

LRESULT BarCallWndProcHook(int Code, WPARAM WParam, LPARAM LParam) {
  THookState& S = State();
  auto* Data = reinterpret_cast<CWPSTRUCT*>(LParam);
  if (Code >= 0 && Data && !S.InCallWndHook) {
    TScopedValue<bool> Busy(S.InCallWndHook, true);
    HWND Window = Data->hwnd;
    // Help asked for while a menu is open is the menu's form's, wherever the focus is.
    if (Data->message == WM_HELP) {
      TCustomkdBarControl* Menu = TCustomkdBarControl::ActiveBarControl();
      TkdBarManager* M = Menu ? Menu->GetBarManager() : nullptr;
      TCustomForm* Form = M ? M->GetOwnerForm() : nullptr;
      if (Form && Form->HandleAllocated() && TopLevelFormWindow(Window) != Form->GetHandle())
        Window = Form->GetHandle();
    }
    if (TkdBarManager* M = ManagerOfFormWindow(Window)) {
      M->FormMessage(Data->message, Data->wParam, Data->lParam);
    } else if (Data->message == WM_ACTIVATE && !BarControlOfWindow(Window)) {
      HWND Parent = GetParent(Window);
      if (TkdBarManager* PM = ManagerOfFormWindow(Parent); PM && IsWindowVisible(Parent))
        PM->FormMessage(Data->message, Data->wParam, Data->lParam);
    }
  }
  // The Customize dialog is shown and hidden with its form.
  if (Code >= 0 && Data && Data->message == WM_WINDOWPOSCHANGED && Data->lParam) {
    const auto* Pos = reinterpret_cast<const WINDOWPOS*>(Data->lParam);
    if (Pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
      CustomizingFormFollowForm(Data->hwnd, (Pos->flags & SWP_SHOWWINDOW) != 0);
  }
  const UINT Msg = Data ? Data->message : 0;
  const HWND Window = Data ? Data->hwnd : nullptr;
  const LRESULT Next = CallNextHookEx(S.CallWnd, Code, WParam, LParam);
  if (Code >= 0 && (Msg == WM_DESTROY || Msg == WM_CHILDACTIVATE || Msg == WM_MDIACTIVATE) && IsWindow(Window)) {
    HWND Client = GetParent(Window);
    if (Client && IsMDIClientWindow(Client))
      if (TkdBarManager* M = ManagerOfFormWindow(GetParent(Client))) M->MDIChildChanged(Window);
  }
  return Next;
}
