/*
 * Turns typed text into TDateTime values by scanning it left to right, with failure reported as
 * false. The date readers all end in ReadDateCore, which splits the text into two or three fields,
 * assigns them to day, month and year, completes the year and lets the Gregorian table check and
 * convert the date. The date-time reader tries the whole text as a date first, then splits it at
 * runs of blanks between the date and time readers. No state is kept between calls, but a date
 * without a full year may depend on the system clock.
 */
#include "platform/core/date_time_text_reader.h"

#include <QDate>

#include <algorithm>
#include <array>

namespace {

// Measured before trimming, so surrounding blanks count too. It also bounds the date-time reader,
// which may rescan the text once per run of blanks.
constexpr qsizetype kMaxTextLength = 256;

// Covers Unicode spaces such as the no-break space, the same test QString::trimmed uses;
// ReadDateCore relies on the two agreeing.
bool IsBlank(QChar c) { return c.isSpace(); }
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

qsizetype SkipBlanks(const QString& text, qsizetype pos)
{
  while (pos < text.size() && IsBlank(text.at(pos))) ++pos;
  return pos;
}

// Reads up to maxDigits ASCII digits; fails on none or on more digits than allowed.
bool ReadNumber(const QString& text, qsizetype& pos, int maxDigits, int& value, int& digits)
{
  // On failure pos may already have moved, so callers must give up rather than retry from it. With
  // at most four digits allowed here, value cannot overflow.
  value = 0;
  digits = 0;
  while (pos < text.size() && IsAsciiDigit(text.at(pos))) {
    if (++digits > maxDigits) return false;
    value = value * 10 + (text.at(pos).unicode() - u'0');
    ++pos;
  }
  return digits > 0;
}

// A character as a case-insensitive comparison sees it (ASCII without a call into Qt).
char16_t FoldedChar(QChar c)
{
  const char16_t u = c.unicode();
  if (u < 0x80) return u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u;
  return c.toCaseFolded().unicode();
}

// The longest of the names that the text holds at pos, not followed by a letter; 1..12 or 0.
int ReadMonthName(const QString& text, qsizetype& pos, const FormatSettings& settings)
{
  // The caller guarantees that pos is inside the text. With no match length stays 0, so pos does
  // not move.
  int month = 0;
  qsizetype length = 0;
  // Most texts that begin with a letter are no date: the first letter turns away most names.
  const char16_t first = FoldedChar(text.at(pos));
  const auto consider = [&](const std::array<QString, 12>& names) {
    for (int m = 0; m < 12; ++m) {
      const QString& name = names[m];
      // Only a strictly longer name replaces the match: once "March" is found, "Mar" is skipped.
      if (name.isEmpty() || name.size() <= length || pos + name.size() > text.size()) continue;
      if (FoldedChar(name.at(0)) != first) continue;
      if (QStringView(text).mid(pos, name.size()).compare(name, Qt::CaseInsensitive) != 0) continue;
      // Without this test "Mars 3" would read as "Mar" followed by stray text.
      if (pos + name.size() < text.size() && text.at(pos + name.size()).isLetter()) continue;
      month = m + 1;
      length = name.size();
    }
  };
  consider(settings.LongMonthNames);
  consider(settings.ShortMonthNames);
  pos += length;
  return month;
}

// Whether a picture shows the month as a name (a run of three or more "M" outside quotes).
bool PictureHasMonthName(const QString& picture)
{
  // A doubled quote toggles twice and so leaves the state as it was.
  bool quoted = false;
  int run = 0;
  for (QChar c : picture) {
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u'M') {
      if (++run >= 3) return true;
    } else {
      run = 0;
    }
  }
  return false;
}

bool PictureEndsWith(const QString& picture, QChar separator)
{
  const QString trimmed = picture.trimmed();
  return !trimmed.isEmpty() && trimmed.back() == separator;
}

// Digits counts the characters typed, leading zeros included, so "0020" is a four-digit year and
// is not expanded. It stays 0 for a month name.
struct DateField {
  int Value = 0;
  int Digits = 0;
  bool IsMonthName = false;
};

// A null names pointer selects the strictly numeric form: no month names, no blank or comma
// separators, and window alone expands short years.
bool ReadDateCore(const QString& source, QChar separator, const QString& pattern, int window,
                  const FormatSettings* names, TDateTime& result)
{
  if (source.size() > kMaxTextLength) return false;
  const QString text = source.trimmed();
  // Month names read with the settings' names in every locale; blanks (and a comma with blanks)
  // separate fields when a name is among them, or always when the pattern itself shows names.
  const bool withNames = names != nullptr;
  const bool patternNames = withNames && PictureHasMonthName(pattern);
  const bool trailingSeparator = PictureEndsWith(pattern, separator);
  bool looseSeparator = false;

  std::array<DateField, 3> fields;
  int count = 0;
  qsizetype pos = 0;
  while (true) {
    // Reached with three fields read only when more text follows the last separator, so a fourth
    // field is refused.
    if (count == 3) return false;
    DateField& field = fields[count];
    if (withNames && pos < text.size() && text.at(pos).isLetter()) {
      field.Value = ReadMonthName(text, pos, *names);
      if (field.Value == 0) return false;
      field.IsMonthName = true;
    } else if (!ReadNumber(text, pos, 4, field.Value, field.Digits)) {
      return false;
    }
    ++count;
    if (pos == text.size()) break;

    // Tested before blanks and commas, so a locale whose own separator is one of those does not
    // set looseSeparator.
    if (text.at(pos) == separator) {
      pos = SkipBlanks(text, pos + 1);
      if (pos == text.size()) {
        if (!trailingSeparator) return false;
        break;
      }
    } else if (withNames && IsBlank(text.at(pos))) {
      // The text is trimmed, so a blank here is followed by something else and no end test is
      // needed.
      pos = SkipBlanks(text, pos);
      looseSeparator = true;
    } else if (withNames && text.at(pos) == u',') {
      pos = SkipBlanks(text, pos + 1);
      if (pos == text.size()) return false;
      looseSeparator = true;
    } else {
      return false;
    }
  }
  if (count < 2) return false;

  int nameIndex = -1;
  for (int i = 0; i < count; ++i)
    if (fields[i].IsMonthName) {
      if (nameIndex >= 0) return false;
      nameIndex = i;
    }
  // Decided only after the scan, because the name may come last: "10 2024 Mar" is accepted, while
  // "31 12 2020" needs a pattern that shows names.
  if (looseSeparator && nameIndex < 0 && !patternNames) return false;

  hxDateOrder order = hxGetDateOrder(pattern);
  // The digit count overrides the pattern: "2020-12-31" under M/d/y would otherwise put 2020 in
  // the month and fail.
  if (nameIndex < 0 && count == 3 && fields[0].Digits >= 3) order = doYMD;

  // Reading the clock is slow (it consults the time zone): only texts without a four-digit year need it.
  int year = 0, month = 0, day = 0;
  bool yearRead = false;
  int yearDigits = 4;
  if (nameIndex >= 0) {
    month = fields[nameIndex].Value;
    // The numeric fields in their order: day then year, or year then day for year-first patterns.
    int numeric[2] = {0, 0}, digits[2] = {0, 0}, n = 0;
    for (int i = 0; i < count; ++i)
      if (i != nameIndex) {
        numeric[n] = fields[i].Value;
        digits[n++] = fields[i].Digits;
      }
    // A lone number beside a name is the day, so "10 Mar" reads and "Mar 2024" fails. With two
    // numbers, "24 Mar 10" is year 24, day 10 under a year-first pattern, but "10 Mar 2024" is day
    // first there too, since its second number has four digits.
    if (n == 1) {
      if (digits[0] > 2) return false;
      day = numeric[0];
    } else if (digits[0] >= 3 || (order == doYMD && digits[1] < 3)) {
      year = numeric[0], yearDigits = digits[0], day = numeric[1], yearRead = true;
      if (digits[1] > 2) return false;
    } else {
      day = numeric[0], year = numeric[1], yearDigits = digits[1], yearRead = true;
      if (digits[0] > 2) return false;
    }
  } else if (count == 2) {
    if (fields[0].Digits > 2 || fields[1].Digits > 2) return false;
    if (order == doDMY) day = fields[0].Value, month = fields[1].Value;
    else month = fields[0].Value, day = fields[1].Value;
  } else {
    int y = 0, m = 0, d = 0;
    switch (order) {
    case doMDY: m = 0, d = 1, y = 2; break;
    case doDMY: d = 0, m = 1, y = 2; break;
    case doYMD: y = 0, m = 1, d = 2; break;
    }
    if (fields[m].Digits > 2 || fields[d].Digits > 2) return false;
    year = fields[y].Value, yearDigits = fields[y].Digits, month = fields[m].Value, day = fields[d].Value;
    yearRead = true;
  }
  // A positive TwoDigitYearMax takes precedence over the window and avoids the clock. Years of
  // three or four digits stay as typed.
  if (!yearRead) year = QDate::currentDate().year();
  else if (yearDigits <= 2)
    year = names && names->TwoDigitYearMax > 0 ? hxExpandTwoDigitYearUpTo(year, names->TwoDigitYearMax)
                                               : hxExpandTwoDigitYear(year, window, QDate::currentDate().year());
  // The day is checked against the completed year, so "2/29" without a year reads only when the
  // current year is a leap year.
  return hxGregorianCalendarTable::Instance().TryToDateTime(year, month, day, result);
}

// The longest AM/PM string at pos: 1 AM, 2 PM, 0 none.
int ReadAmPm(const QString& text, qsizetype& pos, const FormatSettings& settings)
{
  // Even indexes are AM and odd ones PM, which the kind computation below depends on; keep the
  // pairs in this order.
  const QString candidates[] = {settings.TimeAMString, settings.TimePMString, QStringLiteral("AM"),
                                QStringLiteral("PM")};
  int kind = 0;
  qsizetype length = 0;
  for (int i = 0; i < 4; ++i) {
    const QString& s = candidates[i];
    if (s.isEmpty() || s.size() <= length || pos + s.size() > text.size()) continue;
    if (QStringView(text).mid(pos, s.size()).compare(s, Qt::CaseInsensitive) != 0) continue;
    kind = i % 2 == 0 ? 1 : 2;
    length = s.size();
  }
  pos += length;
  return kind;
}

}  // namespace

// -----------------------------------------------------------------------------------------------

bool hxGregorianCalendarTable::IsValidDate(int year, int month, int day) const
{
  // Month is checked before DaysInMonth is called, so that function sees only 1..12.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool hxGregorianCalendarTable::TryToDateTime(int year, int month, int day, TDateTime& result) const
{
  return IsValidDate(year, month, day) && TryEncodeDate(year, month, day, result);
}

const hxGregorianCalendarTable& hxGregorianCalendarTable::Instance()
{
  // Built on first use, with thread-safe initialisation by the language; it has no data members,
  // so callers can share it.
  static const hxGregorianCalendarTable instance;
  return instance;
}

const hxCalendarTable& hxGetLocaleCalendarTable(int) { return hxGregorianCalendarTable::Instance(); }

hxDateOrder hxGetDateOrder(const QString& shortDateFormat)
{
  QString order;  // the letters d, M, y in the order of their first field
  bool quoted = false;
  for (qsizetype i = 0; i < shortDateFormat.size();) {
    const QChar c = shortDateFormat.at(i);
    if (c == u'\'') {
      quoted = !quoted;
      ++i;
      continue;
    }
    // Whole runs are taken at once because length matters for "d": in "dddd, d. MMMM yyyy" the
    // weekday run is skipped and the single "d" comes first, giving doDMY.
    qsizetype run = 1;
    while (i + run < shortDateFormat.size() && shortDateFormat.at(i + run) == c) ++run;
    if (!quoted) {
      // Upper-case Y and D count as fields, but lower-case "m" does not become a month.
      const QChar letter = c == u'Y' ? QChar(u'y') : c == u'D' ? QChar(u'd') : c;
      const bool field = letter == u'M' || letter == u'y' || (letter == u'd' && run <= 2);
      if (field && !order.contains(letter)) order += letter;
    }
    i += run;
  }
  for (QChar missing : {QChar(u'M'), QChar(u'd'), QChar(u'y')})
    if (!order.contains(missing)) order += missing;
  // The first field decides; the rare orders with the year in the middle read as their neighbours.
  if (order.startsWith(u'y')) return doYMD;
  if (order.startsWith(u'd')) return doDMY;
  return doMDY;
}

int hxExpandTwoDigitYear(int year, int window, int currentYear)
{
  // With currentYear 2024 and window 50, base is 1974: 80 gives 1980, while 30 first gives 1930,
  // falls below base and becomes 2030.
  const int base = currentYear - window;
  year += base / 100 * 100;
  // Window 0 must skip this step, or in 2024 the year 10 would become 2110 instead of 2010.
  if (window > 0 && year < base) year += 100;
  return year;
}

int hxExpandTwoDigitYearUpTo(int year, int maxYear)
{
  // For maxYear 2049, 49 stays 2049 and 50 gives 2050, which is too late and drops to 1950.
  const int result = maxYear / 100 * 100 + year;
  return result > maxYear ? result - 100 : result;
}

bool hxTryReadDate(const QString& text, QChar dateSeparator, const QString& shortDateFormat, int twoDigitYearWindow,
                   TDateTime& result)
{
  return ReadDateCore(text, dateSeparator, shortDateFormat, twoDigitYearWindow, nullptr, result);
}

bool hxTryReadDate(const QString& text, const FormatSettings& settings, QChar dateSeparator, TDateTime& result)
{
  return ReadDateCore(text, dateSeparator, settings.ShortDateFormat, settings.TwoDigitYearCenturyWindow, &settings,
                      result);
}

bool hxTryReadDate(const QString& text, const FormatSettings& settings, TDateTime& result)
{
  return hxTryReadDate(text, settings, settings.DateSeparator, result);
}

bool hxTryReadTime(const QString& source, const FormatSettings& settings, TDateTime& result)
{
  if (source.size() > kMaxTextLength) return false;
  const QString text = source.trimmed();
  qsizetype pos = 0;
  int amPm = ReadAmPm(text, pos, settings);
  pos = SkipBlanks(text, pos);

  int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
  // Hour, separator and minute are all required, so "5 PM" is not a time.
  if (!ReadNumber(text, pos, 2, hour, digits)) return false;
  if (pos >= text.size() || text.at(pos) != settings.TimeSeparator) return false;
  ++pos;
  if (!ReadNumber(text, pos, 2, minute, digits)) return false;
  if (pos < text.size() && text.at(pos) == settings.TimeSeparator) {
    ++pos;
    if (!ReadNumber(text, pos, 2, second, digits)) return false;
    if (pos < text.size() && text.at(pos) == settings.DecimalSeparator) {
      ++pos;
      if (!ReadNumber(text, pos, 3, msec, digits)) return false;
      for (; digits < 3; ++digits) msec *= 10;  // ".5" is half a second
    }
  }
  pos = SkipBlanks(text, pos);
  // A designator is looked for here only if none came first; in "AM 5:00 PM" the "PM" stays unread
  // and the end test refuses the text.
  if (amPm == 0) amPm = ReadAmPm(text, pos, settings);
  if (pos != text.size()) return false;

  // 12 PM stays 12 and 12 AM becomes 0; "0:30 PM" is accepted as 12:30.
  if (amPm != 0) {
    if (hour > 12) return false;
    if (amPm == 2 && hour < 12) hour += 12;
    else if (amPm == 1 && hour == 12) hour = 0;
  }
  return TryEncodeTime(hour, minute, second, msec, result);
}

bool hxTryReadDateTime(const QString& source, const FormatSettings& settings, QChar dateSeparator, TDateTime& result)
{
  if (source.size() > kMaxTextLength) return false;
  const QString text = source.trimmed();
  // Must come before splitting, since a date may itself contain blanks, as in "March 10, 2024".
  if (hxTryReadDate(text, settings, dateSeparator, result)) return true;
  // The date ends before one of the runs of blanks; the time of day follows it.
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Only the first blank of a run is a split point. For "10 Mar 2024 6:30", "10" is no date, and
    // "10 Mar" is one but "2024 6:30" is no time, so the third split wins.
    if (!IsBlank(text.at(i)) || (i > 0 && IsBlank(text.at(i - 1)))) continue;
    TDateTime date = 0, time = 0;
    if (hxTryReadDate(text.left(i), settings, dateSeparator, date) && hxTryReadTime(text.mid(i), settings, time)) {
      // Plain addition would be wrong before 1899-12-30: -1 and 0.25 would give -0.75, which is
      // 18:00 on the next day, instead of -1.25.
      result = ComposeDateTime(date, time);
      return true;
    }
  }
  return false;
}

bool hxTryReadDateTime(const QString& text, const FormatSettings& settings, TDateTime& result)
{
  return hxTryReadDateTime(text, settings, settings.DateSeparator, result);
}

bool hxMayBeDateOrTime(const QString& text, const FormatSettings& settings)
{
  // True means only "maybe": "Apple 1" passes on its first letter. Text length is not checked
  // here.
  if (std::none_of(text.begin(), text.end(), IsAsciiDigit)) return false;
  qsizetype pos = 0;
  while (pos < text.size() && text.at(pos).isSpace()) ++pos;
  if (pos == text.size()) return false;
  const QChar c = text.at(pos);
  if (IsAsciiDigit(c)) return true;
  if (!c.isLetter()) return false;
  // Uses the same folding as ReadMonthName, so both agree on first letters. The literal "a" and
  // "p" below stand for the AM and PM that ReadAmPm accepts whatever the settings hold.
  const char16_t first = FoldedChar(c);
  const auto begins = [first](const QString& AName) { return !AName.isEmpty() && FoldedChar(AName.at(0)) == first; };
  return std::any_of(settings.LongMonthNames.begin(), settings.LongMonthNames.end(), begins) ||
         std::any_of(settings.ShortMonthNames.begin(), settings.ShortMonthNames.end(), begins) ||
         begins(settings.TimeAMString) || begins(settings.TimePMString) || first == u'a' || first == u'p';
}
