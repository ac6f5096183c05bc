// Calendar arithmetic under the date and time worksheet functions.
//
// A date value counts days from 1899-12-30 with the time of day as the fraction (1900-01-01 is 2).
// A serial is what formulas see: in the 1900 system the serials 1 to 60 stand for 1900-01-01 to
// the nonexistent 1900-02-29, so a real date before 1900-03-01 has the serial "date value - 1";
// later serials equal their date values. In the 1904 system the serial is the date value - 1462.
//
// Plain functions without state. Those that can fail return ecNone and set their result, or return
// the error code and leave the result alone. Dates outside the platform's range (years 1 to 9999)
// give ecNUM. Every loop is bounded by that range, whatever the arguments.
#pragma once

#include "platform/core/date_time.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QString>

#include <vector>

// The weekend days of the working-day functions, by ISO day number (Monday = 1 ... Sunday = 7).
struct ThxWeekendDays {
  bool Days[8] = {};
  int Count = 0;  // weekend days per week

  bool IsWeekend(double ADateValue) const;
};

// Weekend codes 1 to 7 (two days: Saturday and Sunday, Sunday and Monday, ... Friday and
// Saturday) and 11 to 17 (one day: Sunday, Monday, ... Saturday); false for any other code.
bool hxWeekendFromCode(int ACode, ThxWeekendDays& AWeekend);
// A text of exactly seven "0" and "1" characters, Monday first; "1" is a weekend day.
bool hxWeekendFromMask(const QString& AMask, ThxWeekendDays& AWeekend);

// Monday = 1 ... Sunday = 7.
int hxIsoDayOfWeek(double ADateValue);
// Gregorian leap years and 1900.
bool hxIsSpreadsheetLeapYear(int AYear);

// DATE: the three arguments truncated; a year below 1900 has 1900 added; months and days out of
// range roll over. The serial of the workbook's system; ecNUM before 1899-12-31 (1904-01-01 in
// the 1904 system) and after 9999-12-31.
ThxSpreadSheetFormulaErrorCode hxDateSerialFromParts(double AYear, double AMonth, double ADay,
                                                     ThxSpreadSheetDateTimeSystem ASystem, double& ASerial);
// TIME: the fraction of a day of hour:minute:second (24 hours and more wrap); ecNUM when the total
// is negative.
ThxSpreadSheetFormulaErrorCode hxTimeFromParts(double AHour, double AMinute, double ASecond, double& AResult);

// DAY, MONTH and YEAR of a serial in the given system, the serials 1 to 60 of the 1900 system
// counting the 29th of February 1900 (serial 0 is day 0 of January 1900). ecNUM for a negative or
// out-of-range serial.
ThxSpreadSheetFormulaErrorCode hxDateSerialDay(double ASerial, ThxSpreadSheetDateTimeSystem ASystem, int& AResult);
ThxSpreadSheetFormulaErrorCode hxDateSerialMonth(double ASerial, ThxSpreadSheetDateTimeSystem ASystem, int& AResult);
ThxSpreadSheetFormulaErrorCode hxDateSerialYear(double ASerial, ThxSpreadSheetDateTimeSystem ASystem, int& AResult);

// HOUR, MINUTE and SECOND of a date value's time of day (milliseconds dropped); ecNUM when negative.
enum ThxTimePart { tpHour, tpMinute, tpSecond };
ThxSpreadSheetFormulaErrorCode hxTimePart(double ADateValue, ThxTimePart APart, int& AResult);

// WEEKDAY of a date value with the return types 1, 2, 3 and 11 to 17 (else ecNUM).
ThxSpreadSheetFormulaErrorCode hxWeekday(double ADateValue, int AReturnType, int& AResult);
// WEEKNUM with the return types 1, 2, 11 to 17 and 21 (ISO) (else ecNUM).
ThxSpreadSheetFormulaErrorCode hxWeekNumber(double ADateValue, int AReturnType, int& AResult);
// The ISO week of a date value: week 1 holds the year's first Thursday.
ThxSpreadSheetFormulaErrorCode hxIsoWeekNumber(double ADateValue, int& AResult);

// DAYS360 of two date values by the US (NASD) or the European method.
ThxSpreadSheetFormulaErrorCode hxDays360(double AStart, double AEnd, bool AEuropean, int& AResult);
// YEARFRAC of two date values in the bases 0 (30/360 US), 1 (actual/actual), 2 (actual/360),
// 3 (actual/365) and 4 (30/360 European); other bases give ecNUM. The order of the dates does
// not matter.
ThxSpreadSheetFormulaErrorCode hxYearFrac(double AStart, double AEnd, int ABasis, double& AResult);

// EDATE and EOMONTH of a date value: the month addition clamps the day to the target month; for
// the end of month the result is that month's last day. Results are date values.
ThxSpreadSheetFormulaErrorCode hxAddMonths(double ADateValue, double AMonths, bool AEndOfMonth, double& AResult);

// A holiday list as the working-day functions use it: without repetitions, ascending.
void hxNormalizeHolidays(std::vector<double>& AHolidays);

// NETWORKDAYS of two date values (both included; negative when AEnd lies before AStart), less the
// holidays that lie between them and are no weekend days. AHolidays must be normalized.
ThxSpreadSheetFormulaErrorCode hxNetworkDays(double AStart, double AEnd, const ThxWeekendDays& AWeekend,
                                             const std::vector<double>* AHolidays, int& AResult);
// WORKDAY: the date value ADays working days (rounded toward minus infinity) after or before
// AStart, skipping weekend days and holidays. ecValue when every day is a weekend day; ecNUM when
// the result leaves the date range. Holidays normalized or null.
ThxSpreadSheetFormulaErrorCode hxWorkday(double AStart, double ADays, const ThxWeekendDays& AWeekend,
                                         const std::vector<double>* AHolidays, double& AResult);
