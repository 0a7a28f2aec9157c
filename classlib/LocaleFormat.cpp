/*
 * Formats numbers and dates by pattern strings and reads dates and times back from text, with
 * separators, names and default patterns taken from a TFormatSettings. For numbers, a section of
 * the pattern is chosen by sign and zero, its placeholders are counted, the value is rounded to
 * digit strings, and a second walk over the section puts the digits in place. Date patterns are
 * written in one walk that calls itself for codes standing for a whole other pattern. Reading
 * moves a scanner through the text; the Try functions demand that all of it is used and set Value
 * on success alone, and their throwing partners raise EConvertError.
 */
#include "classlib/LocaleFormat.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "classlib/Exceptions.h"

namespace {

// ---------------------------------------------------------------------------
// FormatFloat

// The sections of a number format, split at ";" outside quotes.
std::vector<std::string> SplitSections(const std::string& Format) {
  // Starts with one empty section, so Sections[0] exists for whatever format is given. Quotes are
  // kept, because the later passes need them to tell text from placeholders.
  std::vector<std::string> Out(1);
  char Quote = 0;
  for (const char C : Format) {
    if (Quote) {
      if (C == Quote) Quote = 0;
    } else if (C == '\'' || C == '"') {
      Quote = C;
    } else if (C == ';') {
      // A third ";" ends the split, and the text after it is dropped.
      if (Out.size() == 3) break;
      Out.emplace_back();
      continue;
    }
    Out.back() += C;
  }
  return Out;
}

struct TSectionInfo {
  int IntPlaces = 0;      // digit placeholders before the decimal point (or the exponent)
  int FirstIntZero = -1;  // index of the first "0" among them
  // Fraction places that must be shown and that may be shown. "0.0#" gives 1 and 2, so 1.5 is
  // written as "1.5" and 1 as "1.0".
  int MinDec = 0, MaxDec = 0;
  bool Thousands = false;
  bool Scientific = false;
  bool ExpPlus = false;
  int ExpDigits = 0;
};

// Its rules for quotes and for the exponent must match those of FormatSection, or the counts made
// here would not fit the placeholders met there. An "E" without a sign after it is plain text in
// both.
TSectionInfo Analyse(const std::string& F) {
  TSectionInfo I;
  bool Dot = false;
  char Quote = 0;
  for (size_t P = 0; P < F.size(); ++P) {
    const char C = F[P];
    if (Quote) {
      if (C == Quote) Quote = 0;
      continue;
    }
    if (C == '\'' || C == '"') {
      Quote = C;
    } else if ((C == 'E' || C == 'e') && P + 1 < F.size() && (F[P + 1] == '+' || F[P + 1] == '-')) {
      if (!I.Scientific) {
        I.Scientific = true;
        I.ExpPlus = F[P + 1] == '+';
        size_t Q = P + 2;
        while (Q < F.size() && F[Q] == '0') ++I.ExpDigits, ++Q;
      }
      break;  // nothing after the exponent holds digits of the mantissa
    } else if (C == '.') {
      Dot = true;
    } else if (C == ',') {
      I.Thousands = true;
    } else if (C == '0' || C == '#') {
      if (Dot) {
        ++I.MaxDec;
        // A "0" makes all fraction places up to it required: "#.#0#" gives MinDec 2 and MaxDec 3.
        if (C == '0') I.MinDec = I.MaxDec;
      } else {
        if (C == '0' && I.FirstIntZero < 0) I.FirstIntZero = I.IntPlaces;
        ++I.IntPlaces;
      }
    }
  }
  return I;
}

// |Value| rounded to Decimals places: the integer and the fraction digits.
void Digits(double Abs, int Decimals, std::string& Int, std::string& Frac) {
  if (Decimals > 18) Decimals = 18;  // a double holds no more
  std::string S;
  const double Scaled = Abs * std::pow(10.0, Decimals);
  // Doubles hold whole numbers exactly up to 2^53, about 9.007e15. Below that limit the scaled
  // value can be rounded to a whole number and printed without loss; larger ones are left to
  // printf.
  if (Scaled < 9e15) {
    // Halves round away from zero (printf would round them to even).
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%.0f", std::round(Scaled));
    S = Buf;
    // Puts the point back by position, with zeros in front where digits are missing: 0.05 at two
    // places scales to "5", is padded to "005" and becomes "0.05".
    if (Decimals > 0) {
      while (static_cast<int>(S.size()) <= Decimals) S.insert(S.begin(), '0');
      S.insert(S.size() - static_cast<size_t>(Decimals), 1, '.');
    }
  } else {
    // The largest double has 309 integer digits; with the point and at most 18 decimals it fits.
    char Buf[400];
    std::snprintf(Buf, sizeof Buf, "%.*f", Decimals, Abs);
    S = Buf;
  }
  const size_t Dot = S.find('.');
  Int = S.substr(0, Dot);
  Frac = Dot == std::string::npos ? std::string() : S.substr(Dot + 1);
  // A zero integer part is left empty so that "#.00" can show ".50". FormatSection puts zeros back
  // where the format requires them.
  if (Int == "0") Int.clear();
}

// Works on the absolute value; the sign is up to FormatFloat. The digit strings are brought to
// their final length first, because the walk over the format needs the integer length to line
// digits up with placeholders.
std::string FormatSection(const std::string& F, const TSectionInfo& I, double Abs, const TFormatSettings& S) {
  std::string Int, Frac;
  int Exponent = 0;
  if (I.Scientific) {
    const int Places = I.IntPlaces < 1 ? 1 : I.IntPlaces > 18 ? 18 : I.IntPlaces;
    if (Abs != 0) {
      // Chooses the exponent that leaves Places digits before the point. With "0.00E+00", 12345
      // gets exponent 4 and mantissa 1.2345, and is shown as "1.23E+04".
      Exponent = static_cast<int>(std::floor(std::log10(Abs))) - (Places - 1);
      double M = Abs / std::pow(10.0, Exponent);
      Digits(M, I.MaxDec, Int, Frac);
      // 9.996 with "0.00E+00" first rounds to 10.00, one digit too many; with the exponent raised
      // to 1 it becomes "1.00E+01".
      if (static_cast<int>(Int.size()) > Places) {  // rounding carried a digit
        ++Exponent;
        Digits(Abs / std::pow(10.0, Exponent), I.MaxDec, Int, Frac);
      }
    } else {
      // Zero has no logarithm, so it keeps exponent 0.
      Digits(0, I.MaxDec, Int, Frac);
    }
  } else {
    Digits(Abs, I.MaxDec, Int, Frac);
  }
  while (static_cast<int>(Frac.size()) > I.MinDec && !Frac.empty() && Frac.back() == '0') Frac.pop_back();
  while (static_cast<int>(Frac.size()) < I.MinDec) Frac += '0';
  // The first "0" makes itself and all later integer places required. "#,##0" has four places with
  // the "0" at index 3, so at least one digit is shown and zero appears as "0".
  const int MinInt = I.FirstIntZero < 0 ? 0 : I.IntPlaces - I.FirstIntZero;
  while (static_cast<int>(Int.size()) < MinInt) Int.insert(Int.begin(), '0');

  std::string Out;
  const int Len = static_cast<int>(Int.size());
  int IntIndex = 0, FracIndex = 0;
  bool Dot = false, DotWritten = false, AfterExponent = false;
  // Groups are counted from the right by the digits still to come: in 1234567 a separator follows
  // the 1 and the 4.
  auto EmitIntDigit = [&](int Idx) {
    Out += Int[static_cast<size_t>(Idx)];
    const int Remaining = Len - 1 - Idx;
    if (I.Thousands && Remaining > 0 && Remaining % 3 == 0) Out += S.ThousandSeparator;
  };
  char Quote = 0;
  for (size_t P = 0; P < F.size(); ++P) {
    const char C = F[P];
    if (Quote) {
      if (C == Quote)
        Quote = 0;
      else
        Out += C;
      continue;
    }
    if (C == '\'' || C == '"') {
      Quote = C;
    } else if (AfterExponent) {
      // The mantissa's places all stand before the exponent: what follows it is text.
      if (C != '0' && C != '#' && C != '.' && C != ',') Out += C;
    } else if (I.Scientific && (C == 'E' || C == 'e') && P + 1 < F.size() && (F[P + 1] == '+' || F[P + 1] == '-')) {
      AfterExponent = true;
      Out += C;
      // A minus is written under both "E+" and "E-"; the plus appears for "E+" alone.
      if (Exponent < 0)
        Out += '-';
      else if (I.ExpPlus)
        Out += '+';
      std::string E = std::to_string(std::abs(Exponent));
      while (static_cast<int>(E.size()) < I.ExpDigits) E.insert(E.begin(), '0');
      Out += E;
      // Steps over the sign and the exponent's zeros, which are already written, and stops on the
      // last of them because the loop itself moves on by one.
      P += 1;
      while (P + 1 < F.size() && F[P + 1] == '0') ++P;
    } else if (C == '.') {
      // Just the first point counts, and it shows only if fraction digits are left: 2 with "0.##"
      // gives "2", not "2.".
      if (!Dot) {
        Dot = true;
        if (!Frac.empty()) {
          Out += S.DecimalSeparator;
          DotWritten = true;
        }
      }
    } else if (C == ',') {
      // grouping only
    } else if (C == '0' || C == '#') {
      if (!Dot) {
        // Lines the digits up with the right end of the placeholders. For 1234 in "00" the first
        // placeholder gets index 2, so digits 0 and 1 are written before it; for 5 in "##0" the
        // index is negative twice, and those places stay empty.
        const int Idx = Len - I.IntPlaces + IntIndex;
        if (IntIndex == 0)
          for (int K = 0; K < Idx; ++K) EmitIntDigit(K);
        if (Idx >= 0) EmitIntDigit(Idx);
        ++IntIndex;
      } else {
        if (FracIndex < static_cast<int>(Frac.size())) Out += Frac[static_cast<size_t>(FracIndex)];
        ++FracIndex;
      }
    } else {
      Out += C;
    }
  }
  (void)DotWritten;
  // A format without integer placeholders still shows the integer digits.
  if (I.IntPlaces == 0 && Len > 0) {
    // With "$.00" the walk turns 12.5 into "$.50", and the integer digits then go in front of the
    // separator to give "$12.50". If no separator was written they go to the very start.
    const size_t Where = Out.find(S.DecimalSeparator);
    std::string Grouped;
    for (int K = 0; K < Len; ++K) {
      Grouped += Int[static_cast<size_t>(K)];
      const int Remaining = Len - 1 - K;
      if (I.Thousands && Remaining > 0 && Remaining % 3 == 0) Grouped += S.ThousandSeparator;
    }
    Out.insert(Where == std::string::npos || !DotWritten ? 0 : Where, Grouped);
  }
  return Out;
}

bool RoundsToZero(double Abs, int Decimals) {
  std::string Int, Frac;
  Digits(Abs, Decimals, Int, Frac);
  return Int.empty() && Frac.find_first_not_of('0') == std::string::npos;
}

}  // namespace

std::string FormatFloat(const std::string& Format, double Value, const TFormatSettings& Settings) {
  // Values that placeholders cannot show sensibly, such as infinities, NaN and magnitudes from
  // 1e18 up, take the general form, as does an empty format.
  if (Format.empty() || !std::isfinite(Value) || std::fabs(Value) >= 1e18) return FloatToStrG(Value, 15, Settings);
  const std::vector<std::string> Sections = SplitSections(Format);
  const double Abs = std::fabs(Value);
  size_t Index = 0;
  bool Minus = false;
  // A section of its own for negatives has to show the sign itself: -5 gives "(5)" with "0;(0)",
  // but "-5" with "0" or with an empty second section.
  if (Value < 0) {
    if (Sections.size() > 1 && !Sections[1].empty())
      Index = 1;
    else
      Minus = true;
  }
  {
    const TSectionInfo Info = Analyse(Sections[Index]);
    // Whether the value is zero is judged after rounding to the places of the section chosen so
    // far, so -0.001 with "0.00;(0.00);nil" gives "nil".
    if (Sections.size() > 2 && !Sections[2].empty() && RoundsToZero(Abs, Info.Scientific ? 15 : Info.MaxDec)) {
      Index = 2;
      Minus = false;
    }
  }
  const TSectionInfo Info = Analyse(Sections[Index]);
  // Prevents "-0.00": -0.001 with "0.00" is shown as "0.00".
  if (Minus && RoundsToZero(Abs, Info.Scientific ? 15 : Info.MaxDec)) Minus = false;
  std::string Out = FormatSection(Sections[Index], Info, Abs, Settings);
  return Minus ? "-" + Out : Out;
}

// ---------------------------------------------------------------------------
// Dates

void DecodeDateTrunc(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
  // Cuts toward zero, which keeps the right day for values before day 0: -1.25 belongs to day -1.
  DecodeDate(std::trunc(Value), Year, Month, Day);
}

void DecodeTimeAbs(TDateTime Value, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
  // The fraction counts forward through the day even when the value is negative, so -1.25 is 06:00
  // on day -1.
  DecodeTime(std::fabs(Value - std::trunc(Value)), Hour, Min, Sec, MSec);
}

int32_t DayOfWeek(TDateTime Value) {
  // 30 December 1899 was a Saturday.
  const int64_t Days = static_cast<int64_t>(std::trunc(Value));
  // Sunday is 1. Day 0 gives 13 % 7 + 1 = 7, a Saturday; the extra 7 keeps the sum from going
  // negative for earlier days, so day -1 gives 6, a Friday.
  return static_cast<int32_t>(((Days % 7) + 7 + 6) % 7) + 1;
}

namespace {

// Width is a minimum, so longer numbers stay whole: 12 padded to 1 is "12".
std::string Pad(int Value, int Width) {
  std::string S = std::to_string(Value);
  while (static_cast<int>(S.size()) < Width) S.insert(S.begin(), '0');
  return S;
}

// Folds just the ASCII letters; returns false when fewer characters are left than What has.
bool StartsWithNoCase(std::string_view S, size_t P, std::string_view What) {
  if (P + What.size() > S.size()) return false;
  for (size_t K = 0; K < What.size(); ++K) {
    char A = S[P + K], B = What[K];
    if (A >= 'a' && A <= 'z') A = static_cast<char>(A - 32);
    if (B >= 'a' && B <= 'z') B = static_cast<char>(B - 32);
    if (A != B) return false;
  }
  return true;
}

// Whether the format shows an AM/PM marker (outside quotes).
bool HasAmPm(std::string_view F) {
  char Quote = 0;
  for (size_t P = 0; P < F.size(); ++P) {
    if (Quote) {
      if (F[P] == Quote) Quote = 0;
    } else if (F[P] == '\'' || F[P] == '"') {
      Quote = F[P];
    } else if (StartsWithNoCase(F, P, "am/pm") || StartsWithNoCase(F, P, "a/p") || StartsWithNoCase(F, P, "ampm")) {
      return true;
    }
  }
  return false;
}

// Codes that stand for another pattern call this again with Depth + 1, and from depth 2 on they
// are no longer expanded. Without that limit a ShortDateFormat containing "c" would call itself
// without end.
void AppendDateTime(std::string& Out, std::string_view F, TDateTime Value, const TFormatSettings& S, int Depth) {
  uint16_t Y, Mo, D, H, Mi, Se, Ms;
  DecodeDateTrunc(Value, Y, Mo, D);
  DecodeTimeAbs(Value, H, Mi, Se, Ms);
  // Looked up before the walk because the marker usually comes after the hour it affects, as in
  // "h:nn am/pm". A nested pattern is searched for its own marker.
  const bool Twelve = HasAmPm(F);
  bool AfterHour = false;
  size_t P = 0;
  auto Run = [&](char Letter) {
    size_t N = 0;
    while (P + N < F.size() && (F[P + N] | 0x20) == Letter) ++N;
    return N;
  };
  while (P < F.size()) {
    const char C = F[P];
    const char L = static_cast<char>(C | 0x20);
    if (C == '\'' || C == '"') {
      const size_t E = F.find(C, P + 1);
      // A quote that is not closed takes the rest of the pattern as text.
      const size_t End = E == std::string_view::npos ? F.size() : E;
      Out.append(F.substr(P + 1, End - P - 1));
      P = End == F.size() ? End : End + 1;
      continue;
    }
    if (C == '/') {
      Out += S.DateSeparator;
      ++P;
      continue;
    }
    if (C == ':') {
      Out += S.TimeSeparator;
      ++P;
      continue;
    }
    // The markers must be tried before the single letters, or the "m" in them would be taken for a
    // month. Here the case of the first letter picks the case of the output, while "ampm" uses the
    // texts from the settings.
    if (StartsWithNoCase(F, P, "am/pm")) {
      Out += H < 12 ? (C == 'a' ? "am" : "AM") : (C == 'a' ? "pm" : "PM");
      P += 5;
      continue;
    }
    if (StartsWithNoCase(F, P, "a/p")) {
      Out += H < 12 ? (C == 'a' ? "a" : "A") : (C == 'a' ? "p" : "P");
      P += 3;
      continue;
    }
    if (StartsWithNoCase(F, P, "ampm")) {
      Out += H < 12 ? S.TimeAMString : S.TimePMString;
      P += 4;
      continue;
    }
    if (Depth < 2 && (L == 'c' || L == 't')) {
      const size_t N = Run(L);
      if (L == 'c') {
        AppendDateTime(Out, S.ShortDateFormat, Value, S, Depth + 1);
        // At exactly midnight "c" shows the date alone.
        if (H || Mi || Se || Ms) {
          Out += ' ';
          AppendDateTime(Out, S.LongTimeFormat, Value, S, Depth + 1);
        }
      } else {
        AppendDateTime(Out, N >= 2 ? S.LongTimeFormat : S.ShortTimeFormat, Value, S, Depth + 1);
      }
      // A run of "c" counts as one code, but "t" is taken at most two at a time, so "ttt" is "tt"
      // followed by "t".
      P += N == 1 || L == 'c' ? N : 2;
      continue;
    }
    switch (L) {
      case 'd': {
        const size_t N = Run('d');
        if (N == 1 || N == 2)
          Out += Pad(D, static_cast<int>(N));
        else if (N == 3)
          Out += S.ShortDayNames[DayOfWeek(Value) - 1];
        else if (N == 4)
          Out += S.LongDayNames[DayOfWeek(Value) - 1];
        else if (Depth < 2)
          AppendDateTime(Out, N == 5 ? S.ShortDateFormat : S.LongDateFormat, Value, S, Depth + 1);
        // At most six letters form one code; further ones start a new code on the next turn. The
        // other letters with a cap below work the same way.
        P += N > 6 ? 6 : N;
        continue;
      }
      case 'm': {
        const size_t N = Run('m');
        // After an hour, "m" or "mm" means minutes. The flag is then cleared, so in "hh:mm dd/mm"
        // the second "mm" is the month.
        if (AfterHour && N <= 2) {
          Out += Pad(Mi, static_cast<int>(N));
          AfterHour = false;
        } else if (N <= 2) {
          Out += Pad(Mo, static_cast<int>(N));
        } else if (N == 3) {
          Out += S.ShortMonthNames[Mo - 1];
        } else {
          Out += S.LongMonthNames[Mo - 1];
        }
        P += N > 4 ? 4 : N;
        continue;
      }
      case 'y': {
        const size_t N = Run('y');
        Out += N <= 2 ? Pad(Y % 100, 2) : Pad(Y, 4);
        P += N;
        continue;
      }
      case 'h': {
        const size_t N = Run('h');
        int Hour = H;
        // On the 12-hour clock 0 becomes 12 and 13 becomes 1.
        if (Twelve) {
          Hour = H % 12;
          if (Hour == 0) Hour = 12;
        }
        Out += Pad(Hour, N >= 2 ? 2 : 1);
        AfterHour = true;
        P += N > 2 ? 2 : N;
        continue;
      }
      case 'n': {
        const size_t N = Run('n');
        Out += Pad(Mi, N >= 2 ? 2 : 1);
        P += N > 2 ? 2 : N;
        continue;
      }
      case 's': {
        const size_t N = Run('s');
        Out += Pad(Se, N >= 2 ? 2 : 1);
        P += N > 2 ? 2 : N;
        continue;
      }
      case 'z': {
        const size_t N = Run('z');
        Out += Pad(Ms, N >= 3 ? 3 : 1);
        P += N > 3 ? 3 : N;
        continue;
      }
      default: break;
    }
    Out += C;
    ++P;
  }
}

// ---------------------------------------------------------------------------
// Reading

struct TScanner {
  // Just a view: the scanned text must outlive the scanner.
  std::string_view S;
  size_t P = 0;
  void SkipBlanks() {
    while (P < S.size() && S[P] == ' ') ++P;
  }
  // Takes at most six digits, so V cannot overflow, and refuses a longer run instead of splitting
  // it. DigitCount includes leading zeros, which lets callers tell "05" from "0005" or ".5" from
  // ".005".
  bool Number(int& Value, int& DigitCount) {
    SkipBlanks();
    size_t Q = P;
    int V = 0;
    while (Q < S.size() && S[Q] >= '0' && S[Q] <= '9' && Q - P < 6) V = V * 10 + (S[Q++] - '0');
    if (Q == P || (Q < S.size() && S[Q] >= '0' && S[Q] <= '9')) return false;
    DigitCount = static_cast<int>(Q - P);
    Value = V;
    P = Q;
    return true;
  }
  bool Char(char C) {
    SkipBlanks();
    if (P < S.size() && S[P] == C) {
      ++P;
      return true;
    }
    return false;
  }
  bool DateSep(char Sep) {
    const size_t Start = P;
    SkipBlanks();
    if (P < S.size() && (S[P] == Sep || S[P] == '/' || S[P] == '-' || S[P] == '.')) {
      ++P;
      return true;
    }
    return P > Start;  // blanks alone separate too
  }
  bool AtEnd() {
    SkipBlanks();
    return P >= S.size();
  }
};

// The order of day, month and year in the short date format: "DMY", "MDY" or "YMD".
std::string DateOrder(const std::string& Format) {
  std::string Order;
  for (const char C : Format) {
    const char U = static_cast<char>(C & ~0x20);
    if ((U == 'D' || U == 'M' || U == 'Y') && Order.find(U) == std::string::npos) Order += U;
  }
  // "dd/mm/yyyy" gives "DMY"; a format that lacks one of the three letters falls back to "MDY".
  return Order.size() == 3 ? Order : "MDY";
}

bool ScanDate(TScanner& Sc, TDateTime& Value, const TFormatSettings& S) {
  int N[3] = {0, 0, 0}, Len[3] = {0, 0, 0};
  int Count = 0;
  if (!Sc.Number(N[0], Len[0])) return false;
  Count = 1;
  const size_t Save = Sc.P;
  if (!Sc.DateSep(S.DateSeparator) || !Sc.Number(N[1], Len[1])) return false;
  Count = 2;
  // The place to return to when no third number follows, so that what comes next is left for the
  // caller to read.
  size_t AfterTwo = Sc.P;
  if (Sc.DateSep(S.DateSeparator)) {
    int V, L;
    // Tried on a copy, so a failed attempt does not move the real scanner.
    TScanner Try = Sc;
    if (Try.Number(V, L)) {
      N[2] = V;
      Len[2] = L;
      Sc = Try;
      Count = 3;
      // A trailing separator ("1.2.2005.") is accepted.
      const size_t AfterThree = Sc.P;
      if (!(Sc.P < Sc.S.size() && (Sc.S[Sc.P] == S.DateSeparator || Sc.S[Sc.P] == '.')))
        Sc.P = AfterThree;
      else
        ++Sc.P;
    } else {
      Sc.P = AfterTwo;
    }
  } else {
    Sc.P = AfterTwo;
  }
  (void)Save;
  uint16_t CurY, CurM, CurD;
  DecodeDateTrunc(Now(), CurY, CurM, CurD);
  const std::string Order = DateOrder(S.ShortDateFormat);
  int Y = 0, M = 0, D = 0;
  bool YearShort = false;
  if (Count == 3) {
    for (int K = 0; K < 3; ++K) {
      if (Order[static_cast<size_t>(K)] == 'Y') {
        Y = N[K];
        YearShort = Len[K] <= 2;
      } else if (Order[static_cast<size_t>(K)] == 'M') {
        M = N[K];
      } else {
        D = N[K];
      }
    }
  } else {
    Y = CurY;
    // Two numbers: day and month in the order of the format (the year left out).
    const std::string DM = Order.substr(0, 1) == "Y" ? Order.substr(1) : std::string() + Order[0] + Order[1];
    // The year is out of the order here: "YMD" has become "MD" and "DMY" has become "DM".
    if (DM[0] == 'M') {
      M = N[0];
      D = N[1];
    } else {
      D = N[0];
      M = N[1];
    }
  }
  // Applies to years typed with one or two digits: 49 becomes 2049 and 50 becomes 1950, while
  // "0050" stays the year 50.
  if (YearShort) Y += Y < 50 ? 2000 : 1900;
  // Must come before the casts, since a six-digit number would wrap in uint16_t. Day 31 passes
  // here for all months; TryEncodeDate has the last word.
  if (Y < 1 || Y > 9999 || M < 1 || M > 12 || D < 1 || D > 31) return false;
  return TryEncodeDate(static_cast<uint16_t>(Y), static_cast<uint16_t>(M), static_cast<uint16_t>(D), Value);
}

bool ScanTime(TScanner& Sc, TDateTime& Value, const TFormatSettings& S) {
  int H = 0, M = 0, Sec = 0, Ms = 0, L = 0;
  if (!Sc.Number(H, L)) return false;
  if (!(Sc.Char(S.TimeSeparator) || Sc.Char(':'))) {
    // An hour alone only with AM or PM.
    M = -1;
  } else {
    if (!Sc.Number(M, L)) return false;
    if (Sc.Char(S.TimeSeparator) || Sc.Char(':')) {
      if (!Sc.Number(Sec, L)) return false;
      if (Sc.Char(S.DecimalSeparator) || Sc.Char('.')) {
        // The digits are a decimal fraction, so they are scaled to thousandths: ".5" is 500 ms and
        // ".05" is 50 ms. More than three digits are refused.
        if (!Sc.Number(Ms, L) || L > 3) return false;
        while (L++ < 3) Ms *= 10;
      }
    }
  }
  Sc.SkipBlanks();
  int Half = -1;
  // The first match wins, so the texts of the settings come first and "AM" stands before "A",
  // which would leave the "M" unread.
  for (const auto& [Text, Which] : {std::pair<std::string, int>{S.TimeAMString, 0},
                                    {S.TimePMString, 1},
                                    {"AM", 0},
                                    {"PM", 1},
                                    {"A", 0},
                                    {"P", 1}}) {
    // An empty text would match at once and hide the fixed markers after it.
    if (!Text.empty() && StartsWithNoCase(Sc.S, Sc.P, Text)) {
      Half = Which;
      Sc.P += Text.size();
      break;
    }
  }
  if (M < 0) {
    if (Half < 0) return false;
    M = 0;
  }
  if (Half >= 0) {
    // With a marker the hour must be 1 to 12. 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    if (H < 1 || H > 12) return false;
    H = H % 12 + (Half == 1 ? 12 : 0);
  }
  if (H > 23 || M > 59 || Sec > 59 || Ms > 999) return false;
  Value = EncodeTime(static_cast<uint16_t>(H), static_cast<uint16_t>(M), static_cast<uint16_t>(Sec),
                     static_cast<uint16_t>(Ms));
  return true;
}

}  // namespace

std::string FormatDateTime(const std::string& Format, TDateTime Value, const TFormatSettings& Settings) {
  std::string Out;
  AppendDateTime(Out, Format.empty() ? std::string_view("c") : std::string_view(Format), Value, Settings, 0);
  return Out;
}

// Five "d" stand for ShortDateFormat, and the "tt" below for LongTimeFormat.
std::string DateToStr(TDateTime Value, const TFormatSettings& S) { return FormatDateTime("ddddd", Value, S); }
std::string TimeToStr(TDateTime Value, const TFormatSettings& S) { return FormatDateTime("tt", Value, S); }
std::string DateTimeToStr(TDateTime Value, const TFormatSettings& S) { return FormatDateTime("c", Value, S); }

bool TryStrToDate(const std::string& S, TDateTime& Value, const TFormatSettings& Settings) {
  TScanner Sc{S};
  TDateTime D;
  // AtEnd allows trailing blanks but no other leftover text; Value stays untouched on failure.
  if (!ScanDate(Sc, D, Settings) || !Sc.AtEnd()) return false;
  Value = D;
  return true;
}

bool TryStrToTime(const std::string& S, TDateTime& Value, const TFormatSettings& Settings) {
  TScanner Sc{S};
  TDateTime T;
  if (!ScanTime(Sc, T, Settings) || !Sc.AtEnd()) return false;
  Value = T;
  return true;
}

bool TryStrToDateTime(const std::string& S, TDateTime& Value, const TFormatSettings& Settings) {
  {
    TScanner Sc{S};
    TDateTime D, T = 0;
    if (ScanDate(Sc, D, Settings)) {
      if (Sc.AtEnd() || (ScanTime(Sc, T, Settings) && Sc.AtEnd())) {
        // The time moves away from zero for negative days, matching DecodeTimeAbs: day -1 at 06:00
        // is -1.25.
        Value = D < 0 ? D - T : D + T;
        return true;
      }
    }
  }
  // Starts again from the beginning, so a time without a date, such as "10:30", is accepted too.
  return TryStrToTime(S, Value, Settings);
}

namespace {
// Does not return, so the callers below cannot go on to return a V that was not set.
[[noreturn]] void NotValid(const std::string& S, const char* What) {
  throw EConvertError("'" + S + "' is not a valid " + What);
}
}  // namespace

TDateTime StrToDate(const std::string& S, const TFormatSettings& Settings) {
  TDateTime V;
  if (!TryStrToDate(S, V, Settings)) NotValid(S, "date");
  return V;
}

TDateTime StrToTime(const std::string& S, const TFormatSettings& Settings) {
  TDateTime V;
  if (!TryStrToTime(S, V, Settings)) NotValid(S, "time");
  return V;
}

TDateTime StrToDateTime(const std::string& S, const TFormatSettings& Settings) {
  TDateTime V;
  if (!TryStrToDateTime(S, V, Settings)) NotValid(S, "date and time");
  return V;
}
