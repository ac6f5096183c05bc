/*
 * Checks the date and time worksheet functions in two ways. EvaluateDate maps a function name and
 * its arguments onto the matching hx call, and CheckRows runs it over the comparison table. The
 * other tests call the hx functions directly with serials chosen around calendar edges, argument
 * limits and error cases. The hx calculations return an error code and store their result through
 * the last parameter, so a value counts only after the code has been compared with ecNone.
 */
#include "spreadsheet/formulas/functions/date_time_math.h"

#include "tests/spreadsheet/formulas/otherfuncs_golden_table.h"

#include <gtest/gtest.h>

using namespace otherfuncs_golden;

namespace {

// Serials of the 1900 system as the worksheet functions hand them on: a negative one fails as
// the date extraction fails.
std::optional<Expected> EvaluateDate(const QString& AName, const std::vector<Arg>& AArgs)
{
  for (const Arg& arg : AArgs)
    if (arg.Type == Arg::Text)
      return std::nullopt;  // text dates are read by the formula engine
  // An argument that is absent and one marked Missing both take the default, so WEEKDAY with only
  // a date gets type 1 from at(1, 1).
  auto at = [&](size_t i, double ADefault = 0) { return i < AArgs.size() && AArgs[i].Type != Arg::Missing ? AArgs[i].Num : ADefault; };
  int n = 0;
  double d = 0;
  // The results are read after the call has stored them.
  auto integer = [&n](ThxSpreadSheetFormulaErrorCode ACode) { return ACode == ecNone ? Number(n) : Error(ACode); };
  auto real = [&d](ThxSpreadSheetFormulaErrorCode ACode) { return ACode == ecNone ? Number(d) : Error(ACode); };
  if (AName == u"DATE")
    return real(hxDateSerialFromParts(at(0), at(1), at(2), dts1900, d));
  if (AName == u"DAY")
    return integer(hxDateSerialDay(at(0), dts1900, n));
  if (AName == u"MONTH")
    return integer(hxDateSerialMonth(at(0), dts1900, n));
  if (AName == u"YEAR")
    return integer(hxDateSerialYear(at(0), dts1900, n));
  // Each date loses its time before the subtraction: 3.1 and 1.9 give 3 - 1 = 2, while truncating
  // the difference 1.2 would give 1.
  if (AName == u"DAYS")
    return Number(std::trunc(at(0)) - std::trunc(at(1)));
  if (AName == u"HOUR" || AName == u"MINUTE" || AName == u"SECOND") {
    const ThxTimePart part = AName == u"HOUR" ? tpHour : AName == u"MINUTE" ? tpMinute : tpSecond;
    return integer(hxTimePart(at(0), part, n));
  }
  if (AName == u"TIME")
    return real(hxTimeFromParts(at(0), at(1), at(2), d));
  if (AName == u"EDATE" || AName == u"EOMONTH") {
    // A negative start date ends here, so the result does not depend on how hxAddMonths treats
    // one.
    if (at(0) < 0)
      return Error(ecNUM);
    return real(hxAddMonths(at(0), at(1), AName == u"EOMONTH", d));
  }
  if (AName == u"WEEKDAY")
    return integer(hxWeekday(at(0), int(std::trunc(at(1, 1))), n));
  if (AName == u"WEEKNUM")
    return integer(hxWeekNumber(at(0), int(std::trunc(at(1, 1))), n));
  if (AName == u"ISOWEEKNUM")
    return at(0) < 0 ? Error(ecNUM) : integer(hxIsoWeekNumber(at(0), n));
  // Any nonzero third argument selects the European method; an omitted one reads as 0 and selects
  // the US method.
  if (AName == u"DAYS360")
    return integer(hxDays360(at(0), at(1), at(2) != 0, n));
  if (AName == u"YEARFRAC")
    return real(hxYearFrac(at(0), at(1), int(std::trunc(at(2))), d));
  const bool intl = AName.endsWith(u".INTL");
  if (AName.startsWith(u"NETWORKDAYS") || AName.startsWith(u"WORKDAY")) {
    ThxWeekendDays weekend;
    // Code 1, Saturday and Sunday, holds for the plain functions and for .INTL calls without a
    // weekend argument. Weekend masks never get here because text arguments have already returned
    // nullopt.
    hxWeekendFromCode(1, weekend);
    if (intl && AArgs.size() > 2 && !hxWeekendFromCode(int(std::trunc(at(2, 1))), weekend))
      return Error(ecNUM);
    std::vector<double> holidays;
    // In the .INTL forms the weekend code takes index 2 and moves the holidays to index 3.
    const size_t holidayIndex = intl ? 3 : 2;
    const bool hasHolidays = AArgs.size() > holidayIndex;
    if (hasHolidays) {
      // Holidays may come as a list in Items or as one number in Num; both end up in the same
      // vector before it is normalized.
      holidays = AArgs[holidayIndex].Items;
      if (AArgs[holidayIndex].Type == Arg::Number)
        holidays.push_back(AArgs[holidayIndex].Num);
      hxNormalizeHolidays(holidays);
    }
    if (AName.startsWith(u"NETWORKDAYS"))
      return integer(hxNetworkDays(at(0), at(1), weekend, hasHolidays ? &holidays : nullptr, n));
    // The code is kept in a variable because d may be tested only after the call has written it. A
    // successful result of 0 or less is still reported as ecNUM.
    const ThxSpreadSheetFormulaErrorCode code = hxWorkday(at(0), at(1), weekend, hasHolidays ? &holidays : nullptr, d);
    if (code == ecNone && d <= 0)
      return Error(ecNUM);
    return real(code);
  }
  return std::nullopt;
}

}  // namespace

TEST(DateTimeMath, AgreesWithTheComparisonTable)
{
  // The lower bound keeps the test from passing when hardly any rows were evaluated.
  EXPECT_GT(CheckRows(EvaluateDate), 150);
}

TEST(DateTimeMath, LeapYearConventionOf1900)
{
  struct Case {
    int Year, Month, Day;
    double Serial;
  };
  // Serials jump from 59 to 61 because 60 stands for 29 February 1900, a day that never existed.
  // Year 0 counts from 1900, and months and days carry over: month 14 of 2008 is February 2009,
  // day 0 of January 2008 is the last day of 2007.
  for (const Case& c : {Case{1900, 1, 1, 1}, Case{1900, 2, 28, 59}, Case{1900, 3, 1, 61}, Case{0, 1, 1, 1},
                        Case{1900, 1, 0, 0}, Case{2008, 14, 1, 39845}, Case{2008, 1, 0, 39447}}) {
    // No case expects -1, so a call that reports success without storing a serial fails.
    double serial = -1;
    ASSERT_EQ(hxDateSerialFromParts(c.Year, c.Month, c.Day, dts1900, serial), ecNone) << c.Year;
    EXPECT_EQ(serial, c.Serial) << c.Year << "-" << c.Month << "-" << c.Day;
  }
  double serial;
  EXPECT_EQ(hxDateSerialFromParts(1899, 12, 31, dts1900, serial), ecNone);  // the year 3799
  // Day 0 still gives serial 0, as in the table above; one day earlier would be negative and is an
  // error.
  EXPECT_EQ(hxDateSerialFromParts(1900, 1, -1, dts1900, serial), ecNUM);
  EXPECT_EQ(hxDateSerialFromParts(1e300, 1, 1, dts1900, serial), ecNUM);
  EXPECT_EQ(hxDateSerialFromParts(2008, 1, 1e300, dts1900, serial), ecNUM);
  // The 1904 system starts at serial 0 on 1 January 1904, so the day before has no serial.
  EXPECT_EQ(hxDateSerialFromParts(1904, 1, 1, dts1904, serial), ecNone);
  EXPECT_EQ(serial, 0);
  EXPECT_EQ(hxDateSerialFromParts(1903, 12, 31, dts1904, serial), ecNUM);
  // Day, month and year of the serials 0..61 agree with each other and with DATE.
  struct Parts {
    double Serial;
    int Day, Month, Year;
  };
  for (const Parts& p : {Parts{0, 0, 1, 1900}, Parts{1, 1, 1, 1900}, Parts{31, 31, 1, 1900}, Parts{32, 1, 2, 1900},
                         Parts{59, 28, 2, 1900}, Parts{60, 29, 2, 1900}, Parts{61, 1, 3, 1900}}) {
    int day, month, year;
    ASSERT_EQ(hxDateSerialDay(p.Serial, dts1900, day), ecNone);
    ASSERT_EQ(hxDateSerialMonth(p.Serial, dts1900, month), ecNone);
    ASSERT_EQ(hxDateSerialYear(p.Serial, dts1900, year), ecNone);
    EXPECT_EQ(day, p.Day) << p.Serial;
    EXPECT_EQ(month, p.Month) << p.Serial;
    EXPECT_EQ(year, p.Year) << p.Serial;
  }
}

TEST(DateTimeMath, WeekdayMappings)
{
  // 2008-01-06 (39453) is a Sunday; the week that follows gives every weekday once.
  struct Case {
    int Type;
    int Sunday;  // the number of Sunday; the following days count on, wrapping after 7
    int Base;    // 0 for type 3, else 1
  };
  for (const Case& c : {Case{1, 1, 1}, Case{2, 7, 1}, Case{3, 6, 0}, Case{11, 7, 1}, Case{12, 6, 1}, Case{13, 5, 1},
                        Case{14, 4, 1}, Case{15, 3, 1}, Case{16, 2, 1}, Case{17, 1, 1}})
    for (int i = 0; i < 7; ++i) {
      int n = -1;
      ASSERT_EQ(hxWeekday(39453 + i, c.Type, n), ecNone);
      // Subtracting Base gives a position from 0 to 6 that can wrap with % 7. For type 2, Monday
      // is (7 - 1 + 1) % 7 + 1 = 1; for type 3 it is (6 + 1) % 7 = 0.
      EXPECT_EQ(n, (c.Sunday - c.Base + i) % 7 + c.Base) << "type " << c.Type << " day " << i;
    }
  int n;
  // These values lie just outside 1..3 and 11..17. Type 21 is valid for hxWeekNumber but not here.
  for (int type : {0, 4, 10, 18, 21})
    EXPECT_EQ(hxWeekday(39453, type, n), ecNUM) << type;
  // January 1 is always in week 1 except for ISO weeks.
  for (int year = 2005; year <= 2012; ++year)
    for (int type : {1, 2, 11, 12, 13, 14, 15, 16, 17}) {
      ASSERT_EQ(hxWeekNumber(EncodeDate(year, 1, 1), type, n), ecNone);
      EXPECT_EQ(n, 1) << year << " type " << type;
    }
  // Type 3 is a weekday numbering only; week numbers reject it.
  EXPECT_EQ(hxWeekNumber(39448, 3, n), ecNUM);
  EXPECT_EQ(hxWeekNumber(39448, 22, n), ecNUM);
}

TEST(DateTimeMath, IsoWeeks)
{
  struct Case {
    int Year, Month, Day, Week;
  };
  // An ISO week belongs to the year that holds its Thursday. Sunday 2010-01-03 therefore still
  // falls in week 53 of 2009, and Monday 2008-12-29 already in week 1 of 2009.
  for (const Case& c : {Case{2010, 1, 3, 53}, Case{2010, 1, 4, 1}, Case{2008, 12, 29, 1}, Case{2009, 12, 31, 53},
                        Case{2005, 1, 1, 53}, Case{2005, 1, 2, 53}, Case{2005, 1, 3, 1}, Case{2015, 12, 31, 53},
                        Case{2016, 1, 1, 53}, Case{2021, 1, 3, 53}, Case{2022, 1, 2, 52}, Case{2020, 12, 31, 53}}) {
    int week = 0, viaWeekNum = 0;
    ASSERT_EQ(hxIsoWeekNumber(EncodeDate(c.Year, c.Month, c.Day), week), ecNone);
    ASSERT_EQ(hxWeekNumber(EncodeDate(c.Year, c.Month, c.Day), 21, viaWeekNum), ecNone);
    EXPECT_EQ(week, c.Week) << c.Year << "-" << c.Month << "-" << c.Day;
    EXPECT_EQ(viaWeekNum, week);
  }
}

TEST(DateTimeMath, Days360Methods)
{
  struct Case {
    int Y1, M1, D1, Y2, M2, D2;
    int Us, European;
  };
  // The European method turns any day 31 into 30; the US method does so for the end date only when
  // the start day is 30 or later, and treats the last day of February as 30. From 29 January to 31
  // March that gives 61 and 62. 2008-02-28 is not the end of its month, so the US result is 30 + 3
  // = 33.
  for (const Case& c : {Case{2011, 1, 31, 2011, 3, 31, 60, 60}, Case{2011, 1, 29, 2011, 3, 31, 62, 61},
                        Case{2011, 2, 28, 2011, 3, 31, 30, 32}, Case{2008, 2, 29, 2008, 3, 31, 30, 31},
                        Case{2008, 2, 28, 2008, 3, 31, 33, 32}, Case{2011, 3, 31, 2011, 1, 31, -60, -60},
                        Case{2011, 1, 30, 2011, 12, 31, 330, 330}, Case{2011, 1, 15, 2011, 2, 15, 30, 30}}) {
    int us = 0, european = 0;
    const double start = EncodeDate(c.Y1, c.M1, c.D1), end = EncodeDate(c.Y2, c.M2, c.D2);
    ASSERT_EQ(hxDays360(start, end, false, us), ecNone);
    ASSERT_EQ(hxDays360(start, end, true, european), ecNone);
    EXPECT_EQ(us, c.Us) << c.Y1 << "-" << c.M1 << "-" << c.D1 << " .. " << c.Y2 << "-" << c.M2 << "-" << c.D2;
    EXPECT_EQ(european, c.European) << c.Y1 << "-" << c.M1 << "-" << c.D1;
  }
  int n;
  ASSERT_EQ(hxDays360(1, 2, false, n), ecNone);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(hxDays360(0, 31, false, n), ecNone);  // date value 0 counts one day more
  EXPECT_EQ(n, 31);
}

TEST(DateTimeMath, WeekendCodesAndMasks)
{
  // 2008-01-07 (39454) is a Monday: the ISO numbers of the week 39454..39460 are 1..7.
  struct Case {
    int Code;
    const char* Days;  // ISO days that are weekend days, as a mask Monday first
  };
  // Codes 1 to 7 are pairs of adjacent days, each pair starting one day later than the one before;
  // 11 to 17 are single days from Sunday to Saturday.
  for (const Case& c : {Case{1, "0000011"}, Case{2, "1000001"}, Case{3, "1100000"}, Case{4, "0110000"},
                        Case{5, "0011000"}, Case{6, "0001100"}, Case{7, "0000110"}, Case{11, "0000001"},
                        Case{12, "1000000"}, Case{13, "0100000"}, Case{14, "0010000"}, Case{15, "0001000"},
                        Case{16, "0000100"}, Case{17, "0000010"}}) {
    ThxWeekendDays fromCode, fromMask;
    ASSERT_TRUE(hxWeekendFromCode(c.Code, fromCode)) << c.Code;
    ASSERT_TRUE(hxWeekendFromMask(QString::fromLatin1(c.Days), fromMask));
    EXPECT_EQ(fromCode.Count, QString::fromLatin1(c.Days).count(u'1')) << c.Code;
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(fromCode.IsWeekend(39454 + i), c.Days[i] == '1') << "code " << c.Code << " day " << i + 1;
      EXPECT_EQ(fromMask.IsWeekend(39454 + i), c.Days[i] == '1');
    }
  }
  ThxWeekendDays weekend;
  for (int code : {0, 8, 10, 18, -1})
    EXPECT_FALSE(hxWeekendFromCode(code, weekend)) << code;
  // A mask needs exactly seven characters, each 0 or 1.
  for (const char* mask : {"000001", "00000111", "0000012", "000 011", ""})
    EXPECT_FALSE(hxWeekendFromMask(QString::fromLatin1(mask), weekend)) << mask;
}

TEST(DateTimeMath, WorkingDays)
{
  ThxWeekendDays weekend;
  hxWeekendFromCode(1, weekend);
  int n = 0;
  // A holiday on a weekend day is not subtracted, the same holiday twice only once.
  std::vector<double> holidays{39449, 39452, 39449};
  hxNormalizeHolidays(holidays);
  ASSERT_EQ(holidays.size(), 2u);
  // January 2008 has 23 weekdays. 39449 is a Wednesday and is subtracted, 39452 is a Saturday and
  // is not, which leaves 22. Swapped dates only change the sign.
  ASSERT_EQ(hxNetworkDays(39448, 39478, weekend, &holidays, n), ecNone);
  EXPECT_EQ(n, 22);
  ASSERT_EQ(hxNetworkDays(39478, 39448, weekend, &holidays, n), ecNone);
  EXPECT_EQ(n, -22);
  ThxWeekendDays everyDay;
  hxWeekendFromMask(QStringLiteral("1111111"), everyDay);
  ASSERT_EQ(hxNetworkDays(39448, 39478, everyDay, nullptr, n), ecNone);
  EXPECT_EQ(n, 0);
  double d = 0;
  // With no working day in the week there is nothing to land on, so this is an error, whereas
  // counting working days simply gives 0.
  EXPECT_EQ(hxWorkday(39448, 5, everyDay, nullptr, d), ecValue);
  // -1.5 days go two working days back: Tuesday 2008-01-01 to Friday 2007-12-28.
  ASSERT_EQ(hxWorkday(39448, -1.5, weekend, nullptr, d), ecNone);
  // Monday 39447 is the first step back, the weekend 39446 and 39445 is skipped, and Friday 39444
  // is the second.
  EXPECT_EQ(d, 39444);
  // NETWORKDAYS and WORKDAY agree on every span.
  for (int days = 1; days < 40; ++days) {
    ASSERT_EQ(hxWorkday(39448, days, weekend, &holidays, d), ecNone);
    // hxWorkday does not count its start day but hxNetworkDays counts both ends, so the span
    // begins one day later. For days = 1 the holiday 39449 is passed over and both agree on 39450.
    ASSERT_EQ(hxNetworkDays(39449, d, weekend, &holidays, n), ecNone);
    EXPECT_EQ(n, days) << days;
  }
  // Far beyond the date range: an error, quickly.
  EXPECT_EQ(hxWorkday(39448, 1e12, weekend, nullptr, d), ecNUM);
  // Added as calendar days this would still fall before the year 10000, but 2900000 working days
  // are 580000 weeks, or 4060000 days, which go past it.
  EXPECT_EQ(hxWorkday(39448, 2900000, weekend, nullptr, d), ecNUM);
  EXPECT_EQ(hxNetworkDays(39448, 1e12, weekend, nullptr, n), ecNUM);
}

TEST(DateTimeMath, YearFractionIsSymmetricAndChecksTheBasis)
{
  for (int basis = 0; basis <= 4; ++basis) {
    double a = 0, b = 0;
    ASSERT_EQ(hxYearFrac(39448, 40000, basis, a), ecNone);
    ASSERT_EQ(hxYearFrac(40000, 39448, basis, b), ecNone);
    EXPECT_EQ(a, b) << basis;
    // Both results start at 0 and would be equal if neither call stored anything; this rules that
    // out.
    EXPECT_GT(a, 0);
  }
  double r;
  EXPECT_EQ(hxYearFrac(39448, 40000, 5, r), ecNUM);
  EXPECT_EQ(hxYearFrac(39448, 40000, -1, r), ecNUM);
}
