// Reads dates and times of day typed as text, the way a locale writes them: the calendar table that
// checks and converts dates, and the date, time and date-time readers.
//
// Dates are numeric: two or three fields of ASCII digits separated by the date separator (blanks may
// follow a separator), in the field order of the short date pattern (y/M/d by the first field of each
// kind in the pattern). A first field of three or four digits is a year whatever the order, so
// "2020-12-31" reads in every locale. Two fields are day and month (month and day for the month-first
// and year-first orders) of the current year. A year of one or two digits is expanded with the
// two-digit year window. A trailing separator is accepted when the pattern itself ends with one
// ("2020. 12. 31."). Month names (long or short, ignoring case) are accepted in the month field by
// the readers that take the settings ("10-Mar-2024"); with a name among the fields blanks, and a
// comma followed by blanks, also separate them ("March 10, 2024", "10 Mar 2024"), and the numeric
// fields are the day and the year (a field of three or four digits is the year, else the order of
// the pattern decides). When the short date pattern shows the month as a name ("MMM" or "MMMM")
// blanks separate numeric fields too ("31 12 2020").
//
// Times are h:m[:s[.zzz]] with the settings' time separator and, before the milliseconds, its
// decimal separator (one to three digits, a fraction of a second), with an optional AM/PM string
// before or after (the settings' strings or "AM"/"PM", ignoring case): with one the hour is 0..12.
//
// Texts longer than 256 characters are never dates or times.
#pragma once

#include "platform/core/date_time.h"
#include "platform/core/format_settings.h"

#include <QChar>
#include <QString>

// A calendar: checks dates and converts them to date-time values.
class hxCalendarTable {
public:
  virtual ~hxCalendarTable() = default;
  virtual bool IsValidDate(int year, int month, int day) const = 0;
  // False (and the result untouched) when the date is not valid.
  virtual bool TryToDateTime(int year, int month, int day, TDateTime& result) const = 0;
};

// The proleptic Gregorian calendar, years 1..9999.
class hxGregorianCalendarTable final : public hxCalendarTable {
public:
  bool IsValidDate(int year, int month, int day) const override;
  bool TryToDateTime(int year, int month, int day, TDateTime& result) const override;
  static const hxGregorianCalendarTable& Instance();
};

// The calendar table of a locale: the Gregorian one for every locale.
const hxCalendarTable& hxGetLocaleCalendarTable(int lcid);

// Field order of a short date pattern.
enum hxDateOrder { doMDY, doDMY, doYMD };
// The order of the first day ("d" or "dd"; "ddd" and longer are weekday names), month and year fields
// of a picture; fields it lacks follow in the order month, day, year.
hxDateOrder hxGetDateOrder(const QString& shortDateFormat);

// A year of one or two digits in the century window: the year lands in the hundred years that begin
// window years before currentYear (window 0: in currentYear's century).
int hxExpandTwoDigitYear(int year, int window, int currentYear);
// A year of one or two digits in the hundred years that end with maxYear.
int hxExpandTwoDigitYearUpTo(int year, int maxYear);

// A numeric date with the given separator and the field order of the short date pattern.
bool hxTryReadDate(const QString& text, QChar dateSeparator, const QString& shortDateFormat, int twoDigitYearWindow,
                   TDateTime& result);
// A date with the given separator (so a caller can retry with others), the settings' pattern, year
// window and month names.
bool hxTryReadDate(const QString& text, const FormatSettings& settings, QChar dateSeparator, TDateTime& result);
// A date with the settings' own separator.
bool hxTryReadDate(const QString& text, const FormatSettings& settings, TDateTime& result);

// A time of day (the fraction of a day).
bool hxTryReadTime(const QString& text, const FormatSettings& settings, TDateTime& result);

// A date, optionally followed by blanks and a time of day; the given date separator, or the
// settings' own.
bool hxTryReadDateTime(const QString& text, const FormatSettings& settings, QChar dateSeparator, TDateTime& result);
bool hxTryReadDateTime(const QString& text, const FormatSettings& settings, TDateTime& result);

// False for a text that none of the readings above with these settings takes, whatever the
// separator: every date and time holds a digit and begins, after blanks, with a digit, a month's
// name or an AM/PM designator. A quick test for callers that try many texts.
bool hxMayBeDateOrTime(const QString& text, const FormatSettings& settings);
