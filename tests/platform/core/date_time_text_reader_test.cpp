/*
 * Checks the readers that turn typed text into dates, times or both, and the cheap test that can
 * run ahead of them. A date reader takes its field order from a pattern and its separator from an
 * argument or the settings; two-digit years go through a window, and month names count only under
 * a pattern that has them. Tables pair texts with the expected fields, and the results are
 * compared through EncodeDate, EncodeTime and their decoders. Refusals are tested as closely as
 * successes, since a reader must report false instead of guessing. Some date tests use today's
 * date, because a missing year or a year window depends on it.
 */
#include "platform/core/date_time_text_reader.h"

#include "tests/test_support.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// One text with the separator and pattern it is read under. Year 0 can mark a refusal because no
// valid date has it.
struct DateCase {
  const char* Text;
  char Separator;
  const char* Pattern;
  int Year, Month, Day;  // Year 0: refused
};

// The pattern supplies only the order of the fields, not their width: 1/2/2021 is read under
// M/d/yyyy as January 2 and under d/M/yyyy as February 1. Quoted text in a pattern is no field, so
// the d in 'day' does not count. Day and month are never swapped to rescue a text, which is why
// 12/31/2020 is refused under dd/MM/yyyy. The row with year 99 expects 1999, which holds while the
// current year less the window of 50 is at most 1999.
const DateCase kDateCases[] = {
    {"31/12/2020", '/', "dd/MM/yyyy", 2020, 12, 31},
    {"12/31/2020", '/', "M/d/yyyy", 2020, 12, 31},
    {"2020-12-31", '-', "yyyy-MM-dd", 2020, 12, 31},
    {"2020-12-31", '-', "dd-MM-yyyy", 2020, 12, 31},  // a four-digit first field is the year
    {"31.12.2020", '.', "dd.MM.yyyy", 2020, 12, 31},
    {"  1/2/2021 ", '/', "M/d/yyyy", 2021, 1, 2},
    {"1/2/2021", '/', "d/M/yyyy", 2021, 2, 1},
    {"01/02/2021", '/', "'day' dd/MM/yyyy", 2021, 2, 1},
    {"2020. 12. 31.", '.', "yyyy. MM. dd.", 2020, 12, 31},
    {"31/12/20", '/', "dd/MM/yyyy", 2020, 12, 31},
    {"1/1/99", '/', "M/d/yyyy", 1999, 1, 1},
    {"1/1/0099", '/', "M/d/yyyy", 99, 1, 1},  // four digits: no window
    {"29/02/2020", '/', "dd/MM/yyyy", 2020, 2, 29},
    {"0001-01-01", '-', "yyyy-MM-dd", 1, 1, 1},
    {"9999-12-31", '-', "yyyy-MM-dd", 9999, 12, 31},
    // refused
    {"31/02/2020", '/', "dd/MM/yyyy", 0, 0, 0},
    {"29/02/2021", '/', "dd/MM/yyyy", 0, 0, 0},
    {"29/02/1900", '/', "dd/MM/yyyy", 0, 0, 0},
    {"32/01/2020", '/', "dd/MM/yyyy", 0, 0, 0},
    {"00/01/2020", '/', "dd/MM/yyyy", 0, 0, 0},
    {"31/13/2020", '/', "dd/MM/yyyy", 0, 0, 0},
    {"12/31/2020", '/', "dd/MM/yyyy", 0, 0, 0},
    {"0000-01-01", '-', "yyyy-MM-dd", 0, 0, 0},
    {"31-12-2020", '/', "dd/MM/yyyy", 0, 0, 0},
    {"31/12/2020/1", '/', "dd/MM/yyyy", 0, 0, 0},
    {"31//12/2020", '/', "dd/MM/yyyy", 0, 0, 0},
    {"31/12/", '/', "dd/MM/yyyy", 0, 0, 0},
    {"31 /12/2020", '/', "dd/MM/yyyy", 0, 0, 0},
    {"31", '/', "dd/MM/yyyy", 0, 0, 0},
    {"", '/', "dd/MM/yyyy", 0, 0, 0},
    {"/", '/', "dd/MM/yyyy", 0, 0, 0},
    {"31/12/20201", '/', "dd/MM/yyyy", 0, 0, 0},
    {"031/12/2020", '/', "dd/MM/yyyy", 0, 0, 0},
    {"-1/12/2020", '/', "dd/MM/yyyy", 0, 0, 0},
    {"31/Dec/2020", '/', "dd/MMM/yyyy", 0, 0, 0},  // no names without the settings
    {"\xd9\xa3/12/2020", '/', "dd/MM/yyyy", 0, 0, 0},  // only ASCII digits
};

TEST(DateTimeTextReader, NumericDates)
{
  for (const DateCase& c : kDateCases) {
    SCOPED_TRACE(c.Text);
    // A start value that no row expects, so a refused read that still wrote to the output would be
    // noticed.
    TDateTime value = -12345;
    // The texts are decoded as UTF-8 because one row holds a character outside ASCII.
    const bool read = hxTryReadDate(QString::fromUtf8(c.Text), QChar(c.Separator), QString::fromLatin1(c.Pattern), 50,
                                    value);
    if (c.Year == 0) {
      EXPECT_FALSE(read);
      EXPECT_EQ(value, -12345);
      continue;
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(value, EncodeDate(c.Year, c.Month, c.Day));
  }
}

TEST(DateTimeTextReader, TwoFieldsAreDayAndMonthOfTheCurrentYear)
{
  // A text without a year is completed from today's date, so the expected year has to be computed
  // as well.
  const int year = QDate::currentDate().year();
  TDateTime value = 0;
  ASSERT_TRUE(hxTryReadDate(QStringLiteral("31/12"), u'/', QStringLiteral("dd/MM/yyyy"), 50, value));
  EXPECT_EQ(value, EncodeDate(year, 12, 31));
  ASSERT_TRUE(hxTryReadDate(QStringLiteral("12/31"), u'/', QStringLiteral("M/d/yyyy"), 50, value));
  EXPECT_EQ(value, EncodeDate(year, 12, 31));
  // With the year left out, the remaining two fields keep their order from the pattern, here month
  // before day.
  ASSERT_TRUE(hxTryReadDate(QStringLiteral("12-31"), u'-', QStringLiteral("yyyy-MM-dd"), 50, value));
  EXPECT_EQ(value, EncodeDate(year, 12, 31));
  // Two fields are never taken as year and month: 2020 would have to be the month, so the text is
  // refused.
  EXPECT_FALSE(hxTryReadDate(QStringLiteral("2020/12"), u'/', QStringLiteral("yyyy/MM/dd"), 50, value));
}

TEST(DateTimeTextReader, TwoDigitYearWindow)
{
  // The window says how many years before the current one the hundred-year span begins. With 50 in
  // 2025 it runs from 1975 to 2074, so 75 becomes 1975 and 74 becomes 2074. With 50 in 2050 it
  // starts at 2000, and 99 moves to 2099.
  struct Case {
    int Year, Window, CurrentYear, Expected;
  };
  const Case cases[] = {
      {20, 50, 2025, 2020}, {74, 50, 2025, 2074}, {75, 50, 2025, 1975}, {0, 50, 2025, 2000},
      {99, 50, 2049, 1999}, {99, 50, 2050, 2099}, {99, 0, 2025, 2099},  {5, 0, 2025, 2005},
      {30, 30, 2000, 2030}, {69, 30, 2000, 2069}, {70, 30, 2000, 1970},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hxExpandTwoDigitYear(c.Year, c.Window, c.CurrentYear), c.Expected)
        << c.Year << " window " << c.Window << " in " << c.CurrentYear;

  // The settings' fixed window, 1930 to 2029 unless they name another last year.
  for (const auto& [year, expected] : {std::pair{33, 1933}, {29, 2029}, {30, 1930}, {0, 2000}, {99, 1999}})
    EXPECT_EQ(hxExpandTwoDigitYearUpTo(year, 2029), expected) << year;
  FormatSettings us = hxGetLocaleFormatSettings(LOCALE_ENGLISH_US);
  TDateTime read = 0;
  ASSERT_TRUE(hxTryReadDate(QStringLiteral("10/18/33"), us, read));
  EXPECT_EQ(DecodeDate(read).Year, 1933);
  // Moving the last year to 2049 makes the span 1950 to 2049, and the same text now reads as 2033.
  us.TwoDigitYearMax = 2049;
  ASSERT_TRUE(hxTryReadDate(QStringLiteral("10/18/33"), us, read));
  EXPECT_EQ(DecodeDate(read).Year, 2033);

  // Window 0 keeps two-digit years in the current century.
  TDateTime value = 0;
  ASSERT_TRUE(hxTryReadDate(QStringLiteral("1/1/05"), u'/', QStringLiteral("M/d/yyyy"), 0, value));
  // Integer division cuts the current year to its century, for example 2025 / 100 * 100 = 2000,
  // and the 5 is added to that.
  EXPECT_EQ(DecodeDate(value).Year, QDate::currentDate().year() / 100 * 100 + 5);
}

TEST(DateTimeTextReader, FieldOrderOfThePattern)
{
  // The first field outside quotes settles the order, even when the others follow in an unusual
  // sequence: "d yyyy MM" still counts as day first. A pattern without any field falls back to
  // month first.
  const std::pair<const char*, hxDateOrder> cases[] = {
      {"M/d/yyyy", doMDY},        {"MM/dd/yy", doMDY},           {"dd.MM.yyyy", doDMY}, {"yyyy-MM-dd", doYMD},
      {"dddd, d MMMM yyyy", doDMY}, {"'d' yyyy/M/d", doYMD},    {"yy. M. d.", doYMD},  {"", doMDY},
      {"MMMM yyyy", doMDY}, {"d yyyy MM", doDMY}, {"MM yyyy dd", doMDY},
  };
  for (const auto& [pattern, order] : cases) EXPECT_EQ(hxGetDateOrder(QString::fromLatin1(pattern)), order) << pattern;
}

TEST(DateTimeTextReader, MonthNamesOnlyWhereThePatternNamesTheMonth)
{
  FormatSettings s = hxGetLocaleFormatSettings(LOCALE_ENGLISH_US);
  s.ShortDateFormat = QStringLiteral("dd-MMM-yyyy");
  s.DateSeparator = u'-';
  // A name fixes which field is the month, so Dec-31-2020 is read although the pattern puts the
  // day first. Only the full or the short name counts, without regard to case; a fragment such as
  // Decem is refused, and so is a second name. Digits for the month stay allowed, and spaces may
  // stand in for the separator.
  const std::pair<const char*, bool> cases[] = {
      {"31-Dec-2020", true},   {"31-december-2020", true}, {"31 Dec 2020", true}, {"Dec-31-2020", true},
      {"31-Decem-2020", false}, {"31-Dec", true},           {"31-12-2020", true},  {"31-Dec-Dec", false},
      {"31-Decx-2020", false},
  };
  for (const auto& [text, ok] : cases) {
    TDateTime value = 0;
    EXPECT_EQ(hxTryReadDate(QString::fromLatin1(text), s, value), ok) << text;
    if (ok) {
      // Only the month is compared, because the row without a year takes the current one.
      EXPECT_EQ(DecodeDate(value).Month, 12) << text;
    }
  }
  TDateTime value = 0;
  ASSERT_TRUE(hxTryReadDate(QStringLiteral("31-Dec-2020"), s, value));
  EXPECT_EQ(value, EncodeDate(2020, 12, 31));
  // A numeric pattern takes no names.
  EXPECT_FALSE(hxTryReadDate(QStringLiteral("31-Dec-2020"), hxGetLocaleFormatSettings(LOCALE_GERMAN), u'-', value));
}

// One text, the locale whose settings read it, and the fields expected. Hour 0 is a valid result,
// so a refusal needs a negative hour.
struct TimeCase {
  const char* Text;
  int Lcid;
  int Hour, Minute, Second, MilliSecond;  // Hour -1: refused
};

// The fraction is a decimal part of a second, not a count of milliseconds: .5 is 500 and .05 is
// 50, and a fourth digit is refused. The rows with 1031 take a comma before it and refuse the dot.
// With a marker, 12 AM becomes hour 0 and 12 PM stays 12, while an hour such as 13 is refused. The
// marker may stand before or after the time but not on both sides, and hour and minute are both
// required.
const TimeCase kTimeCases[] = {
    {"13:45", 1033, 13, 45, 0, 0},
    {"1:45 PM", 1033, 13, 45, 0, 0},
    {"1:45 pm", 1033, 13, 45, 0, 0},
    {"1:45PM", 1033, 13, 45, 0, 0},
    {"PM 1:45", 1033, 13, 45, 0, 0},
    {"12:00 AM", 1033, 0, 0, 0, 0},
    {"12:30 PM", 1033, 12, 30, 0, 0},
    {"0:30 AM", 1033, 0, 30, 0, 0},
    {"23:59:59.999", 1033, 23, 59, 59, 999},
    {"0:00:00.5", 1033, 0, 0, 0, 500},
    {"7:05:09.05", 1033, 7, 5, 9, 50},
    {" 9:5 ", 1033, 9, 5, 0, 0},
    {"23:59:59,999", 1031, 23, 59, 59, 999},
    {"13:45", 1031, 13, 45, 0, 0},
    {"24:00", 1033, -1, 0, 0, 0},
    {"13:45 PM", 1033, -1, 0, 0, 0},
    {"12:60", 1033, -1, 0, 0, 0},
    {"12:30:60", 1033, -1, 0, 0, 0},
    {"1:45 XM", 1033, -1, 0, 0, 0},
    {"PM 1:45 PM", 1033, -1, 0, 0, 0},
    {"13", 1033, -1, 0, 0, 0},
    {"13:", 1033, -1, 0, 0, 0},
    {":45", 1033, -1, 0, 0, 0},
    {"1:2:3:4", 1033, -1, 0, 0, 0},
    {"23:59:59.9999", 1033, -1, 0, 0, 0},
    {"23:59:59.", 1033, -1, 0, 0, 0},
    {"23:59:59.999", 1031, -1, 0, 0, 0},
    {"123:45", 1033, -1, 0, 0, 0},
    {"13.45", 1033, -1, 0, 0, 0},
    {"", 1033, -1, 0, 0, 0},
};

TEST(DateTimeTextReader, TimesOfDay)
{
  for (const TimeCase& c : kTimeCases) {
    SCOPED_TRACE(std::string(c.Text) + " / " + std::to_string(c.Lcid));
    // Lies outside the range of a time, so a reader that returned true without writing a result
    // would fail the range checks below.
    TDateTime value = -1;
    const bool read = hxTryReadTime(QString::fromLatin1(c.Text), hxGetLocaleFormatSettings(c.Lcid), value);
    if (c.Hour < 0) {
      EXPECT_FALSE(read);
      continue;
    }
    ASSERT_TRUE(read);
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 1);
    const TimeParts t = DecodeTime(value);
    EXPECT_EQ(t.Hour, c.Hour);
    EXPECT_EQ(t.Minute, c.Minute);
    EXPECT_EQ(t.Second, c.Second);
    EXPECT_EQ(t.MilliSecond, c.MilliSecond);
  }
}

TEST(DateTimeTextReader, TimeWithTheLocaleStringsAndSeparator)
{
  FormatSettings s = hxGetLocaleFormatSettings(LOCALE_ENGLISH_US);
  // The dot now separates the fields and the comma starts the fraction, so 1.45.30,25 has to split
  // into 1, 45, 30 and 250 milliseconds. The dots inside "p.m." must not be taken for separators.
  s.TimeSeparator = u'.';
  s.DecimalSeparator = u',';
  s.TimeAMString = QStringLiteral("a.m.");
  s.TimePMString = QStringLiteral("p.m.");
  TDateTime value = 0;
  ASSERT_TRUE(hxTryReadTime(QStringLiteral("1.45.30,25 p.m."), s, value));
  EXPECT_EQ(value, EncodeTime(13, 45, 30, 250));
  ASSERT_TRUE(hxTryReadTime(QStringLiteral("1.45 PM"), s, value));  // the English strings too
  EXPECT_EQ(value, EncodeTime(13, 45, 0, 0));
  // The colon is no longer accepted once the settings name another separator.
  EXPECT_FALSE(hxTryReadTime(QStringLiteral("1:45"), s, value));
}

TEST(DateTimeTextReader, DateWithOptionalTime)
{
  const FormatSettings us = hxGetLocaleFormatSettings(LOCALE_ENGLISH_US);
  const FormatSettings de = hxGetLocaleFormatSettings(LOCALE_GERMAN);
  // Expected 0 can mark a refusal because no accepted row falls on midnight of 1899-12-30, the one
  // date whose serial is 0.
  struct Case {
    const char* Text;
    const FormatSettings* Settings;
    char Separator;  // 0: the settings' own
    double Expected;  // 0: refused
  };
  // The date is required and the time optional, so a bare time is refused. Several spaces may
  // divide the two, but a T may not, and a bad time spoils the whole text instead of being
  // dropped. For dates after the origin the time can simply be added; the 1899 row is written as
  // -1.25 because adding 0.25 to -1 would give -0.75.
  const Case cases[] = {
      {"12/31/2020 1:45 PM", &us, 0, EncodeDate(2020, 12, 31) + EncodeTime(13, 45, 0, 0)},
      {"12/31/2020", &us, 0, EncodeDate(2020, 12, 31)},
      {" 12/31/2020   13:45:30 ", &us, 0, EncodeDate(2020, 12, 31) + EncodeTime(13, 45, 30, 0)},
      {"31.12.2020 13:45", &de, 0, EncodeDate(2020, 12, 31) + EncodeTime(13, 45, 0, 0)},
      {"31-12-2020 13:45", &de, '-', EncodeDate(2020, 12, 31) + EncodeTime(13, 45, 0, 0)},
      {"31/12/2020", &de, '/', EncodeDate(2020, 12, 31)},
      {"12/29/1899 6:00", &us, 0, -1.25},  // before the origin the time counts away from it
      {"1:45 PM", &us, 0, 0},
      {"12/31/2020 25:00", &us, 0, 0},
      {"12/31/2020 13:45 x", &us, 0, 0},
      {"12/31/2020T13:45", &us, 0, 0},
      {"31-12-2020 13:45", &de, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TDateTime value = 0;
    const QString text = QString::fromLatin1(c.Text);
    // A zero character selects the overload without a separator, which uses the one in the
    // settings. That is why 31-12-2020 is accepted with '-' passed in and refused without it.
    const bool read = c.Separator ? hxTryReadDateTime(text, *c.Settings, QChar(c.Separator), value)
                                  : hxTryReadDateTime(text, *c.Settings, value);
    EXPECT_EQ(read, c.Expected != 0);
    if (read) {
      EXPECT_DOUBLE_EQ(value, c.Expected);
    }
  }
}

TEST(DateTimeTextReader, OverlongTextsAreRefused)
{
  const FormatSettings us = hxGetLocaleFormatSettings(LOCALE_ENGLISH_US);
  // A few extra spaces are accepted elsewhere, so it is the length alone that must make these
  // texts fail.
  const QString padded = QStringLiteral("12/31/2020") + QString(300, u' ') + QStringLiteral("1:45");
  TDateTime value = 0;
  EXPECT_FALSE(hxTryReadDateTime(padded, us, value));
  EXPECT_FALSE(hxTryReadTime(QString(300, u' ') + QStringLiteral("1:45"), us, value));
  EXPECT_FALSE(hxTryReadDate(QString(300, u' ') + QStringLiteral("1/2/2020"), us, value));
}

TEST(DateTimeTextReader, GregorianCalendarTable)
{
  const hxCalendarTable& calendar = hxGetLocaleCalendarTable(LOCALE_GERMAN);
  EXPECT_TRUE(calendar.IsValidDate(2000, 2, 29));
  EXPECT_FALSE(calendar.IsValidDate(1900, 2, 29));
  EXPECT_FALSE(calendar.IsValidDate(0, 1, 1));
  EXPECT_FALSE(calendar.IsValidDate(10000, 1, 1));
  EXPECT_FALSE(calendar.IsValidDate(2020, 4, 31));
  // The failed conversion has to leave the 7 in place, and the later success has to replace it
  // with 0, the serial of the origin.
  TDateTime value = 7;
  EXPECT_FALSE(calendar.TryToDateTime(2020, 13, 1, value));
  EXPECT_EQ(value, 7);
  ASSERT_TRUE(calendar.TryToDateTime(1899, 12, 30, value));
  EXPECT_EQ(value, 0);
}

}  // namespace

TEST(DateTimeTextReader, TheQuickTestLetsThroughEveryTextAReaderTakes)
{
  FormatSettings s = hxGetLocaleFormatSettings(LOCALE_ENGLISH_US);
  s.TimeAMString = QStringLiteral("a.m.");
  s.TimePMString = QStringLiteral("p.m.");
  const FormatSettings de = hxGetLocaleFormatSettings(LOCALE_GERMAN);
  // The quick test may never reject what a reader accepts, or valid input would be lost before it
  // is read. Texts that start with a letter matter most here, since month names and AM or PM
  // markers can come first, both the strings of the settings and the English ones.
  const char* const taken[] = {"12/31/2020", " 12/31/2020 1:45 PM", "Dec 31, 2020", "december 31 2020", "31-Dec-2020",
                               "13:45", "p.m. 1:45", "PM 1:45", "AM 1:45", "1:45 a.m."};
  for (const char* text : taken) {
    SCOPED_TRACE(text);
    const QString t = QString::fromLatin1(text);
    TDateTime value = 0;
    // First proves that at least one reader takes the text, so the list can't drift into texts
    // that say nothing about the quick test. A bare time passes only through hxTryReadTime,
    // because the others need a date.
    EXPECT_TRUE(hxTryReadDateTime(t, s, value) || hxTryReadDateTime(t, s, u'-', value) || hxTryReadTime(t, s, value));
    EXPECT_TRUE(hxMayBeDateOrTime(t, s));
  }
  TDateTime value = 0;
  ASSERT_TRUE(hxTryReadDate(QStringLiteral("31. Dezember 2020"), de, value));
  EXPECT_TRUE(hxMayBeDateOrTime(QStringLiteral("31. Dezember 2020"), de));
  EXPECT_TRUE(hxMayBeDateOrTime(QStringLiteral("Dezember 31 2020"), de));
  // Texts the quick test has to turn away. Containing a date is not enough when something else
  // comes before it, and neither is a month name on its own.
  for (const char* text : {"", "   ", "k63z x", "hello", "x 12/31/2020", "-12/31/2020", "(13:45)", "Dec"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(hxMayBeDateOrTime(QString::fromLatin1(text), s));
  }
}
