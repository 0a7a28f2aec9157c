// The drop-down window of the explorer combo box and its size grip. TDropDownWnd is a
// popup that hangs under (or above) a control, stays inside that monitor's work area, can
// slide open, holds a list with an owner-drawn scroll bar and a size grip, and runs its own
// message loop while it is open: RollDown returns when it has closed (Enter: selected;
// Escape, a click elsewhere, a system key or the application losing the activation: not).
// It never takes the activation from the combo box's window. The drop-downs built on it
// supply the list (CreateTree) and override the virtual hooks.
#pragma once

#include <cstdint>

#include "classlib/Controls.h"
#include "classlib/Events.h"
#include "classlib/Scopes.h"
#include "classlib/Set.h"
#include "platform/win32_uxtheme.h"
#include "shell/VxScrollbars.h"

class TDropDownWnd;

enum TPopupOption { poAnimated, poEnabled, poPersistentSizing, poSizeable, poRespectSysAnimationFlag, poThemeAware };
using TPopupOptions = TSet<TPopupOption>;

enum TDropDownState {
  dsShown,
  dsAbove,
  dsBelow,
  dsSizedOnce,
  dsScrollUp,
  dsScrollDown,
  dsScrollFast,
  dsScrollSlow,
  dsGripLeft
};
using TDropDownStates = TSet<TDropDownState>;

using TOnPopupRollDown = TDelegate<void(TObject* Sender, bool& Allow)>;
using TOnPopupRollUp = TDelegate<void(TObject* Sender, bool Selected)>;

// Posted to the drop-down by its list after an expansion or a collapse: the scroll bar
// follows the list.
constexpr UINT WM_DROPDOWN_SYNCSCROLLBAR = 0x800A;
// The automatic scrolling's window timer.
constexpr UINT_PTR kDropDownAutoScrollTimer = 100;

// The size grip in a corner of the drop-down; dragging it moves the edges the grip sits
// on. Drawn upside down when the drop-down hangs above its control.
class TSizeGrabber : public TCustomControl {
  KLV_CLASS(TSizeGrabber, TCustomControl)
 public:
  TSizeGrabber(TComponent* AOwner, TDropDownWnd* ADropDown);
  ~TSizeGrabber() override;

  TDropDownWnd* DropDown() const { return FDropDown; }
  bool Dragging() const { return FDragging; }
  TPoint DragStart() const { return FDragStart; }
  bool Themed() const { return FThemed; }
  // Set by the drop-down when its list needs no scroll bar: the list then paints the grip
  // over its own content and the grabber's window draws nothing.
  bool GetOverList() const { return FOverList; }
  void SetOverList(bool Value);
  // Draws the grip (right or left aligned, upside down above) into DC at (0, 0).
  void DrawGrip(HDC DC);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWindowDone() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;

 private:
  void ThemeChanged();
  TDropDownWnd* FDropDown;
  bool FDragging = false;
  TPoint FDragStart{0, 0};
  HTHEME FTheme = nullptr;
  bool FThemed = false;
  bool FOverList = false;
};

class TDropDownWnd : public TCustomControl {
  KLV_CLASS(TDropDownWnd, TCustomControl)
 public:
  explicit TDropDownWnd(TComponent* AOwner);
  ~TDropDownWnd() override;

  // Opens the window under PlaceAt (nullptr: under AFocusControl) and returns when it has
  // closed; AFocusControl gets the focus back then. A size's width and height each count
  // when above 0 (else the control's width and DropDownCount rows). Nothing happens
  // without a focus control, while the window is open, without poEnabled or when
  // OnRollDown refuses. A failure while it is placed, opened or looping closes it and
  // goes no further.
  void RollDown(TWinControl* AFocusControl, TControl* PlaceAt = nullptr, TPoint Size = TPoint{0, 0});
  // Closes the window (nothing when it is not open).
  void RollUp(bool Selected);

  TPopupOptions GetOptions() const { return FOptions; }
  virtual void SetOptions(TPopupOptions Value);
  int32_t GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int32_t Value);
  int32_t GetAnimationSpeed() const { return FAnimationSpeed; }
  void SetAnimationSpeed(int32_t Value) { FAnimationSpeed = Value; }
  int32_t GetAutoScrollTimeSlow() const { return FAutoScrollTimeSlow; }
  void SetAutoScrollTimeSlow(int32_t Value) { FAutoScrollTimeSlow = Value; }
  int32_t GetAutoScrollTimeFast() const { return FAutoScrollTimeFast; }
  void SetAutoScrollTimeFast(int32_t Value) { FAutoScrollTimeFast = Value; }
  TDropDownStates GetDropState() const { return FDropState; }
  TOwnerDrawScrollbar* ScrollBar() const { return FScrollBar; }
  TSizeGrabber* Grabber() const { return FGrabber; }
  TWinControl* FocusControl() const { return FFocusControl; }
  // The list inside: scrolled by the automatic scrolling, focused while the loop runs.
  TWinControl* GetList() const { return FList; }
  void SetList(TWinControl* Value);
  // The scroll bar and the grip at the left edge (right-to-left reading).
  void SetGripLeft(bool Value);
  TPoint GetLastMousePos() const { return FLastMousePos; }
  void SetLastMousePos(TPoint Value) { FLastMousePos = Value; }

  // Automatic scrolling of the list while the pointer is held beyond an edge: the
  // direction is set with SetScrollDirection (dsScrollUp, dsScrollDown or neither).
  void StartAutoScroll(bool Fast);
  void StopAutoScroll(bool ClearDirection);
  bool IsAutoScrolling() const { return FDropState.Contains(dsScrollFast) || FDropState.Contains(dsScrollSlow); }
  void SetScrollDirection(TDropDownState Direction);
  bool AutoScrollTimerRunning() const { return FTimerId != 0; }

  // The grip painted by the list over its own content (Grabber's GetOverList()): its
  // triangle, and the grip drawn over what the list shows there.
  HRGN GrabberRegion(TSizeGrabber* AGrabber) const;
  void PaintGrabberOver(TCanvas* Canvas, TWinControl* AList, TColor Color);

  // Where the window hangs and how large it is, as RollDown places it (screen
  // coordinates); public so the drop-downs and tests can place without opening.
  void PositionUnder(TControl* Control, TPoint Size);
  // Never narrower or lower than the grip; the children follow the new size.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  TOnPopupRollDown OnRollDown;
  TOnPopupRollUp OnRollUp;

 protected:
  // The hooks of the drop-downs, in this order.
  virtual void DoRollDown(bool& Allow);
  // Runs while the window is shown off the screen, before it opens: fill and lay out.
  virtual void PrepareShow() {}
  virtual void DoRollUp(bool Selected);
  // A key message of the loop (WM_KEYDOWN, WM_CHAR); Handled consumes it.
  virtual void HandleKey(MSG& Message, bool& Handled) {}
  virtual void SyncScrollBar() {}
  virtual int32_t RowHeight() { return 17; }
  virtual void LayoutChildren(int32_t Width, int32_t Height);

  void CreateParams(TCreateParams& Params) override;
  void CreateWindowDone() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  void AnimateShow();
  void RunModalLoop();
  void AutoScrollTick();
  // The rectangle of the monitor's work area the window is placed in.
  TRect WorkAreaAt(TPoint P) const;

 private:
  void ClearFocusControl();
  TPopupOptions FOptions{poEnabled, poRespectSysAnimationFlag, poThemeAware};
  int32_t FAnimationSpeed = 200;
  int32_t FAutoScrollTimeSlow = 200;
  int32_t FAutoScrollTimeFast = 10;
  int32_t FDropDownCount = 8;
  TOwnerDrawScrollbar* FScrollBar = nullptr;  // owned as a component
  TSizeGrabber* FGrabber = nullptr;           // owned as a component
  TDropDownStates FDropState;
  TWinControl* FFocusControl = nullptr;
  TWinControl* FList = nullptr;
  TPoint FLastMousePos{0, 0};
  UINT_PTR FTimerId = 0;
  TLifeFlag FLife;  // the loop's handlers may free the window
};
