// Stands in for the class library's TDateTime helpers: a date-time is a double counting days since
// 1899-12-30 (the fraction is the time of day). Proleptic Gregorian calendar, years 1..9999.
#pragma once

#include <cstdint>

using TDateTime = double;

// Days between 0001-01-01 and 1899-12-30, and the largest valid date-time (9999-12-31 23:59:59.999).
inline constexpr double DateDelta = 693594.0;
inline constexpr double MaxDateTime = 2958465.99999;
inline constexpr double MinDateTime = -693593.0;

struct DateParts {
  int Year = 0, Month = 0, Day = 0;
};
struct TimeParts {
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);              // raises EhxConvertError when invalid
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int minute, int second, int msec); // raises EhxConvertError when invalid
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);  // rounds to the nearest millisecond
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);
// Adds months (or years) keeping the time of day; the day is clamped to the end of the target month.
TDateTime IncMonth(TDateTime value, int months);
TDateTime IncYear(TDateTime value, int years);

// Joins a date (integral) and a time of day (fraction): for dates before 1899-12-30 the time is
// subtracted, so the fraction's magnitude is the time of day (-1.25 is 1899-12-29 06:00).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
// The date part (towards zero) and the time of day (magnitude of the fraction) of a value.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

struct FormatSettings;
class QString;

// Formats with a Windows-style picture string: d dd ddd dddd, M MM MMM MMMM, y yy (two digits),
// yyy yyyy (four), h hh (12-hour), H HH (24-hour), m mm, s ss, t tt (AM/PM strings); "/" is the
// settings' date separator and ":" its time separator; text in single quotes is literal ('' is a
// quote); any other character stands for itself. Names come from the settings, English when empty.
// An empty string for a value outside years 1..9999.
QString hxFormatDateTime(const QString& picture, TDateTime value, const FormatSettings& settings);
// The short date, then a blank and the long time when the value has a time of day; the time alone
// when the date part is 0 and there is a time of day ("12/31/2020", "12/31/2020 6:00:00 PM",
// "12:00:00 PM"; 0 itself is the date "12/30/1899"). An empty string outside years 1..9999.
QString hxDateTimeToStr(TDateTime value, const FormatSettings& settings);
