// The base of the custom-drawn controls: TkcControl (own look-and-feel and painter,
// canvas wrapper, built-in look-and-feel scroll bars with a size grip, wheel and anchor
// scrolling, context menus, a control-level drag and drop, mouse and focus notices,
// font listeners, and protection against being destroyed inside its own handlers); the
// popup window base with placement inside the monitor's work area; the settings
// controller; mouse-leave tracking; and the custom popup window with the hooks that
// close open popups.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Controls.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "lookandfeel/kcClasses.h"
#include "lookandfeel/kcGraphics.h"
#include "lookandfeel/kcLookAndFeelPainters.h"
#include "lookandfeel/kcLookAndFeels.h"
#include "lookandfeel/kcScrollBar.h"

class TkcControl;
class TkcControlChildComponent;

// Cursors registered at start-up under these numbers.
constexpr TCursor crkcDragCopy = 2100, crkcFullScroll = 2101, crkcHorScroll = 2102, crkcVerScroll = 2103,
                  crkcUpScroll = 2104, crkcRightScroll = 2105, crkcDownScroll = 2106, crkcLeftScroll = 2107,
                  crkcRemove = 2108, crkcVertSize = 2109, crkcHorzSize = 2110, crkcMultiDrag = 2111, crkcNoDrop = 2112,
                  crkcDrag = 2113;
// Registers the cursors 2100 to 2113 with the screen (done by the first control).
void RegisterControlCursors();

// A menu that can pop up at a screen point (besides the standard popup menu).
class IkcPopupMenu {
 public:
  virtual ~IkcPopupMenu() = default;
  virtual bool Popup(int32_t X, int32_t Y) = 0;
};
// An object that holds the mouse of a control and is told when it lost it.
class IkcMouseCaptureObject {
 public:
  virtual ~IkcMouseCaptureObject() = default;
  virtual void MouseCaptureLost() = 0;
};
// Told when a control's font changes.
class IkcFontListener {
 public:
  virtual ~IkcFontListener() = default;
  virtual void FontChanged(TkcControl* Sender, TFont* AFont) = 0;
};

enum TkcControlBorderStyle { cbsNoneBorder, cbsSingleBorder };
enum TkcDragDropState { ddsNone, ddsStarting, ddsDragging };
// Which built-in bars are allowed: TScrollStyle (ssNone, ssHorizontal, ssVertical, ssBoth).
using TkcScrollBarsKind = TScrollStyle;
// Scroll directions of the wheel and anchor scrolling.
enum TkcScrollDirection { dirNone, dirLeft, dirRight, dirUp, dirDown };
// Wheel scroll kind.
constexpr int32_t wskNone = 0, wskHorizontal = 1, wskVertical = 2;

// The control's own drag and drop: follows the mouse from a press to the release.
class TkcDragAndDropObject {
 public:
  explicit TkcDragAndDropObject(TkcControl* AControl);
  virtual ~TkcDragAndDropObject() = default;
  virtual void StaleChanged() {}
  virtual TCursor CursorForDrop(bool Accepted) { return Accepted ? crDrag : crNoDrop; }
  virtual bool StartsAtPress() const { return false; }
  virtual void FinishHook(bool Accepted) {}
  virtual void StartHook() { StaleChanged(); }
  virtual void MoveTo(TPoint P, bool Accepted);
  virtual void PrepareFinish(bool Accepted) { SetStale(true); }

  TkcControl* Control;
  TkcCanvas* Canvas;
  bool GetStale() const { return FStale; }
  void SetStale(bool Value);
  TPoint CurrentPoint{-1, -1};
  TPoint PreviousPoint{-1, -1};

 private:
  bool FStale = false;
};
// Makes the drag-and-drop object of a control.
using TkcDragAndDropObjectClass = std::function<TkcDragAndDropObject*(TkcControl*)>;

// The image list of the class library's drag of a control.
class TkcDragImageList : public TImageList {
  KLV_CLASS(TkcDragImageList, TImageList)
 public:
  using TImageList::TImageList;
};

// The drag object used when the class library drags a control itself: with Ctrl held
// over an accepting target its cursor is crkcDragCopy.
class TkcDragControlObject : public TDragControlObject {
  KLV_CLASS(TkcDragControlObject, TDragControlObject)
 public:
  using TDragControlObject::TDragControlObject;
  TCursor GetDragCursor(bool Accepted, int32_t X, int32_t Y) override;
};
// Makes the drag object of the class library's drag of a control.
using TkcDragControlObjectClass = std::function<TkcDragControlObject*(TControl*)>;

// The pending parameters of a built-in scroll bar.
struct TkcScrollBarParams {
  int32_t Min = 0, Max = 100, Position = 0, PageSize = 0;
  int16_t SmallChange = 1, LargeChange = 1;
  bool Enabled = false, Visible = false, AllowShow = false, AllowHide = false;
};

// A built-in scroll bar: its scroll events go to the owning control's Scroll.
class TkcControlScrollBar : public TkcScrollBar {
  KLV_CLASS(TkcControlScrollBar, TkcScrollBar)
 public:
  TkcControlScrollBar(TkcControl* AOwnerControl, TScrollBarKind AKind);
  TkcScrollBarParams Params;
  void NotifyScroll(TScrollCode ACode, int32_t& APosition) override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  TkcControl* FOwnerControl;
};

// The square between the two built-in bars.
class TkcSizeGrip : public TCustomControl {
  KLV_CLASS(TkcSizeGrip, TCustomControl)
 public:
  explicit TkcSizeGrip(TComponent* AOwner);

 protected:
  void Paint() override;
};

class TkcControl : public TCustomControl {
  KLV_CLASS(TkcControl, TCustomControl)
 public:
  explicit TkcControl(TComponent* AOwner);
  ~TkcControl() override;
  using TControl::HandleMouseDown;
  using TControl::HandleMouseUp;

  TkcLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
  // Copies the given values into the control's own look-and-feel.
  void SetLookAndFeel(TkcLookAndFeel* Value) { FLookAndFeel->Assign(Value); }
  TkcCanvas* GetCanvasWrapper() const { return FCanvasWrapper.get(); }
  TkcControlBorderStyle GetControlBorder() const { return FControlBorder; }
  void SetControlBorder(TkcControlBorderStyle Value);
  // A value that is neither a standard popup menu nor an IkcPopupMenu is taken as none.
  void SetPopupMenu(TComponent* Value);
  TkcScrollBarsKind GetAllowedBars() const { return FAllowedBars; }
  void SetAllowedBars(TkcScrollBarsKind Value);
  TRect GetBoundsOverride() const { return FBoundsOverride; }
  void SetBoundsOverride(const TRect& R);
  TPoint GetLastPressPoint() const { return FLastPressPoint; }
  TCursor GetDefaultCursor() const { return FDefaultCursor; }
  TkcControlScrollBar* GetHorzBar() const { return FHorzBar; }
  TkcControlScrollBar* GetVertBar() const { return FVertBar; }
  TkcSizeGrip* GetGrip() const { return FGrip; }
  bool HorzBarVisible() const;
  bool VertBarVisible() const;
  bool IsAnchorScrollActive() const { return FAnchorScrollActive; }

  // Virtual operations, in slot order.
  virtual bool ShowContextMenu(TComponent* AMenu, int32_t X, int32_t Y);
  virtual void PaintFlagChanged() {}
  virtual void MouseDownProcessed(TMouseButton Button, int32_t X, int32_t Y);
  virtual bool AllowsDesignDrag(int32_t X, int32_t Y) { return true; }
  virtual void MouseDownHook(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {}
  virtual void FinishMouseOperations();
  virtual bool TakesFocusOnClick();
  virtual bool TakesFocusFromChild(TControl* AChild) { return TakesFocusOnClick(); }
  virtual int32_t GetBorderThickness() const;
  virtual void GetDrawBounds(TRect& R) const;
  // The client area: bounds less the border and the visible built-in bars.
  virtual void GetClientArea(TRect& R) const;
  void GetClientBounds(TRect& R) const { GetClientArea(R); }
  virtual TCursor GetCursorAt(int32_t X, int32_t Y) { return FDefaultCursor; }
  virtual bool InDesignMode() const { return GetComponentState().Contains(csDesigning); }
  virtual bool HasFocus() const;
  virtual int32_t WheelScrollKind() const { return VertBarVisible() ? wskVertical : wskNone; }
  virtual bool ErasesBackground() const { return false; }
  virtual void AttachInternalControls();
  virtual bool IsOwnPart(TControl* AControl) const;
  virtual TkcLookAndFeelPainterClass PainterClass() const { return PainterClassOfLookAndFeel(FLookAndFeel.get()); }
  virtual void LookAndFeelChanged(TkcLookAndFeel* Sender, TkcLookAndFeelValues AChangedValues) {}
  virtual void HorzBarRect(TRect& R) const;
  virtual void GripRect(TRect& R) const;
  virtual void VertBarRect(TRect& R) const;
  virtual void ComputeScrollBars() {}
  virtual bool UsesFitCheck(TScrollBarKind AKind) const { return false; }
  // Whether the control has built-in scroll bars (asked once, at construction). The base
  // answers AllowsScrollBars, so either may be overridden.
  virtual bool HasScrollBars() const { return AllowsScrollBars(); }
  virtual bool AllowsScrollBars() const { return true; }
  virtual void Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APosition) {}
  virtual void PlaceScrollBars();
  virtual void RefreshScrollBars();
  virtual TkcDragAndDropObjectClass DragDropObjectClass() const;
  virtual void PaintDragImage(TkcCanvas* ACanvas, const TRect& R) {}
  // A new drag image list (the caller owns it), filled by BuildDragImage; none when the
  // control wants no drag image.
  TkcDragImageList* MakeDragImageList();
  virtual void BuildDragImage(TkcDragImageList* AImages);
  virtual TSize DragImageSize() const { return TSize{0, 0}; }
  virtual bool WantsDragImage() const { return false; }
  virtual bool CanFocusNow();
  virtual bool CanStartAutoDrag(int32_t X, int32_t Y);

  // Overridable notifications.
  virtual void ColorChangeHook() {}
  virtual void VisibleChanged() {}
  virtual void AttachChild(TkcControlChildComponent* AChild);
  virtual void DetachChild(TkcControlChildComponent* AChild);
  virtual bool AllowsClickWithoutFocus() const { return false; }
  virtual void LayoutChanged() { RefreshScrollBars(); }
  virtual bool CanStartDrag(int32_t X, int32_t Y) { return FDragDropState == ddsNone; }
  virtual void CursorChanged() { FDefaultCursor = GetCursor(); }
  virtual void DropMouseHolder() { SetMouseHolder(nullptr); }
  virtual void FocusChanged();
  virtual void FontChanged();
  virtual bool DesignTimeHit(int32_t X, int32_t Y, TShiftState Shift) { return FDragDropState != ddsNone; }
  // Whether a press gives the control the focus, and its initial tab stop. The base
  // answers FocusesOnClick, so either may be overridden.
  virtual bool WantsFocus() const { return FocusesOnClick(); }
  virtual bool FocusesOnClick() const { return true; }
  virtual void MouseEnter(TControl* AControl);
  virtual void MouseLeave(TControl* AControl);
  virtual void TextChanged() {}
  virtual void DragDropMove(TPoint P, bool& Accepted);
  virtual void DragDropEnd(bool Accepted);
  virtual bool DragDropWanted(TPoint P) { return false; }
  virtual bool AcceptsDragObject(TObject* ADragObject) { return true; }
  // The class of the drag object the class library's drag of this control uses.
  virtual TkcDragControlObjectClass DragControlObjectClass() const;
  virtual void DragDropBegin();

  // Non-virtual operations other controls use.
  void HandleMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void HandleMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void HandleKeyDown(uint16_t& Key, TShiftState Shift);
  void HandleResize();
  void HandleColorChanged();
  void HandleNotification(TComponent* AComponent, TOperation Operation);
  void PaintControl();
  bool IsLoading() const { return GetComponentState().Contains(csLoading); }
  void InvalidateRect(const TRect& R, bool EraseBackground);
  void NotifyDesignerModified() {}
  void SetScrollBarParams(TScrollBarKind AKind, int32_t AMin, int32_t AMax, int32_t AStep, int32_t APage, int32_t APos,
                          bool AAllowShow, bool AAllowHide);
  void ScrollContent(TkcScrollDirection ADirection);
  TkcDragAndDropObject* GetDragDropObject();
  TkcDragDropState GetDragDropState() const { return FDragDropState; }
  void SetDragDropState(TkcDragDropState AState);
  void DragDropFinish(bool Accepted);
  IkcMouseCaptureObject* GetMouseHolder() const { return FMouseHolder; }
  void SetMouseHolder(IkcMouseCaptureObject* AObject);
  void AddFontListener(IkcFontListener* L);
  void RemoveFontListener(IkcFontListener* L);
  // Replaces the drag-and-drop object's class (empty: the default).
  void SetDragDropObjectClassOverride(TkcDragAndDropObjectClass AClass) { FDragDropObjectClassOverride = AClass; }
  // Anchor scrolling with the middle button (runs its own message loop until ended).
  void AnchorScroll();
  // The class library's drag of this control: the drag object made for it and its drag
  // image list, both kept for the length of one drag (none between drags).
  TkcDragControlObject* GetDragControlObject() const { return FDragControlObject.get(); }
  TkcDragImageList* GetDragImageList() const { return FDragImageList.get(); }
  void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) override;

  TNotifyEvent OnFocusChanged;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void BoundsChanged(bool Resized) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, int32_t X, int32_t Y) override;
  // The built-in bars and the grip are made here, once the control is whole (HasScrollBars
  // is asked of the finished object).
  void CreateWindowDone() override;
  // The control's own painting (after the border).
  virtual void PaintContent() {}
  // A destroy-watch cell: cleared when the control is destroyed while it is alive.
  struct TDestroyWatch {
    TkcControl* Control;
    explicit TDestroyWatch(TkcControl* C);
    ~TDestroyWatch();
    bool Alive() const { return Control != nullptr; }
  };

 private:
  friend struct TDestroyWatch;
  bool BarVisible(const TkcControlScrollBar* Bar) const;
  void ApplyBarParams(TkcControlScrollBar* Bar);
  void EvaluateBar(TkcScrollBarParams& P, TScrollBarKind Kind, int32_t AMin, int32_t AMax, int32_t AStep, int32_t APage,
                   int32_t APos, bool AAllowShow, bool AAllowHide) const;

  TkcControlBorderStyle FControlBorder = cbsNoneBorder;
  bool FUpdatingScrollBarData = false;
  std::unique_ptr<TkcCanvas> FCanvasWrapper;
  TCursor FDefaultCursor = crDefault;
  std::unique_ptr<TkcDragAndDropObject> FDragDropObject;
  TkcDragAndDropObjectClass FDragDropObjectClassOverride;
  TCursor FSavedScreenCursor = crDefault;
  TkcDragDropState FDragDropState = ddsNone;
  bool FInDragDropFinish = false;
  std::vector<IkcFontListener*> FFontWatchers;
  TkcControlScrollBar* FHorzBar = nullptr;
  bool FSavedHorzVisible = false, FSavedVertVisible = false, FScrollBarsSettled = false;
  std::vector<TDestroyWatch*> FDestroyWatches;
  std::unique_ptr<TkcLookAndFeel> FLookAndFeel;
  IkcMouseCaptureObject* FMouseHolder = nullptr;
  TPoint FLastPressPoint{0, 0};
  TkcScrollBarsKind FAllowedBars = ssBoth;
  TkcSizeGrip* FGrip = nullptr;
  bool FInScrollBarsUpdate = false;
  bool FHasScrollBars = false;
  bool FPartsMade = false;
  TkcControlScrollBar* FVertBar = nullptr;
  bool FAnchorScrollActive = false;
  TRect FBoundsOverride{0, 0, 0, 0};
  std::unique_ptr<TkcDragControlObject> FDragControlObject;
  std::unique_ptr<TkcDragImageList> FDragImageList;
};

// The drag object of the class library's drag while it is over a TkcControl (none
// otherwise).
TDragObject* kcCurrentDragObject();

// Follows the mouse from a press on a window until it leaves the square of twice the
// system drag threshold around Start (moved), a button is released (released), or Esc
// or a lost capture ends it (cancelled). Captures the mouse and gives the capture back.
enum TkcDragDetect { ddMoved, ddReleased, ddCancelled };
TkcDragDetect DetectDrag(HWND Wnd, POINT Start);

// A non-visual component that belongs to a TkcControl.
class TkcControlChildComponent : public TkcComponent {
  KLV_CLASS(TkcControlChildComponent, TkcComponent)
 public:
  explicit TkcControlChildComponent(TComponent* AOwner) : TkcComponent(AOwner) {}
  ~TkcControlChildComponent() override;
  TkcControl* GetControl() const { return FControl; }
  bool HasParent() const override { return FControl != nullptr; }
  TComponent* GetParentComponent() const override { return FControl; }
  void SetParentComponent(TComponent* Value) override;
  bool IsDestroying() const { return GetComponentState().Contains(csDestroying); }

 private:
  friend class TkcControl;
  TkcControl* FControl = nullptr;
};

// Within the system drag threshold of DownPos in both directions.
bool WithinDragThreshold(TPoint DownPos, int32_t X, int32_t Y);
// Anchor scrolling: the direction and speed for the cursor at P, for an anchor bitmap W
// pixels wide and the visible bars. Sets Moved when P lies outside the dead zone.
TkcScrollDirection AnchorScrollDirectionAt(TPoint Anchor, TPoint P, int32_t W, bool HorzVisible, bool VertVisible,
                                           int32_t& Speed, bool& Moved);
TCursor AnchorScrollCursor(TkcScrollDirection Direction, bool HorzVisible, bool VertVisible);

// ---------------------------------------------------------------------------------------
// The work area of the monitor nearest to P.
TRect MonitorWorkAreaAt(TPoint P);

// A border-less top-most form that places itself next to a rectangle of an anchor
// control, keeps inside the work area (flipping sides when the other has more room),
// sizes itself around its children and draws a simple frame.
class TkcPopupWindow : public TForm {
  KLV_CLASS(TkcPopupWindow, TForm)
 public:
  explicit TkcPopupWindow(TComponent* AOwner = nullptr);
  ~TkcPopupWindow() override;

  virtual void ComputePopupPosition(TPoint& P);
  virtual void FitToChildren();
  virtual int32_t FrameWidthOf(int32_t Side) const { return BorderWidthOf(Side) + FrameSpacing; }
  virtual int32_t BorderWidthOf(int32_t Side) const;
  virtual void PreparePopup();
  virtual void PaintFrame();
  virtual void HidePopup() { Hide(); }
  virtual void ShowPopup();
  virtual void PopupVisibleChanged() {}

  bool AutoFit = true;
  int32_t HorzPlacement = 0;  // 0 before/left, 1 centre, 2 after/right
  int32_t VertPlacement = 2;  // 0 before/top, 1 centre, 2 after/bottom
  int32_t FrameSpacing = 0;
  int32_t FrameStyle = 0;  // 0 none, 1 single line, 2 raised, 3 double raised
  int32_t OpenAxis = 1;    // 0 horizontal (beside), 1 vertical (above or below)
  TColor LineColor = clWindowText;
  TRect AnchorRect{0, 0, 0, 0};
  TControl* AnchorControl = nullptr;
  HWND PreviousActiveWindow = nullptr;
  TkcCanvas* GetCanvasWrapper() const { return FCanvasWrapper.get(); }

 protected:
  void Dispatch(TMessage& Message) override;
  void Deactivate() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PaintWindow(HDC DC) override;
  std::unique_ptr<TControlCanvas> FFormCanvas;
  std::unique_ptr<TkcCanvas> FCanvasWrapper;
};

// Tells every registered control (WM_APP + 0x131) when the system's non-client metrics change.
constexpr UINT WM_KC_SYSTEMMETRICS = WM_APP + 0x131;
class TkcSettingsController {
 public:
  static TkcSettingsController* Instance();
  void RegisterControl(TkcControl* AControl);
  void UnregisterControl(TkcControl* AControl);
  void NotifyControls();
  int32_t ControlCount() const { return static_cast<int32_t>(FControls.size()); }
  HWND GetWindow() const { return FWindow; }

 private:
  void WndProc(TMessage& Message);
  std::vector<TkcControl*> FControls;
  HWND FWindow = nullptr;
};

// Told when the tracked mouse has left.
class IkcMouseTrackingCaller {
 public:
  virtual ~IkcMouseTrackingCaller() = default;
  virtual void MouseLeft() = 0;
};
// Optional: replaces the area check (P in the tracked control's client coordinates).
class IkcMouseTrackingHitArea {
 public:
  virtual ~IkcMouseTrackingHitArea() = default;
  virtual bool ContainsPoint(TPoint P) = 0;
};

// Polls every 10 ms whether the mouse has left an area.
class TMouseTrackingTimer : public TTimer {
  KLV_CLASS(TMouseTrackingTimer, TTimer)
 public:
  TMouseTrackingTimer();
  IkcMouseTrackingCaller* Caller = nullptr;
  TWinControl* TrackedControl = nullptr;
  TRect TrackedArea{0, 0, 0, 0};
  // One poll (what a tick of the timer does).
  void Poll();

 private:
  void Tick(TObject*) { Poll(); }
};

// Area in the client coordinates of AControl (screen coordinates without one).
void StartMouseTracking(TWinControl* AControl, const TRect& Area, IkcMouseTrackingCaller* Caller);
void StopMouseTracking(IkcMouseTrackingCaller* Caller);
bool IsMouseTracked(IkcMouseTrackingCaller* Caller);
int32_t MouseTrackingTimerCount();
