/*
 * Turns values into text by percent-style format strings and reads numbers back, with separators
 * and currency layout taken from a settings object. Format hands the string to TFormatter, which
 * copies plain text, parses each specifier and converts its argument; a malformed specifier or an
 * argument of the wrong kind ends in EConvertError. Finite floating-point values pass through
 * Decompose or FixedDigits, which ask the C library for surplus digits and round them in
 * RoundDigits. FormatSettings holds the shared settings used when a caller passes none, and
 * GetLocaleFormatSettings fills such an object from a locale.
 */
#include "classlib/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "classlib/Exceptions.h"
#include "platform/win32_kernel.h"

namespace klv::classlib {
namespace {

// Widths and precisions beyond this are refused: they could only come from a damaged
// format and would allocate without bound.
constexpr int64_t MaxFieldSize = 1 << 16;
// This cap also keeps Decompose's 96-byte buffer large enough: at most 1 + 17 + 20 digits, plus
// sign, point and exponent.
constexpr int MaxFloatDigits = 18;

[[noreturn]] void FormatError(std::string_view Fmt) {
  throw EConvertError(std::string("Format '") + std::string(Fmt) + "' invalid or incompatible with argument");
}

std::string UnsignedToText(uint64_t V, unsigned Base) {
  // Filled from the back, as the digits come out lowest first. 24 characters hold the 20 decimal
  // digits of the largest 64-bit value; a base such as 2 would overrun them. The do loop runs once
  // for 0 and so yields "0".
  char Buf[24];
  char* P = Buf + sizeof(Buf);
  do {
    const unsigned Digit = static_cast<unsigned>(V % Base);
    *--P = static_cast<char>(Digit < 10 ? '0' + Digit : 'A' + Digit - 10);
    V /= Base;
  } while (V);
  return std::string(P, Buf + sizeof(Buf) - P);
}

// Zero-pads Digits to at least MinDigits.
std::string PadDigits(std::string Digits, int MinDigits) {
  if (MinDigits > static_cast<int>(Digits.size()))
    Digits.insert(0, static_cast<size_t>(MinDigits) - Digits.size(), '0');
  return Digits;
}

// Extra digits asked of the C library beyond those shown; the rounding of the shown
// digits is then done here, half away from zero (2.5 -> 3, -0.125 -> -0.13), as the
// class library rounds, instead of the C library's round-half-to-even.
constexpr int GuardDigits = 20;

// Rounds the digit string to Keep digits, half away from zero. Returns true when the
// carry ran out of the first digit; Digits then holds "1" followed by Keep zeros.
bool RoundDigits(std::string& Digits, size_t Keep) {
  if (Digits.size() <= Keep) {
    Digits.append(Keep - Digits.size(), '0');
    return false;
  }
  // The first dropped digit decides alone, since 5 or more there means half or above. "1996" kept
  // to 3 digits turns into "200", while "9997" turns into "1000" and returns true.
  const bool Up = Digits[Keep] >= '5';
  Digits.resize(Keep);
  if (!Up) return false;
  for (size_t i = Keep; i-- > 0;) {
    if (Digits[i] != '9') {
      ++Digits[i];
      return false;
    }
    Digits[i] = '0';
  }
  Digits.insert(Digits.begin(), '1');
  return true;
}

// Decimal digits and exponent of a finite value rounded to Precision significant digits:
// the first digit stands at the 10^Exponent place.
struct TDecimal {
  bool Negative = false;
  std::string Digits;  // exactly Precision digits
  int Exponent = 0;
};

TDecimal Decompose(double Value, int Precision) {
  TDecimal R;
  char Buf[96];
  // One digit precedes the point, so Precision - 1 follow it, plus the guard digits. 1234.5 at
  // Precision 3 prints as 1.2345...E+03, which gives Digits "123" and Exponent 3. Value must be
  // finite, which the callers check first.
  std::snprintf(Buf, sizeof(Buf), "%.*E", Precision - 1 + GuardDigits, Value);
  const char* P = Buf;
  if (*P == '-') {
    R.Negative = true;
    ++P;
  }
  for (; *P && *P != 'E'; ++P)
    if (*P >= '0' && *P <= '9') R.Digits += *P;
  if (*P == 'E') R.Exponent = std::atoi(P + 1);
  if (RoundDigits(R.Digits, static_cast<size_t>(Precision))) {
    // The carry made one digit too many: 9.996 at 3 digits becomes "1000", which is cut to "100"
    // while the exponent goes from 0 to 1.
    R.Digits.pop_back();
    ++R.Exponent;
  }
  if (R.Digits.find_first_not_of('0') == std::string::npos) {  // zero, also -0.0
    R.Exponent = 0;
    R.Negative = false;
  }
  return R;
}

std::string NonFinite(double Value) {
  // Tested first because a NaN fails the comparison below and would come out as INF.
  if (std::isnan(Value)) return "NAN";
  return Value < 0 ? "-INF" : "INF";
}

std::string ExponentText(int Exponent, bool PlusSign, int MinDigits) {
  std::string S = "E";
  if (Exponent < 0)
    S += '-';
  else if (PlusSign)
    S += '+';
  // An exponent of 5 gives E+005 with PlusSign and 3 digits, and E5 without PlusSign and with 0
  // digits.
  S += PadDigits(UnsignedToText(static_cast<uint64_t>(Exponent < 0 ? -Exponent : Exponent), 10), MinDigits);
  return S;
}

// "-d.ddddE+ddd" with Precision significant digits.
std::string FormatExponent(double Value, int Precision, const TFormatSettings& S) {
  if (!std::isfinite(Value)) return NonFinite(Value);
  const TDecimal D = Decompose(Value, Precision);
  std::string R;
  if (D.Negative) R += '-';
  R += D.Digits[0];
  if (D.Digits.size() > 1) {
    R += S.DecimalSeparator;
    R.append(D.Digits, 1, std::string::npos);
  }
  return R + ExponentText(D.Exponent, true, 3);
}

// Integer part with thousand separators inserted (digits only, no sign).
std::string GroupThousands(const std::string& IntDigits, char Sep) {
  std::string R;
  const size_t N = IntDigits.size();
  for (size_t i = 0; i < N; ++i) {
    // A separator goes in where the digits still to come are a multiple of 3: in "1234567" before
    // index 1 (6 left) and index 4 (3 left), which gives 1,234,567.
    if (i > 0 && (N - i) % 3 == 0) R += Sep;
    R += IntDigits[i];
  }
  return R;
}

// Fixed notation with Decimals digits after the separator; Grouped adds thousand
// separators. Returns the text without sign; Negative tells whether the rounded value
// is below zero.
std::string FixedDigits(double Value, int Decimals, bool Grouped, const TFormatSettings& S, bool& Negative) {
  // %f of a huge value yields hundreds of digits: bounded by the double range.
  std::string Buf(static_cast<size_t>(Decimals + GuardDigits) + 330, '\0');
  const int Len = std::snprintf(Buf.data(), Buf.size(), "%.*f", Decimals + GuardDigits, Value);
  Buf.resize(Len > 0 ? static_cast<size_t>(Len) : 0);
  Negative = !Buf.empty() && Buf[0] == '-';
  if (Negative) Buf.erase(0, 1);
  const size_t Dot = Buf.find('.');
  std::string Int = Buf.substr(0, Dot);
  std::string All = Int + (Dot == std::string::npos ? std::string() : Buf.substr(Dot + 1));
  // The point was taken out so that a carry can cross it: 9.996 to 2 decimals is "9996..." rounded
  // to 3 digits, which is "1000". IntLen then grows from 1 to 2, and the split gives 10 and 00.
  const size_t IntLen = Int.size() + (RoundDigits(All, Int.size() + static_cast<size_t>(Decimals)) ? 1 : 0);
  Int = All.substr(0, IntLen);
  const std::string Frac = All.substr(IntLen);
  // A value that rounds to zero is shown without a minus sign.
  if (All.find_first_not_of('0') == std::string::npos) Negative = false;
  // Grouped after rounding, since a carry can lengthen the integer part: 999.996 to 2 decimals
  // becomes 1,000.00.
  std::string R = Grouped ? GroupThousands(Int, S.ThousandSeparator) : Int;
  if (!Frac.empty()) {
    R += S.DecimalSeparator;
    R += Frac;
  }
  return R;
}

std::string FormatFixed(double Value, int Decimals, bool Grouped, const TFormatSettings& S) {
  if (!std::isfinite(Value)) return NonFinite(Value);
  bool Negative = false;
  std::string R = FixedDigits(Value, Decimals, Grouped, S, Negative);
  return Negative ? "-" + R : R;
}

std::string FormatGeneral(double Value, int Precision, bool PlusSign, int ExpDigits, const TFormatSettings& S) {
  if (!std::isfinite(Value)) return NonFinite(Value);
  if (Value == 0) return "0";
  TDecimal D = Decompose(Value, Precision);
  while (D.Digits.size() > 1 && D.Digits.back() == '0') D.Digits.pop_back();
  std::string R = D.Negative ? "-" : "";
  const int IntDigits = D.Exponent + 1;
  // Fixed notation is used while the integer part fits in Precision digits and the value is not
  // tiny; otherwise 123456 at 3 digits becomes 1.23E5. IntDigits is taken after rounding, so 999.9
  // at 3 digits counts as 4 and gives 1E3.
  if (IntDigits <= Precision && std::fabs(Value) >= 0.00001) {
    if (D.Exponent >= 0) {
      std::string Int = D.Digits.substr(0, std::min<size_t>(D.Digits.size(), IntDigits));
      Int.append(static_cast<size_t>(IntDigits) - Int.size(), '0');
      R += Int;
      if (D.Digits.size() > static_cast<size_t>(IntDigits)) {
        R += S.DecimalSeparator;
        R.append(D.Digits, static_cast<size_t>(IntDigits), std::string::npos);
      }
    } else {
      R += '0';
      R += S.DecimalSeparator;
      // 0.00125 has Exponent -3, so two zeros go between the separator and 125.
      R.append(static_cast<size_t>(-D.Exponent - 1), '0');
      R += D.Digits;
    }
    return R;
  }
  R += D.Digits[0];
  if (D.Digits.size() > 1) {
    R += S.DecimalSeparator;
    R.append(D.Digits, 1, std::string::npos);
  }
  return R + ExponentText(D.Exponent, PlusSign, ExpDigits);
}

std::string FormatMoney(double Value, int Decimals, const TFormatSettings& S) {
  if (!std::isfinite(Value)) return NonFinite(Value);
  bool Negative = false;
  // Negative is judged on the rounded digits, so -0.001 at 2 decimals takes the positive layouts.
  const std::string N = FixedDigits(Value, Decimals, true, S, Negative);
  const std::string& C = S.CurrencyString;
  if (!Negative) {
    switch (S.CurrencyFormat) {
      case 1: return N + C;
      case 2: return C + " " + N;
      case 3: return N + " " + C;
      default: return C + N;
    }
  }
  // FixedDigits returns the digits without a sign, so each layout places its own. With "$" and
  // 1.50, layout 1 gives -$1.50, 4 gives (1.50$), and 0 or an unlisted number gives ($1.50).
  switch (S.NegCurrFormat) {
    case 1: return "-" + C + N;
    case 2: return C + "-" + N;
    case 3: return C + N + "-";
    case 4: return "(" + N + C + ")";
    case 5: return "-" + N + C;
    case 6: return N + "-" + C;
    case 7: return N + C + "-";
    case 8: return "-" + N + " " + C;
    case 9: return "-" + C + " " + N;
    case 10: return N + " " + C + "-";
    case 11: return C + " " + N + "-";
    case 12: return C + " -" + N;
    case 13: return N + "- " + C;
    case 14: return "(" + C + " " + N + ")";
    case 15: return "(" + N + " " + C + ")";
    default: return "(" + C + N + ")";
  }
}

bool IsInteger(const TVarRec& A) { return A.IsInteger(); }

// Walks a format string once. It keeps views and a reference instead of copies, so the format, the
// arguments and the settings must outlive it; Format uses it as a temporary within one call.
class TFormatter {
 public:
  TFormatter(std::string_view Fmt, std::span<const TVarRec> Args, const TFormatSettings& S)
      : FFmt(Fmt), FArgs(Args), FS(S) {}

  std::string Run() {
    std::string Out;
    Out.reserve(FFmt.size() + 16);
    while (FPos < FFmt.size()) {
      const size_t Pct = FFmt.find('%', FPos);
      if (Pct == std::string_view::npos) {
        Out.append(FFmt, FPos, std::string_view::npos);
        break;
      }
      Out.append(FFmt, FPos, Pct - FPos);
      FPos = Pct + 1;
      if (FPos < FFmt.size() && FFmt[FPos] == '%') {
        Out += '%';
        ++FPos;
        continue;
      }
      Out += Specifier();
    }
    return Out;
  }

 private:
  [[noreturn]] void Fail() const { FormatError(FFmt); }

  // Returns a zero character at the end, so the parsing steps can look ahead without a bounds
  // test. Specifier still compares FPos with the size, since a format may itself contain a zero
  // character.
  char Peek() const { return FPos < FFmt.size() ? FFmt[FPos] : '\0'; }

  const TVarRec& NextArg() {
    if (FArgIndex < 0 || static_cast<size_t>(FArgIndex) >= FArgs.size()) Fail();
    return FArgs[static_cast<size_t>(FArgIndex++)];
  }

  // A number or "*" (taken from the next argument); false when neither is there.
  bool Number(int64_t& Value) {
    if (Peek() == '*') {
      ++FPos;
      // An unsigned value is compared with the limit before the cast, because a huge one would
      // turn negative as int64_t.
      const TVarRec& A = NextArg();
      if (A.Kind() == TVarRec::vtInteger || A.Kind() == TVarRec::vtInt64)
        Value = A.AsInt64();
      else if (A.Kind() == TVarRec::vtUInt64 && A.AsUInt64() <= uint64_t(MaxFieldSize))
        Value = static_cast<int64_t>(A.AsUInt64());
      else
        Fail();
      if (Value > MaxFieldSize || Value < -MaxFieldSize) Fail();
      return true;
    }
    if (Peek() < '0' || Peek() > '9') return false;
    Value = 0;
    while (Peek() >= '0' && Peek() <= '9') {
      Value = Value * 10 + (Peek() - '0');
      // Checked at each digit, which keeps the product far from overflow however long the run of
      // digits is.
      if (Value > MaxFieldSize) Fail();
      ++FPos;
    }
    return true;
  }

  std::string Specifier() {
    bool Left = false;
    // -1 means not given. In "%1:-8.3f" the first number proves to be an argument index because
    // ':' follows it; then '-' sets Left, Width is 8 and Precision is 3.
    int64_t Width = -1, Precision = -1, N = 0;
    bool HaveWidth = Number(N);
    if (HaveWidth && Peek() == ':') {
      ++FPos;
      // The index stays in force: later specifiers without one go on from the argument after it.
      FArgIndex = static_cast<int>(N);
      HaveWidth = false;
    }
    if (HaveWidth) {
      Width = N;
    } else {
      if (Peek() == '-') {
        Left = true;
        ++FPos;
      }
      if (Number(N)) Width = N;
    }
    if (Width < -1) {  // a negative width from "*" left-justifies
      Left = true;
      Width = -Width;
    }
    if (Peek() == '.') {
      ++FPos;
      Precision = Number(N) ? N : 0;
      if (Precision < 0) Precision = -1;  // a negative precision from "*" means none
    }
    // A "%" at the very end, or a specifier cut off before its type letter, fails here.
    if (FPos >= FFmt.size()) Fail();
    char Type = FFmt[FPos++];
    if (Type >= 'A' && Type <= 'Z') Type = static_cast<char>(Type - 'A' + 'a');
    // Fetched after the width and precision, so "%*.*f" uses its arguments in the order width,
    // precision, value.
    std::string Text = Convert(Type, NextArg(), static_cast<int>(Precision));
    if (Width > static_cast<int64_t>(Text.size())) {
      const size_t Fill = static_cast<size_t>(Width) - Text.size();
      if (Left)
        Text.append(Fill, ' ');
      else
        Text.insert(0, Fill, ' ');
    }
    return Text;
  }

  std::string Convert(char Type, const TVarRec& A, int Precision) {
    switch (Type) {
      case 'd': {
        if (!IsInteger(A)) Fail();
        bool Negative = false;
        uint64_t Magnitude;
        if (A.Kind() == TVarRec::vtUInt64) {
          Magnitude = A.AsUInt64();
        } else {
          const int64_t V = A.AsInt64();
          Negative = V < 0;
          // Negated as unsigned, because the lowest int64_t has no positive counterpart and
          // negating it directly would overflow.
          Magnitude = Negative ? 0 - static_cast<uint64_t>(V) : static_cast<uint64_t>(V);
        }
        // Precision counts digits without the sign: -42 with a precision of 5 gives -00042.
        std::string Digits = PadDigits(UnsignedToText(Magnitude, 10), Precision);
        return Negative ? "-" + Digits : Digits;
      }
      case 'u':
      case 'x': {
        if (!IsInteger(A)) Fail();
        uint64_t V = A.AsUInt64();
        // Narrowed to 32 bits so that an int of -1 prints as FFFFFFFF in hexadecimal.
        if (A.Kind() == TVarRec::vtInteger) V = static_cast<uint32_t>(A.AsInt64());
        return PadDigits(UnsignedToText(V, Type == 'x' ? 16 : 10), Precision);
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        if (A.Kind() != TVarRec::vtExtended) Fail();
        const double V = A.AsFloat();
        switch (Type) {
          case 'e': return FormatExponent(V, ClampDigits(Precision, 15), FS);
          case 'f': return FormatFixed(V, Precision < 0 ? 2 : std::min(Precision, 99), false, FS);
          case 'g': return FormatGeneral(V, ClampDigits(Precision, 15), false, 0, FS);
          case 'n': return FormatFixed(V, Precision < 0 ? 2 : std::min(Precision, 99), true, FS);
          default: return FormatMoney(V, Precision < 0 ? FS.CurrencyDecimals : std::min(Precision, 99), FS);
        }
      }
      case 's': {
        std::string_view S;
        char C;
        if (A.Kind() == TVarRec::vtString) {
          S = A.AsString();
        } else if (A.Kind() == TVarRec::vtChar) {
          C = A.AsChar();
          S = std::string_view(&C, 1);
        } else {
          Fail();
        }
        if (Precision >= 0 && static_cast<size_t>(Precision) < S.size()) S = S.substr(0, Precision);
        return std::string(S);
      }
      case 'c': {
        if (A.Kind() == TVarRec::vtChar) return std::string(1, A.AsChar());
        if (A.Kind() == TVarRec::vtInteger || A.Kind() == TVarRec::vtInt64) {
          const int64_t V = A.AsInt64();
          // The range takes in both the signed and the unsigned reading of a byte: -1 and 255 give
          // the same character.
          if (V < -128 || V > 255) Fail();
          return std::string(1, static_cast<char>(V));
        }
        Fail();
      }
      case 'p': {
        if (A.Kind() != TVarRec::vtPointer) Fail();
        return PadDigits(UnsignedToText(reinterpret_cast<uintptr_t>(A.AsPointer()), 16),
                         static_cast<int>(2 * sizeof(void*)));
      }
      default: Fail();
    }
  }

  static int ClampDigits(int Precision, int Default) {
    if (Precision < 0) return Default;
    // Catches a precision of 0, because Decompose needs at least one digit to work with.
    if (Precision < 1) return 1;
    return std::min(Precision, MaxFloatDigits);
  }

  std::string_view FFmt;
  std::span<const TVarRec> FArgs;
  const TFormatSettings& FS;
  size_t FPos = 0;
  int FArgIndex = 0;
};

}  // namespace
}  // namespace klv::classlib

TFormatSettings& FormatSettings() {
  // Created at the first call, so it is ready even for code that runs during static
  // initialisation. The object is shared and changeable: a change affects later Format calls that
  // pass no settings.
  static TFormatSettings Settings;
  return Settings;
}

std::string Format(std::string_view Fmt, std::span<const TVarRec> Args, const TFormatSettings& Settings) {
  return klv::classlib::TFormatter(Fmt, Args, Settings).Run();
}

std::string Format(std::string_view Fmt, std::span<const TVarRec> Args) { return Format(Fmt, Args, FormatSettings()); }

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
  return Format(Fmt, std::span<const TVarRec>(Args.begin(), Args.size()), FormatSettings());
}

namespace {
// One locale fact as text; Default when the locale does not know it.
std::string LocaleText(uint32_t Locale, LCTYPE Type, const std::string& Default) {
  char Buf[128] = {};
  // GetLocaleInfo counts the terminator and returns 0 on failure, which includes a value too long
  // for Buf.
  return GetLocaleInfo(Locale, Type, Buf, sizeof Buf) > 0 ? std::string(Buf) : Default;
}
}  // namespace

void GetLocaleFormatSettings(uint32_t Locale, TFormatSettings& Settings) {
  char Buf[8] = {};
  // A result of 2 is one character plus the terminator; a longer separator does not fit the char
  // field and leaves the setting as it was.
  if (GetLocaleInfo(Locale, LOCALE_SDECIMAL, Buf, sizeof Buf) == 2) Settings.DecimalSeparator = Buf[0];
  if (GetLocaleInfo(Locale, LOCALE_STHOUSAND, Buf, sizeof Buf) == 2) Settings.ThousandSeparator = Buf[0];
  if (GetLocaleInfo(Locale, LOCALE_SDATE, Buf, sizeof Buf) == 2) Settings.DateSeparator = Buf[0];
  if (GetLocaleInfo(Locale, LOCALE_STIME, Buf, sizeof Buf) == 2) Settings.TimeSeparator = Buf[0];
  Settings.CurrencyString = LocaleText(Locale, LOCALE_SCURRENCY, Settings.CurrencyString);
  auto Number = [&](LCTYPE Type, uint8_t& Field) {
    const std::string T = LocaleText(Locale, Type, "");
    // At most two digits pass, so the value is 99 or less and fits the uint8_t field; other text
    // keeps the old value.
    if (!T.empty() && T.size() <= 2 && T.find_first_not_of("0123456789") == std::string::npos)
      Field = static_cast<uint8_t>(std::stoi(T));
  };
  Number(LOCALE_ICURRDIGITS, Settings.CurrencyDecimals);
  Number(LOCALE_ICURRENCY, Settings.CurrencyFormat);
  Number(LOCALE_INEGCURR, Settings.NegCurrFormat);
  Settings.ShortDateFormat = LocaleText(Locale, LOCALE_SSHORTDATE, Settings.ShortDateFormat);
  Settings.LongDateFormat = LocaleText(Locale, LOCALE_SLONGDATE, Settings.LongDateFormat);
  std::string Time = LocaleText(Locale, LOCALE_STIMEFORMAT, "");
  if (!Time.empty()) {
    if (const size_t T = Time.find("tt"); T != std::string::npos) Time.replace(T, 2, "AMPM");
    Settings.LongTimeFormat = Time;
    // The short form: the seconds and the separator before them removed.
    std::string Short = Time;
    // "h:mm:ss tt" has become "h:mm:ss AMPM" by now. The run of s and the colon before it are cut,
    // which leaves "h:mm AMPM".
    if (const size_t S = Short.find('s'); S != std::string::npos) {
      size_t B = S, E = S;
      while (E < Short.size() && Short[E] == 's') ++E;
      if (B > 0 && Short[B - 1] == ':') --B;
      Short.erase(B, E - B);
    }
    Settings.ShortTimeFormat = Short;
  }
  Settings.TimeAMString = LocaleText(Locale, LOCALE_S1159, Settings.TimeAMString);
  Settings.TimePMString = LocaleText(Locale, LOCALE_S2359, Settings.TimePMString);
  for (int I = 0; I < 12; ++I) {
    Settings.LongMonthNames[I] = LocaleText(Locale, LOCALE_SMONTHNAME1 + I, Settings.LongMonthNames[I]);
    Settings.ShortMonthNames[I] = LocaleText(Locale, LOCALE_SABBREVMONTHNAME1 + I, Settings.ShortMonthNames[I]);
  }
  // The locale counts Monday first, the settings Sunday first.
  for (int I = 0; I < 7; ++I) {
    // I = 0, Sunday, gives 6 and so the seventh day name; I = 1 gives 0, Monday.
    const LCTYPE Day = static_cast<LCTYPE>((I + 6) % 7);
    Settings.LongDayNames[I] = LocaleText(Locale, LOCALE_SDAYNAME1 + Day, Settings.LongDayNames[I]);
    Settings.ShortDayNames[I] = LocaleText(Locale, LOCALE_SABBREVDAYNAME1 + Day, Settings.ShortDayNames[I]);
  }
}

bool& UpdateFormatSettings() {
  static bool Update = true;
  return Update;
}

// Value is written only on success. Spaces at both ends, a sign, digits on either side of the
// separator (".5" and "5." both count) and an exponent are accepted; leftover characters make it
// return false.
bool TryStrToFloat(const std::string& S, double& Value, const TFormatSettings& Settings) {
  size_t B = 0, E = S.size();
  while (B < E && S[B] == ' ') ++B;
  while (E > B && S[E - 1] == ' ') --E;
  // Checked by hand, then converted from a plain "C" spelling: the conversion itself
  // would take forms ("inf", hexadecimal) that are no numbers here.
  std::string Plain;
  size_t I = B;
  if (I < E && (S[I] == '+' || S[I] == '-')) Plain += S[I++];
  size_t Digits = 0;
  while (I < E && S[I] >= '0' && S[I] <= '9') Plain += S[I++], ++Digits;
  if (I < E && S[I] == Settings.DecimalSeparator) {
    Plain += '.';
    ++I;
    while (I < E && S[I] >= '0' && S[I] <= '9') Plain += S[I++], ++Digits;
  }
  if (Digits == 0) return false;
  if (I < E && (S[I] == 'e' || S[I] == 'E')) {
    Plain += 'e';
    ++I;
    if (I < E && (S[I] == '+' || S[I] == '-')) Plain += S[I++];
    size_t ExpDigits = 0;
    while (I < E && S[I] >= '0' && S[I] <= '9') Plain += S[I++], ++ExpDigits;
    if (ExpDigits == 0) return false;
  }
  if (I != E) return false;
  // std::from_chars accepts a leading minus but no plus.
  const char* First = Plain.data() + (Plain[0] == '+' ? 1 : 0);
  double V = 0;
  const auto R = std::from_chars(First, Plain.data() + Plain.size(), V);
  if (R.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is no number. A number too small has a negative
    // exponent, or none and only zeros before its decimal point.
    const size_t Exp = Plain.find('e');
    // "1e-400" is small by the minus in its exponent; without an exponent, a first nonzero digit
    // after the point means small. "1e400" is neither and is refused.
    const bool Small = Exp != std::string::npos ? Plain.find('-', Exp) != std::string::npos
                                                : Plain.find_first_of("123456789") > Plain.find('.');
    if (!Small) return false;
    V = 0;
  } else if (R.ec != std::errc() || R.ptr != Plain.data() + Plain.size()) {
    return false;
  }
  if (!std::isfinite(V)) return false;
  Value = V;
  return true;
}

std::string FloatToStrG(double Value, int Precision, const TFormatSettings& S) {
  // A negative Precision becomes 1 here, while ClampDigits turns it into the caller's default.
  if (Precision < 1) Precision = 1;
  if (Precision > klv::classlib::MaxFloatDigits) Precision = klv::classlib::MaxFloatDigits;
  return klv::classlib::FormatGeneral(Value, Precision, false, 0, S);
}
