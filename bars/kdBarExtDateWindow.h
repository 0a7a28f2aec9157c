// The calendar's window: the month the date combo drops down, floating over the screen
// without taking the focus; it draws the navigator's month and hands clicks and keys to it.
#pragma once

#include <functional>
#include <memory>

#include "bars/kdBarExtDate.h"
#include "bars/kdBarPainter.h"
#include "classlib/Controls.h"

// The month list's window: a bordered popup over the calendar's title that never takes the
// focus; the calendar hands it the mouse while it is open.
class TkdBarMonthListBox : public TCustomControl {
  KLV_CLASS(TkdBarMonthListBox, TCustomControl)
 public:
  TkdBarMonthListBox(TComponent* AOwner, TDateTime Shown, int32_t ItemHeight, int32_t Width);
  ~TkdBarMonthListBox() override;
  TkdBarMonthList& List() { return FList; }
  // The mouse at a point of the list's client area.
  void MouseAt(POINT P);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;

 private:
  void StopScroll();
  TkdBarMonthList FList;
  UINT_PTR FTimer = 0;
  int32_t FInterval = 0;
};

class TkdBarDateNavigatorWindow : public TCustomControl {
  KLV_CLASS(TkdBarDateNavigatorWindow, TCustomControl)
 public:
  // A popup floats over the screen; otherwise the calendar is a child window of a dialog.
  TkdBarDateNavigatorWindow(TComponent* AOwner, TkdBarDateNavigator* Navigator, bool Popup = true);
  ~TkdBarDateNavigatorWindow() override;

  TkdBarDateNavigator* Navigator() const { return FNavigator; }
  // Measures the font and takes the size that shows a whole month.
  void FitToFont();
  bool IsPopup() const { return FPopup; }
  // The painter of the bars that show the combo: the flat-looking ones draw the calendar
  // flat, fill its title and draw its buttons (none: the system's look).
  TkdBarItemControlPainterClass Painter = nullptr;
  // Standard becomes flat where the painter draws hot date buttons as pressed.
  int32_t EffectiveStyle() const;
  // A double click on a day (the dialog's calendar closes its dialog with it).
  std::function<void()> OnDayDoubleClick;
  // Ends every tracking: the arrow's repeat and the pressed button.
  void CancelTracking();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;

 private:
  enum class TButton { None, Today, Clear };
  SIZE ClientSize() const;
  TButton ButtonAt(POINT P) const;
  void StepMonth(int32_t N);
  TkdBarDateNavigator* FNavigator;
  bool FPopup;
  TButton FTracked = TButton::None;
  bool FTrackedInside = false;
  int32_t FArrow = 0;  // -1 or 1 while an arrow repeats
  TDateTime FDragDate = kNullDate;
  std::unique_ptr<TkdBarMonthListBox> FMonthList;
  void OpenMonthList();

 public:
  TkdBarMonthListBox* MonthList() const { return FMonthList.get(); }
};
