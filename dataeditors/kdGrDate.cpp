#include "dataeditors/kdGrDate.h"

KLV_CLASS_IMPL(TCustomkdCalendar)
KLV_CLASS_IMPL(TkdGridDatePopup)
KLV_CLASS_IMPL(TAMonthListBox)

namespace {
int32_t GFirstDayOfWeek = 0;
const std::string GEmpty;
}  // namespace

void ReadFirstDayOfWeek() {}
int32_t kdFirstDayOfWeek() { return GFirstDayOfWeek; }
const std::string& kdTodayCaption() { return GEmpty; }
const std::string& kdClearCaption() { return GEmpty; }
void kdAddMonths(int32_t& Year, int32_t& Month, int32_t N) {}
void kdClampDay(int32_t Year, int32_t Month, int32_t& Day) {}
double kdWholeDays(double X) { return X; }
double kdTimeOfDay(double X) { return 0; }
int32_t kdDateColumn(double X) { return 0; }
int32_t kdDaysInMonth(int32_t Year, int32_t Month) { return 30; }

TCustomkdCalendar::TCustomkdCalendar(TComponent* AOwner) : TkdInplacePopupControl(AOwner) {}
double TCustomkdCalendar::GetSelStart() { return FSelStart; }
double TCustomkdCalendar::GetSelFinish() { return FSelFinish; }
void TCustomkdCalendar::SetFirstDate(double Value) { FFirstDate = Value; }
void TCustomkdCalendar::SetSelStart(double Value) { FSelStart = Value; }
void TCustomkdCalendar::SetSelFinish(double Value) { FSelFinish = Value; }
void TCustomkdCalendar::DoDateSelected() {}

TkdGridDatePopup::TkdGridDatePopup(TComponent* AOwner) : TCustomkdCalendar(AOwner) {}
TkdGridDatePopup::~TkdGridDatePopup() = default;
double TkdGridDatePopup::GetFirstVisibleDate() { return FFirstDate; }
double TkdGridDatePopup::GetLastVisibleDate() { return FFirstDate + 41; }
double TkdGridDatePopup::GetLastDate() { return FFirstDate; }
void TkdGridDatePopup::SetFirstDate(double Value) { FFirstDate = Value; }
void TkdGridDatePopup::SetSelFinish(double Value) { TCustomkdCalendar::SetSelFinish(Value); }
void TkdGridDatePopup::MakeSelectionVisible() {}
double TkdGridDatePopup::GetDateAtPos(const TPoint& P) { return kdNullDate; }
void TkdGridDatePopup::ClosePopup() { TCustomkdCalendar::ClosePopup(); }
void TkdGridDatePopup::UpdateSize() {}

TAMonthListBox::TAMonthListBox(TComponent* AOwner) : TCustomControl(AOwner) {}
TAMonthListBox::~TAMonthListBox() = default;
double TAMonthListBox::GetDate() const { return kdNullDate; }
