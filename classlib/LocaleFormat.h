// LocaleFormat: numbers, dates and times written and read by the settings of a locale
// (TFormatSettings of classlib/Format.h).
//
// FormatFloat formats: up to three sections "positive;negative;zero" (an empty or missing
// negative section gives the positive one with a leading "-"; the zero section is used
// when the rounded value is 0). In a section: "0" a digit that is always shown, "#" a
// digit shown when significant, "." the place of the decimal separator, "," anywhere
// turns on thousand grouping, "E+", "E-", "e+", "e-" followed by "0"s a scientific form,
// text in '...' or "..." as it stands, any other character as it stands. An empty format,
// or a value of magnitude 1e18 or more, infinity or NaN, gives the general form.
//
// FormatDateTime letters (case does not matter): c (short date, then the long time when
// the time is not 0), d dd (day), ddd dddd (short, long day name), ddddd dddddd (short,
// long date), m mm (month; minutes right after an hour), mmm mmmm (month names), yy yyyy,
// h hh, n nn, s ss, z zzz, t tt (short, long time), am/pm a/p ampm (the hour then runs 1
// to 12), "/" and ":" the separators, text in quotes as it stands.
//
// Dates are TDateTime values (classlib/SysUtils.h): days since 30 December 1899, the
// time of day as the fraction; a day before that carries its time with the date's sign.
#pragma once

#include <string>

#include "classlib/Format.h"
#include "classlib/SysUtils.h"

std::string FormatFloat(const std::string& Format, double Value, const TFormatSettings& Settings = FormatSettings());
std::string FormatDateTime(const std::string& Format, TDateTime Value,
                           const TFormatSettings& Settings = FormatSettings());
std::string DateToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());
std::string TimeToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());
std::string DateTimeToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());

// Reading. A date is up to three numbers in the order of the short date format,
// separated by the date separator, "/", "-", "." or blanks (two numbers: the current
// year; a year of one or two digits: 1950 to 2049); a time is hours, minutes and seconds
// separated by the time separator, then an optional AM or PM. The Str... forms raise
// EConvertError "'%s' is not a valid date" (time, date and time).
bool TryStrToDate(const std::string& S, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());
bool TryStrToTime(const std::string& S, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());
// A date, a time, or a date followed by a time.
bool TryStrToDateTime(const std::string& S, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToDate(const std::string& S, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToTime(const std::string& S, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToDateTime(const std::string& S, const TFormatSettings& Settings = FormatSettings());

// Date parts with the date's whole days truncated towards 0 (a negative date keeps its
// time of day as the absolute fraction).
void DecodeDateTrunc(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day);
void DecodeTimeAbs(TDateTime Value, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
// 1 = Sunday to 7 = Saturday.
int32_t DayOfWeek(TDateTime Value);
