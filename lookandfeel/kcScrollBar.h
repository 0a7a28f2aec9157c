// A window scroll bar drawn through the look-and-feel painters: two arrow buttons, a
// proportional thumb and two tracks, hot tracking where the style shows it, auto-repeat
// (400 ms, then 60 ms), thumb dragging with a snap-back zone, and the system's scroll
// codes and events.
#pragma once

#include <cstdint>
#include <memory>

#include "classlib/Controls.h"
#include "classlib/StdCtrls.h"
#include "lookandfeel/kcLookAndFeelPainters.h"
#include "lookandfeel/kcLookAndFeels.h"
#include "lookandfeel/kdThemeManager.h"

class TkcScrollBar : public TCustomControl {
  KLV_CLASS(TkcScrollBar, TCustomControl)
 public:
  explicit TkcScrollBar(TComponent* AOwner);
  ~TkcScrollBar() override;

  TScrollBarKind GetKind() const { return FKind; }
  void SetKind(TScrollBarKind Value);
  int32_t GetMin() const { return FMin; }
  int32_t GetMax() const { return FMax; }
  int32_t GetPosition() const { return FPosition; }
  int32_t GetPageSize() const { return FPageSize; }
  void SetMin(int32_t Value) { SetScrollParams(Value, FMax, FPosition, FPageSize, true); }
  void SetMax(int32_t Value) { SetScrollParams(FMin, Value, FPosition, FPageSize, true); }
  void SetPosition(int32_t Value) { SetScrollParams(FMin, FMax, Value, FPageSize, true); }
  void SetPageSize(int32_t Value) { SetScrollParams(FMin, FMax, FPosition, Value, true); }
  int32_t GetSmallChange() const { return FSmallChange; }
  void SetSmallChange(int32_t Value) { FSmallChange = Value; }
  int32_t GetLargeChange() const { return FLargeChange; }
  void SetLargeChange(int32_t Value) { FLargeChange = Value; }
  bool GetUnlimitedTracking() const { return FUnlimitedTracking; }
  void SetUnlimitedTracking(bool Value) { FUnlimitedTracking = Value; }
  TkcLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
  // Copies the given look-and-feel into the bar's own.
  void SetLookAndFeel(TkcLookAndFeel* Value) { FLookAndFeel->Assign(Value); }

  // Raises EInvalidOperation "Scrollbar property out of range" when AMax < AMin or
  // AMax < APageSize; nothing changes then.
  void SetScrollParams(int32_t AMin, int32_t AMax, int32_t APosition, int32_t APageSize, bool ARedraw = true);
  // One scroll step of a system scroll code (what a WM_HSCROLL/WM_VSCROLL code does).
  void ApplyScrollCode(TScrollCode ACode);
  virtual void NotifyChange();
  virtual void NotifyScroll(TScrollCode ACode, int32_t& APosition);

  // Geometry and state (in client coordinates).
  TRect GetFirstArrowRect() const { return FArrow1; }
  TRect GetSecondArrowRect() const { return FArrow2; }
  TRect GetThumbRect() const { return FThumb; }
  TRect GetPageUpRect() const { return FTrack1; }
  TRect GetPageDownRect() const { return FTrack2; }
  int32_t GetMinThumbLength() const { return FMinThumbLength; }
  TkcPainterScrollBarPart GetPressedPart() const { return FPressedPart; }
  TkcPainterScrollBarPart GetHotPart() const { return FHotPart; }
  TkcPainterScrollBarPart PartAtPoint(TPoint P) const;
  TkcPainterButtonState PartState(TkcPainterScrollBarPart APart) const;
  // The repeat timer: running, and its interval.
  bool RepeatTimerRunning() const { return FTimerRunning; }
  UINT RepeatInterval() const { return FTimerInterval; }
  // What a tick of the repeat timer does.
  void RepeatTimerTick();
  void EndTracking();
  int32_t PositionFromThumb() const;

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void BoundsChanged(bool Resized) override;
  virtual void HandleLookAndFeelChanged(TkcLookAndFeel* Sender, TkcLookAndFeelValues AChangedValues);
  virtual void HandleThemeChanged();
  void CalcArrowRects();
  void CalcThumbRect();
  void CalcMinThumbLength();
  void PaintBar();

 private:
  bool Horizontal() const { return FKind == sbHorizontal; }
  int32_t TrackLength() const;
  void SetTrackRects();
  void StartTimer(UINT Interval);
  void StopTimer();
  void StepPart(TkcPainterScrollBarPart APart);
  TPoint CursorClientPos();

  std::unique_ptr<TBitmap> FBitmap;
  std::unique_ptr<TkcCanvas> FBitmapCanvas;
  std::unique_ptr<TkcLookAndFeel> FLookAndFeel;
  std::unique_ptr<TkdThemeChangedNotificator> FThemeNotificator;
  TScrollBarKind FKind = sbHorizontal;
  int32_t FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0, FSmallChange = 1, FLargeChange = 1;
  bool FUnlimitedTracking = false;
  bool FTimerRunning = false;
  UINT FTimerInterval = 400;
  TkcPainterScrollBarPart FPressedPart = pspNone, FHotPart = pspNone;
  TPoint FDownPoint{0, 0};
  int32_t FDownPosition = 0;
  TPoint FDownThumbCorner{0, 0};
  TRect FArrow1{}, FArrow2{}, FThumb{}, FTrack1{}, FTrack2{};
  int32_t FMinThumbLength = 8;
};
