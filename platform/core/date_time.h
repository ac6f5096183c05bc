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
