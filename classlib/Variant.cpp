// Variant: a small tagged value.
#include "classlib/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "classlib/Format.h"
#include "classlib/SysUtils.h"

KLV_CLASS_IMPL(EVariantError)

namespace {
const char* TypeName(TVarType T) {
  // Indexed by the type's value, so the order must match TVarType.
  static const char* const Names[] = {"Empty", "Null", "String", "Int64", "Double", "Date"};
  return Names[T];
}
[[noreturn]] void ConversionError(TVarType From, const char* To) {
  throw EVariantError(std::string("Could not convert variant of type (") + TypeName(From) + ") into type (" + To + ")");
}
constexpr double kNullDate = -700000;

// The whole of S as a number, with the locale's decimal separator.
bool ParseDouble(std::string S, double& V) {
  // With a comma as separator "2,5" becomes "2.5", the form from_chars reads; a point is accepted
  // as well.
  const char Sep = FormatSettings().DecimalSeparator;
  if (Sep != '.')
    for (char& C : S)
      if (C == Sep) C = '.';
  const char* Begin = S.data();
  // from_chars takes a minus sign but no plus, so a leading plus is stepped over.
  if (!S.empty() && S[0] == '+') ++Begin;
  auto [End, Err] = std::from_chars(Begin, S.data() + S.size(), V);
  // The number must reach the end of S: "12x" stops at the x and fails.
  return !S.empty() && Err == std::errc() && End == S.data() + S.size();
}
}  // namespace

Variant Variant::Null() {
  Variant V;
  V.FType = varNull;
  return V;
}

Variant Variant::Date(double Days) {
  Variant V(Days);
  V.FType = varDate;
  return V;
}

std::string Variant::AsString() const {
  switch (FType) {
    case varEmpty:
    case varNull: return std::string();
    case varString: return std::get<std::string>(FValue);
    case varInteger: return std::to_string(std::get<int64_t>(FValue));
    case varDouble: return FloatToStrG(std::get<double>(FValue), 15);
    case varDate: {
      const double D = std::get<double>(FValue);
      // Checked first, so neither DecodeDate nor lround gets a null date, an infinity or a day out
      // of range; these give an empty string.
      if (D == kNullDate || !std::isfinite(D) || D < -693593 || D > 2958465) return std::string();
      uint16_t Y, M, Dd;
      DecodeDate(D, Y, M, Dd);
      char Buf[40];
      // The time is the distance from the whole day, whatever the sign: 1.75 and -1.75 both give
      // 64800 seconds, 18:00:00.
      const double Frac = std::fabs(D - std::trunc(D));
      const int Secs = static_cast<int>(std::lround(Frac * 86400.0)) % 86400;
      if (Secs == 0)
        std::snprintf(Buf, sizeof Buf, "%04u-%02u-%02u", Y, M, Dd);
      else
        std::snprintf(Buf, sizeof Buf, "%04u-%02u-%02u %02d:%02d:%02d", Y, M, Dd, Secs / 3600, Secs / 60 % 60,
                      Secs % 60);
      return Buf;
    }
  }
  return std::string();
}

int64_t Variant::AsInteger() const {
  switch (FType) {
    case varInteger: return std::get<int64_t>(FValue);
    case varString: {
      const std::string S = Trim(std::get<std::string>(FValue));
      int64_t V = 0;
      if (TryStrToInt64(S, V)) return V;
      // "2.5" reads as a number too; anything else is not an integer.
      double D = 0;
      if (!ParseDouble(S, D)) ConversionError(FType, "Int64");
      // The double case below does the rounding and the range check: "2.5" gives 2.
      return Variant(D).AsInteger();
    }
    case varDouble:
    case varDate: {
      // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is checked before the
      // cast, which is undefined for a value that does not fit.
      const double D = std::nearbyint(std::get<double>(FValue));  // half to even
      // 2^63 is the first double outside int64_t.
      if (!std::isfinite(D) || D >= 9223372036854775808.0 || D < -9223372036854775808.0)
        ConversionError(FType, "Int64");
      return static_cast<int64_t>(D);
    }
    // Empty and Null raise here, though AsString turns them into an empty string.
    default: ConversionError(FType, "Int64");
  }
}

double Variant::AsDouble() const {
  switch (FType) {
    case varInteger: return static_cast<double>(std::get<int64_t>(FValue));
    case varDouble:
    case varDate: return std::get<double>(FValue);
    case varString: {
      double V = 0;
      if (!ParseDouble(Trim(std::get<std::string>(FValue)), V)) ConversionError(FType, "Double");
      return V;
    }
    default: ConversionError(FType, "Double");
  }
}

// Nothing is converted: integer 1 differs from double 1, and a date from a double with the same
// number of days.
bool Variant::operator==(const Variant& Other) const { return FType == Other.FType && FValue == Other.FValue; }
