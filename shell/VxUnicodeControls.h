// VxUnicodeControls: controls that show and edit UTF-16 text while the class library
// around them keeps its 8-bit (Windows-1251) texts. A control's window is made from a
// UTF-16 window class (platform/win32_unicode.h); a TWinControlTrap hooks the window's
// procedure, the control's default procedure and its message handler, so that the class
// library's own text messages are converted by the platform and a typed character above
// U+00FF passes the class library's 8-bit key handling as 0xFF with the character kept
// in the high word. TCustomWideEdit is the single-line edit built this way; the explorer
// combo box's edit and the explorer tree's in-place editor stand on it.
//
// Linux notes: the platform is NT-family (5.1), so the UTF-16 path is the one taken; the
// 8-bit fallback stays for tests (SetUnicodeWindowsAvailable). The class library's
// TCustomEdit draws itself on the shared editing core, so the wide edit keeps its text in
// that core as UTF-8 and the "EDIT" base class of the window is not used: the default
// window procedure is DefWindowProcW. The default font: on an NT system above version 4
// the module's rule names "MS Shell Dlg 2" (ShellDlgFontName); the class library's own
// default face maps to the same sans face here, so it is kept and nothing is changed at
// start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "classlib/Component.h"
#include "classlib/Controls.h"
#include "classlib/StdCtrls.h"
#include "platform/win32.h"
#include "platform/win32_unicode.h"

// Whether windows may be UTF-16 ones (true on this platform). Tests switch it off to see
// the 8-bit fallback; controls made while it is off stay 8-bit.
bool UnicodeWindowsAvailable();
void SetUnicodeWindowsAvailable(bool Value);

// The face the module would give every font made without a name: "MS Shell Dlg 2" on an
// NT-family system whose major version is above 4, else "MS Shell Dlg".
std::string ShellDlgFontName(bool NTFamily, uint32_t MajorVersion);

// Keeps a control's UTF-16 text while the control has no window (or is not a window
// control). Frees itself when its control is freed; all live in one process-wide list.
class TWideCaptionHolder : public TComponent {
  KLV_CLASS(TWideCaptionHolder, TComponent)
 public:
  explicit TWideCaptionHolder(TControl* AControl);
  ~TWideCaptionHolder() override;
  TControl* Control() const { return FControl; }
  std::u16string Caption;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TControl* FControl;
};

// The holder of a control, or nullptr.
TWideCaptionHolder* FindCaptionHolder(TControl* Control);
// When the holder's Caption in 8 bits differs from the 8-bit text (it was changed through
// the class library), Caption becomes that text; answers Caption.
std::u16string SyncHolderCaption(TWideCaptionHolder* Holder, const std::string& AnsiText);

std::u16string GetWideText(TControl* Control);
void SetWideText(TControl* Control, const std::u16string& Text);

// -1, 0 or 1 by the user's locale; the same for the same texts.
int WideCompareLocale(const std::u16string& S1, const std::u16string& S2);
bool WideSameLocale(const std::u16string& S1, const std::u16string& S2);

// WM_CHAR's character past the class library's 8-bit handling and back. Any other
// message raises EAssertionFailed ("Assertion failure").
void EncodeWideChar(TMessage& Message);
void DecodeWideChar(TMessage& Message);

// One per subclassed control: hooks the window's procedure, the control's default window
// procedure and its message handler (see the file's head).
class TWinControlTrap : public TComponent {
  KLV_CLASS(TWinControlTrap, TComponent)
 public:
  explicit TWinControlTrap(TWinControl* AControl);
  ~TWinControlTrap() override;

  void SubClass(const std::string& AnsiCaption);
  void UnSubClass();
  bool IsHooked();

  TWinControl* Control() const { return FControl; }
  HWND Window() const { return FWindow; }
  bool DesignTimeWindow = false;

  // The control's message handler while hooked.
  void WindowProcHook(TMessage& Message);
  LRESULT PlatformProc(UINT Msg, WPARAM WParam, LPARAM LParam);
  LRESULT DefaultProc(UINT Msg, WPARAM WParam, LPARAM LParam);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void HookWindowProc();
  TWinControl* FControl;
  HWND FWindow = nullptr;
  WNDPROC FOldPlatformProc = nullptr;
  WNDPROC FOldDefaultProc = nullptr;
  TWndMethod FOldWindowProc;
  UINT FLastPlatformMessage = 0;
  int32_t FProcDepth = 0;
  bool FFreePending = false;
  bool FProbing = false;
  bool FProbeSeen = false;
};

// The trap of a control waiting on the pending list, taken off it, or a new one.
TWinControlTrap* TakeTrap(TWinControl* Control);
// The control's window must be a UTF-16 window, else Exception "Pelmar Internal Error:
// SubClassUnicodeControl.Control is not Unicode.".
void SubClassUnicodeControl(TWinControl* Control, const std::string& AnsiCaption, bool DesignTimeWindow = false);
// Makes the control's window from its creation parameters as a UTF-16 window of the class
// "<Params.WinClassName>.UnicodeClass" (BaseClassName's procedure as the default one,
// DefWindowProcW without it) and subclasses it. CreateWindow is the class library's own
// making of a window from parameters (TWinControl::CreateWindowHandle of the control):
// it gets the parameters with the UTF-16 class. Without UTF-16 windows CreateWindow gets
// Params as they are. Failures raise EOSError.
using TCreateWindowFunc = std::function<void(const TCreateParams& Params)>;
void CreateUnicodeWindow(TWinControl* Control, const TCreateParams& Params, const std::string& BaseClassName,
                         const TCreateWindowFunc& CreateWindow, bool DesignTimeWindow = false);

// A single-line edit of UTF-16 text. The class library's 8-bit text (GetText, SetText)
// and this class's GetSelText/SetSelText are in Windows-1251; the W forms carry the text
// itself. SelStart and SelLength count bytes of the editing core (UTF-8); EM_SETSEL and
// EM_GETSEL on the window count UTF-16 units, as for any edit window.
class TCustomWideEdit : public TCustomEdit {
  KLV_CLASS(TCustomWideEdit, TCustomEdit)
 public:
  explicit TCustomWideEdit(TComponent* AOwner);

  std::u16string GetTextW();
  void SetTextW(const std::u16string& Value);
  // Posts EM_SETSEL (Start, End in UTF-16 units) to the window: the selection changes
  // once the messages before it are done (a drop-down closing, a text just set).
  void SetSelectionPosted(int32_t Start, int32_t End);
  // The text as UTF-16 as the edit holds it, window or not.
  std::u16string EditorTextW() const;
  std::u16string GetSelTextW() const;
  void SetSelTextW(const std::u16string& Value);
  // Hide TCustomEdit's, which would hand out and take the core's UTF-8 bytes.
  std::string GetSelText() const;
  void SetSelText(const std::string& Value);
  // Inserts Value at the caret as typing does (MaxLength and ReadOnly apply).
  void TypeTextW(const std::u16string& Value);
  // The clipboard as UTF-16 text (CF_UNICODETEXT), which the class library's 8-bit
  // clipboard calls of TCustomEdit cannot carry; the keys and edit actions use these.
  void CopyToClipboardW();
  void CutToClipboardW();
  void PasteFromClipboardW();
  bool ExecuteAction(TBasicAction* Action) override;

 protected:
  void CreateWindowHandle(const TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void KeyPress(char& Key) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void StoreText() override;
  void ProgramText(const std::string& Value) override;
  int32_t TextWidth(int32_t Count) const override;
  void DrawShown(HDC DC, int32_t X, int32_t Y, size_t From, size_t To) const override;

 private:
  std::u16string Shown() const;
  bool Wide() const { return FEditor.Utf8(); }
  void SetFromWide(const std::u16string& Value);
  size_t BytesOfUnits(size_t Units) const;
  size_t UnitsOfBytes(size_t Bytes) const;
  char16_t FWideKey = 0;        // the character of the WM_CHAR being handled
  char16_t FHighSurrogate = 0;  // the first half of a character outside the basic plane
  bool FStoring = false;
};

class TWideEdit : public TCustomWideEdit {
  KLV_CLASS(TWideEdit, TCustomWideEdit)
 public:
  explicit TWideEdit(TComponent* AOwner) : TCustomWideEdit(AOwner) {}
};
