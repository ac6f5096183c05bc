/*
 * Checks fixed-point money, day-serial dates and times, picture formatting, rounded integer
 * scaling and a replaceable clock. Much of it runs as tables of input and expected result. A
 * TDateTime is a double whose whole part counts days from 1899-12-30 and whose fraction is the
 * time of day, so encoding, decoding and month arithmetic are all checked against the same
 * serials. Amounts are compared through their raw integer, which counts ten-thousandths. The only
 * global state touched is the current clock, which the clock test puts back before it ends.
 */
#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/format_settings.h"
#include "platform/core/mul_div.h"
#include "platform/core/steady_clock.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// ---------------------------------------------------------------------------------------------
// Currency

TEST(Currency, FromDoubleRoundsHalvesToEven)
{
  // The inputs 0.03125 and 0.09375 are sums of powers of two, so scaling by 10000 gives true
  // halves and the table really tests ties. The last row is the largest whole amount whose raw
  // value still fits in 64 bits.
  const struct {
    double Value;
    qint64 Raw;
  } cases[] = {
      {0.03125, 312},     // exact half: 312.5 -> 312
      {0.09375, 938},     // 937.5 -> 938
      {-0.03125, -312},
      {-0.09375, -938},
      {1.00004, 10000},
      {1.00006, 10001},
      {0.1, 1000},
      {-1234.5678, -12345678},
      {922337203685477.0, 9223372036854770000LL},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Currency::FromDouble(c.Value).Raw(), c.Raw) << c.Value;
}

TEST(Currency, RangeChecksRaise)
{
  // The raw value is the amount times 10000, so 9.3e14 would need 9.3e18 and passes the 64-bit
  // limit of about 9.22e18. NaN and infinity must be refused as well, since neither has an integer
  // value.
  for (double bad : {1e15, -1e15, 9.3e14, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(Currency::FromDouble(bad), EhxConvertError) << bad;
    Currency untouched = Currency::FromRaw(7);
    EXPECT_FALSE(Currency::TryFromDouble(bad, untouched));
  }
  EXPECT_EQ(Currency::FromInt64(-922337203685477LL).Raw(), -9223372036854770000LL);
  // One unit more than the largest whole amount: 922337203685478 * 10000 is 9223372036854780000,
  // above the limit of 9223372036854775807.
  EXPECT_THROW(Currency::FromInt64(922337203685478LL), EhxConvertError);
  const Currency max = Currency::FromRaw(std::numeric_limits<qint64>::max());
  const Currency min = Currency::FromRaw(std::numeric_limits<qint64>::min());
  EXPECT_THROW(max + Currency::FromRaw(1), EhxConvertError);
  EXPECT_THROW(min - Currency::FromRaw(1), EhxConvertError);
  // The negative range reaches one step further than the positive one, so the smallest value has
  // no counterpart and negating it has to raise instead of wrapping.
  EXPECT_THROW(-min, EhxConvertError);
  EXPECT_EQ((max - max).Raw(), 0);
}

TEST(Currency, ArithmeticComparisonAndText)
{
  Currency a = Currency::FromDouble(0.1);
  Currency sum;
  // Each step adds raw 1000, so ten steps give exactly 10000, the raw value of 1.
  for (int i = 0; i < 10; ++i)
    sum += a;
  EXPECT_EQ(sum, Currency::FromInt64(1));  // exact, unlike ten doubles of 0.1
  EXPECT_EQ(sum.ToDouble(), 1.0);
  EXPECT_LT(Currency::FromRaw(-1), Currency());
  EXPECT_GT(Currency::FromInt64(2), Currency::FromDouble(1.9999));

  FormatSettings comma;
  comma.DecimalSeparator = u',';
  const struct {
    // Trailing zeros of the four decimals are dropped, and the separator goes with them when none
    // are left: 12345000 prints as 1234.5 and 50000 as 5. The smallest raw value is a case of its
    // own because its magnitude does not fit in a qint64.
    qint64 Raw;
    const char* Text;
  } texts[] = {
      {0, "0"},          {50000, "5"},        {12345000, "1234.5"}, {1, "0.0001"},   {-1, "-0.0001"},
      {-12345, "-1.2345"}, {std::numeric_limits<qint64>::max(), "922337203685477.5807"},
      {std::numeric_limits<qint64>::min(), "-922337203685477.5808"},
  };
  for (const auto& t : texts)
    EXPECT_EQ(Currency::FromRaw(t.Raw).ToString(), QString::fromLatin1(t.Text));
  EXPECT_EQ(Currency::FromRaw(-12345).ToString(comma), QStringLiteral("-1,2345"));
}

// ---------------------------------------------------------------------------------------------
// Dates

TEST(DateTime, EncodeAndDecodeKnownSerials)
{
  // 1900 is no leap year, so February 28 is 60 and March 1 follows directly as 61. Days before the
  // origin are negative, down to -693593 for the first day of year 1.
  const struct {
    int Year, Month, Day;
    double Serial;
  } cases[] = {
      {1899, 12, 30, 0},     {1899, 12, 31, 1},      {1900, 1, 1, 2},      {1900, 2, 28, 60},
      {1900, 3, 1, 61},      {1899, 12, 29, -1},     {1800, 1, 1, -36522}, {2000, 2, 29, 36585},
      {2020, 12, 31, 44196}, {1, 1, 1, -693593},     {9999, 12, 31, 2958465}, {1904, 1, 1, 1462},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.Year, c.Month, c.Day), c.Serial) << c.Year << "-" << c.Month << "-" << c.Day;
    const DateParts parts = DecodeDate(c.Serial);
    EXPECT_EQ(parts.Year, c.Year);
    EXPECT_EQ(parts.Month, c.Month);
    EXPECT_EQ(parts.Day, c.Day);
  }
  // A refused date must leave the output as it was; 123 is checked after the whole loop, so a
  // write by any of the rows would show.
  TDateTime untouched = 123;
  for (auto [y, m, d] : {std::array{1900, 2, 29}, {2021, 2, 29}, {2000, 13, 1}, {2000, 0, 1}, {0, 1, 1},
                         {10000, 1, 1}, {2000, 4, 31}, {2000, 1, 0}}) {
    EXPECT_FALSE(TryEncodeDate(y, m, d, untouched)) << y << "-" << m << "-" << d;
    EXPECT_THROW(EncodeDate(y, m, d), EhxConvertError);
  }
  EXPECT_EQ(untouched, 123);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
}

TEST(DateTime, EveryDayRoundTrips)
{
  // Walk the whole calendar once: decode and encode must agree and the day must advance by one.
  DateParts previous = DecodeDate(MinDateTime);
  EXPECT_EQ(previous.Year, 1);
  // Whole numbers of this size are exact in a double, so the counter does not drift. The
  // assertions in the loop are fatal, which stops the walk at the first bad day instead of
  // reporting millions.
  for (double serial = MinDateTime + 1; serial <= 2958465; ++serial) {
    const DateParts p = DecodeDate(serial);
    ASSERT_EQ(EncodeDate(p.Year, p.Month, p.Day), serial);
    ASSERT_TRUE(p.Day == previous.Day + 1 || (p.Day == 1 && (p.Month != previous.Month)));
    previous = p;
  }
  EXPECT_EQ(DecodeDate(MaxDateTime).Year, 9999);
}

TEST(DateTime, TimesAndNegativeDatesWithTime)
{
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // Each field has its own upper bound; 24:00 is refused and does not roll over into the next day.
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EhxConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EhxConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EhxConvertError);

  const TimeParts t = DecodeTime(EncodeTime(13, 45, 30, 250));
  EXPECT_EQ(t.Hour, 13);
  EXPECT_EQ(t.Minute, 45);
  EXPECT_EQ(t.Second, 30);
  EXPECT_EQ(t.MilliSecond, 250);

  // Before 1899-12-30 the fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00.
  const TDateTime negative = ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0));
  EXPECT_EQ(negative, -1.25);
  EXPECT_EQ(DecodeDate(-1.25).Day, 29);
  EXPECT_EQ(DecodeTime(-1.25).Hour, 6);
  EXPECT_EQ(DecodeDate(-0.5).Day, 30);  // the origin day at noon
  EXPECT_EQ(DecodeTime(-0.5).Hour, 12);
  // DateOf cuts toward zero and TimeOf drops the sign of the fraction, so -1.25 splits into day -1
  // and a quarter day, the parts that ComposeDateTime joins again.
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  EXPECT_EQ(ComposeDateTime(10, 0.25), 10.25);

  // Rounding to the millisecond carries into the next day.
  const TDateTime almostMidnight = 1 - 0.0001 / 86400.0;
  // The value lies a tenth of a millisecond before the end of day 0. The time rounds to 00:00, so
  // the date must move to the 31st too, or the two halves would describe a moment a day too early.
  EXPECT_EQ(DecodeDate(almostMidnight).Day, 31);
  EXPECT_EQ(DecodeTime(almostMidnight).Hour, 0);
  EXPECT_EQ(DecodeDate(std::nan("")).Year, 0);
}

TEST(DateTime, DayOfWeek)
{
  // Days are numbered from 1 for Sunday to 7 for Saturday, and a time of day must not shift the
  // result, neither for negative serials nor for 0.9 of a day.
  EXPECT_EQ(DayOfWeek(0), 7);                        // 1899-12-30, a Saturday
  EXPECT_EQ(DayOfWeek(1), 1);                        // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(2020, 12, 31)), 5); // Thursday
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);      // Monday
  EXPECT_EQ(DayOfWeek(-1.25), 6);                    // 1899-12-29, a Friday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29) + 0.9), 5);
}

TEST(DateTime, IncMonthClampsToTheEndOfTheMonthAndKeepsTheTime)
{
  // The day is clamped to the length of the target month, so going forward and back need not
  // return to the start. Month counts may cross several years: May 2020 less 17 months is December
  // 2018.
  const struct {
    int Y, M, D, Months, EY, EM, ED;
  } cases[] = {
      {2021, 1, 31, 1, 2021, 2, 28},  {2020, 1, 31, 1, 2020, 2, 29},  {2020, 3, 31, -1, 2020, 2, 29},
      {2020, 12, 15, 1, 2021, 1, 15}, {2021, 1, 15, -1, 2020, 12, 15}, {2020, 5, 31, -17, 2018, 12, 31},
      {2020, 2, 29, 12, 2021, 2, 28}, {1899, 12, 30, -1, 1899, 11, 30}, {1899, 11, 30, 1, 1899, 12, 30}, {2020, 1, 1, 0, 2020, 1, 1},
  };
  for (const auto& c : cases) {
    // The expected value is composed, not added, because the rows in 1899 reach negative serials:
    // November 30 at 18:00 is -30.75, while adding 0.75 to -30 would give -29.25.
    const TDateTime result = IncMonth(ComposeDateTime(EncodeDate(c.Y, c.M, c.D), 0.75), c.Months);
    EXPECT_EQ(result, ComposeDateTime(EncodeDate(c.EY, c.EM, c.ED), 0.75)) << c.Y << "-" << c.M << "-" << c.D << " + " << c.Months;
  }
  EXPECT_EQ(IncMonth(-1.25, -1), ComposeDateTime(EncodeDate(1899, 11, 29), 0.25));
  EXPECT_EQ(IncYear(EncodeDate(2020, 2, 29), 1), EncodeDate(2021, 2, 28));
  EXPECT_EQ(IncYear(EncodeDate(2020, 2, 29), -4), EncodeDate(2016, 2, 29));
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EhxConvertError);
  EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EhxConvertError);
}

TEST(DateTime, PictureFormatting)
{
  FormatSettings fs;
  const TDateTime value = EncodeDate(2021, 3, 7) + EncodeTime(9, 5, 3, 0);
  // Upper-case M stands for the month and lower-case m for minutes. Text in single quotes is
  // copied as it is, with a doubled quote giving one quote character, and a single t gives only
  // the first letter of the AM or PM string.
  const struct {
    const char* Picture;
    const char* Text;
  } cases[] = {
      {"M/d/yyyy", "3/7/2021"},
      {"MM/dd/yy", "03/07/21"},
      {"dddd, MMMM d, yyyy", "Sunday, March 7, 2021"},
      {"ddd MMM", "Sun Mar"},
      {"h:mm:ss tt", "9:05:03 AM"},
      {"HH:mm t", "09:05 A"},
      {"'at' h 'o''clock'", "at 9 o'clock"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hxFormatDateTime(QString::fromLatin1(c.Picture), value, fs), QString::fromLatin1(c.Text)) << c.Picture;
  EXPECT_EQ(hxFormatDateTime(QStringLiteral("h tt"), EncodeTime(0, 30, 0, 0), fs), QStringLiteral("12 AM"));
  EXPECT_EQ(hxFormatDateTime(QStringLiteral("h tt"), EncodeTime(12, 30, 0, 0), fs), QStringLiteral("12 PM"));
  // The slash in a picture is a placeholder for the date separator of the settings, so changing
  // the setting changes the output. Month names are indexed from 0, which makes index 2 March.
  fs.DateSeparator = u'-';
  fs.LongMonthNames[2] = QStringLiteral("März");
  EXPECT_EQ(hxFormatDateTime(QStringLiteral("d/M/yyyy MMMM"), value, fs), QStringLiteral("7-3-2021 März"));
}

// ---------------------------------------------------------------------------------------------
// MulDiv

TEST(MulDiv, RoundsHalvesAwayFromZero)
{
  // The product needs more than 32 bits before the division, as in 2147483647 * 2147483647 /
  // 2147483647. A zero divisor or a result that does not fit gives -1, which a caller can't tell
  // from a true -1 such as -2 * 1 / 3.
  const struct {
    int A, B, C, Expected;
  } cases[] = {
      {1, 1, 2, 1},     {3, 1, 2, 2},     {-1, 1, 2, -1},   {-3, 1, 2, -2},   {1, -3, 2, -2},
      {-3, -1, 2, 2},   {3, 1, -2, -2},   {1, 1, 3, 0},     {2, 1, 3, 1},     {-2, 1, 3, -1},
      {10, 10, 100, 1}, {96, 72, 96, 72}, {7, 5, 0, -1},    {0, 5, 7, 0},
      {2147483647, 2147483647, 2147483647, 2147483647},
      {65536, 65536, 2, -1},                              // result beyond 32 bits
      {-2147483647 - 1, 1, 1, -2147483647 - 1},
      {-2147483647 - 1, -1, 1, -1},                       // 2^31 does not fit
  };
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << "*" << c.B << "/" << c.C;
}

// ---------------------------------------------------------------------------------------------
// Clock

TEST(SteadyClock, FakeClockReplacesTheCurrentClockInScope)
{
  IhxClock* system = &hxClock();
  const qint64 before = hxClock().NowMilliseconds();
  EXPECT_GE(hxClock().NowMilliseconds(), before);
  {
    // The fake is declared before the scope, so the scope ends first and the current clock never
    // refers to a destroyed object.
    FakeClock fake(1000);
    ScopedClock scope(fake);
    EXPECT_EQ(hxClock().NowMilliseconds(), 1000);
    fake.Advance(250);
    EXPECT_EQ(hxClock().NowMilliseconds(), 1250);
  }
  EXPECT_EQ(&hxClock(), system);
  FakeClock other;
  hxSetClock(&other);
  EXPECT_EQ(hxClock().NowMilliseconds(), 0);
  // Null selects the system clock again. It has to be set before the local fake goes away at the
  // end of the test.
  hxSetClock(nullptr);
  EXPECT_EQ(&hxClock(), system);
}

}  // namespace
