// The bordered frame of the family: container styles (with values shared through a
// style controller), the view info that computes and paints a frame, the container that
// hosts one inner control, the free notificator, and the custom popup window with the
// hooks that close open popups on a click elsewhere, when the opener goes away and when
// the application loses the activation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "classlib/StdCtrls.h"
#include "lookandfeel/kcControls.h"

enum TkcContainerBorderStyle { cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat };
// Style values: 0 BorderColor, 1 BorderStyle, 2 Color, 3 Edges, 4 Font, 5 HotTrack,
// 6 Shadow, 7 TransparentBorder.
using TkcContainerStyleValue = int32_t;
constexpr TkcContainerStyleValue svBorderColor = 0, svBorderStyle = 1, svColor = 2, svEdges = 3, svFont = 4,
                                 svHotTrack = 5, svShadow = 6, svTransparentBorder = 7;
using TkcContainerStyleValues = uint32_t;  // bit i: value i
constexpr TkcContainerStyleValues kcAllStyleValues = 0xFF;
// Border widths by edge style.
int32_t ContainerBorderWidth(TkcContainerBorderStyle S);

class TkcContainer;
class TkcStyleController;

class TkcContainerStyle : public TPersistent {
  KLV_CLASS(TkcContainerStyle, TPersistent)
 public:
  TkcContainerStyle(TPersistent* AOwner, bool ASharedMode = false);
  ~TkcContainerStyle() override;
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override { return FOwner; }

  TColor GetBorderColor() const;
  void SetBorderColor(TColor Value);
  TkcContainerBorderStyle GetBorderStyle() const;
  void SetBorderStyle(TkcContainerBorderStyle Value);
  // The published colour (the parent's colour when the owning container follows it).
  TColor GetColor() const;
  void SetColor(TColor Value);
  // The colour used when applying the style: the assigned value first, the parent second.
  TColor ResolvedColor() const;
  TkcBorders GetEdges() const;
  void SetEdges(TkcBorders Value);
  TFont* GetFont() const;
  void SetFont(TFont* Value);
  bool GetHotTrack() const;
  void SetHotTrack(bool Value);
  bool GetShadow() const;
  void SetShadow(bool Value);
  bool GetTransparentBorder() const;
  void SetTransparentBorder(bool Value);
  TkcLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
  void SetLookAndFeel(TkcLookAndFeel* Value) { FLookAndFeel->Assign(Value); }
  TkcStyleController* GetStyleController() const;
  // Refuses a controller whose own style is this one or takes its values from it.
  void SetStyleController(TkcStyleController* Value);
  TkcContainerStyleValues GetAssignedValues() const { return FSharedMode ? kcAllStyleValues : FAssignedValues; }
  void SetAssignedValues(TkcContainerStyleValues Value);
  bool IsValueSet(TkcContainerStyleValue V) const;
  bool GetSharedMode() const { return FSharedMode; }
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  virtual void Changed();
  virtual void ControllerUpdated() { Changed(); }
  virtual void ControllerGone(TkcStyleController* Controller);
  void ResetToDefaults();
  static int32_t ValueCount() { return 8; }
  static bool ValueNameOf(int32_t Index, std::string& Name);

  TNotifyEvent OnValuesChanged;

 protected:
  virtual TColor BorderColorDefault() const { return clWindowFrame; }
  virtual TkcContainerBorderStyle BorderStyleDefault() const;
  virtual TColor ColorDefault() const { return clWindow; }
  virtual TkcBorders EdgesDefault() const { return kcAllBorders; }
  virtual bool HotTrackDefault() const { return true; }
  virtual bool ShadowDefault() const { return false; }
  virtual bool TransparentBorderDefault() const { return true; }
  const TkcContainerStyle* ControllerStyleWith(TkcContainerStyleValue V) const;
  void MarkAssigned(TkcContainerStyleValue V) { FAssignedValues |= 1u << V; }
  bool Own(TkcContainerStyleValue V) const { return (FAssignedValues >> V) & 1u; }
  void LookAndFeelChanged(TkcLookAndFeel*, TkcLookAndFeelValues) { Changed(); }
  void FontChanged(TObject*);

 private:
  friend class TkcStyleController;
  TColor FBorderColor = clWindowFrame;
  TkcContainerBorderStyle FBorderStyle = cbsNone;
  TkcBorders FEdges = kcAllBorders;
  bool FHotTrack = true, FShadow = false, FTransparentBorder = true;
  bool FSharedMode;
  bool FIsDestroying = false;
  std::unique_ptr<TkcLookAndFeel> FLookAndFeel;
  TPersistent* FOwner;
  int32_t FUpdateCount = 0;
  bool FChangePending = false;
  TkcContainerStyleValues FAssignedValues = 0;
  bool FCopyingFont = false;
  TkcStyleController* FStyleController = nullptr;
  TColor FColor = clWindow;
  std::unique_ptr<TFont> FFont;
  TFont* FFontRef = nullptr;
};

class TkcStyleController : public TComponent {
  KLV_CLASS(TkcStyleController, TComponent)
 public:
  explicit TkcStyleController(TComponent* AOwner);
  ~TkcStyleController() override;
  TkcContainerStyle* GetStyle() const { return FOwnStyle.get(); }
  void Subscribe(TkcContainerStyle* AStyle);
  void Unsubscribe(TkcContainerStyle* AStyle);
  void NotifySubscriber(TkcContainerStyle* AStyle);
  int32_t SubscriberCount() const { return static_cast<int32_t>(FSubscribers.size()); }
  TDelegate<void(TObject* Sender, TkcContainerStyle* AStyle)> OnOwnStyleChanged;

 protected:
  void OwnStyleChanged(TObject*);

 private:
  std::vector<TkcContainerStyle*> FSubscribers;
  std::unique_ptr<TkcContainerStyle> FOwnStyle;
  bool FIsDestroying = false;
};

// Frame states.
constexpr uint32_t kcsActive = 1, kcsDisabled = 2, kcsHotTrack = 4, kcsNormal = 8;

class TkcContainerViewInfo {
 public:
  TkcContainerViewInfo() = default;
  virtual ~TkcContainerViewInfo() = default;
  virtual void PaintEdges(TkcCanvas* ACanvas, TRect R);
  virtual void PaintBody(TkcCanvas* ACanvas);
  virtual void SetBackColor(TColor AColor) { BackColor = AColor; }
  virtual void AssignFrom(const TkcContainerViewInfo& Source) { InnerRect = Source.InnerRect; }
  virtual TkcRegion* CreateUpdateRegion() { return TkcRegion::CreateEmpty(); }
  virtual void MoveBy(int32_t DX, int32_t DY);
  virtual void Render(TkcCanvas* ACanvas) { PaintBody(ACanvas); }

  TColor BackColor = clWindow, EdgeColor = clWindowFrame;
  TRect FrameRect{0, 0, 0, 0};
  TkcContainerBorderStyle EdgeStyle = cbsNone;
  int32_t EdgeWidth = 0;
  TRect OuterRect{0, 0, 0, 0}, InnerRect{0, 0, 0, 0};
  uint32_t State = kcsNormal;
  TkcBorders DrawnEdges = kcAllBorders;
  int32_t HotLevel = 0;
  bool ShadowOn = false, Themed = false;
  int32_t ThemePartId = 0, ThemeStateId = 0;
  TkdThemeClassIndex ThemeClassIndex = tcEdit;
};

// The frame of a style for a control of the given size and state: fills a view info the
// way a container does (also used by the popup windows).
void ComputeContainerFrame(TkcContainerViewInfo& V, const TkcContainerStyle& Style, int32_t Width, int32_t Height,
                           bool Enabled, bool Designing, bool Focused, bool MouseOver);

class TkcContainer : public TkcControl, public IkcMouseTrackingCaller {
  KLV_CLASS(TkcContainer, TkcControl)
 public:
  explicit TkcContainer(TComponent* AOwner);
  ~TkcContainer() override;
  TkcContainerStyle* GetStyle() const { return FStyle.get(); }
  void SetStyle(TkcContainerStyle* Value) { FStyle->Assign(Value); }
  TkcContainerViewInfo* GetViewInfo() const { return FViewInfo.get(); }
  TWinControl* GetHostedControl() const { return FHostedControl; }
  void SetHostedControl(TWinControl* Value);
  void RefreshViewState(bool ConsiderMouse = true);

  virtual void ApplyInnerColors();
  virtual void ComputeFrameInfo(TPoint P, bool HotTrackAllowed);
  virtual void ApplyStyleChange(TObject* Sender = nullptr);
  virtual void HandleTrackedMouseLeave();
  virtual bool ShowsShadow() const { return FStyle->GetShadow() && !FViewInfo->Themed; }
  virtual void UpdateViewState(TPoint P, int32_t ButtonCode, TShiftState Shift);
  virtual void SetInnerBounds();
  virtual bool WantsTab() const { return false; }
  virtual TkdThemeClassIndex ThemeClass() const { return tcEdit; }
  virtual int32_t ThemePart() const { return 1; }
  virtual int32_t ThemeState() const;

  void GetClientArea(TRect& R) const override { R = FViewInfo->InnerRect; }
  bool HasScrollBars() const override { return false; }
  bool AllowsDesignDrag(int32_t, int32_t) override { return false; }
  void MouseLeft() override { HandleTrackedMouseLeave(); }
  // Focused when its own window or the hosted control has the focus.
  bool HasFocus() const override;
  // Not while the hosted control has the focus or forwards a press of its own.
  bool TakesFocusOnClick() override;
  // Not while the focus only moves between the container and the hosted control.
  void FocusChanged() override;

  // Inner clipping: a windowed child reaching out of the client area is given a window
  // region of its inside part (child coordinates); one lying wholly inside has none.
  // InnerClipRect answers whether any part lies outside and gives the inside part.
  virtual bool InnerClipRect(const TRect& Client, TWinControl* Control, TRect& R) const;
  virtual bool InnerClipChanged(TWinControl* Control, const TRect& R) { return true; }
  virtual void RememberInnerClip(TWinControl* Control, const TRect& R);
  virtual void ForgetInnerClip();
  // The last region given to a child (client rectangle of the child); false when none.
  bool GetInnerClip(TRect& R) const {
    R = FInnerClip;
    return FInnerClipSet;
  }
  // The look-and-feel bars over the hosted control's native ones (with built-in bars).
  virtual void AdjustInnerScrollBars();
  virtual bool KeepsTabOrder() const { return false; }
  // The container's own children take no part in the form's tab order (unless
  // KeepsTabOrder); while the hosted control is the form's active control it stands in
  // the container's place.
  void GetTabOrderList(std::vector<TWinControl*>& List) const override;
  // Moves the focus on to the hosted control.
  virtual void FocusHosted();
  // Drag mode of the container and the hosted control together.
  void SetDragModeAll(TDragMode Value);

  // Set while the hosted control forwards a mouse press.
  bool ForwardingInnerPress = false;
  // While positive the children are not aligned.
  int32_t AlignLockCount = 0;
  // What the hosted control passes on (clicks, wheel) as the container's own.
  void InnerClick() { Click(); }
  void InnerDblClick() { DblClick(); }
  bool InnerMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
    return DoMouseWheel(Shift, WheelDelta, MousePos);
  }
  // A press (with ForwardingInnerPress set), move or release at a container point.
  void InnerMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void InnerMouseMove(TShiftState Shift, int32_t X, int32_t Y) { MouseMove(Shift, X, Y); }
  void InnerMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) { MouseUp(Button, Shift, X, Y); }
  // While positive the context menu does not open.
  int32_t MenuLockCount = 0;
  // The window region the frame gives the container (none when themed): the bounds, with
  // a shadow joined with the same rect moved by (3, 3).
  void ApplyWindowRegion();

 protected:
  void PaintContent() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void BoundsChanged(bool Resized) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;

 private:
  void ClipInnerControl(TWinControl* Control);
  void ColorOrFontChanged(UINT Msg);
  std::unique_ptr<TkcContainerStyle> FStyle;
  std::unique_ptr<TkcContainerViewInfo> FViewInfo;
  TWinControl* FHostedControl = nullptr;
  bool FIsDestroying = false, FSettingInnerBounds = false, FApplyingStyle = false, FAdjustingInnerBars = false;
  // Set while the focus moves between the container and the hosted control.
  bool FInnerFocusMove = false;
  TRect FInnerClip{0, 0, 0, 0};
  bool FInnerClipSet = false;
  TShiftState FLastShift;
};

// Forwards removal notifications of the components it watches.
class TkcFreeNotificator : public TComponent {
  KLV_CLASS(TkcFreeNotificator, TComponent)
 public:
  using TComponent::TComponent;
  TDelegate<void(TComponent* AComponent)> OnFreeNotification;
  void Watch(TComponent* AComponent) {
    if (AComponent) AComponent->FreeNotification(this);
  }
  void Unwatch(TComponent* AComponent) {
    if (AComponent) AComponent->RemoveFreeNotification(this);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

// ---------------------------------------------------------------------------------------
// A list box meant to live inside a container or a popup: no border of its own, its
// native scroll bars covered by look-and-feel bars that follow its own look-and-feel, and
// its keys, mouse and focus passed on to its container so both act as one control.
class TkcCustomInnerListBox : public TListBox {
  KLV_CLASS(TkcCustomInnerListBox, TListBox)
 public:
  explicit TkcCustomInnerListBox(TComponent* AOwner);
  ~TkcCustomInnerListBox() override;
  TkcLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
  TkcScrollBar* GetHorzBar() const { return FHorzBar; }
  TkcScrollBar* GetVertBar() const { return FVertBar; }
  TkcContainer* GetContainer() const { return FContainer; }
  void SetContainer(TkcContainer* Value);
  TkcCanvas* GetCanvasWrapper() const { return FCanvasWrapper.get(); }

  virtual void LookAndFeelChanged(TkcLookAndFeel* Sender, TkcLookAndFeelValues AChangedValues);
  virtual void AdjustLookAndFeelBars();
  virtual void MouseEnter(TControl* AControl) {}
  virtual void MouseLeave(TControl* AControl);
  // Drags over the list box are the container's (points moved into its coordinates).
  void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int32_t X, int32_t Y) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Click() override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  // Selected items in the highlight colours on a canvas with the list's font and brush;
  // an index below 0 only fills the rectangle.
  void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override;
  // An item-drawing handler draws the focus itself.
  bool DrawsItemFocusRect() const override { return !OnDrawItem; }

 private:
  void ForwardMouse(TMessage& Message);
  void PressWithContainerDrag(TMessage& Message);
  void AdjustBar(TkcScrollBar* Bar, LONG ObjectId);
  void BarScrolled(TObject* Sender, TScrollCode Code, int32_t& Pos);
  void PaintCorner();
  std::unique_ptr<TkcCanvas> FCanvasWrapper;
  TkcScrollBar* FHorzBar = nullptr;
  TkcScrollBar* FVertBar = nullptr;
  std::unique_ptr<TkcLookAndFeel> FLookAndFeel;
  bool FBarsAdjusting = false;
  int32_t FBarsLockCount = 0;
  TkcContainer* FContainer = nullptr;
};

// ---------------------------------------------------------------------------------------
// The popup a control opens next to itself; closed by the hooks below when the user
// clicks elsewhere, when its opener is hidden or closed, and when the application loses
// the activation.
class TkcCustomPopupWindow : public TkcPopupWindow {
  KLV_CLASS(TkcCustomPopupWindow, TkcPopupWindow)
 public:
  explicit TkcCustomPopupWindow(TWinControl* AOpener);
  ~TkcCustomPopupWindow() override;

  virtual void DoPopupClosed() {
    if (OnPopupClosed) OnPopupClosed(this);
  }
  virtual void DoPopupClosing() {
    if (OnPopupClosing) OnPopupClosing(this);
  }
  virtual void DoPopupShown() {
    if (OnPopupShown) OnPopupShown(this);
  }
  virtual bool ErasesPopupBackground() const { return false; }
  virtual void PopupStyleChanged() {}
  // Page Up, Page Down, End, Home, the arrows and F4.
  virtual bool AcceptsSysKey(uint16_t Key) const { return (Key >= 33 && Key <= 40) || Key == 115; }
  virtual void ClosePopupWindow(bool AskCloseQuery);
  virtual void OpenPopup(TWinControl* AFocusTarget);
  void PreparePopup() override {}

  bool IsOpen() const;
  TWinControl* GetOpener() const { return FOpener; }
  TWinControl* GetFocusTarget() const { return FFocusTarget; }
  bool GetTakesFocus() const { return FTakesFocus; }
  void SetTakesFocus(bool Value);
  bool GetRunsModal() const { return FRunsModal; }
  void SetRunsModal(bool Value) { FRunsModal = Value; }
  bool DeactivationLocked = false;
  bool ClosedByOpenerClick = false;
  TkcContainerStyle* GetStyle() const { return FStyle.get(); }
  TkcContainerViewInfo* GetViewInfo() const { return FViewInfo.get(); }

  TNotifyEvent OnPopupClosed, OnPopupClosing, OnPopupShown, OnPopupShowing;

 protected:
  void Dispatch(TMessage& Message) override;
  void Deactivate() override;
  void PaintWindow(HDC DC) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TWinControl* FOpener;
  TWinControl* FFocusTarget = nullptr;
  bool FTakesFocus = true, FRunsModal = true;
  std::unique_ptr<TkcContainerStyle> FStyle;
  std::unique_ptr<TkcContainerViewInfo> FViewInfo;
};

// The open popups, oldest first.
const std::vector<TkcCustomPopupWindow*>& OpenPopups();
// Installs the window-procedure, message-queue and mouse hooks of the window thread
// (done by the first popup; idempotent).
void InstallPopupHooks();
// A click at a window (screen point); false means the hook swallows it.
bool HandleOutsideClick(HWND AWindow, TPoint AScreenPoint, bool AClientArea);
