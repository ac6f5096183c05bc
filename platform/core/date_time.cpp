/*
 * Converts between calendar fields, text and a TDateTime that counts days from 1899-12-30, with
 * the time of day in the fraction. Before that origin the fraction still counts forward from
 * midnight, so -1.25 is 06:00 on 1899-12-29. Decoding, month arithmetic and formatting first pass
 * through SplitDateTime, which rounds to milliseconds, and dates then go through DecodeDayIndex.
 * TryEncodeDate and TryEncodeTime report bad input by returning false, where EncodeDate and
 * EncodeTime raise EhxConvertError.
 */
#include "platform/core/date_time.h"

#include "platform/core/format_settings.h"
#include "platform/core/hx_exception.h"

#include <QString>
#include <cmath>

namespace {

constexpr qint64 MSecsPerDay = 86400000;
// Index of 1899-12-30 counted in days from 0001-01-01 (which is day 0, a Monday).
constexpr qint64 OriginDayIndex = 693593;
constexpr qint64 LastDayIndex = 3652058;  // 9999-12-31

// Row 1 is for leap years. Entry month - 1 holds the days before a month and entry month the days
// up to its end, so neighbours differ by the month's length.
constexpr int DaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

// The value as whole days (towards zero) and milliseconds of the day (magnitude of the fraction),
// rounded to the nearest millisecond, a rounding that reaches midnight carries into the day.
bool SplitDateTime(TDateTime value, qint64& day, qint64& msOfDay)
{
  // The bound keeps the product within 8.64e15, well inside qint64, and NaN and infinities never
  // reach llround.
  if (!std::isfinite(value) || std::fabs(value) > 1e8)
    return false;
  const qint64 total = std::llround(static_cast<long double>(value) * MSecsPerDay);
  day = total / MSecsPerDay;
  msOfDay = (total < 0 ? -total : total) % MSecsPerDay;
  return true;
}

// Peels off spans of 400, 100, 4 and 1 years. The origin index 693593 leaves 109205 after 1600
// years, 36157 after 200 more, 1093 after 96 and 363 after 2, which in 1899 is 30 December. On
// failure parts is unchanged.
bool DecodeDayIndex(qint64 index, DateParts& parts)
{
  if (index < 0 || index > LastDayIndex)
    return false;
  qint64 d = index;
  int year = 1;
  year += int(d / 146097) * 400;
  d %= 146097;
  qint64 centuries = d / 36524;
  // The last day of a 400-year cycle divides to 4, as its fourth century is one day longer.
  // Without the cap 2000-12-31 would become 2001-01-01; the cap on years below does the same for
  // the last day of a leap year.
  if (centuries == 4)
    centuries = 3;
  d -= centuries * 36524;
  year += int(centuries) * 100;
  year += int(d / 1461) * 4;
  d %= 1461;
  qint64 years = d / 365;
  if (years == 4)
    years = 3;
  d -= years * 365;
  year += int(years);
  const int* table = DaysBeforeMonth[IsLeapYear(year) ? 1 : 0];
  int month = 1;
  while (d >= table[month])
    ++month;
  parts.Year = year;
  parts.Month = month;
  parts.Day = int(d - table[month - 1]) + 1;
  return true;
}

QString Pad(int value, int width)
{
  return QString::number(value).rightJustified(width, u'0');
}

const char* const EnglishMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
const char* const EnglishDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

QString NameOr(const QString& name, const char* english, bool shortForm)
{
  if (!name.isEmpty())
    return name;
  const QString full = QString::fromLatin1(english);
  return shortForm ? full.left(3) : full;
}

}  // namespace

bool IsLeapYear(int year)
{
  return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
  if (month < 1 || month > 12)
    return 0;
  const int* table = DaysBeforeMonth[IsLeapYear(year) ? 1 : 0];
  return table[month] - table[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  const qint64 y = year - 1;
  // Days of the full years before this one, with leap days by the 4, 100 and 400 rules. For
  // 1900-01-01 y is 1899 and index is 693135 + 474 - 18 + 4 = 693595, so the result is 2.
  const qint64 index =
      y * 365 + y / 4 - y / 100 + y / 400 + DaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month - 1] + day - 1;
  result = double(index - OriginDayIndex);
  return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result))
    throw EhxConvertError(QStringLiteral("Invalid date %1-%2-%3").arg(year).arg(month).arg(day));
  return result;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result)
{
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  result = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(MSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
  TDateTime result;
  if (!TryEncodeTime(hour, minute, second, msec, result))
    throw EhxConvertError(QStringLiteral("Invalid time %1:%2:%3.%4").arg(hour).arg(minute).arg(second).arg(msec));
  return result;
}

DateParts DecodeDate(TDateTime value)
{
  DateParts parts;
  qint64 day, ms;
  if (SplitDateTime(value, day, ms))
    DecodeDayIndex(day + OriginDayIndex, parts);
  return parts;
}

TimeParts DecodeTime(TDateTime value)
{
  TimeParts parts;
  qint64 day, ms;
  if (!SplitDateTime(value, day, ms))
    return parts;
  parts.MilliSecond = int(ms % 1000);
  ms /= 1000;
  parts.Second = int(ms % 60);
  ms /= 60;
  parts.Minute = int(ms % 60);
  parts.Hour = int(ms / 60);
  return parts;
}

int DayOfWeek(TDateTime value)
{
  qint64 day, ms;
  if (!SplitDateTime(value, day, ms))
    return 0;
  // Adding 7 keeps the remainder from going negative for values before year 1. The origin gives
  // 693593 % 7 = 5, a Saturday, returned as 7; Sunday is 1, and 0 is left for unusable values.
  const qint64 weekday = ((day + OriginDayIndex) % 7 + 7) % 7;  // 0 = Monday
  return int((weekday + 1) % 7) + 1;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
  // Only the fraction of time counts, and it moves a negative date away from zero: -1 with 0.25
  // gives -1.25.
  const double t = std::fabs(time - std::trunc(time));
  return date < 0 ? date - t : date + t;
}

TDateTime DateOf(TDateTime value)
{
  return std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
  return std::fabs(value - std::trunc(value));
}

TDateTime IncMonth(TDateTime value, int months)
{
  qint64 day, ms;
  DateParts parts;
  if (!SplitDateTime(value, day, ms) || !DecodeDayIndex(day + OriginDayIndex, parts))
    throw EhxConvertError(QStringLiteral("Invalid date-time %1").arg(value));
  // Counting in months lets the year carry by itself: November 2023 plus 3 is 24289, which is year
  // 2024 and month 2. The 64-bit sum has room for every int in months.
  const qint64 monthIndex = qint64(parts.Year) * 12 + (parts.Month - 1) + months;
  const qint64 year = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
  const int month = int(monthIndex - year * 12) + 1;
  if (year < 1 || year > 9999)
    throw EhxConvertError(QStringLiteral("Invalid date: year %1").arg(year));
  // A day the target month lacks becomes its last day: 31 January plus one month is 28 or 29
  // February.
  const int dayOfMonth = qMin(parts.Day, DaysInMonth(int(year), month));
  return ComposeDateTime(EncodeDate(int(year), month, dayOfMonth), double(ms) / double(MSecsPerDay));
}

TDateTime IncYear(TDateTime value, int years)
{
  return IncMonth(value, years * 12);
}

QString hxFormatDateTime(const QString& picture, TDateTime value, const FormatSettings& settings)
{
  qint64 day, ms;
  DateParts date;
  if (!SplitDateTime(value, day, ms) || !DecodeDayIndex(day + OriginDayIndex, date))
    return QString();
  const int hour = int(ms / 3600000);
  const int minute = int(ms / 60000 % 60);
  const int second = int(ms / 1000 % 60);
  // The split above succeeded, so DayOfWeek returns 1 to 7 here and the name index stays within 0
  // to 6.
  const int weekday = DayOfWeek(value) - 1;  // 0 = Sunday

  QString result;
  const qsizetype n = picture.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = picture[i];
    if (c == u'\'') {
      ++i;
      // A pair of quotes outside quoted text gives one literal quote. Inside, a pair does the
      // same, and text with no closing quote runs to the end of the picture.
      if (i < n && picture[i] == u'\'') {
        result += u'\'';
        ++i;
        continue;
      }
      while (i < n) {
        if (picture[i] == u'\'') {
          if (i + 1 < n && picture[i + 1] == u'\'') {
            result += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        result += picture[i++];
      }
      continue;
    }
    qsizetype run = 1;
    while (i + run < n && picture[i + run] == c)
      ++run;
    const int count = int(run);
    switch (c.unicode()) {
      case u'd':
        if (count == 1 || count == 2)
          result += Pad(date.Day, count);
        else if (count == 3)
          result += NameOr(settings.ShortDayNames[weekday], EnglishDays[weekday], true);
        else
          result += NameOr(settings.LongDayNames[weekday], EnglishDays[weekday], false);
        break;
      case u'M':
        if (count <= 2)
          result += Pad(date.Month, count);
        else if (count == 3)
          result += NameOr(settings.ShortMonthNames[date.Month - 1], EnglishMonths[date.Month - 1], true);
        else
          result += NameOr(settings.LongMonthNames[date.Month - 1], EnglishMonths[date.Month - 1], false);
        break;
      case u'y':
        // The year 2005 gives 5 for y, 05 for yy and 2005 for longer runs.
        result += count <= 2 ? Pad(date.Year % 100, count) : Pad(date.Year, 4);
        break;
      case u'h':
        // Hours 0 and 12 both show as 12, and 13 as 1.
        result += Pad(hour % 12 == 0 ? 12 : hour % 12, qMin(count, 2));
        break;
      case u'H':
        result += Pad(hour, qMin(count, 2));
        break;
      case u'm':
        result += Pad(minute, qMin(count, 2));
        break;
      case u's':
        result += Pad(second, qMin(count, 2));
        break;
      case u't': {
        const QString& marker = hour < 12 ? settings.TimeAMString : settings.TimePMString;
        result += count == 1 ? marker.left(1) : marker;
        break;
      }
      case u'/':
        for (int k = 0; k < count; ++k)
          result += settings.DateSeparator;
        break;
      case u':':
        for (int k = 0; k < count; ++k)
          result += settings.TimeSeparator;
        break;
      default:
        result += picture.mid(i, run);
        break;
    }
    i += run;
  }
  return result;
}

QString hxDateTimeToStr(TDateTime value, const FormatSettings& settings)
{
  qint64 day, ms;
  DateParts date;
  if (!SplitDateTime(value, day, ms) || !DecodeDayIndex(day + OriginDayIndex, date))
    return QString();  // outside 0001-01-01 .. 9999-12-31
  // A value on the origin day that has a time is shown as time only: 0.5 gives no date, 0 gives
  // the date alone and 1.5 gives both.
  if (day == 0 && ms != 0)
    return hxFormatDateTime(settings.LongTimeFormat, value, settings);
  QString result = hxFormatDateTime(settings.ShortDateFormat, value, settings);
  if (ms != 0)
    result += u' ' + hxFormatDateTime(settings.LongTimeFormat, value, settings);
  return result;
}
