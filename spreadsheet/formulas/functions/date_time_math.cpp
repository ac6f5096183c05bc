/*
 * Turns worksheet date arguments into day numbers, calendar parts and day counts, working mostly
 * on whole days held as doubles. The serials of January and February 1900 often take branches of
 * their own, because the platform calendar has no 29 February 1900 to decode. Weekend codes and
 * masks become a ThxWeekendDays, whose Count lets the working-day functions settle whole weeks by
 * multiplication while IsWeekend tests the days left over. Holiday lists must pass through
 * hxNormalizeHolidays before they reach those functions. The 30/360 year fractions build on
 * hxDays360, and week numbering of type 21 on hxIsoWeekNumber.
 */
#include "spreadsheet/formulas/functions/date_time_math.h"

#include "platform/core/hx_exception.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double LastDay = 2958465;  // 9999-12-31

// The upper bound is LastDay + 1, exclusive, so that any time of day on the last date still
// passes. NaN and infinities fail.
bool InDateRange(double AValue) { return std::isfinite(AValue) && AValue >= MinDateTime && AValue < LastDay + 1; }

// Weekend pairs of the codes 1..7 and 11..17 by ISO day number.
struct WeekendPair {
  int Code, First, Second;
};
// A one-day weekend repeats its day in both columns; hxWeekendFromCode relies on that to set Count
// to 1.
constexpr WeekendPair WeekendPairs[] = {{1, 6, 7},  {2, 7, 1},  {3, 1, 2},  {4, 2, 3},  {5, 3, 4},
                                        {6, 4, 5},  {7, 5, 6},  {11, 7, 7}, {12, 1, 1}, {13, 2, 2},
                                        {14, 3, 3}, {15, 4, 4}, {16, 5, 5}, {17, 6, 6}};

// The number of a platform day of week (Sunday = 1) in a week that starts on AFirstDay (Sunday = 1).
int NumberInWeek(int ADayOfWeek, int AFirstDay) { return (ADayOfWeek - AFirstDay + 7) % 7 + 1; }

// The first day (Sunday = 1) of the week numbering of a WEEKDAY or WEEKNUM return type; 0 when none.
int WeekStartOfType(int AType)
{
  switch (AType) {
  case 1: case 17: return 1;
  case 2: case 11: return 2;
  case 12: return 3;
  case 13: return 4;
  case 14: return 5;
  case 15: return 6;
  case 16: return 7;
  default: return 0;
  }
}

double JanuaryFirst(int AYear) { return EncodeDate(AYear, 1, 1); }

// The Monday that opens ISO week 1. When 1 January falls on Friday to Sunday, its week belongs to
// the old year and the next Monday counts: for a Friday, w = 5 gives jan1 + 3, 4 January.
// Otherwise the Monday on or before it counts: for a Wednesday, w = 3 gives jan1 - 2, 30 December.
double IsoWeekOneStart(int AYear)
{
  const double jan1 = JanuaryFirst(AYear);
  const int w = hxIsoDayOfWeek(jan1);
  return w > 4 ? jan1 + 8 - w : jan1 - w + 1;
}

bool IsLastDayOfFebruary(const DateParts& AParts)
{
  return AParts.Month == 2 && AParts.Day == DaysInMonth(AParts.Year, 2);
}

// Steps ACount working days from ADay in the direction ASign; false when the walk leaves the
// date range.
bool StepWorkingDays(double& ADay, std::int64_t ACount, int ASign, const ThxWeekendDays& AWeekend)
{
  // The day moves before it is tested, so the starting day is never counted and a walk of one or
  // more steps ends on a working day. With ACount 0 the day stays put, even on a weekend.
  while (ACount > 0) {
    ADay += ASign;
    if (ADay < MinDateTime || ADay > LastDay)
      return false;
    if (!AWeekend.IsWeekend(ADay))
      --ACount;
  }
  return true;
}

}  // namespace

// ISO day numbers run from 1 to 7, so slot 0 of Days stays unused.
bool ThxWeekendDays::IsWeekend(double ADateValue) const { return Days[hxIsoDayOfWeek(ADateValue)]; }

bool hxWeekendFromCode(int ACode, ThxWeekendDays& AWeekend)
{
  for (const WeekendPair& pair : WeekendPairs)
    if (pair.Code == ACode) {
      // Clears whatever the caller's object held; a code that matches nothing leaves it untouched.
      AWeekend = ThxWeekendDays();
      AWeekend.Days[pair.First] = true;
      AWeekend.Days[pair.Second] = true;
      AWeekend.Count = pair.First == pair.Second ? 1 : 2;
      return true;
    }
  return false;
}

bool hxWeekendFromMask(const QString& AMask, ThxWeekendDays& AWeekend)
{
  if (AMask.size() != 7)
    return false;
  // Filled locally so that a bad character found late in the text leaves the caller's weekend
  // unchanged. Seven "1" characters are accepted and give Count 7, a case the working-day
  // functions handle themselves.
  ThxWeekendDays weekend;
  for (int i = 0; i < 7; ++i) {
    if (AMask[i] == u'1') {
      weekend.Days[i + 1] = true;
      ++weekend.Count;
    } else if (AMask[i] != u'0')
      return false;
  }
  AWeekend = weekend;
  return true;
}

int hxIsoDayOfWeek(double ADateValue)
{
  const int d = DayOfWeek(ADateValue);  // Sunday = 1
  return d == 1 ? 7 : d - 1;
}

bool hxIsSpreadsheetLeapYear(int AYear) { return AYear == 1900 || IsLeapYear(AYear); }

ThxSpreadSheetFormulaErrorCode hxDateSerialFromParts(double AYear, double AMonth, double ADay,
                                                     ThxSpreadSheetDateTimeSystem ASystem, double& ASerial)
{
  double year = std::trunc(AYear), month = std::trunc(AMonth), day = std::trunc(ADay);
  if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(day))
    return ecNUM;
  // A year of 99 becomes 1999, and 1899 becomes 3799.
  if (year < 1900)
    year += 1900;
  // Beyond these the result lies outside the years 1 to 9999 whatever the other arguments.
  if (year < 0 || year > 9999 || std::fabs(month) > 12.0 * 10000 || std::fabs(day) > 4.0e6)
    return ecNUM;
  double value;
  try {
    // Starts from date value 2, 1900-01-01. Being on the first of a month, the year and month
    // steps never have a day to clamp; the day argument is added afterwards as a plain count, so
    // day 0 gives the last day of the month before.
    value = IncYear(2, int(year) - 1900);
    value = IncMonth(value, int(month) - 1);
  } catch (const EhxConvertError&) {
    return ecNUM;
  }
  value += day - 1;
  if (value < 1 || value > LastDay)
    return ecNUM;
  if (ASystem == dts1904) {
    if (value < hxSpreadSheet1904DateOffset)
      return ecNUM;
    // Date value 2 (1900-01-01) becomes serial 1 and 60 (1900-02-28) becomes 59, while 61
    // (1900-03-01) stays 61. Serial 60 is therefore never produced.
    ASerial = hxSpreadSheetDateTimeToSystem(ASystem, value);
  } else
    ASerial = value <= 60 ? value - 1 : value;
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTimeFromParts(double AHour, double AMinute, double ASecond, double& AResult)
{
  // Only the total is checked for its sign, so a negative part may be offset by another: 1 hour
  // and -30 minutes make 1800 seconds.
  const long double total = (long double)AHour * 3600 + (long double)AMinute * 60 + ASecond;
  if (!std::isfinite(total) || total < 0)
    return ecNUM;
  const long double days = total / 24 / 60 / 60;
  // Dropping the whole days makes the time wrap: 25:00:00 is 90000 seconds, 1.0417 days, and
  // leaves 0.0417, which is 01:00.
  AResult = double(days - std::floor(days));
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxDateSerialDay(double ASerial, ThxSpreadSheetDateTimeSystem ASystem, int& AResult)
{
  // Written as a negated comparison so that NaN is rejected along with negative serials.
  if (!(ASerial >= 0))
    return ecNUM;
  const double whole = std::trunc(ASerial);
  // Read straight from the serial: 31 is day 31, 32 is day 1 and 60 is day 29, which no calendar
  // lookup could return.
  if (ASystem != dts1904 && whole <= 60) {
    AResult = whole < 32 ? int(whole) : int(whole) - 31;
    return ecNone;
  }
  const double value = hxSpreadSheetDateTimeFromSystem(ASystem, ASerial);
  if (!InDateRange(value))
    return ecNUM;
  AResult = DecodeDate(value).Day;
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxDateSerialMonth(double ASerial, ThxSpreadSheetDateTimeSystem ASystem, int& AResult)
{
  if (!(ASerial >= 0))
    return ecNUM;
  const double value = hxSpreadSheetDateTimeFromSystem(ASystem, ASerial);
  if (!InDateRange(value))
    return ecNUM;
  // The calendar would decode 32 as 31 January 1900, one day behind the serial scale, so these two
  // months are told apart by number.
  if (ASystem != dts1904 && value < 61)
    AResult = value < 32 ? 1 : 2;  // serial scale: 32 to 60 are February 1900
  else
    AResult = DecodeDate(value).Month;
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxDateSerialYear(double ASerial, ThxSpreadSheetDateTimeSystem ASystem, int& AResult)
{
  if (!(ASerial >= 0))
    return ecNUM;
  const double value = hxSpreadSheetDateTimeFromSystem(ASystem, ASerial);
  if (!InDateRange(value))
    return ecNUM;
  // Date values 0 and 1 decode to the last days of 1899, but on the 1900 serial scale they belong
  // to 1900.
  AResult = value <= 2 ? (ASystem == dts1904 ? 1904 : 1900) : DecodeDate(value).Year;
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxTimePart(double ADateValue, ThxTimePart APart, int& AResult)
{
  if (!(ADateValue >= 0) || !InDateRange(ADateValue))
    return ecNUM;
  const TimeParts parts = DecodeTime(ADateValue);
  AResult = APart == tpHour ? parts.Hour : APart == tpMinute ? parts.Minute : parts.Second;
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxWeekday(double ADateValue, int AReturnType, int& AResult)
{
  if (!InDateRange(ADateValue))
    return ecNUM;
  const int d = DayOfWeek(std::trunc(ADateValue));
  // Type 3 counts from zero, Monday = 0 to Sunday = 6: a Sunday has d = 1, NumberInWeek gives 7,
  // and the result is 6.
  if (AReturnType == 3) {
    AResult = NumberInWeek(d, 2) - 1;
    return ecNone;
  }
  if (AReturnType == 2 || AReturnType == 1 || (AReturnType >= 11 && AReturnType <= 17)) {
    AResult = NumberInWeek(d, WeekStartOfType(AReturnType));
    return ecNone;
  }
  return ecNUM;
}

ThxSpreadSheetFormulaErrorCode hxWeekNumber(double ADateValue, int AReturnType, int& AResult)
{
  if (AReturnType == 21)
    return hxIsoWeekNumber(ADateValue, AResult);
  const int firstDay = AReturnType == 1 || AReturnType == 2 || (AReturnType >= 11 && AReturnType <= 17)
                           ? WeekStartOfType(AReturnType)
                           : 0;
  if (firstDay == 0)
    return ecNUM;
  if (!InDateRange(ADateValue))
    return ecNUM;
  const double date = std::trunc(ADateValue);
  const double jan1 = JanuaryFirst(DecodeDate(date).Year);
  // The start of the week that holds 1 January, possibly in the old year. If 1 January is a
  // Wednesday and weeks start on Sunday, its number is 4 and first lies 3 days earlier; 5 January
  // is then 7 days from first and opens week 2.
  const double first = jan1 - (NumberInWeek(DayOfWeek(jan1), firstDay) - 1);
  AResult = int(std::trunc((date - first) / 7 + 1));
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxIsoWeekNumber(double ADateValue, int& AResult)
{
  if (!InDateRange(ADateValue))
    return ecNUM;
  const double date = std::trunc(ADateValue);
  const int year = DecodeDate(date).Year;
  // Late December can belong to week 1 of the next year, so that year is tried first, then the
  // date's own, then the one before. 2024-12-30 is week 1 of 2025, while 2021-01-01 falls back to
  // 2020 and gets week 53. For 9999 the sentinel lies past every valid date, so year 10000 is
  // never encoded.
  double start = year < 9999 ? IsoWeekOneStart(year + 1) : LastDay + 1;
  if (date < start)
    start = IsoWeekOneStart(year);
  if (date < start && year > 1)
    start = IsoWeekOneStart(year - 1);
  AResult = int(std::trunc((date - start) / 7 + 1));
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxDays360(double AStart, double AEnd, bool AEuropean, int& AResult)
{
  if (!InDateRange(AStart) || !InDateRange(AEnd))
    return ecNUM;
  const double start = std::trunc(AStart);
  double end = std::trunc(AEnd);
  // When both dates are no later than 1900-01-01 the result is the plain difference in days,
  // without 30-day months.
  if (start <= 2 && end <= 2) {
    AResult = int(end - start);
    return ecNone;
  }
  const DateParts p1 = DecodeDate(start);
  DateParts p2 = DecodeDate(end);
  int d1 = p1.Day, d2 = p2.Day;
  if (AEuropean) {
    d1 = std::min(d1, 30);
    d2 = std::min(d2, 30);
  } else {
    // Must run before the end date is handled, since that step tests the adjusted d1.
    if (d1 == 31 || IsLastDayOfFebruary(p1))
      d1 = 30;
    if (d2 == 31) {
      // An end on the 31st moves to the 1st of the next month if the start day is below 30, else
      // back to the 30th. 15 January to 31 March becomes 1 April: 3 * 30 + 1 - 15 = 76. From 31
      // January it becomes 30 March: 60.
      end += d1 < 30 ? 1 : -1;
      // Moving on from 9999-12-31 leaves the date range.
      if (!InDateRange(end))
        return ecNUM;
      p2 = DecodeDate(end);
      d2 = p2.Day;
    }
  }
  AResult = ((p2.Year * 12 + p2.Month) - (p1.Year * 12 + p1.Month)) * 30 + d2 - d1 + (start == 0 ? 1 : 0);
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxYearFrac(double AStart, double AEnd, int ABasis, double& AResult)
{
  if (ABasis < 0 || ABasis > 4)
    return ecNUM;
  if (!InDateRange(AStart) || !InDateRange(AEnd))
    return ecNUM;
  double start = std::trunc(AStart), end = std::trunc(AEnd);
  if (start > end)
    std::swap(start, end);
  int days360 = 0;
  ThxSpreadSheetFormulaErrorCode code = ecNone;
  switch (ABasis) {
  case 0:
  case 4:
    code = hxDays360(start, end, ABasis == 4, days360);
    if (code == ecNone)
      AResult = days360 / 360.0;
    return code;
  case 2:
    AResult = (end - start) / 360;
    return ecNone;
  case 3:
    AResult = (end - start) / 365;
    return ecNone;
  default:
    break;
  }
  const int y1 = DecodeDate(start).Year, y2 = DecodeDate(end).Year;
  double length;
  double nextYear;
  try {
    nextYear = IncYear(start, 1);
  } catch (const EhxConvertError&) {
    // A start in the last year has no date one year on; this value exceeds any valid end, so the
    // branch for spans of up to a year is taken.
    nextYear = LastDay + 1;
  }
  if (nextYear >= end) {
    const bool leap1 = hxIsSpreadsheetLeapYear(y1), leap2 = hxIsSpreadsheetLeapYear(y2);
    // 1900-02-29 does not exist in the calendar; its February 28 stands in for it.
    auto spansLeapDay = [&](int AYear) {
      // With the end in a leap year, an end on 28 February gives a 365-day year and one on 29
      // February gives 366. A start on 1 March already lies past the leap day.
      return EncodeDate(AYear, 3, 1) > start && EncodeDate(AYear, 2, 28) < end;
    };
    if (leap1 && leap2)
      length = 366;
    else if (leap1)
      length = spansLeapDay(y1) ? 366 : 365;
    else if (leap2)
      length = spansLeapDay(y2) ? 366 : 365;
    else
      length = 365;
  } else {
    // Longer spans divide by the average length of all calendar years touched, both ends included.
    // 2023-01-01 to 2025-01-01 averages 365, 366 and 365 to 365.33, so 731 days give about 2.0009.
    double total = 0;
    for (int y = y1; y <= y2; ++y)
      total += hxIsSpreadsheetLeapYear(y) ? 366 : 365;
    length = total / (y2 - y1 + 1);
  }
  AResult = (end - start) / length;
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxAddMonths(double ADateValue, double AMonths, bool AEndOfMonth, double& AResult)
{
  const double months = std::trunc(AMonths);
  if (!InDateRange(ADateValue) || !std::isfinite(months) || std::fabs(months) > 12.0 * 10000)
    return ecNUM;
  // The months are counted on the serial scale, where 1 to 59 are January and February 1900, 60 is
  // 29 February 1900 and 0 is the day before 1 January: a date and its month end on either side of
  // 1 March 1900 are those days, as they are for DAY and MONTH.
  const double whole = std::trunc(ADateValue);
  int year, month, day;
  if (whole >= 0 && whole < 61) {
    year = 1900;
    month = whole < 32 ? 1 : 2;
    day = int(whole < 32 ? whole : whole - 31);
  } else {
    const DateParts parts = DecodeDate(whole);
    year = parts.Year;
    month = parts.Month;
    day = parts.Day;
  }
  // Months are counted from year 0, so one division splits year and month again. 2024-01-31 plus 1
  // month is 24288 + 0 + 1 = 24289, which is year 2024, month 2; the day is then clamped to 29.
  const std::int64_t target = std::int64_t(year) * 12 + (month - 1) + std::int64_t(months);
  const int targetYear = int(target / 12), targetMonth = int(target % 12) + 1;
  // Has to come before DaysInMonth, because a negative target yields a month number outside 1 to
  // 12.
  if (target < 0 || targetYear < 1900 || targetYear > 9999)
    return ecNUM;
  const int days = targetYear == 1900 && targetMonth == 2 ? 29 : DaysInMonth(targetYear, targetMonth);
  const int targetDay = AEndOfMonth ? days : std::min(day, days);
  // Results in these two months stay on the serial scale, 1 to 31 and 32 to 60; 1 March 1900
  // follows as 61 from the calendar.
  if (targetYear == 1900 && targetMonth <= 2)
    AResult = targetMonth == 1 ? targetDay : 31 + targetDay;
  else
    AResult = EncodeDate(targetYear, targetMonth, 1) + targetDay - 1;
  return ecNone;
}

void hxNormalizeHolidays(std::vector<double>& AHolidays)
{
  // std::unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(AHolidays.begin(), AHolidays.end());
  AHolidays.erase(std::unique(AHolidays.begin(), AHolidays.end()), AHolidays.end());
}

ThxSpreadSheetFormulaErrorCode hxNetworkDays(double AStart, double AEnd, const ThxWeekendDays& AWeekend,
                                             const std::vector<double>* AHolidays, int& AResult)
{
  if (AStart < 0 || AEnd < 0)
    return ecNUM;
  if (!InDateRange(AStart) || !InDateRange(AEnd))
    return ecNUM;
  if (AWeekend.Count == 7) {
    AResult = 0;
    return ecNone;
  }
  const double start = std::trunc(AStart), end = std::trunc(AEnd);
  const int sign = end < start ? -1 : 1;
  // Signed count with both ends included: Monday to Friday is 4 + 1 = 5, and the reverse is -5.
  const std::int64_t total = std::int64_t(end - start) + sign;
  const std::int64_t weeks = std::llabs(total) / 7;
  const std::int64_t rest = std::llabs(total) - 7 * weeks;
  std::int64_t restWeekend = 0;
  const double restStart = start + double(sign * 7 * weeks);
  for (std::int64_t i = 0; i < rest; ++i)
    if (AWeekend.IsWeekend(restStart + double(sign * i)))
      ++restWeekend;
  // Each whole week holds Count weekend days, and only the rest is tested day by day. Monday to
  // Wednesday of the following week has total 10, one week and 3 rest days: 10 - (2 + 0) = 8.
  std::int64_t count = total - sign * (weeks * AWeekend.Count + restWeekend);
  if (count != 0 && AHolidays) {
    const double low = std::min(start, end), high = std::max(start, end);
    for (const double holiday : *AHolidays)
      if (holiday >= low && holiday <= high && !AWeekend.IsWeekend(holiday))
        count -= sign;
  }
  AResult = int(count);
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode hxWorkday(double AStart, double ADays, const ThxWeekendDays& AWeekend,
                                         const std::vector<double>* AHolidays, double& AResult)
{
  if (AStart < 0)
    return ecNUM;
  // With no working day in the week, stepping could only run to the edge of the date range.
  if (AWeekend.Count == 7)
    return ecValue;
  // Fractions round down, so 1.5 becomes 1 and -1.5 becomes -2.
  const double n = std::floor(ADays);
  // n working days span at least n calendar days: beyond the date range's length nothing is left.
  if (!InDateRange(AStart) || !std::isfinite(n) || std::fabs(n) > LastDay)
    return ecNUM;
  const int sign = n < 0 ? -1 : 1;
  const double start = std::trunc(AStart);
  double d = start;
  // For zero days the start itself is the result, even if it is a weekend day or holiday.
  if (n != 0) {
    const std::int64_t days = std::int64_t(std::fabs(n));
    const std::int64_t weeks = days / 7;
    const std::int64_t rest = days - 7 * weeks;
    // Jumps 7 calendar days for each 7 working days wanted, then walks the weekend days the jump
    // wrongly counted, then the rest. Monday plus 10: one week on is Monday, 2 steps reach
    // Wednesday, 3 more reach the Monday two weeks after the start.
    d += double(sign * 7 * weeks);
    if (d >= 1 && !StepWorkingDays(d, weeks * AWeekend.Count, sign, AWeekend))
      return ecNUM;
    if (d >= 1 && !StepWorkingDays(d, rest, sign, AWeekend))
      return ecNUM;
    if (d >= 1 && AHolidays) {
      auto visit = [&](double AHoliday) {
        // Tested against the current d, which each holiday hit pushes one working day further, so
        // a later holiday can come into reach. If d is Friday and both Friday and the next Monday
        // are holidays, d moves to Monday, then Tuesday. This needs the holidays in walking order,
        // hence the reverse iteration for negative counts.
        const bool inside = sign > 0 ? AHoliday >= start + 1 && AHoliday <= d : AHoliday <= start - 1 && AHoliday >= d;
        if (inside && !AWeekend.IsWeekend(AHoliday))
          return StepWorkingDays(d, 1, sign, AWeekend);
        return true;
      };
      if (sign > 0) {
        for (auto it = AHolidays->begin(); it != AHolidays->end() && d >= 1; ++it)
          if (!visit(*it))
            return ecNUM;
      } else {
        for (auto it = AHolidays->rbegin(); it != AHolidays->rend() && d >= 1; ++it)
          if (!visit(*it))
            return ecNUM;
      }
    }
  }
  // Catches a jump of whole weeks past the last date when no step follows to notice it, as with no
  // weekend days and a multiple of 7.
  if (d > LastDay)
    return ecNUM;
  AResult = d;
  return ecNone;
}
