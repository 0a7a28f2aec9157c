// kdGrDate: the drop-down calendar of the date editor. TCustomkdCalendar keeps a selected
// range and reports a chosen date; TkdGridDatePopup shows one month (42 days, the leading
// week included) with arrows, a month caption that opens a TAMonthListBox, and optional
// Today and Clear buttons.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dataeditors/kdCntner.h"
#include "dataeditors/kdExEdtr_Routines.h"

// The first day of the week, 0 = Sunday to 6 = Saturday, from the locale (which counts
// 0 = Monday to 6 = Sunday); read at the first use and again by ReadFirstDayOfWeek.
void ReadFirstDayOfWeek();
void ReadFirstDayOfWeek(uint32_t Locale);
int32_t kdFirstDayOfWeek();
// Today and Clear captions.
const std::string& kdTodayCaption();
const std::string& kdClearCaption();

// Date routines (dates are days since 30 December 1899, the time as the fraction).
void kdAddMonths(int32_t& Year, int32_t& Month, int32_t N);
void kdClampDay(int32_t Year, int32_t Month, int32_t& Day);
double kdWholeDays(double X);
double kdTimeOfDay(double X);
int32_t kdDateColumn(double X);
int32_t kdDaysInMonth(int32_t Year, int32_t Month);

using TkdDateSelectedEvent = TNotifyEvent;

class TCustomkdCalendar : public TkdInplacePopupControl {
  KLV_CLASS(TCustomkdCalendar, TkdInplacePopupControl)
 public:
  explicit TCustomkdCalendar(TComponent* AOwner);

  // Overridable operations added, in slot order.
  virtual double GetFirstVisibleDate() { return FFirstDate; }          // 1
  virtual double GetLastVisibleDate() { return GetLastDate(); }        // 2
  virtual double GetLastDate() { return FFirstDate; }                  // 3
  virtual double GetSelStart();                                        // 4
  virtual double GetSelFinish();                                       // 5
  virtual void SetFirstDate(double Value);                             // 6
  virtual void SetSelStart(double Value);                              // 7
  virtual void SetSelFinish(double Value);                             // 8
  virtual void MakeSelectionVisible() {}                               // 9
  virtual double GetDateAtPos(const TPoint& P) { return kdNullDate; }  // 10
  virtual void DoDateSelected();

  double GetFirstDate() const { return FFirstDate; }

  TkdDateSelectedEvent OnDateSelected;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

  double FFirstDate = 0;
  double FSelStart = 0, FSelFinish = 0;
  double FDragDate = kdNullDate;
  bool FDoubleClickPress = false;
};

class TAMonthListBox;

class TkdGridDatePopup : public TCustomkdCalendar {
  KLV_CLASS(TkdGridDatePopup, TCustomkdCalendar)
 public:
  explicit TkdGridDatePopup(TComponent* AOwner);
  ~TkdGridDatePopup() override;

  double GetFirstVisibleDate() override;
  double GetLastVisibleDate() override;
  double GetLastDate() override;
  void SetFirstDate(double Value) override;
  void SetSelFinish(double Value) override;
  void MakeSelectionVisible() override;
  double GetDateAtPos(const TPoint& P) override;
  void ClosePopup() override;

  void UpdateSize();
  // Destroys the window; the next show creates it afresh.
  void ReleaseWindow() { DestroyHandle(); }
  bool GetShowTodayButton() const { return FShowTodayButton; }
  void SetShowTodayButton(bool Value) { FShowTodayButton = Value; }
  bool GetShowClearButton() const { return FShowClearButton; }
  void SetShowClearButton(bool Value) { FShowClearButton = Value; }
  TAMonthListBox* GetMonthList() const { return FMonthList.get(); }
  UINT_PTR GetArrowTimer() const { return FArrowTimer; }

  // The metrics (from the font).
  struct TMetrics {
    int32_t ColWidth = 0, SideWidth = 0, RowHeight = 0, HeaderHeight = 0, DaysOfWeekHeight = 0;
    int32_t TodayButtonWidth = 0, ClearButtonWidth = 0, ButtonsOffset = 0, ButtonHeight = 0, ButtonsRegionHeight = 0;
  };
  const TMetrics& Metrics() const { return FMetrics; }
  // Client rectangles of the parts.
  TRect TodayButtonRect();
  TRect ClearButtonRect();
  TRect CaptionRect();
  TRect ArrowRect(bool Left);

 protected:
  void Dispatch(TMessage& Message) override;
  void DestroyWnd() override;
  void BoundsChanged(bool Resized) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Paint() override;
  void ComputeMetrics();
  TSize FrameSize();
  void StopArrowTimer();
  void StepMonth(int32_t Delta);
  void OpenMonthList();

  bool FSizing = false;
  bool FShowTodayButton = true;
  bool FShowClearButton = false;
  TMetrics FMetrics;
  std::unique_ptr<TAMonthListBox> FMonthList;
  UINT_PTR FArrowTimer = 0;
  bool FTodayActive = false, FTodayPressed = false, FClearActive = false, FClearPressed = false;
};

class TAMonthListBox : public TCustomControl {
  KLV_CLASS(TAMonthListBox, TCustomControl)
 public:
  explicit TAMonthListBox(TComponent* AOwner);
  ~TAMonthListBox() override;

  double GetTopDate() const { return FTopDate; }
  void SetTopDate(double Value) { FTopDate = Value; }
  int32_t GetItemIndex() const { return FItemIndex; }
  int32_t GetItemHeight() const { return FItemHeight; }
  UINT_PTR GetTimerId() const { return FTimerId; }
  // The chosen month's first day, or the null date.
  double GetDate() const;
  void SetPopup(TkdGridDatePopup* Value) { FPopup = Value; }
  // Item height and width from the calendar's metrics.
  void Measure(int32_t ItemHeight, int32_t ColWidth);
  // A mouse move of the calendar's drag, in the list's client coordinates.
  void TrackMouse(int32_t X, int32_t Y);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;
  void StopTimer();

  TkdGridDatePopup* FPopup = nullptr;
  double FTopDate = kdNullDate;
  int32_t FItemHeight = 0;
  int32_t FItemIndex = 0;
  UINT_PTR FTimerId = 0;
};
