// The calendar's window: the month the date combo drops down, floating over the screen
// without taking the focus; it draws the navigator's month and hands clicks and keys to it.
#pragma once

#include <functional>

#include "bars/kdBarExtDate.h"
#include "classlib/Controls.h"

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
};
