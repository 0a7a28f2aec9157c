// VxUnicodeControls: UTF-16 windows under the class library's 8-bit controls, the trap
// that hooks them, the caption holders, and the wide edit.
#include "shell/VxUnicodeControls.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "classlib/Actions.h"
#include "classlib/Clipbrd.h"
#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TWideCaptionHolder)
KLV_CLASS_IMPL(TWinControlTrap)
KLV_CLASS_IMPL(TCustomWideEdit)
KLV_CLASS_IMPL(TWideEdit)

namespace {

// While this is false, windows are created the 8-bit way and texts pass through code page 1251.
bool gUnicodeWindows = true;
// Holders enter in their constructor and leave in their destructor; the list does not own them.
std::vector<TWideCaptionHolder*> gCaptionHolders;
// Traps made for a window being created, or whose window went while the control lives on.
std::vector<TWinControlTrap*> gPendingTraps;
// Set by CreateUnicodeWindow while the window is being made, because the first messages of a
// window do not tell which control it belongs to. Despite the name it can be any TWinControl.
TWinControl* gWideEditBeingCreated = nullptr;
constexpr const char* kTrapProp = "KlvWideTrap";

// The class library's default window procedure of a control, which the trap replaces.
struct TWinControlAccess : TWinControl {
  static WNDPROC& DefProcOf(TWinControl* C) { return C->*(&TWinControlAccess::FDefWndProc); }
};

// Lossy: two different UTF-16 texts can have the same 8-bit form, so equal results do not prove
// equal texts. The caption holders exist to keep what is lost here.
std::string AnsiOf(const std::u16string& S) { return klv::platform::Utf16ToCp1251Lossy(S); }

std::u16string WideOf(const std::string& S) { return klv::platform::Cp1251ToUtf16(S); }

// A text that has no valid UTF-8 form goes through the 8-bit code page instead, so it is degraded
// rather than dropped.
std::string Utf8Of(const std::u16string& S) {
  return klv::platform::Utf16ToUtf8(S).value_or(klv::platform::Cp1251ToUtf8(AnsiOf(S)));
}

std::u16string WideOfUtf8(const std::string& S) { return klv::platform::Utf8ToUtf16(S).value_or(u""); }

// The low byte of GetVersion is the major version and the next one the minor: 5.1 and 5.2 match,
// while 5.0 (Windows 2000) does not.
bool IsWinXPOr2003() {
  const DWORD V = GetVersion();
  return (V & 0xFF) == 5 && ((V >> 8) & 0xFF) >= 1;
}

// The window property is the only link from a window to its trap; null means the window has no
// trap at the moment.
TWinControlTrap* TrapOf(HWND Wnd) { return static_cast<TWinControlTrap*>(GetProp(Wnd, kTrapProp)); }

LRESULT TrapPlatformProcStub(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (TWinControlTrap* T = TrapOf(Wnd)) return T->PlatformProc(Msg, W, L);
  return DefWindowProcW(Wnd, Msg, W, L);
}

// Stands in the control's default procedure field, so it gets what the class library passes on
// after its own handling, whereas TrapPlatformProcStub sees messages first.
LRESULT TrapDefaultProcStub(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (TWinControlTrap* T = TrapOf(Wnd)) return T->DefaultProc(Msg, W, L);
  return DefWindowProcW(Wnd, Msg, W, L);
}

// The first procedure of every window of a ".UnicodeClass": binds the window to the
// control being made and hands it to the class library's own procedure.
LRESULT UnicodeInitWndProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  TWinControl* C = gWideEditBeingCreated;
  if (!C) return DefWindowProcW(Wnd, Msg, W, L);
  // A trap left from the control's previous window is reused if there is one. It goes back on the
  // pending list so that SubClassUnicodeControl finds the same trap once creation is over.
  gPendingTraps.push_back(TakeTrap(C));
  // Later messages go straight to the class library's procedure; the one that arrived here is
  // passed on by hand below, or it would be lost.
  SetWindowLongPtrW(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&klvControlWndProc));
  // A child window without an id gets its own handle as id, which keeps siblings distinct.
  if ((GetWindowLongPtrW(Wnd, GWL_STYLE) & WS_CHILD) && GetWindowLongPtrW(Wnd, GWLP_ID) == 0)
    SetWindowLongPtrW(Wnd, GWLP_ID, reinterpret_cast<LONG_PTR>(Wnd));
  return CallWindowProcW(&klvControlWndProc, Wnd, Msg, W, L);
}

bool IsBeingDestroyed(TComponent* C) { return C->GetComponentState().Contains(csDestroying); }

}  // namespace

bool UnicodeWindowsAvailable() { return gUnicodeWindows; }
void SetUnicodeWindowsAvailable(bool Value) { gUnicodeWindows = Value; }

// For example, NT version 5 gives "MS Shell Dlg 2", while NT version 4 and systems outside the NT
// family give "MS Shell Dlg".
std::string ShellDlgFontName(bool NTFamily, uint32_t MajorVersion) {
  return NTFamily && MajorVersion > 4 ? "MS Shell Dlg 2" : "MS Shell Dlg";
}

// ---------------------------------------------------------------------------------------
// Caption holders

TWideCaptionHolder::TWideCaptionHolder(TControl* AControl) : TComponent(nullptr), FControl(AControl) {
  // The holder has no owner; the control's free notification is what ends its life.
  if (FControl) FControl->FreeNotification(this);
  gCaptionHolders.push_back(this);
}

TWideCaptionHolder::~TWideCaptionHolder() {
  std::erase(gCaptionHolders, this);
  if (FControl) FControl->RemoveFreeNotification(this);
}

// FControl is cleared before the holder frees itself, so the destructor does not call back into
// the dying control. Nothing may touch the holder after the Free.
void TWideCaptionHolder::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControl) {
    FControl = nullptr;
    TObject::Free(this);
  }
}

TWideCaptionHolder* FindCaptionHolder(TControl* Control) {
  for (TWideCaptionHolder* H : gCaptionHolders)
    if (H->Control() == Control) return H;
  return nullptr;
}

// Creating holders through this function keeps one per control; the constructor registers the new
// one, so the next lookup finds it.
static TWideCaptionHolder* HolderFor(TControl* Control) {
  TWideCaptionHolder* H = FindCaptionHolder(Control);
  return H ? H : new TWideCaptionHolder(Control);
}

// The holder's text counts as current as long as its 8-bit form equals the control's text. If the
// class library changed "Open" to "Save", the forms differ and the caption becomes "Save";
// otherwise the richer UTF-16 text stays.
std::u16string SyncHolderCaption(TWideCaptionHolder* Holder, const std::string& AnsiText) {
  if (AnsiOf(Holder->Caption) != AnsiText) Holder->Caption = WideOf(AnsiText);
  return Holder->Caption;
}

// HandleAllocated is asked before GetHandle, so that a mere question about the text does not
// depend on a window being there.
static bool HasUnicodeWindow(TControl* Control) {
  auto* W = dynamic_cast<TWinControl*>(Control);
  return W && W->HandleAllocated() && IsWindowUnicode(W->GetHandle());
}

std::u16string GetWideText(TControl* Control) {
  if (!UnicodeWindowsAvailable()) return WideOf(Control->GetText());
  if (HasUnicodeWindow(Control)) {
    HWND H = static_cast<TWinControl*>(Control)->GetHandle();
    const int N = GetWindowTextLengthW(H);
    // One unit more than the length leaves room for the terminator, and the string is then cut to
    // what was really copied: for "abc" the buffer has 4 units and ends with 3.
    std::u16string S(static_cast<size_t>(std::max(N, 0)) + 1, u'\0');
    S.resize(static_cast<size_t>(std::max(GetWindowTextW(H, S.data(), static_cast<int>(S.size())), 0)));
    return S;
  }
  // No UTF-16 window: the holder's text, unless the class library changed the text since.
  if (TWideCaptionHolder* H = FindCaptionHolder(Control)) return SyncHolderCaption(H, Control->GetText());
  return WideOf(Control->GetText());
}

void SetWideText(TControl* Control, const std::u16string& Text) {
  const std::string Ansi = AnsiOf(Text);
  if (!UnicodeWindowsAvailable()) {
    Control->SetText(Ansi);
    return;
  }
  if (!dynamic_cast<TWinControl*>(Control)) {
    TWideCaptionHolder* H = HolderFor(Control);
    // Brings the holder up to the text the control shows now, so the comparison below does not run
    // against an outdated caption.
    SyncHolderCaption(H, Control->GetText());
    if (Text == H->Caption) return;
    // A text that 8 bits cannot hold may have the same 8-bit form as the one shown: the
    // control must still see a change.
    if (!WideSameLocale(Text, WideOf(Ansi)) && Control->GetText() == Ansi) Control->SetText("");
    // The caption is stored before SetText, so a handler that reads the wide text during the
    // change already finds the new one.
    H->Caption = Text;
    Control->SetText(Ansi);
    return;
  }
  if (HasUnicodeWindow(Control)) {
    if (GetWideText(Control) != Text) {
      auto* W = static_cast<TWinControl*>(Control);
      SetWindowTextW(W->GetHandle(), Text.c_str());
      // SetWindowTextW goes to the window and bypasses the control's SetText, so the change is
      // announced by hand.
      W->Perform(CM_TEXTCHANGED, 0, 0);
    }
    return;
  }
  // The window is not there yet or is an 8-bit one. SubClass later moves the holder's text into
  // the UTF-16 window.
  HolderFor(Control)->Caption = Text;
  Control->SetText(Ansi);
}

// CompareString answers 1, 2 or 3 for less, equal and greater, so subtracting 2 gives -1, 0 or 1.
// A failed call answers 0 and thus gives -2, which WideSameLocale takes as not equal.
int WideCompareLocale(const std::u16string& S1, const std::u16string& S2) {
  if (UnicodeWindowsAvailable())
    return CompareStringW(LOCALE_USER_DEFAULT, 0, S1.c_str(), static_cast<int>(S1.size()), S2.c_str(),
                          static_cast<int>(S2.size())) -
           2;
  const std::string A1 = AnsiOf(S1), A2 = AnsiOf(S2);
  return CompareStringA(LOCALE_USER_DEFAULT, 0, A1.c_str(), static_cast<int>(A1.size()), A2.c_str(),
                        static_cast<int>(A2.size())) -
         2;
}

bool WideSameLocale(const std::u16string& S1, const std::u16string& S2) { return WideCompareLocale(S1, S2) == 0; }

// ---------------------------------------------------------------------------------------
// Characters past the 8-bit key handling

void EncodeWideChar(TMessage& Message) {
  // The 8-bit key handling looks at the low byte, so a character above 0xFF moves to the high word
  // and leaves 0xFF as a marker: 0x0416 becomes 0x041600FF, while 0x41 stays as it is. A high word
  // already present is first folded in as the upper byte, so 0x00040016 also counts as 0x0416.
  if (Message.Msg != WM_CHAR) throw EAssertionFailed("Assertion failure");
  const auto W = static_cast<uint32_t>(Message.WParam);
  uint32_t High = W >> 16;
  uint16_t Code = static_cast<uint16_t>(W & 0xFFFF);
  if (High != 0) Code = static_cast<uint16_t>(Code | (High << 8));
  if (Code > 0xFF) {
    High = Code;
    Code = 0xFF;
  }
  Message.WParam = static_cast<WPARAM>((High << 16) | Code);
}

// Reverses EncodeWideChar: 0x041600FF gives 0x0416 again. A genuine 0xFF has an empty high word
// and stays 0xFF, which is how the two are told apart.
void DecodeWideChar(TMessage& Message) {
  if (Message.Msg != WM_CHAR) throw EAssertionFailed("Assertion failure");
  const auto W = static_cast<uint32_t>(Message.WParam);
  const uint32_t High = W >> 16;
  uint32_t Code = W & 0xFFFF;
  if (High != 0 && Code == 0xFF) Code = High;
  Message.WParam = static_cast<WPARAM>(Code);
}

// ---------------------------------------------------------------------------------------
// The trap

TWinControlTrap::TWinControlTrap(TWinControl* AControl) : TComponent(nullptr), FControl(AControl) {
  if (FControl) FControl->FreeNotification(this);
}

TWinControlTrap::~TWinControlTrap() {
  std::erase(gPendingTraps, this);
  // The property is removed only if it still names this trap, as another trap may have taken the
  // window over.
  if (FWindow && TrapOf(FWindow) == this) RemoveProp(FWindow, kTrapProp);
  if (FControl) FControl->RemoveFreeNotification(this);
}

void TWinControlTrap::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FControl) return;
  FControl = nullptr;
  // Inside PlatformProc the object is still in use further up the stack, so it is only marked here
  // and freed when the outermost call ends.
  if (FProcDepth > 0)
    FFreePending = true;
  else
    TObject::Free(this);
}

// Takes the newest pending trap of the control off the list, or makes a new one. Reusing it
// matters when a window is recreated: the old trap may still sit in the control's WindowProc
// chain.
TWinControlTrap* TakeTrap(TWinControl* Control) {
  for (auto It = gPendingTraps.rbegin(); It != gPendingTraps.rend(); ++It) {
    if ((*It)->Control() == Control) {
      TWinControlTrap* T = *It;
      // The base of a reverse iterator points one element further on, so stepping first gives the
      // forward iterator to the same element.
      gPendingTraps.erase(std::next(It).base());
      return T;
    }
  }
  return new TWinControlTrap(Control);
}

// Both old procedures are saved before they are replaced, and the property is set before the new
// procedure goes in, because the stub finds its trap through the property. The text comes last,
// when the whole chain stands.
void TWinControlTrap::SubClass(const std::string& AnsiCaption) {
  FWindow = FControl->GetHandle();
  FOldPlatformProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(FWindow, GWLP_WNDPROC));
  FOldDefaultProc = TWinControlAccess::DefProcOf(FControl);
  SetProp(FWindow, kTrapProp, this);
  SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TrapPlatformProcStub));
  TWinControlAccess::DefProcOf(FControl) = &TrapDefaultProcStub;
  HookWindowProc();
  TWideCaptionHolder* H = FindCaptionHolder(FControl);
  // A holder has the text set before the window existed or saved from the previous window, so it
  // wins over the 8-bit caption.
  SetWideText(FControl, H ? H->Caption : WideOf(AnsiCaption));
}

void TWinControlTrap::HookWindowProc() {
  // Hooking a second time would make FOldWindowProc lead back to this trap, and messages would
  // circle without end.
  if (IsHooked()) return;
  FOldWindowProc = FControl->WindowProc;
  FControl->WindowProc = MakeEvent(this, &TWinControlTrap::WindowProcHook);
}

bool TWinControlTrap::IsHooked() {
  if (FControl->WindowProc == MakeEvent(static_cast<TControl*>(FControl), &TControl::WndProc)) return false;
  if (FControl->WindowProc == MakeEvent(this, &TWinControlTrap::WindowProcHook)) return true;
  // Somebody hooked the control after this trap: is this trap further down the chain?
  TScopedValue<bool> Probe(FProbing, true);
  FProbeSeen = false;
  TMessage M;
  // Sends an empty message down the chain. If this trap is in it, WindowProcHook recognises Msg 0
  // during a probe and sets FProbeSeen; this relies on the later hooks passing the message on.
  FControl->WindowProc(M);
  return FProbeSeen;
}

void TWinControlTrap::UnSubClass() {
  if (!FControl) return;
  // Saves the text while the window can still be read, so that SubClass can restore it in the next
  // window.
  if (!IsBeingDestroyed(FControl)) HolderFor(FControl)->Caption = GetWideText(FControl);
  const TWndMethod Hook = MakeEvent(this, &TWinControlTrap::WindowProcHook);
  // Unhooks only when this trap is on top. If someone hooked later, their saved pointer still
  // leads here, so the trap stays in the chain and WindowProcHook copes without a window.
  if (FControl->WindowProc == Hook) FControl->WindowProc = FOldWindowProc;
  TWinControlAccess::DefProcOf(FControl) = FOldDefaultProc;
  if (FWindow) {
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOldPlatformProc));
    if (TrapOf(FWindow) == this) RemoveProp(FWindow, kTrapProp);
  }
  FWindow = nullptr;
  // A design-time trap is freed once PlatformProc unwinds; others wait for the control's next
  // window. For a control being destroyed nothing is queued, since Notification frees the trap.
  if (DesignTimeWindow)
    FFreePending = true;
  else if (!IsBeingDestroyed(FControl))
    gPendingTraps.push_back(this);
}

LRESULT TWinControlTrap::PlatformProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Window and procedure are copied first, because UnSubClass clears FWindow on WM_DESTROY and the
  // message must still reach the old procedure.
  const HWND Wnd = FWindow;
  const WNDPROC Proc = FOldPlatformProc;
  ++FProcDepth;
  // Messages can nest, so the depth is counted and a pending free waits for the outermost call. It
  // runs after the old procedure has returned.
  TScopeExit Done([this] {
    --FProcDepth;
    if (FProcDepth == 0 && FFreePending) TObject::Free(this);
  });
  if (Msg == WM_DESTROY) UnSubClass();
  // Tells WindowProcHook that the next message it sees came through the window and was not sent by
  // the class library directly.
  FLastPlatformMessage = Msg;
  return CallWindowProcW(Proc, Wnd, Msg, WParam, LParam);
}

void TWinControlTrap::WindowProcHook(TMessage& Message) {
  if (Message.Msg == 0 && FProbing) {
    FProbeSeen = true;
    return;
  }
  if (!FControl) return;
  // Without a window there is nothing to convert, so the control's own procedure takes the message
  // directly.
  if (!FControl->HandleAllocated()) {
    FControl->WndProc(Message);
    return;
  }
  // Read and cleared at once, so the mark covers a single message. Zero means that the class
  // library called WindowProc itself.
  const UINT Last = FLastPlatformMessage;
  FLastPlatformMessage = 0;
  const bool TextMessage = Message.Msg == WM_SETTEXT || Message.Msg == WM_GETTEXT || Message.Msg == WM_GETTEXTLENGTH;
  if (Last != 0 || !TextMessage) {
    if (Message.Msg == WM_CHAR) EncodeWideChar(Message);
    if (FOldWindowProc) FOldWindowProc(Message);
    return;
  }
  // The class library's own text message, not through the window: the platform converts
  // between its 8-bit text and the window's UTF-16 text.
  Message.Result = SendMessage(FControl->GetHandle(), Message.Msg, Message.WParam, Message.LParam);
}

LRESULT TWinControlTrap::DefaultProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_NOTIFYFORMAT: {
      const auto Other = reinterpret_cast<HWND>(WParam);
      // The answer decides whether the other window's notifications come as UTF-16 or 8-bit
      // structures. A window still being created for the current control also counts as UTF-16.
      const bool Wide = UnicodeWindowsAvailable() &&
                        (IsWindowUnicode(Other) || (gWideEditBeingCreated && gWideEditBeingCreated->HandleAllocated() &&
                                                    gWideEditBeingCreated->GetHandle() == Other));
      return Wide ? NFR_UNICODE : NFR_ANSI;
    }
    case WM_CHAR: {
      TMessage M{Msg, WParam, LParam, 0};
      // Undoes the encoding made in WindowProcHook, so the window class's own procedure gets the
      // plain UTF-16 unit.
      DecodeWideChar(M);
      return CallWindowProcW(FOldDefaultProc, FWindow, Msg, M.WParam, LParam);
    }
    case WM_IME_CHAR:
      // On these systems the IME character is turned into WM_CHAR here. For an edit inside a combo
      // box it is posted and handled later; elsewhere it is sent at once.
      if (IsWinXPOr2003()) {
        char Cls[256] = {}, ParentCls[256] = {};
        GetClassName(FWindow, Cls, sizeof Cls);
        if (HWND P = GetParent(FWindow)) GetClassName(P, ParentCls, sizeof ParentCls);
        if (std::string(Cls).find("Edit") != std::string::npos &&
            std::string(ParentCls).find("Combo") != std::string::npos)
          return PostMessageW(FWindow, WM_CHAR, WParam, LParam);
        return SendMessageW(FWindow, WM_CHAR, WParam, LParam);
      }
      break;
  }
  return CallWindowProcW(FOldDefaultProc, FWindow, Msg, WParam, LParam);
}

void SubClassUnicodeControl(TWinControl* Control, const std::string& AnsiCaption, bool DesignTimeWindow) {
  if (!Control->HandleAllocated() || !IsWindowUnicode(Control->GetHandle()))
    throw Exception("Pelmar Internal Error: SubClassUnicodeControl.Control is not Unicode.");
  // Normally this is the trap that UnicodeInitWndProc queued during creation.
  TWinControlTrap* T = TakeTrap(Control);
  T->SubClass(AnsiCaption);
  T->DesignTimeWindow = DesignTimeWindow;
}

void CreateUnicodeWindow(TWinControl* Control, const TCreateParams& Params, const std::string& BaseClassName,
                         const TCreateWindowFunc& CreateWindow, bool DesignTimeWindow) {
  if (!UnicodeWindowsAvailable()) {
    CreateWindow(Params);
    return;
  }
  WNDCLASSW Base{};
  const std::u16string BaseName = WideOf(BaseClassName);
  // Set before the window is made, since messages arrive during creation. With a known base class
  // its UTF-16 procedure becomes the default; an empty or unknown name gives DefWindowProcW.
  TWinControlAccess::DefProcOf(Control) =
      !BaseClassName.empty() && GetClassInfoW(Params.WindowClass.hInstance, BaseName.c_str(), &Base) ? Base.lpfnWndProc
                                                                                                     : &DefWindowProcW;

  // The control's own UTF-16 class.
  const std::u16string ClassName = WideOf(Params.WinClassName + ".UnicodeClass");
  const WNDPROC Wanted = DesignTimeWindow ? &klvControlWndProc : &UnicodeInitWndProc;
  WNDCLASSW Existing{};
  bool Registered = GetClassInfoW(Params.WindowClass.hInstance, ClassName.c_str(), &Existing);
  // A class registered earlier for the other mode has the wrong first procedure, so it is removed
  // and registered anew.
  if (Registered && Existing.lpfnWndProc != Wanted) {
    UnregisterClassW(ClassName.c_str(), Params.WindowClass.hInstance);
    Registered = false;
  }
  if (!Registered) {
    WNDCLASSW Wc{};
    Wc.style = Params.WindowClass.style;
    Wc.lpfnWndProc = Wanted;
    Wc.cbClsExtra = Params.WindowClass.cbClsExtra;
    Wc.cbWndExtra = Params.WindowClass.cbWndExtra;
    Wc.hInstance = Params.WindowClass.hInstance;
    Wc.hIcon = Params.WindowClass.hIcon;
    Wc.hCursor = Params.WindowClass.hCursor;
    Wc.hbrBackground = Params.WindowClass.hbrBackground;
    const char* Menu = Params.WindowClass.lpszMenuName;
    // A menu name may be a number in pointer form, which is passed through unchanged; only real
    // text is converted. MenuName must live until RegisterClassW has read it.
    const std::u16string MenuName = Menu && !IS_INTRESOURCE(Menu) ? WideOf(Menu) : std::u16string();
    Wc.lpszMenuName = !Menu ? nullptr : IS_INTRESOURCE(Menu) ? reinterpret_cast<LPCWSTR>(Menu) : MenuName.c_str();
    Wc.lpszClassName = ClassName.c_str();
    if (!RegisterClassW(&Wc)) RaiseLastOSError(GetLastError());
  }

  TCreateParams P = Params;
  P.WinClassName = AnsiOf(ClassName);
  P.Caption.clear();  // the text comes with the subclassing, as UTF-16
  {
    // Limited to the creation call, so UnicodeInitWndProc sees the control only while its window
    // is being made; the former value returns even if creation throws.
    TScopedValue<TWinControl*> Creating(gWideEditBeingCreated, Control);
    CreateWindow(P);
  }
  if (!Control->HandleAllocated()) RaiseLastOSError(GetLastError());
  // Passes the caption from the original Params, because the copy's was cleared.
  SubClassUnicodeControl(Control, Params.Caption, DesignTimeWindow);
}

// ---------------------------------------------------------------------------------------
// TCustomWideEdit

TCustomWideEdit::TCustomWideEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  // In UTF-8 mode the editor's positions are byte offsets, while window messages count UTF-16
  // units; UnitsOfBytes and BytesOfUnits translate between the two.
  FEditor.SetUtf8(UnicodeWindowsAvailable());
}

void TCustomWideEdit::CreateWindowHandle(const TCreateParams& Params) {
  if (!Wide()) {
    TCustomEdit::CreateWindowHandle(Params);
    return;
  }
  // With the empty base class name the default procedure is DefWindowProcW: the edit draws and
  // edits by itself instead of building on a system class.
  CreateUnicodeWindow(this, Params, "", [this](const TCreateParams& P) { TCustomEdit::CreateWindowHandle(P); });
}

std::u16string TCustomWideEdit::GetTextW() { return GetWideText(this); }
void TCustomWideEdit::SetTextW(const std::u16string& Value) { SetWideText(this, Value); }

// Posted rather than sent, so the selection is set after the messages already waiting in the
// queue.
void TCustomWideEdit::SetSelectionPosted(int32_t Start, int32_t End) {
  if (!HandleAllocated()) return;
  HWND H = GetHandle();
  if (IsWindowUnicode(H))
    PostMessageW(H, EM_SETSEL, static_cast<WPARAM>(Start), static_cast<LPARAM>(End));
  else
    PostMessage(H, EM_SETSEL, static_cast<WPARAM>(Start), static_cast<LPARAM>(End));
}

std::u16string TCustomWideEdit::EditorTextW() const {
  return Wide() ? WideOfUtf8(FEditor.Text()) : WideOf(FEditor.Text());
}

// Converts the text before the offset and counts its units. For "Жa", stored as three bytes, 2
// bytes give 1 unit and 3 bytes give 2. An offset inside a character may not convert, and the
// count is then 0.
size_t TCustomWideEdit::UnitsOfBytes(size_t Bytes) const {
  if (!Wide()) return Bytes;
  return WideOfUtf8(FEditor.Text().substr(0, std::min(Bytes, FEditor.Size()))).size();
}

// For a surrogate pair followed by "a", 1 unit would split the pair and steps back to 0 bytes,
// while 2 units give 4 bytes. Counts past the end are limited to the text.
size_t TCustomWideEdit::BytesOfUnits(size_t Units) const {
  if (!Wide()) return std::min(Units, FEditor.Size());
  const std::u16string W = EditorTextW();
  Units = std::min(Units, W.size());
  // Never between the halves of a pair.
  if (Units > 0 && Units < W.size() && W[Units] >= 0xDC00 && W[Units] < 0xE000) --Units;
  return Utf8Of(W.substr(0, Units)).size();
}

void TCustomWideEdit::SetFromWide(const std::u16string& Value) {
  FText = AnsiOf(Value);  // before the change is told, so its handlers read the new text
  // The inherited method is named explicitly: this class's own ProgramText leads back to
  // SetFromWide and would recurse.
  TCustomEdit::ProgramText(Utf8Of(Value));
  Invalidate();
}

void TCustomWideEdit::TypeTextW(const std::u16string& Value) {
  if (!Wide()) {
    TypeText(AnsiOf(Value));
    return;
  }
  TypeText(Utf8Of(Value));
}

std::u16string TCustomWideEdit::GetSelTextW() const {
  return Wide() ? WideOfUtf8(FEditor.SelText()) : WideOf(FEditor.SelText());
}

void TCustomWideEdit::SetSelTextW(const std::u16string& Value) {
  // Named explicitly for the same reason: the SetSelText of this class calls SetSelTextW.
  TCustomEdit::SetSelText(Wide() ? Utf8Of(Value) : AnsiOf(Value));
}

std::string TCustomWideEdit::GetSelText() const { return AnsiOf(GetSelTextW()); }
void TCustomWideEdit::SetSelText(const std::string& Value) { SetSelTextW(WideOf(Value)); }

void TCustomWideEdit::CopyToClipboardW() {
  if (!Wide()) {
    CopyToClipboard();
    return;
  }
  const std::u16string S = WideOfUtf8(FEditor.CopyText(GetPasswordChar() != 0));
  // An empty copy leaves the clipboard as it is. The size is in bytes and includes the terminator,
  // so "ab" takes 6.
  if (!S.empty()) Clipboard()->SetBuffer(CF_UNICODETEXT, S.c_str(), (S.size() + 1) * sizeof(char16_t));
}

void TCustomWideEdit::CutToClipboardW() {
  if (!Wide()) {
    CutToClipboard();
    return;
  }
  if (GetReadOnly() || GetPasswordChar()) return;
  CopyToClipboardW();
  ClearSelection();
}

void TCustomWideEdit::PasteFromClipboardW() {
  if (!Wide()) {
    PasteFromClipboard();
    return;
  }
  const std::string Bytes = Clipboard()->GetBuffer(CF_UNICODETEXT);
  std::u16string S(Bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(S.data(), Bytes.data(), S.size() * sizeof(char16_t));
  // The clipboard block can be larger than the text, so it ends at the first zero; without one,
  // find answers npos and the whole block is kept.
  S.resize(std::min(S.size(), S.find(u'\0')));
  TypeText(FEditor.PasteText(Utf8Of(S)));
}

// The standard cut, copy and paste actions are caught here so that they move UTF-16 text; other
// actions stay with the inherited code.
bool TCustomWideEdit::ExecuteAction(TBasicAction* Action) {
  if (Wide() && dynamic_cast<TEditCut*>(Action))
    CutToClipboardW();
  else if (Wide() && dynamic_cast<TEditCopy*>(Action))
    CopyToClipboardW();
  else if (Wide() && dynamic_cast<TEditPaste*>(Action))
    PasteFromClipboardW();
  else
    return TCustomEdit::ExecuteAction(Action);
  return true;
}

void TCustomWideEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Wide() && (Key == VK_INSERT || (Key == VK_DELETE && Shift.Contains(ssShift)))) {
    // Skips TCustomEdit's key handling, which would do the same clipboard work in its own way.
    // Ctrl+Insert copies, Shift+Insert pastes and Shift+Delete cuts; setting Key to 0 marks it as
    // handled.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == VK_DELETE)
      CutToClipboardW();
    else if (Shift.Contains(ssCtrl))
      CopyToClipboardW();
    else if (Shift.Contains(ssShift))
      PasteFromClipboardW();
    Key = 0;
    return;
  }
  TCustomEdit::KeyDown(Key, Shift);
}

void TCustomWideEdit::StoreText() {
  if (!Wide()) {
    TCustomEdit::StoreText();
    return;
  }
  FText = AnsiOf(EditorTextW());
}

void TCustomWideEdit::ProgramText(const std::string& Value) {
  if (!Wide()) {
    TCustomEdit::ProgramText(Value);
    return;
  }
  SetFromWide(WideOf(Value));
}

void TCustomWideEdit::Dispatch(TMessage& Message) {
  if (!Wide()) {
    TCustomEdit::Dispatch(Message);
    return;
  }
  // Messages that reach the window come in their UTF-16 form (the window is a UTF-16 one).
  switch (Message.Msg) {
    case WM_SETTEXT:
      SetFromWide(Message.LParam ? std::u16string(reinterpret_cast<LPCWSTR>(Message.LParam)) : std::u16string());
      Message.Result = TRUE;
      return;
    case WM_GETTEXT: {
      Message.Result = 0;
      // WParam counts the terminator too: with 4 and the text "hello", three units and a zero are
      // written and the result is 3.
      if (!Message.LParam || Message.WParam == 0) return;
      const std::u16string T = EditorTextW();
      const size_t N = std::min<size_t>(Message.WParam - 1, T.size());
      std::copy_n(T.data(), N, reinterpret_cast<char16_t*>(Message.LParam));
      reinterpret_cast<char16_t*>(Message.LParam)[N] = 0;
      Message.Result = static_cast<LRESULT>(N);
      return;
    }
    case WM_GETTEXTLENGTH: Message.Result = static_cast<LRESULT>(EditorTextW().size()); return;
    case WM_COPY: CopyToClipboardW(); return;
    case WM_CUT: CutToClipboardW(); return;
    case WM_PASTE: PasteFromClipboardW(); return;
    case CM_TEXTCHANGED: {
      // The class library's 8-bit text changed: the holder keeps what 8 bits lose.
      Invalidate();
      // If the 8-bit forms agree, the change came from the wide side and the editor already has
      // the fuller text; replacing it would lose characters.
      if (AnsiOf(EditorTextW()) == FText) return;
      std::u16string W = WideOf(FText);
      if (TWideCaptionHolder* H = FindCaptionHolder(this); H && AnsiOf(H->Caption) == FText) W = H->Caption;
      SetFromWide(W);
      return;
    }
    case EM_SETSEL: {
      const auto A = static_cast<int32_t>(Message.WParam), B = static_cast<int32_t>(Message.LParam);
      const size_t Units = EditorTextW().size();
      // A start of -1 drops the selection and leaves the caret where it is. A negative end means
      // the end of the text, so 0 and -1 select everything.
      if (A == -1) {
        FEditor.MoveCaret(FEditor.Caret(), false);
      } else {
        const size_t From = BytesOfUnits(static_cast<size_t>(std::max(A, 0)));
        const size_t To = B < 0 ? FEditor.Size() : BytesOfUnits(std::min<size_t>(static_cast<size_t>(B), Units));
        FEditor.SetSel(From, To);
      }
      UpdateCaret();
      Invalidate();
      return;
    }
    case EM_GETSEL: {
      const auto A = static_cast<DWORD>(UnitsOfBytes(FEditor.SelStart()));
      const auto B = static_cast<DWORD>(UnitsOfBytes(FEditor.SelEnd()));
      if (Message.WParam) *reinterpret_cast<DWORD*>(Message.WParam) = A;
      if (Message.LParam) *reinterpret_cast<DWORD*>(Message.LParam) = B;
      // The packed result has 16 bits per position, so larger values stop at 65535; the pointers
      // receive the full numbers.
      Message.Result =
          MAKELONG(static_cast<WORD>(std::min<DWORD>(A, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(B, 0xFFFF)));
      return;
    }
    case WM_CHAR: {
      // The trap handed the character on as 0xFF with the character in the high word.
      TMessage Copy = Message;
      if (Copy.WParam >> 16) DecodeWideChar(Copy);
      // The inherited handling carries an 8-bit key, so the full character waits here for KeyPress
      // and is cleared afterwards, so that a later KeyPress does not pick it up.
      FWideKey = static_cast<char16_t>(Copy.WParam & 0xFFFF);
      TCustomEdit::Dispatch(Message);
      FWideKey = 0;
      return;
    }
    default: TCustomEdit::Dispatch(Message);
  }
}

void TCustomWideEdit::KeyPress(char& Key) {
  if (Wide() && (Key == 3 || Key == 22 || Key == 24)) {  // Ctrl+C, Ctrl+V, Ctrl+X
    TCustomControl::KeyPress(Key);
    if (Key == 3) CopyToClipboardW();
    if (Key == 22) PasteFromClipboardW();
    if (Key == 24) CutToClipboardW();
    Key = 0;
    return;
  }
  // The cast matters because char can be signed: the marker 0xFF would otherwise be -1 and pass
  // for a control character. FWideKey is 0 when no WM_CHAR is being handled.
  if (!Wide() || static_cast<uint8_t>(Key) < 32 || FWideKey < 32) {
    TCustomEdit::KeyPress(Key);
    return;
  }
  // The class library's handlers see the 8-bit form; the edit types the character itself.
  TCustomControl::KeyPress(Key);
  // A handler that set Key to 0 has refused the character. Otherwise Key is cleared and the full
  // character is typed below.
  if (Key == 0) return;
  Key = 0;
  const char16_t C = FWideKey;
  // Characters beyond 0xFFFF come as two messages. The first half waits in FHighSurrogate, because
  // half a pair has no UTF-8 form; a second half without a first is dropped.
  if (C >= 0xD800 && C < 0xDC00) {
    FHighSurrogate = C;
    return;
  }
  if (C >= 0xDC00 && C < 0xE000) {
    const char16_t High = FHighSurrogate;
    FHighSurrogate = 0;
    if (High) TypeTextW(std::u16string{High, C});
    return;
  }
  FHighSurrogate = 0;
  TypeTextW(std::u16string(1, C));
}

// One password character stands for each UTF-16 unit, so positions in the shown text match those
// in the real one.
std::u16string TCustomWideEdit::Shown() const {
  const std::u16string T = EditorTextW();
  return GetPasswordChar() ? std::u16string(T.size(), static_cast<char16_t>(static_cast<uint8_t>(GetPasswordChar())))
                           : T;
}

// Count is in bytes of the editor's text and is turned into units before measuring. The old font
// goes back into the screen DC before it is released.
int32_t TCustomWideEdit::TextWidth(int32_t Count) const {
  if (!Wide()) return TCustomEdit::TextWidth(Count);
  const size_t Units = UnitsOfBytes(static_cast<size_t>(std::max(Count, 0)));
  if (Units == 0) return 0;
  const std::u16string S = Shown();
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  SIZE Sz{};
  GetTextExtentPoint32W(DC, S.c_str(), static_cast<int>(std::min(Units, S.size())), &Sz);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return Sz.cx;
}

void TCustomWideEdit::DrawShown(HDC DC, int32_t X, int32_t Y, size_t From, size_t To) const {
  if (!Wide()) {
    TCustomEdit::DrawShown(DC, X, Y, From, To);
    return;
  }
  const std::u16string S = Shown();
  // Both byte offsets become unit positions limited to the shown text, and an empty range draws
  // nothing.
  const size_t A = std::min(UnitsOfBytes(From), S.size()), B = std::min(UnitsOfBytes(To), S.size());
  if (A < B) TextOutW(DC, X, Y, S.c_str() + A, static_cast<int>(B - A));
}
