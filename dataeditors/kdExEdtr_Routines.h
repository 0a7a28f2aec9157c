// Free routines of the extended editors: date masks and formats, reading typed dates
// (keywords with a day offset), writing dates, the currency display format and currency
// text, and the shared resources. Included by kdExEdtr.h.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/Variant.h"

class TControl;
class TWinControl;
class TkdCheckEditStyleController;

// The absence of a date (as a date-time number); shown as the empty text.
constexpr double kdNullDate = -700000.0;

// The date keywords, index 0 to 19.
enum TkdDateKeyword {
  dkToday,
  dkYesterday,
  dkTomorrow,
  dkSunday,
  dkMonday,
  dkTuesday,
  dkWednesday,
  dkThursday,
  dkFriday,
  dkSaturday,
  dkFirst,
  dkSecond,
  dkThird,
  dkFourth,
  dkFifth,
  dkSixth,
  dkSeventh,
  dkBOM,
  dkEOM,
  dkNow
};
constexpr int32_t kdDateKeywordCount = 20;

// Screen point to the window's coordinates (its top-left corner, border included).
bool ScreenToWindowPoint(HWND Wnd, TPoint& P);
std::string GetDateEditMask();
void LimitMonthLetters(std::string& Format);
std::string GetDateEditFormat();
bool SmartTextToDate(const std::string& Text, double& Date);
bool TextToDate(const std::string& Text, double& Date);
std::string DateToText(double Date);
std::string DateToEditText(bool EditFormat, double Date);
std::string GetCurrencyDisplayFormat();
// Thousand separators removed, then read as a number that fits a double.
bool TryCurrencyTextToFloat(const std::string& Text, double& Value);

std::unique_ptr<TImageList> LoadToolGlyphs();
std::unique_ptr<TImageList> LoadBlobImages();
TSize GetCheckBoxSize();

// Shared resources (counted start and end).
void kdExEdtrStart();
void kdExEdtrEnd();
class TkdExEdtrScope {
 public:
  TkdExEdtrScope() { kdExEdtrStart(); }
  ~TkdExEdtrScope() { kdExEdtrEnd(); }
  TkdExEdtrScope(const TkdExEdtrScope&) = delete;
  TkdExEdtrScope& operator=(const TkdExEdtrScope&) = delete;
};

// The texts, lists and objects made at the first start (valid between start and end).
struct TkdExEdtrResources {
  std::string OKCaption, CancelCaption, CloseCaption;  // "&OK", "&Cancel", "&Close"
  std::string CommandCaptions[7], CommandHints[7];     // cut, copy, paste, delete, load, save, custom
  std::string InvalidDate;                             // "Invalid Date"
  std::string DateTimeTable[26];                       // time formats and masks, then the keywords
  std::string CalcError;                               // "Error"
  TSize CheckBoxSize{0, 0};
  double OneSecond = 0, OneMinute = 0, OneHour = 0, MinTime = 0, MaxTime = 0;
  HCURSOR HandCursor = nullptr;  // registered as cursor -1140
  std::unique_ptr<TImageList> ToolGlyphs;
  std::unique_ptr<TCanvas> SharedCanvas;
  std::unique_ptr<TImageList> BlobImages;
  std::unique_ptr<TkdCheckEditStyleController> CheckStyleController;
  std::unique_ptr<TBitmap> CalcBitmap;  // the calculators paint their buttons through it
  ~TkdExEdtrResources();
};
// nullptr outside start and end.
TkdExEdtrResources* kdExEdtrResources();

constexpr TCursor crkdHandPoint = -1140;
