// Forms and the application: TScrollingWinControl, TCustomForm/TForm (showing, closing,
// modal loops, the active control, keyboard preview and dialog keys), TApplication (the
// message loop, idle handling, exceptions shown in the standard error box, hints,
// calls queued from worker threads), TScreen and TMouse.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Controls.h"
#include "classlib/Exceptions.h"

class TForm;
class TCustomForm;
class THintWindow;
class TStrings;
class TMainMenu;

enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TTileMode { tbHorizontal, tbVertical };
constexpr WPARAM MDITILE_VERTICAL = 0x0000, MDITILE_HORIZONTAL = 0x0001, MDITILE_SKIPDISABLED = 0x0002;
inline constexpr const char* SNoMDIForm = "Cannot create form. No MDI forms are currently active";

enum TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateItem>;

using TCloseEvent = TDelegate<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TDelegate<void(TObject* Sender, bool& CanClose)>;
using TIdleEvent = TDelegate<void(TObject* Sender, bool& Done)>;
using TMessageEvent = TDelegate<void(MSG& Msg, bool& Handled)>;
using TExceptionEvent = TDelegate<void(TObject* Sender, Exception* E)>;

inline constexpr const char* SCannotShowModal = "Cannot make a visible window modal";
inline constexpr const char* SCannotFocus = "Cannot focus a disabled or invisible window";

// A windowed control whose contents may be larger than its client area (scroll bars come
// with the first user that needs them).
class TScrollingWinControl : public TWinControl {
  KLV_CLASS(TScrollingWinControl, TWinControl)
 public:
  explicit TScrollingWinControl(TComponent* AOwner);
};

class TCustomForm : public TScrollingWinControl {
  KLV_CLASS(TCustomForm, TScrollingWinControl)
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  void BeforeDestruction() override;

  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TPosition GetPosition() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TFormStyle GetFormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  TWindowState GetWindowState() const { return FWindowState; }
  void SetWindowState(TWindowState Value);
  bool GetKeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  TFormState GetFormState() const { return FFormState; }

  // The control that has (or gets, when the form is activated) the focus.
  TWinControl* GetActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);
  // Called when a control of this form got the focus: moves the active control,
  // firing OnExit of the old and OnEnter of the new one.
  void SetFocusedControl(TWinControl* Control);
  void FocusControl(TWinControl* Control);
  bool GetActive() const { return FActive; }
  // The main menu: its shortcuts are taken before the focused control sees the key
  // (the menu bar itself is drawn by the program's bars).
  TMainMenu* GetMenu() const { return FMenu; }
  void SetMenu(TMainMenu* Value);

  void SetVisible(bool Value) override;
  void Show();
  void Hide() { SetVisible(false); }
  // Asks OnCloseQuery; then OnClose decides what closing does (hide, free, minimize,
  // nothing). Closing the main form ends the application.
  void Close();
  // OnCloseQuery's answer (true when unassigned).
  virtual bool CloseQuery();
  // Frees the form once the messages pending now have been handled.
  void ReleaseForm();  // (named so: Release is the interface counting call)
  // Shows the form and runs a message loop until ModalResult becomes non-zero (a button
  // with a ModalResult, or Close: mrCancel). Other forms are disabled meanwhile.
  // Raises EInvalidOperation "Cannot make a visible window modal" for a visible form.
  virtual TModalResult ShowModal();
  void SetFocus() override;
  bool PreviewKeys() const override { return FKeyPreview; }
  // OnShortCut, then the action lists the form owns.
  bool IsShortCut(uint16_t Key, TShiftState Shift) override;
  void BringToFront();

  // The multiple-document frame (FormStyle fsMDIForm) keeps its child forms
  // (fsMDIChild, made while the application's main form is such a frame) in a client
  // window that answers the WM_MDI* messages.
  HWND GetClientHandle();
  // A press of a mouse button somewhere on a document form makes it the active one.
  void MouseActivate();
  TCustomForm* GetActiveMDIChild() const;
  int32_t GetMDIChildCount() const;
  // The children, the active one first.
  TCustomForm* GetMDIChildren(int32_t Index) const;
  TTileMode GetTileMode() const { return FTileMode; }
  void SetTileMode(TTileMode Value) { FTileMode = Value; }
  void Cascade();
  void Tile();
  void ArrangeIcons();
  void Next();
  void Previous();
  // While held (a frame opening many documents at once), a child that is shown or closed
  // changes the order of the children as activation would, but none is activated: when
  // the last hold is released, the child then in front is activated once (and the one
  // active before is deactivated). So only the last of a batch pays for its activation.
  void HoldMDIActivation();
  void ReleaseMDIActivation();

  // Fires OnCreate once (Application->CreateForm calls it after construction).
  void AfterConstruction();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnDestroy;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TDelegate<void(uint16_t Key, TShiftState Shift, bool& Handled)> OnShortCut;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  virtual void DoClose(TCloseAction& Action);
  virtual void DoShow();
  virtual void DoHide();
  virtual void Activate();
  virtual void Deactivate();
  void CloseModal();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PlaceForm();
  bool HandleDialogKey(TMessage& Message);

  TBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  TFormStyle FFormStyle = fsNormal;
  TWindowState FWindowState = wsNormal;
  bool FKeyPreview = false;
  TModalResult FModalResult = mrNone;
  TFormState FFormState;
  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  TMainMenu* FMenu = nullptr;
  class TMDIClient* FClient = nullptr;  // of a frame
  TCustomForm* FFrame = nullptr;        // of a child
  TTileMode FTileMode = tbHorizontal;
  friend class TMDIClient;
  bool FActive = false;
  bool FCreated = false;
};

class TForm : public TCustomForm {
  KLV_CLASS(TForm, TCustomForm)
 public:
  explicit TForm(TComponent* AOwner);
};

// The small window that shows a control's hint.
class THintWindow : public TCustomControl {
  KLV_CLASS(THintWindow, TCustomControl)
 public:
  explicit THintWindow(TComponent* AOwner);
  // Shows AHint at Rect (screen coordinates).
  virtual void ActivateHint(const TRect& Rect, const std::string& AHint);
  // The same with the data a control put in its hint information.
  virtual void ActivateHintData(const TRect& Rect, const std::string& AHint, void* AData) { ActivateHint(Rect, AHint); }
  virtual TRect CalcHintRect(int32_t MaxWidth, const std::string& AHint);
  virtual TRect CalcHintRectData(int32_t MaxWidth, const std::string& AHint, void* AData) {
    return CalcHintRect(MaxWidth, AHint);
  }
  void ReleaseHandle();
  // Whether a message that arrives while the hint shows closes it (presses and keys do).
  virtual bool IsHintMsg(const MSG& Msg) { return ClosesHint(Msg); }
  static bool ClosesHint(const MSG& Msg);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};

class TApplication : public TComponent {
  KLV_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize() {}
  // Creates a form owned by the application; the first becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    Reference->AfterConstruction();
    if (!FMainForm) FMainForm = Reference;
  }
  // Shows the main form and handles messages until Terminate (or the main form closes).
  void Run();
  // Handles one message, or idles (OnIdle, then waits for a message) when none is there.
  void HandleMessage();
  // Handles every message that is there now.
  void ProcessMessages();
  void Terminate();
  bool GetTerminated() const { return FTerminate; }
  bool Terminated() const { return FTerminate; }
  // Shows the current exception (call from a catch block): OnException when assigned,
  // else the standard error box with the exception's text. EAbort is silent.
  void HandleException(TObject* Sender);
  void ShowException(const Exception* E);
  int32_t MessageBox(const std::string& Text, const std::string& Caption, UINT Flags);

  TCustomForm* GetMainForm() const { return FMainForm; }
  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* Form) { FMainForm = Form; }
  bool GetShowMainForm() const { return FShowMainForm; }
  void SetShowMainForm(bool Value) { FShowMainForm = Value; }
  std::string GetTitle() const;
  const std::string& GetHelpFile() const { return FHelpFile; }
  void SetHelpFile(const std::string& Value) { FHelpFile = Value; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  // The hidden window that wakes the loop for calls queued by other threads.
  HWND GetHandle();
  HWND GetHandleIfAllocated() const;
  DWORD MainThreadId() const { return FMainThreadId; }
  bool GetActive() const;
  // The program became the active application (Active true) or stopped being it: fires
  // OnActivate or OnDeactivate once per change (every top-level window of the program hears
  // of it, and forms pass it here).
  void ActiveChanged(bool Active);

  // Hints.
  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& Value);
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  int32_t GetHintPause() const { return FHintPause; }
  void SetHintPause(int32_t Value) { FHintPause = Value; }
  int32_t GetHintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int32_t Value) { FHintHidePause = Value; }
  TColor GetHintColor() const { return FHintColor; }
  void SetHintColor(TColor Value) { FHintColor = Value; }
  void CancelHint();
  void HideHint();
  // The mouse moved over Control: starts, moves or ends its hint. The message loop passes
  // client-area moves itself; a control passes moves over its non-client parts (a tree's
  // header band) when they should show hints.
  void HintMouseMessage(TControl* Control, TMessage& Message);
  THintWindow* GetHintWindow() const { return FHintWindow; }
  // The class of hint window used when a control does not choose another.
  TClass GetHintWindowClass() const { return FHintWindowClass; }
  void SetHintWindowClass(TClass Value) { FHintWindowClass = Value; }
  TControl* GetHintControl() const { return FHintControl; }
  // Shows the hint of the control under the mouse now (what the hint timer does).
  void ActivateHint(const TPoint& CursorPos);

  // Help requests go to OnHelp, where the program shows its help (a command such as
  // HELP_CONTEXT or HELP_CONTEXTPOPUP with its data); false when nobody took one.
  bool HelpCommand(UINT Command, ULONG_PTR Data);
  bool HelpContext(uint32_t Context);
  TDelegate<bool(UINT Command, ULONG_PTR Data)> OnHelp;

  TIdleEvent OnIdle;
  TMessageEvent OnMessage;
  TExceptionEvent OnException;
  TNotifyEvent OnHint;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  // Brings the actions of visible forms up to date (done when the loop is idle).
  void UpdateActions();
  // Takes one message from the queue and handles it (OnMessage first); false when the
  // queue was empty. WM_QUIT sets Terminated.
  bool ProcessMessage(MSG& Msg);

 protected:
  void Idle(const MSG& Msg);
  bool FAppActive = false;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void AppWndProc(TMessage& Message);
  // The hint of the control under the mouse may change while the mouse rests on it (a
  // bar's selected button): after each message the application's hint follows it.
  void FollowMouseHint();
  void StartHintTimer(int32_t Ms, int Kind);
  void StopHintTimer();

  TCustomForm* FMainForm = nullptr;
  bool FTerminate = false;
  bool FShowMainForm = true;
  bool FRunning = false;
  std::string FTitle;
  std::string FHelpFile;
  HWND FHandle = nullptr;
  DWORD FMainThreadId = 0;
  std::string FHint;
  bool FShowHint = true;
  int32_t FHintPause = 500;
  int32_t FHintHidePause = 2500;
  int32_t FHintShortPause = 50;
  TColor FHintColor = clInfoBk;
  THintWindow* FHintWindow = nullptr;
  TClass FHintWindowClass = nullptr;
  TControl* FHintControl = nullptr;
  TControl* FMouseControl = nullptr;
  std::string FMouseHint;  // the long hint last taken from FMouseControl
  bool FHintActive = false;
  int FHintTimerKind = 0;             // 0 none, 1 show, 2 hide, 3 show again
  TRect FHintCursorRect{0, 0, 0, 0};  // screen coordinates
};

class TScreen : public TComponent {
  KLV_CLASS(TScreen, TComponent)
 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  // The cursor shown everywhere while not crDefault (an hourglass during long work).
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // The cursor table: the system cursors under the cr* numbers, and the program's own
  // cursors under the numbers it registers them (an unknown number gives the arrow;
  // registering nullptr takes a number out again).
  HCURSOR GetCursors(TCursor Index) const;
  void SetCursors(TCursor Index, HCURSOR Value);
  // Fonts the program's windows take for hints and menus.
  TFont* GetHintFont() const;
  TFont* GetMenuFont() const;

  int32_t GetFormCount() const { return static_cast<int32_t>(FForms.size()); }
  int32_t FormCount() const { return GetFormCount(); }
  TCustomForm* GetForms(int32_t Index) const { return FForms.at(static_cast<size_t>(Index)); }
  TCustomForm* Forms(int32_t Index) const { return GetForms(Index); }
  TCustomForm* GetActiveForm() const { return FActiveForm; }
  TCustomForm* ActiveForm() const { return FActiveForm; }
  TWinControl* GetActiveControl() const { return FActiveControl; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  // The installed font families, sorted.
  TStrings* GetFonts();
  TStrings* Fonts() { return GetFonts(); }
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  TRect GetWorkAreaRect() const;
  int32_t GetWorkAreaWidth() const { return RectWidth(GetWorkAreaRect()); }
  int32_t GetWorkAreaHeight() const { return RectHeight(GetWorkAreaRect()); }
  int32_t GetPixelsPerInch() const;

  TNotifyEvent OnActiveFormChange;
  TNotifyEvent OnActiveControlChange;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);
  void SetActiveForm(TCustomForm* Form);
  void SetActiveControl(TWinControl* Control);
  TCursor FCursor = crDefault;
  std::vector<std::pair<TCursor, HCURSOR>> FCursorTable;
  // Made on first use: the screen object itself is made before main runs.
  mutable std::unique_ptr<TFont> FHintFont;
  mutable std::unique_ptr<TFont> FMenuFont;
  std::vector<TCustomForm*> FForms;
  TCustomForm* FActiveForm = nullptr;
  TWinControl* FActiveControl = nullptr;
  std::unique_ptr<TStrings> FFonts;
};

class TMouse {
 public:
  TPoint GetCursorPos() const;
  void SetCursorPos(const TPoint& Value);
  HWND GetCapture() const;
  void SetCapture(HWND Value);
  bool GetMousePresent() const { return true; }
  int32_t GetWheelScrollLines() const;
};

// The application, screen and mouse objects of the program (made on first use by the
// window thread; they live until exit).
extern TApplication* Application;
extern TScreen* Screen;
extern TMouse* Mouse;

// The form a control lies on.
TCustomForm* GetParentForm(TControl* Control);
// The form of the program whose component name is Name (letter case ignored; nullptr
// when none, and for an empty name): how stored layouts find the form they belong to.
TCustomForm* FindFormByName(std::string_view Name);
