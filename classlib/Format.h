// Format: the class library's printf-like formatter over 8-bit strings.
//
//   Format("%d items in %s", {Count, Name})
//
// Specifier: "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and
// precision may be "*" (taken from the next argument, which must be an integer).
// Types: d (signed decimal; precision = minimum digits, padded with zeros), u (unsigned
// decimal), x / X (hexadecimal, always upper-case digits), e (scientific, precision =
// significant digits, default 15, exponent "E+ddd"), f (fixed, precision = decimals,
// default 2), g (shortest of fixed and scientific, default 15 significant digits),
// n (fixed with thousand separators), m (money), p (pointer, upper-case hex),
// s (string; precision = maximum characters), c (one character), "%%" (a percent sign).
// Width pads with blanks on the left (on the right with "-"); a leading zero in the width
// is just a digit of the width, never a fill character. After "%n:" the following
// specifiers take arguments n+1, n+2 ...
//
// A specifier that is malformed, refers to a missing argument or does not fit the
// argument's kind raises EConvertError "Format '%s' invalid or incompatible with
// argument" with the whole format text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// One argument of Format. Holds a view of string arguments: build the argument list in
// the call itself (the usual `{...}` form) so the strings outlive the call.
class TVarRec {
 public:
  enum TKind : uint8_t { vtInteger, vtInt64, vtUInt64, vtExtended, vtString, vtChar, vtPointer };

  TVarRec(int V) : FKind(vtInteger), FInt(V) {}
  TVarRec(long V) : FKind(sizeof(long) == 4 ? vtInteger : vtInt64), FInt(V) {}
  TVarRec(long long V) : FKind(vtInt64), FInt(V) {}
  TVarRec(unsigned V) : FKind(vtInt64), FInt(static_cast<int64_t>(V)) {}
  TVarRec(unsigned long V) : FKind(vtUInt64), FUInt(V) {}
  TVarRec(unsigned long long V) : FKind(vtUInt64), FUInt(V) {}
  TVarRec(short V) : FKind(vtInteger), FInt(V) {}
  TVarRec(unsigned short V) : FKind(vtInteger), FInt(V) {}
  TVarRec(unsigned char V) : FKind(vtInteger), FInt(V) {}
  TVarRec(signed char V) : FKind(vtInteger), FInt(V) {}
  TVarRec(double V) : FKind(vtExtended), FFloat(V) {}
  TVarRec(float V) : FKind(vtExtended), FFloat(V) {}
  TVarRec(long double V) : FKind(vtExtended), FFloat(static_cast<double>(V)) {}
  TVarRec(char V) : FKind(vtChar), FChar(V) {}
  TVarRec(const char* V) : FKind(vtString), FStr(V ? std::string_view(V) : std::string_view()) {}
  TVarRec(const std::string& V) : FKind(vtString), FStr(V) {}
  TVarRec(std::string_view V) : FKind(vtString), FStr(V) {}
  TVarRec(const void* V) : FKind(vtPointer), FPtr(V) {}
  // A boolean is not a number to Format: refuse it at compile time rather than print 0/1.
  TVarRec(bool) = delete;
  // Enumerations print as their numeric value.
  template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
  TVarRec(E V) : TVarRec(static_cast<std::underlying_type_t<E>>(V)) {}

  TKind Kind() const { return FKind; }
  bool IsInteger() const { return FKind == vtInteger || FKind == vtInt64 || FKind == vtUInt64; }
  // The integer value (a 64-bit unsigned value above INT64_MAX wraps); 0 for other kinds.
  int64_t AsInt64() const { return FKind == vtUInt64 ? static_cast<int64_t>(FUInt) : IsInteger() ? FInt : 0; }
  // The integer value as unsigned 64 bits (negative values in two's complement).
  uint64_t AsUInt64() const { return FKind == vtUInt64 ? FUInt : IsInteger() ? static_cast<uint64_t>(FInt) : 0; }
  double AsFloat() const { return FKind == vtExtended ? FFloat : 0.0; }
  std::string_view AsString() const { return FStr; }
  char AsChar() const { return FKind == vtChar ? FChar : '\0'; }
  const void* AsPointer() const { return FKind == vtPointer ? FPtr : nullptr; }

 private:
  TKind FKind;
  union {
    int64_t FInt;
    uint64_t FUInt;
    double FFloat;
    char FChar;
    const void* FPtr;
  };
  std::string_view FStr;
};

// Locale-dependent characters and texts used by Format (the program's settings are
// those of an English system unless changed at start-up).
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string CurrencyString = "$";
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  uint8_t CurrencyFormat = 0;
  // 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-",
  // 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)"
  uint8_t NegCurrFormat = 0;
  uint8_t CurrencyDecimals = 2;
  // Dates and times (format letters of FormatDateTime, classlib/LocaleFormat.h).
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "M/d/yyyy";
  std::string LongDateFormat = "dddd, MMMM dd, yyyy";
  std::string ShortTimeFormat = "h:mm AMPM";
  std::string LongTimeFormat = "h:mm:ss AMPM";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  // Months January first; days Sunday first.
  std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
  std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};

// The process-wide settings (window thread: change only at start-up).
TFormatSettings& FormatSettings();

// The locale's facts into Settings: separators, currency, date and time formats, month
// and day names (the locale's "tt" becomes "AMPM"; the short time format is the long one
// without its seconds). Locale is a locale id (0x0400 the user's).
void GetLocaleFormatSettings(uint32_t Locale, TFormatSettings& Settings);
// Whether the program re-reads its settings when the system says they changed
// (WM_WININICHANGE); on by default.
bool& UpdateFormatSettings();

// A number in the settings' format: optional blanks around it, an optional sign, digits
// with at most one decimal separator, an optional exponent (E, optional sign, digits).
// False for anything else, and for a number too large for a double (never infinity or
// NaN).
bool TryStrToFloat(const std::string& S, double& Value, const TFormatSettings& Settings = FormatSettings());

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args);
std::string Format(std::string_view Fmt, std::span<const TVarRec> Args);
std::string Format(std::string_view Fmt, std::span<const TVarRec> Args, const TFormatSettings& Settings);

// Float to text in the class library's general form ("1.5", "1E20", "1.5E-7"), with at
// most Precision significant digits (1..18).
std::string FloatToStrG(double Value, int Precision = 15, const TFormatSettings& S = FormatSettings());
