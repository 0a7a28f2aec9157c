// Controls: TControl (a rectangle inside a parent that gets messages and paints),
// TWinControl (a control with its own window, created on demand), TCustomControl and
// TGraphicControl (controls that paint themselves on a canvas), alignment and anchors,
// focus and the keyboard pipeline, and the control messages (CM_*) they exchange.
//
// Messages: a control receives every message through WindowProc (by default WndProc),
// which passes it to Dispatch. Dispatch is the place where a class answers messages by
// number: a class overrides it with a switch over the messages it handles and passes
// the others to inherited::Dispatch; what nobody handles reaches DefaultHandler (for a
// windowed control the window class's own procedure, DefWindowProc by default).
//
// An exception that escapes a message handler of a windowed control is caught at the
// window procedure and handed to the application's exception handler (the standard
// error box), so the message loop goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Actions.h"
#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/Graphics.h"
#include "classlib/Set.h"
#include "classlib/ShortCuts.h"
#include "platform/win32_imm.h"
#include "platform/win32_user.h"

class TWinControl;
class TCustomForm;
class TControl;
LRESULT klvControlWndProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);

// ---------------------------------------------------------------------------------------
// Messages between controls.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0, CM_DEACTIVATE = CM_BASE + 1, CM_GOTFOCUS = CM_BASE + 2,
               CM_LOSTFOCUS = CM_BASE + 3, CM_CANCELMODE = CM_BASE + 4, CM_DIALOGKEY = CM_BASE + 5,
               CM_DIALOGCHAR = CM_BASE + 6, CM_FOCUSCHANGED = CM_BASE + 7, CM_PARENTFONTCHANGED = CM_BASE + 8,
               CM_PARENTCOLORCHANGED = CM_BASE + 9, CM_HITTEST = CM_BASE + 10, CM_VISIBLECHANGED = CM_BASE + 11,
               CM_ENABLEDCHANGED = CM_BASE + 12, CM_COLORCHANGED = CM_BASE + 13, CM_FONTCHANGED = CM_BASE + 14,
               CM_CURSORCHANGED = CM_BASE + 15, CM_TEXTCHANGED = CM_BASE + 18, CM_MOUSEENTER = CM_BASE + 19,
               CM_MOUSELEAVE = CM_BASE + 20, CM_MENUCHANGED = CM_BASE + 21, CM_APPKEYDOWN = CM_BASE + 22,
               CM_BUTTONPRESSED = CM_BASE + 24, CM_SHOWINGCHANGED = CM_BASE + 25, CM_ENTER = CM_BASE + 26,
               CM_EXIT = CM_BASE + 27, CM_WANTSPECIALKEY = CM_BASE + 30, CM_RELEASE = CM_BASE + 33,
               CM_SHOWHINTCHANGED = CM_BASE + 34, CM_PARENTSHOWHINTCHANGED = CM_BASE + 35,
               CM_TABSTOPCHANGED = CM_BASE + 40, CM_CONTROLLISTCHANGE = CM_BASE + 44, CM_CHILDKEY = CM_BASE + 46,
               CM_HINTSHOW = CM_BASE + 48, CM_HINTSHOWPAUSE = CM_BASE + 49, CM_DOCKCLIENT = CM_BASE + 54,
               CM_UNDOCKCLIENT = CM_BASE + 55, CM_DOCKNOTIFICATION = CM_BASE + 63, CM_MOUSEWHEEL = CM_BASE + 67;

// Notifications a parent window gets from a child window, passed back to the child's
// control as CN_BASE + the message.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND, CN_NOTIFY = CN_BASE + WM_NOTIFY, CN_HSCROLL = CN_BASE + WM_HSCROLL,
               CN_VSCROLL = CN_BASE + WM_VSCROLL;

// ---------------------------------------------------------------------------------------
// Enumerations and sets.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

enum TControlStateItem {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking
};
using TControlState = TSet<TControlStateItem>;

enum TControlStyleItem {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents
};
using TControlStyle = TSet<TControlStyleItem>;

enum TDragMode { dmManual, dmAutomatic };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TFormBorderStyle = TBorderStyle;

using TCaption = std::string;
using TModalResult = int32_t;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                       mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

// Cursor identifiers (TCursor is in classlib/ShortCuts.h).
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -22, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12,
                  crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22;
// The system cursor of a cursor identifier (the arrow for unknown ones and crDefault).
HCURSOR CursorHandle(TCursor Cursor);

using TWndMethod = TDelegate<void(TMessage& Message)>;
using TMouseMoveEvent = TDelegate<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
// A context menu is asked for at MousePos (client coordinates; -1, -1 from the keyboard);
// a handler that sets Handled shows its own or none.
using TContextPopupEvent = TDelegate<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TMouseWheelEvent =
    TDelegate<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta, TPoint MousePos, bool& Handled)>;

// Shift state from the modifier keys held now, or from a mouse message's key flags.
TShiftState KeyboardStateToShiftState();

// Dragging a control (or what it stands for) onto another: a drag object follows the
// mouse from BeginDrag until the button is released or Esc cancels it; every control the
// mouse passes over is asked whether it accepts the drop (DragOver), the one under the
// release point receives it (DragDrop), and the source hears the end (OnEndDrag).
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

class TDragObject : public TObject {
  KLV_CLASS(TDragObject, TObject)
 public:
  // The cursor shown while over a control that accepts (or refuses) the drop.
  virtual TCursor GetDragCursor(bool Accepted, int32_t X, int32_t Y);
  // The drag has ended: Target received the drop (nullptr when nothing accepted it).
  virtual void Finished(TObject* Target, int32_t X, int32_t Y, bool Accepted) {}
  // What DragOver and DragDrop see as the source of the drag.
  virtual TObject* DragSource() { return this; }
  TControl* DragTarget = nullptr;  // the control under the mouse now
  TPoint DragPos{0, 0};            // the mouse, screen coordinates
};

// The drag of a control itself: targets see the control as the source.
class TDragControlObject : public TDragObject {
  KLV_CLASS(TDragControlObject, TDragObject)
 public:
  explicit TDragControlObject(TControl* AControl) : Control(AControl) {}
  TObject* DragSource() override;
  TControl* Control;
};

// The drag object of the drag running now (none when no drag runs).
TDragObject* DragObjectInProgress();
// The control under a screen point that a drag can go to (enabled, visible): a graphic
// control of the window there, else that window's control; none over no control of ours.
TControl* FindDragTarget(const TPoint& Pos);

// Docking a control into another: a control whose DragKind is dkDock is dragged as a dock
// object; windowed controls with DockSite on take it (DockOver, then DockDrop through
// CM_DOCKCLIENT), a drop elsewhere floats it in a window of its own. ManualDock does the
// same without the mouse. The site a control is docked in hears of it leaving
// (CM_UNDOCKCLIENT) and of its text and visibility changing (CM_DOCKNOTIFICATION).
enum TDragKind { dkDrag, dkDock };
// What a windowed control asks of the input method while it has the focus: none at all
// (imDisable), closed (imClose), open (imOpen and the input modes after it), or whatever
// it was (imDontCare).
enum TImeMode {
  imDisable,
  imClose,
  imOpen,
  imDontCare,
  imSAlpha,
  imAlpha,
  imHira,
  imSKata,
  imKata,
  imChinese,
  imSHanguel,
  imHanguel
};

class TDragDockObject : public TDragControlObject {
  KLV_CLASS(TDragDockObject, TDragControlObject)
 public:
  explicit TDragDockObject(TControl* AControl) : TDragControlObject(AControl) {}
  // Dock targets see the dock object itself.
  TObject* DragSource() override { return this; }
  TRect DockRect{0, 0, 0, 0};  // where the control would go, screen coordinates
  TAlign DropAlign = alNone;
  TControl* DropOnControl = nullptr;
  bool Floating = true;  // dropped on no site, it floats
};

// CM_DOCKCLIENT: WParam the TDragDockObject*, LParam the drop point (screen, packed);
// Result 1 once docked. CM_UNDOCKCLIENT: WParam the new site (TWinControl*, none when
// floating), LParam the client (TControl*); Result 0 refuses. CM_DOCKNOTIFICATION: WParam
// the client, LParam a TDockNotifyRec* with the client's message.
struct TDockNotifyRec {
  UINT ClientMsg;
  WPARAM MsgWParam;
  LPARAM MsgLParam;
};

using TDragOverEvent =
    TDelegate<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept)>;
using TStartDockEvent = TDelegate<void(TObject* Sender, TDragDockObject*& DragObject)>;
using TDockOverEvent =
    TDelegate<void(TObject* Sender, TDragDockObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept)>;
using TDockDropEvent = TDelegate<void(TObject* Sender, TDragDockObject* Source, int32_t X, int32_t Y)>;
using TUnDockEvent = TDelegate<void(TObject* Sender, TControl* Client, TWinControl* NewTarget, bool& Allow)>;
using TGetSiteInfoEvent =
    TDelegate<void(TObject* Sender, TControl* DockClient, TRect& InfluenceRect, TPoint MousePos, bool& CanDock)>;
using TDragDropEvent = TDelegate<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y)>;
using TStartDragEvent = TDelegate<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = TDelegate<void(TObject* Sender, TObject* Target, int32_t X, int32_t Y)>;
TShiftState KeysToShiftState(WPARAM Keys);
// The shift state of a key message's data (Alt from bit 29; Shift and Ctrl from the
// keyboard state).
TShiftState KeyDataToShiftState(LPARAM KeyData);

// ---------------------------------------------------------------------------------------
// A canvas that draws on a control: its window's client area, or for a graphic control
// the part of its parent's window that it covers. Takes a device context when asked
// for one and gives it back with FreeHandle (after painting).
class TControlCanvas : public TCanvas {
  KLV_CLASS(TControlCanvas, TCanvas)
 public:
  TControlCanvas() = default;
  ~TControlCanvas() override;

  TControl* GetControl() const { return FControl; }
  void SetControl(TControl* Value);
  // Gives back a context this canvas took itself.
  void FreeHandle();

 protected:
  void CreateHandle() override;

 private:
  TControl* FControl = nullptr;
  HDC FDeviceContext = nullptr;
  HWND FWindowHandle = nullptr;
};

// ---------------------------------------------------------------------------------------
// A control's link to its action: caption, enabled, hint and visible follow the action.
// A control class whose look follows more (a tool button's Down, its image) returns its
// own link from CreateActionLink.
class TControlActionLink : public TActionLink {
 public:
  explicit TControlActionLink(TControl* AClient);

 protected:
  TControl* GetControl() const { return FControl; }
  void SetCaption(const std::string& Value) override;
  void SetEnabled(bool Value) override;
  void SetHint(const std::string& Value) override;
  void SetVisible(bool Value) override;

 private:
  TControl* FControl;
};

class TControl : public TComponent {
  KLV_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  void BeforeDestruction() override;

  // Parent: the windowed control this one lies in (nullptr: none, not shown).
  TWinControl* GetParent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  TWinControl* Parent() const { return FParent; }

  // Bounds, in the parent's client coordinates (screen coordinates for a form).
  int32_t GetLeft() const { return FLeft; }
  int32_t GetTop() const { return FTop; }
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  TRect GetBoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.left, R.top, RectWidth(R), RectHeight(R)); }
  // Moves and sizes the control (negative sizes become 0); the parent realigns.
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);

  TAlign GetAlign() const { return FAlign; }
  void SetAlign(TAlign Value);
  TAnchors GetAnchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);

  bool GetVisible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible with every parent up to a top-level window that is showing.
  virtual bool Showing() const;
  bool GetEnabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  bool GetParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool GetParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool GetParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);
  // The popup menu shown on a right click (a TPopupMenu; kept as a component here so
  // that this header does not depend on the menus).
  TComponent* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TComponent* Value);

  // Caption and Text are the same string.
  virtual std::string GetText() const { return FText; }
  void SetText(const std::string& Value);
  std::string GetCaption() const { return GetText(); }
  void SetCaption(const std::string& Value) { SetText(Value); }

  // Client area (0,0 .. width, height; a windowed control asks its window).
  virtual TRect GetClientRect() const;
  int32_t GetClientWidth() const { return RectWidth(GetClientRect()); }
  int32_t GetClientHeight() const { return RectHeight(GetClientRect()); }
  void SetClientWidth(int32_t Value) { SetClientSize(Value, GetClientHeight()); }
  void SetClientHeight(int32_t Value) { SetClientSize(GetClientWidth(), Value); }
  virtual void SetClientSize(int32_t W, int32_t H);
  // The client origin in screen coordinates.
  virtual TPoint GetClientOrigin() const;
  TPoint ClientToScreen(const TPoint& P) const;
  TPoint ScreenToClient(const TPoint& P) const;

  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();

  // Sends a message straight to the control's WindowProc and returns its result.
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& Message);
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  TControlState GetControlState() const { return FControlState; }
  TControlState ControlState() const { return FControlState; }
  void SetControlState(TControlState Value) { FControlState = Value; }
  TControlStyle GetControlStyle() const { return FControlStyle; }
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }

  // The mouse is captured for this control (its window, or its parent's for a graphic
  // control).
  bool GetMouseCapture() const;
  void SetMouseCapture(bool Value);

  // Drag and drop. BeginDrag runs the drag until the mouse button is released (or Esc,
  // or EndDrag): at once, or when the mouse has moved Threshold pixels (-1: the system's
  // drag threshold). The drag object is the one DoStartDrag supplies (its supplier keeps
  // it), else a TDragControlObject of this control for the length of the drag.
  TDragMode GetDragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }
  virtual void BeginDrag(bool Immediate, int32_t Threshold = -1);
  bool Dragging() const { return FDragging; }
  // Ends a running drag: dropped on the current target when Drop and it accepts, else
  // cancelled.
  void EndDrag(bool Drop);
  // Whether this control accepts Source at (X, Y) (client coordinates): by default
  // exactly when OnDragOver is set, which may refuse.
  virtual void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int32_t X, int32_t Y);
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

  // Docking (see TDragDockObject). DragKind dkDock makes BeginDrag a dock drag.
  TDragKind GetDragKind() const { return FDragKind; }
  void SetDragKind(TDragKind Value) { FDragKind = Value; }
  // The site the control is docked in (none when it is not docked).
  TWinControl* GetHostDockSite() const { return FHostDockSite; }
  // Docks the control into NewDockSite (none: floats it in a window of its own at its
  // place on the screen). False when the old site refused to let it go.
  bool ManualDock(TWinControl* NewDockSite, TControl* DropControl = nullptr, TAlign ControlSide = alNone);
  // The control leaves its site's list of clients (it goes, or its docking failed).
  void LeaveHostDockSite();
  TStartDockEvent OnStartDock;
  TEndDragEvent OnEndDock;

  // The action the control follows (caption, enabled, hint, visible) and runs when
  // clicked (unless OnClick is its own handler).
  TBasicAction* GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }
  void SetAction(TBasicAction* Value);
  TControlActionLink* GetActionLink() const { return FActionLink.get(); }
  // Standard actions ask the focused control to carry them out; true when it did.
  virtual bool ExecuteAction(TBasicAction* Action) { return false; }
  virtual bool UpdateAction(TBasicAction* Action) { return false; }

  // The form the control lies on (nullptr when none).
  TCustomForm* GetParentForm() const;
  virtual bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  // The mouse came over the control / left it.
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TContextPopupEvent OnContextPopup;

  // A WM_CONTEXTMENU request at the screen point in LParam's form (-1, -1 from the
  // keyboard): OnContextPopup's answer, true when it handled the request.
  bool ContextPopupHandled(LPARAM ScreenPos);

 protected:
  friend class TWinControl;
  virtual void DoContextPopup(const TPoint& MousePos, bool& Handled);
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
  virtual void DoStartDrag(TDragObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, int32_t X, int32_t Y);
  virtual void DoStartDock(TDragDockObject*& DragObject);
  virtual void DoEndDock(TObject* Target, int32_t X, int32_t Y);
  // Tells the host dock site of a message of this control (text, visibility).
  void NotifyHostDockSite(UINT Msg, WPARAM WParam, LPARAM LParam);
  // The dock site under a screen point that takes this control (none when no site does).
  TWinControl* FindDockSite(const TPoint& Pos);
  // Floats the control in a window of its own with its top-left corner at Pos (screen).
  void FloatAt(const TPoint& Pos);
  virtual void Resize();
  virtual void Changed() {}
  // The parent realigns its children (after this control's bounds or align changed).
  void RequestAlign();
  // Records the distances the anchors keep, from the current bounds and the parent's
  // client size.
  void UpdateAnchorRules();
  virtual void VisibleChanging() {}
  // Called when the bounds fields changed.
  virtual void BoundsChanged(bool Resized) {
    if (Resized) Resize();
  }
  // Invalidates the control's rectangle in its parent's window.
  void InvalidateControl(bool IsVisible, bool IsOpaque);
  void FontChanged(TObject* Sender);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void SetZOrder(bool TopMost);

  // Mouse messages arrive in client coordinates of the control.
  void HandleMouseDown(TMessage& Message, TMouseButton Button, TShiftState Extra);
  void HandleMouseUp(TMessage& Message, TMouseButton Button);

  TWinControl* FParent = nullptr;
  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  // Anchor rules: the parent client size the bounds were set against.
  TPoint FAnchorOrigin{0, 0};
  bool FAnchorOriginSet = false;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = true;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  TCursor FCursor = crDefault;
  std::string FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TComponent* FPopupMenu = nullptr;
  std::string FText;
  TControlState FControlState;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TDragMode FDragMode = dmManual;
  TDragKind FDragKind = dkDrag;
  TWinControl* FHostDockSite = nullptr;
  bool FDragging = false;
  int8_t FDragEnd = 0;  // set by EndDrag while a drag runs: 1 drop, -1 cancel
  bool FUpdatingFont = false;
  std::unique_ptr<TControlActionLink> FActionLink;

 protected:
  // The link SetAction makes (see TControlActionLink).
  virtual std::unique_ptr<TControlActionLink> CreateActionLink();
};

// ---------------------------------------------------------------------------------------
// What CreateParams fills in before the window is made.
struct TCreateParams {
  std::string Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASSA WindowClass{};
  std::string WinClassName;
};

class TWinControl : public TControl {
  KLV_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  void BeforeDestruction() override;

  // The sunken 3-D look of the controls that draw one (a list box's frame; without it a
  // single line). ParentCtl3D (on at first) takes the parent's and follows its changes;
  // setting Ctl3D turns it off.
  bool GetCtl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  bool GetParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value);

  // The input method while the control has the focus (applied on focus and when set while
  // focused). ImeName names the input method wanted; the display's input method serves
  // every window, so it is kept for the window descriptions only.
  TImeMode GetImeMode() const { return FImeMode; }
  void SetImeMode(TImeMode Value);
  const std::string& GetImeName() const { return FImeName; }
  void SetImeName(const std::string& Value) { FImeName = Value; }

  // The window, created (with the parents' windows) on first use.
  HWND GetHandle();
  HWND Handle() { return GetHandle(); }
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded();
  // Destroys the window and makes it anew (children and state are kept by the
  // objects and come back with it).
  void RecreateWnd();
  // The control of a window made by this library (nullptr for other windows).
  static TWinControl* FindControl(HWND Handle);

  // Child controls: all children in creation order; the windowed ones in tab order.
  int32_t GetControlCount() const { return static_cast<int32_t>(FControls.size()); }
  int32_t ControlCount() const { return GetControlCount(); }
  TControl* GetControl(int32_t Index) const { return FControls.at(static_cast<size_t>(Index)); }
  TControl* Controls(int32_t Index) const { return GetControl(Index); }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // Asked before AControl is given this control as its parent; raises to refuse it
  // (nothing has changed then).
  virtual void ValidateChildInsert(TControl* AControl) {}
  bool ContainsControl(const TControl* Control) const;
  // The visible (or any, with AllowDisabled) child whose bounds contain Pos.
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false) const;

  // Alignment: children with Align other than alNone are laid out in the client area,
  // each kind in creation order: top, bottom, left, right, then client.
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  void Realign();
  bool AlignDisabled() const { return FAlignLevel > 0; }
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  // The client area children are aligned in (the client rectangle by default).
  virtual void AdjustClientRect(TRect& Rect) {}

  // Focus.
  virtual bool CanFocus() const;
  virtual bool Focused() const;
  virtual void SetFocus();
  bool GetTabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  int32_t GetTabOrder() const;
  void SetTabOrder(int32_t Value);
  // The windowed descendants in tab order (depth first).
  // The windowed children in tab order, each followed by its own list.
  virtual void GetTabOrderList(std::vector<TWinControl*>& List) const;
  // The next (previous) control after CurControl in tab order that can take the focus
  // (with CheckTabStop: that has TabStop); wraps around. nullptr when none.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) const;
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

  TRect GetClientRect() const override;
  TPoint GetClientOrigin() const override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void SetClientSize(int32_t W, int32_t H) override;
  void SetVisible(bool Value) override;
  bool Showing() const override;
  void Invalidate() override;
  void Update() override;
  void Repaint() override;

  TBrush* GetBrush() const { return FBrush.get(); }
  // Painting goes through an off-screen bitmap that is copied to the window at once (no
  // flicker). The buffered paint sends WM_ERASEBKGND with the memory context in both
  // parameters, so a control can tell it from the window's own erase.
  bool GetDoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  void WndProc(TMessage& Message) override;
  // Paints the graphic children on a context of this window.
  void PaintControls(HDC DC, TControl* First);
  // Paints the window (the background and graphic children) on DC.
  void PaintTo(HDC DC, int32_t X, int32_t Y);

  // The focus entered or left the control (the form tracks its active control).
  virtual void DoEnter();
  virtual void DoExit();
  // True for a form that sees its controls' keys first.
  virtual bool PreviewKeys() const { return false; }

  // Docking site: whether controls dock into this one, and those docked now.
  bool GetDockSite() const { return FDockSite; }
  void SetDockSite(bool Value) { FDockSite = Value; }
  int32_t GetDockClientCount() const { return static_cast<int32_t>(FDockClients.size()); }
  TControl* GetDockClient(int32_t Index) const { return FDockClients.at(static_cast<size_t>(Index)); }
  // Whether Client may dock here, and the screen rectangle where a drag docks it.
  virtual void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock);
  // A dock drag over this site (client coordinates): Source's DockRect is where the
  // control would go; OnDockOver may refuse.
  virtual void DockOver(TDragDockObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
  // The drop: the client joins this site (DoAddDockClient), then OnDockDrop.
  virtual void DockDrop(TDragDockObject* Source, int32_t X, int32_t Y);
  TDockOverEvent OnDockOver;
  TDockDropEvent OnDockDrop;
  TUnDockEvent OnUnDock;
  TGetSiteInfoEvent OnGetSiteInfo;

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

 protected:
  friend class TControl;
  // Docking steps a site kind may change: the client becomes a child here (at ARect,
  // client coordinates) or leaves; OnUnDock may keep it.
  virtual void DoAddDockClient(TControl* Client, const TRect& ARect);
  virtual void DoRemoveDockClient(TControl* Client) {}
  virtual bool DoUnDock(TWinControl* NewTarget, TControl* Client);
  // The default handling of CM_DOCKCLIENT and CM_UNDOCKCLIENT.
  void DefaultDockClient(TMessage& Message);
  void DefaultUnDockClient(TMessage& Message);
  bool FDockSite = false;
  std::vector<TControl*> FDockClients;
  // The site goes: its clients are docked nowhere.
  void ForgetDockClients();
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  // Makes the window and the windows of the children.
  virtual void CreateHandle();
  virtual void DestroyHandle();
  // Called after the window was made (and before the children's windows).
  virtual void CreateWindowDone() {}
  // Keyboard pipeline: the form sees the key first when its KeyPreview is on; the
  // handlers may clear the key.
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  bool DoKeyDown(TMessage& Message);
  bool DoKeyUp(TMessage& Message);
  bool DoKeyPress(TMessage& Message);
  virtual void PaintWindow(HDC DC);
  void PaintHandler(TMessage& Message);
  void BoundsChanged(bool Resized) override;
  // Reads the bounds from the window after it moved.
  void UpdateBounds();
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  // Tells the input context what ImeMode asks.
  void ApplyImeMode();
  // The 3-D look changed; a control that draws it shows the new one.
  virtual void Ctl3DChanged() {}
  void ApplyCtl3D(bool Value);
  void WMKeyDown(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);
  void WMSetCursor(TMessage& Message);
  // Forwards a mouse message to the graphic child under the mouse (or the one that
  // captured it); true when one took it.
  bool IsControlMouseMsg(TMessage& Message);
  // A key that is a shortcut of the form (its menus and actions) goes there first.
  virtual bool IsShortCut(uint16_t Key, TShiftState Shift) { return false; }
  // Answered by controls that want the key: WM_GETDLGCODE flags.
  virtual LRESULT DialogCode() { return 0; }

  HWND FHandle = nullptr;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  TImeMode FImeMode = imDontCare;
  std::string FImeName;
  HIMC FTakenImc = nullptr;  // the context taken away for imDisable, given back otherwise
  WNDPROC FDefWndProc = nullptr;
  std::vector<TControl*> FControls;    // every child, creation order
  std::vector<TWinControl*> FTabList;  // windowed children, tab order
  int32_t FAlignLevel = 0;
  bool FTabStop = false;
  bool FDoubleBuffered = false;
  std::unique_ptr<TBrush> FBrush;
  TControl* FCaptureControl = nullptr;  // graphic child that has the mouse
  TControl* FMouseControl = nullptr;    // graphic child under the mouse
  bool FRealigning = false;
  bool FMouseInside = false;

 private:
  friend LRESULT klvControlWndProc(HWND, UINT, WPARAM, LPARAM);
  void ColorBrushChanged();
};

// A windowed control that paints itself with Paint on Canvas.
class TCustomControl : public TWinControl {
  KLV_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* GetCanvas() const { return FCanvas.get(); }
  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  friend class TWinControl;
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;
  std::unique_ptr<TControlCanvas> FCanvas;
};

// A control without a window, painted on its parent's window.
class TGraphicControl : public TControl {
  KLV_CLASS(TGraphicControl, TControl)
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* GetCanvas() const { return FCanvas.get(); }
  TCanvas* Canvas() const { return FCanvas.get(); }
  void Dispatch(TMessage& Message) override;

 protected:
  friend class TWinControl;
  virtual void Paint() {}
  std::unique_ptr<TControlCanvas> FCanvas;
};

// What a control may change before its hint is shown (CM_HINTSHOW carries a pointer to
// it in LParam; a non-zero result means no hint). Points are in the control's client
// coordinates except HintPos (screen).
struct THintInfo {
  TControl* HintControl = nullptr;
  TClass HintWindowClass = nullptr;  // a THintWindow class
  TPoint HintPos{0, 0};
  int32_t HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect{0, 0, 0, 0};  // the hint stays while the mouse is inside
  TPoint CursorPos{0, 0};
  int32_t ReshowTimeout = 0;  // > 0: asked again after that many milliseconds
  int32_t HideTimeout = 0;
  std::string HintStr;
  void* HintData = nullptr;
};

// The short part of a hint ("short|long"), and the long part (the whole when no "|").
std::string GetShortHint(const std::string& Hint);
std::string GetLongHint(const std::string& Hint);

// A hidden window whose messages go to Method (for timers and other non-visual
// components); DeallocateHWnd destroys it.
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);

namespace klv::classlib {
// The handler that takes exceptions escaping window procedures (the application sets
// it; by default the exception's text goes to stderr).
using TExceptionSink = void (*)(TObject* Sender);
void SetControlExceptionSink(TExceptionSink Sink);
void HandleControlException(TObject* Sender);
// Asked when a windowed control gets the focus (the form remembers its active control).
using TFocusSink = void (*)(TWinControl* Control);
void SetFocusSink(TFocusSink Sink);
}  // namespace klv::classlib
