// Date, currency and resource routines of the extended editors, and the shared
// resources they draw on.
#include "dataeditors/kdExEdtr.h"

#include <cmath>

#include "classlib/Forms.h"
#include "classlib/LocaleFormat.h"
#include "classlib/Resources.h"
#include "classlib/SysUtils.h"
#include "platform/Calendar.h"

namespace {

// In the order of TkdDateKeyword, whose values index this table and the keyword part of
// DateTimeTable.
const char* const kBuiltInKeywords[kdDateKeywordCount] = {
    "TODAY", "YESTERDAY", "TOMORROW", "SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY",
    "FIRST", "SECOND",    "THIRD",    "FOURTH", "FIFTH",  "SIXTH",   "SEVENTH",   "BOM",      "EOM",    "NOW"};

int32_t GStartCount = 0;
// Null before the first start and after the last end; Keyword then uses the built-in words, so
// reading a date needs no start.
std::unique_ptr<TkdExEdtrResources> GResources;

std::string Keyword(int32_t Index) {
  if (GResources && !GResources->DateTimeTable[6 + Index].empty()) return GResources->DateTimeTable[6 + Index];
  return kBuiltInKeywords[Index];
}

// The first date and the day after the last one a date may hold (years 1 to 9999).
constexpr double kMinDate = -693593.0;     // 1 January 0001
// Exclusive, so a time of day on 31 December 9999, such as 2958465.99, still passes InDateRange.
constexpr double kMaxDateEnd = 2958466.0;  // 1 January 10000

bool InDateRange(double D) { return D >= kMinDate && D < kMaxDateEnd; }

// A run of one letter (either case) starting at P.
size_t RunLength(const std::string& S, size_t P) {
  // Setting bit 0x20 folds case for letters only, so callers check for a letter first; P must lie
  // inside S.
  const char L = static_cast<char>(S[P] | 0x20);
  size_t E = P;
  while (E < S.size() && static_cast<char>(S[E] | 0x20) == L) ++E;
  return E - P;
}

bool IsDateLetter(char C) {
  const char L = static_cast<char>(C | 0x20);
  return L == 'd' || L == 'm' || L == 'y';
}

}  // namespace

bool ScreenToWindowPoint(HWND Wnd, TPoint& P) {
  RECT R;
  if (!Wnd || !GetWindowRect(Wnd, &R)) return false;
  P.x -= R.left;
  P.y -= R.top;
  return true;
}

// Turns each run of day, month or year letters into mask positions and copies the rest: M/d/yyyy
// gives !99/99/9999 and dd.MMM.yy gives !99.lll.99, each with the same ending. One and two letters
// both take two digits, which is why GetDateEditFormat doubles a single one.
std::string GetDateEditMask() {
  const std::string& F = FormatSettings().ShortDateFormat;
  std::string Out = "!";
  for (size_t P = 0; P < F.size();) {
    if (!IsDateLetter(F[P])) {
      Out += F[P++];
      continue;
    }
    const size_t N = RunLength(F, P);
    if (N <= 2)
      Out += "99";
    else if ((F[P] | 0x20) == 'y')
      Out += "9999";
    else
      Out += "lll";
    P += N;
  }
  return Out + ";1; ";
}

// Cuts the first month run to three letters, MMMM to MMM, because the mask holds just three letter
// positions for a month name. Later runs are left alone.
void LimitMonthLetters(std::string& Format) {
  for (size_t P = 0; P < Format.size(); ++P) {
    if (Format[P] == 'M') {
      const size_t N = RunLength(Format, P);
      if (N > 3) Format.erase(P + 3, N - 3);
      return;
    }
  }
}

// Gives dates the shape the mask expects: M/d/yyyy becomes MM/dd/yyyy, so 5 March 2024 fills its
// places as 03/05/2024.
std::string GetDateEditFormat() {
  const std::string& F = FormatSettings().ShortDateFormat;
  std::string Out;
  for (size_t P = 0; P < F.size();) {
    const char C = F[P];
    if (C == 'd' || C == 'M') {
      const size_t N = RunLength(F, P);
      Out.append(F, P, N);
      if (N == 1) Out += C;
      P += N;
    } else {
      Out += F[P++];
    }
  }
  LimitMonthLetters(Out);
  return Out;
}

// Reads a keyword at the start of the text, in either case, with an optional signed day count:
// today + 5 is five days on. The first keyword that matches decides the result, and Date is
// written only on success.
bool SmartTextToDate(const std::string& Text, double& Date) {
  const std::string Upper = AnsiUpperCase(Text);
  for (int32_t K = 0; K < kdDateKeywordCount; ++K) {
    const std::string Word = AnsiUpperCase(Keyword(K));
    if (Word.empty() || Upper.compare(0, Word.size(), Word) != 0) continue;
    const double Day = Today();
    const int32_t Dow = DayOfWeek(Day);  // 1 = Sunday
    double D = Day;
    switch (K) {
      case dkToday: break;
      case dkYesterday: D = Day - 1; break;
      case dkTomorrow: D = Day + 1; break;
      case dkSunday:
      case dkMonday:
      case dkTuesday:
      case dkWednesday:
      case dkThursday:
      case dkFriday:
      // Finds the next such weekday, today included. On a Wednesday (Dow 4) MONDAY gives (2 - 4 +
      // 7) % 7 = 5 days ahead and WEDNESDAY gives 0; adding 7 keeps the remainder from being
      // negative.
      case dkSaturday: D = Day + ((K - dkSunday + 1) - Dow + 7) % 7; break;
      case dkFirst:
      case dkSecond:
      case dkThird:
      case dkFourth:
      case dkFifth:
      case dkSixth:
      // Counts through the current week from its Sunday: on a Wednesday, FIRST is three days back
      // and SEVENTH three days ahead.
      case dkSeventh: D = Day - (Dow - 1) + (K - dkFirst); break;
      case dkBOM:
      case dkEOM: {
        uint16_t Y, M, Dd;
        DecodeDateTrunc(Day, Y, M, Dd);
        D = EncodeDate(Y, M, 1);
        if (K == dkEOM) D += klv::platform::DaysInMonth(Y, M) - 1;
        break;
      }
      default: D = Now(); break;
    }
    const std::string Rest = Trim(Text.substr(Word.size()));
    if (Rest.size() > 1 && (Rest[0] == '+' || Rest[0] == '-')) {
      int64_t Offset;
      if (TryStrToInt64(Trim(Rest.substr(1)), Offset)) {
        // An offset that leaves the years a date can hold is no date.
        if (std::fabs(static_cast<double>(Offset)) > kMaxDateEnd - kMinDate) return false;
        D += Rest[0] == '+' ? static_cast<double>(Offset) : -static_cast<double>(Offset);
      }
    }
    if (!InDateRange(D)) return false;
    Date = D;
    return true;
  }
  return false;
}

bool TextToDate(const std::string& Text, double& Date) {
  std::string T = Trim(Text);
  if (T.empty()) return false;
  // Day, month and year apart by blanks read in the settings' order, whatever follows.
  if (FormatSettings().DateSeparator == '.') {
    // Only the first two dots can separate day, month and year; a later one stays as typed.
    int Dots = 0;
    for (char& C : T)
      if (C == '.' && Dots < 2) C = ' ', ++Dots;
  }
  if (SmartTextToDate(T, Date)) return true;
  TDateTime V;
  if (!TryStrToDateTime(T, V, FormatSettings())) return false;
  Date = V;
  return true;
}

std::string DateToText(double Date) {
  if (Date == kdNullDate) return std::string();
  std::string S = FormatDateTime("ddddd", Date);
  // A whole number has no time to show; 2.75 gets its 18:00 added.
  if (Date != std::trunc(Date)) S += " " + FormatDateTime("tt", Date);
  return S;
}

std::string DateToEditText(bool EditFormat, double Date) {
  if (Date == kdNullDate) return std::string();
  return EditFormat ? FormatDateTime(GetDateEditFormat(), Date) : DateToText(Date);
}

std::string GetCurrencyDisplayFormat() {
  const TFormatSettings& S = FormatSettings();
  // With two decimals, the currency string $ and CurrencyFormat 0, the result is $,0.00;-$,0.00,
  // where the second section serves negative amounts.
  std::string F = ",0.";
  F.append(S.CurrencyDecimals, '0');
  std::string Cur;
  // Commas and dots have a meaning of their own in a number format, so those in the currency
  // string are quoted to be shown as they are.
  for (const char C : S.CurrencyString) {
    if (C == ',' || C == '.')
      Cur += std::string("'") + C + "'";
    else
      Cur += C;
  }
  if (!Cur.empty()) {
    switch (S.CurrencyFormat) {
      case 0: F = Cur + F; break;
      case 1: F = F + Cur; break;
      case 2: F = Cur + " " + F; break;
      case 3: F = F + " " + Cur; break;
      default: break;
    }
  }
  return F + ";-" + F;
}

bool TryCurrencyTextToFloat(const std::string& Text, double& Value) {
  std::string T;
  for (const char C : Text)
    if (C != FormatSettings().ThousandSeparator) T += C;
  double V;
  if (!TryStrToFloat(T, V, FormatSettings())) {
    Value = 0;
    return false;
  }
  // 1e-400 reads as 0 although the part before its exponent has a nonzero digit, so it is refused;
  // 0.00 and 0e5 have none and pass.
  if (V == 0) {
    // A number too small for a double reads as 0; it is no currency amount.
    const size_t E = T.find_first_of("eE");
    if (T.substr(0, E).find_first_of("123456789") != std::string::npos) {
      Value = 0;
      return false;
    }
  }
  Value = V;
  return true;
}

namespace {
// The first bitmap found sets the cell size of the list. Names without a resource take no index,
// and with none found the result is null.
std::unique_ptr<TImageList> ImageListOf(std::initializer_list<const char*> Names, TColor MaskColor) {
  std::unique_ptr<TImageList> List;
  for (const char* Name : Names) {
    TBitmap B;
    if (!FindResourceData(Name, rkBitmap)) continue;
    B.LoadFromResourceName(nullptr, Name);
    if (!List) List = std::make_unique<TImageList>(B.GetWidth(), B.GetHeight());
    List->AddMasked(&B, MaskColor);
  }
  return List;
}
}  // namespace

std::unique_ptr<TImageList> LoadToolGlyphs() {
  return ImageListOf({"KDTOOL_CUT", "KDTOOL_COPY", "KDTOOL_PASTE", "KDTOOL_DELETE", "KDTOOL_LOAD", "KDTOOL_SAVE"},
                     clDefault);
}

std::unique_ptr<TImageList> LoadBlobImages() {
  return ImageListOf({"KDINPLACE_BLOB_NULL", "KDINPLACE_BLOB", "KDINPLACE_MEMO_NULL", "KDINPLACE_MEMO",
                      "KDINPLACE_PICT_NULL", "KDINPLACE_PICT", "KDINPLACE_OLE_NULL", "KDINPLACE_OLE"},
                     static_cast<TColor>(0x008080));
}

// The platform draws its check boxes 13 pixels square (the cell of its check-box strip).
TSize GetCheckBoxSize() { return TSize{13, 13}; }

TkdExEdtrResources::~TkdExEdtrResources() = default;

// Starts are counted: only the first one loads, and each needs its own kdExEdtrEnd, which
// TkdExEdtrScope pairs with it.
void kdExEdtrStart() {
  if (GStartCount++ > 0) return;
  auto R = std::make_unique<TkdExEdtrResources>();
  R->OKCaption = LoadStr(38905);
  R->CancelCaption = LoadStr(38906);
  R->CloseCaption = LoadStr(38907);
  for (int32_t K = 0; K < 6; ++K) {
    R->CommandCaptions[K] = LoadStr(38914 + K);
    R->CommandHints[K] = LoadStr(38920 + K);
  }
  R->InvalidDate = LoadStr(38927);
  // Formats and masks alternate in these six entries; the keywords follow from index 6, the offset
  // that Keyword adds.
  const char* const TimeTable[6] = {"hh:nn:ss", "00:00:00;1;0", "hh:nn", "00:00;1;0", "hh", "00;1;0"};
  for (int32_t K = 0; K < 6; ++K) R->DateTimeTable[K] = TimeTable[K];
  for (int32_t K = 0; K < kdDateKeywordCount; ++K) {
    std::string S;
    R->DateTimeTable[6 + K] = FindResourceString(38928 + K, S) ? S : kBuiltInKeywords[K];
  }
  R->CalcError = FindResourceString(38951, R->CalcError) ? R->CalcError : "Error";
  R->CheckBoxSize = GetCheckBoxSize();
  R->OneSecond = EncodeTime(0, 0, 1, 0);
  R->OneMinute = EncodeTime(0, 1, 0, 0);
  R->OneHour = EncodeTime(1, 0, 0, 0);
  R->MinTime = 0;
  R->MaxTime = EncodeTime(23, 59, 59, 0);
  R->HandCursor = LoadCursorResource("KD_HANDPOINT");
  if (Screen && R->HandCursor) Screen->SetCursors(crkdHandPoint, R->HandCursor);
  R->ToolGlyphs = LoadToolGlyphs();
  R->SharedCanvas = std::make_unique<TCanvas>();
  R->BlobImages = LoadBlobImages();
  R->CalcBitmap = std::make_unique<TBitmap>();
  GResources = std::move(R);
  // Made after GResources is set, so kdExEdtrResources() already answers while this constructor
  // runs.
  GResources->CheckStyleController = std::make_unique<TkdCheckEditStyleController>(nullptr);
}

// An end without a start does nothing, and the count never drops below 0. The cursor number is
// given up before the reset because HandCursor is read from the resources.
void kdExEdtrEnd() {
  if (GStartCount == 0 || --GStartCount > 0) return;
  // The cursor itself lives as long as the program (a resource cursor); only its number
  // is given up.
  if (Screen && GResources->HandCursor) Screen->SetCursors(crkdHandPoint, nullptr);
  GResources.reset();
}

TkdExEdtrResources* kdExEdtrResources() { return GResources.get(); }
