// The date and time category: DATE, DATEVALUE, DAY, DAYS, DAYS360, EDATE, EOMONTH, HOUR,
// ISOWEEKNUM, MINUTE, MONTH, NETWORKDAYS(.INTL), NOW, SECOND, TIME, TIMEVALUE, TODAY, WEEKDAY,
// WEEKNUM, WORKDAY(.INTL), YEAR and YEARFRAC.
#include "platform/core/date_time.h"
#include "spreadsheet/formulas/functions/date_time_math.h"
#include "spreadsheet/formulas/functions/function_arguments.h"
#include "spreadsheet/formulas/functions/function_categories.h"

#include <QDateTime>

#include <cmath>

using namespace hxArguments;

// The holiday list that the enumeration of a holidays argument fills.
class ThxExtractHolidaysHelper : public ThxSpreadSheetForEachData {
public:
  // Keeps references to the list and the settings and a copy of the date system, so the list and
  // the settings must outlive the helper. ReadHolidays meets this by making the helper a local
  // that serves one enumeration.
  ThxExtractHolidaysHelper(std::vector<double>& AList, ThxSpreadSheetDateTimeSystem ADateTimeSystem,
                           const ThxSpreadSheetFormatSettings& ASettings)
    : DateList(AList), DateTimeSystem(ADateTimeSystem), Settings(ASettings) {}

  // The caller's list, to which HolidayCallBack appends; it holds dates on the internal date
  // scale, not workbook serials.
  std::vector<double>& DateList;
  // Needed to convert numeric holidays, which are serials of the workbook's own system.
  ThxSpreadSheetDateTimeSystem DateTimeSystem;
  // Used to parse holidays given as text.
  const ThxSpreadSheetFormatSettings& Settings;
};

namespace {

// Folds every setting other than dts1904 into dts1900, so the code below has two cases to
// consider.
ThxSpreadSheetDateTimeSystem SystemOf(ThxSpreadSheetFormulaResult& AResult)
{
  return AResult.FormatSettings().DateTimeSystem() == dts1904 ? dts1904 : dts1900;
}

// Turns the code returned by a date helper into the result's error. ecNone leaves the result
// untouched and gives true, so calls can be chained with && after the argument reads and a value
// is added only when the whole chain succeeded.
bool Check(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaErrorCode ACode)
{
  if (ACode != ecNone)
    AResult.SetError(ACode);
  return ACode == ecNone;
}

// The local date reading of DAY, WEEKDAY and WEEKNUM: a number is a serial (AIsSerial), a text a
// date (its date value, lowered by the 1900 day-60 rule when AApplyDay60).
bool ReadLocalDate(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AWithoutBoolean,
                   bool AApplyDay60, double& AValue, bool& AIsSerial)
{
  // The original value is kept beside the converted copy, because the text reading below needs it
  // when the numeric conversion fails.
  Variant value;
  bool canConvert = false;
  if (!AResult.ExtractParameter(value, canConvert, AParams, 0))
    return false;
  const ThxSpreadSheetDateTimeSystem system = SystemOf(AResult);
  Variant number = value;
  // Numbers are tried first and returned as raw serials, without conversion to the internal scale;
  // AIsSerial tells the caller that this is still to be done.
  if (AResult.ConvertToNumeric(number, canConvert, AWithoutBoolean)) {
    AValue = number.ToDouble();
    AIsSerial = true;
    return true;
  }
  // Only a text that parses as a date is left to accept. In the 1904 system a date before that
  // system's start has no serial and gives #VALUE! as well.
  double date;
  if (value.Kind() != vkString || !TryTextToDateValue(value.ToString(), AResult.FormatSettings(), date) ||
      (system == dts1904 && date < hxSpreadSheet1904DateOffset)) {
    AResult.SetError(ecValue);
    return false;
  }
  // Clears the error that the failed numeric conversion may have left, since the text was read
  // successfully.
  AResult.SetError(ecNone);
  // In the 1900 system a date value of 60 becomes 59 while 61 stays 61; the 1904 system has no
  // such shift.
  AValue = AApplyDay60 && system != dts1904 && date <= 60 ? date - 1 : date;
  AIsSerial = false;
  return true;
}

// Takes a date on the internal scale and converts it to the workbook's system. A value that is
// already a serial must not come through here, or it would be converted twice; FnDATE adds its
// serial directly for that reason.
void PushSerial(ThxSpreadSheetFormulaResult& AResult, double ADateValue)
{
  AResult.AddDateTimeValue(hxSpreadSheetDateTimeToSystem(SystemOf(AResult), ADateValue));
}

// The reads run left to right and stop at the first failure, so the parts are used only once all
// three are set. hxDateSerialFromParts is given the date system and returns a finished serial.
void FnDATE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double y, m, d, serial = 0;
  if (ReadNumber(AResult, AParams, 0, y) && ReadNumber(AResult, AParams, 1, m) && ReadNumber(AResult, AParams, 2, d) &&
      Check(AResult, hxDateSerialFromParts(y, m, d, SystemOf(AResult), serial)))
    AResult.AddDateTimeValue(serial);
}

void FnDATEVALUE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double value;
  if (!ReadDateOnly(AResult, AParams, 0, value))
    return;
  // Drops the time of day, so the limits below compare whole days.
  value = std::trunc(value);
  const ThxSpreadSheetDateTimeSystem system = SystemOf(AResult);
  // The order of the branches matters. Date values up to 1, and those before the start of the 1904
  // system, are #VALUE!. In the 1900 system values from 2 to 60 are then lowered by one, so 2
  // gives 1 and 60 gives 59, and from 61 on the usual conversion applies.
  if (value <= 1 || (system == dts1904 && value < hxSpreadSheet1904DateOffset))
    AResult.SetError(ecValue);
  else if (system != dts1904 && value < 61)
    AResult.AddValue(value - 1);
  else
    PushSerial(AResult, value);
}

// Asks ReadLocalDate not to apply the day-60 rule: a text date is decoded by the calendar, and
// lowering it by one would return the day before the one written.
void FnDAY(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double value;
  bool isSerial;
  if (!ReadLocalDate(AResult, AParams, false, false, value, isSerial))
    return;
  int day = 0;
  // A serial needs the helper that knows the workbook's system, and that helper can fail; a parsed
  // text is already on the scale DecodeDate takes.
  if (isSerial) {
    if (Check(AResult, hxDateSerialDay(value, SystemOf(AResult), day)))
      AResult.AddValue(day);
  } else
    AResult.AddValue(DecodeDate(value).Day);
}

// MONTH and YEAR read the date as a serial-scale value: numbers as they are, text dates with the
// day-60 rule; both helpers convert from the workbook's system themselves.
bool ReadSerialScale(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, double& ASerial)
{
  double value;
  if (!ReadDateValue(AResult, AParams, 0, false, value))
    return false;
  // ReadDateValue yields the internal scale, so the value is brought back to a serial, which is
  // what the month and year helpers take.
  ASerial = hxSpreadSheetDateTimeToSystem(SystemOf(AResult), value);
  return true;
}

// The month is added only when both the read and the helper succeed; otherwise the result keeps
// the error and the initial 0 is never shown.
void FnMONTH(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double serial;
  int month = 0;
  if (ReadSerialScale(AResult, AParams, serial) && Check(AResult, hxDateSerialMonth(serial, SystemOf(AResult), month)))
    AResult.AddValue(month);
}

void FnYEAR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double serial;
  int year = 0;
  if (ReadSerialScale(AResult, AParams, serial) && Check(AResult, hxDateSerialYear(serial, SystemOf(AResult), year)))
    AResult.AddValue(year);
}

// The end date is the first argument. Each date is truncated before the subtraction, so times of
// day do not count: 12.1 and 10.9 give 12 - 10 = 2, not 1.2.
void FnDAYS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double end, start;
  if (ReadDateValue(AResult, AParams, 0, false, end) && ReadDateValue(AResult, AParams, 1, false, start))
    PushNumber(AResult, std::trunc(end) - std::trunc(start));
}

// The common body of HOUR, MINUTE and SECOND, which differ only in the part they request.
void TimePart(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, ThxTimePart APart)
{
  double value;
  int n = 0;
  if (ReadDateValue(AResult, AParams, 0, false, value) && Check(AResult, hxTimePart(value, APart, n)))
    AResult.AddValue(n);
}

void FnHOUR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { TimePart(AResult, AParams, tpHour); }
void FnMINUTE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { TimePart(AResult, AParams, tpMinute); }
void FnSECOND(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { TimePart(AResult, AParams, tpSecond); }

// The fraction of a day is added as a plain number, not through AddDateTimeValue as DATE does with
// its serial.
void FnTIME(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double h, m, s, t = 0;
  if (ReadNumber(AResult, AParams, 0, h) && ReadNumber(AResult, AParams, 1, m) && ReadNumber(AResult, AParams, 2, s) &&
      Check(AResult, hxTimeFromParts(h, m, s, t)))
    AResult.AddValue(t);
}

void FnTIMEVALUE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double value;
  // Subtracting the floor leaves a fraction from 0 up to but not including 1: 45000.75 gives 0.75,
  // and -1.25 also gives 0.75, where truncation would give -0.25.
  if (ReadDateOnly(AResult, AParams, 0, value))
    AResult.AddValue(value - std::floor(value));
}

double CurrentDateTime()
{
  // The local clock is read once and both parts come from that reading. Two readings could fall on
  // either side of midnight and pair one day's date with the other day's time.
  const QDateTime now = QDateTime::currentDateTime();
  TDateTime date = 0, time = 0;
  TryEncodeDate(now.date().year(), now.date().month(), now.date().day(), date);
  TryEncodeTime(now.time().hour(), now.time().minute(), now.time().second(), now.time().msec(), time);
  return date + time;
}

void FnNOW(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken*) { PushSerial(AResult, CurrentDateTime()); }
void FnTODAY(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken*)
{
  // The floor removes the time of day before the conversion, so TODAY is a whole day.
  PushSerial(AResult, std::floor(CurrentDateTime()));
}

// The common body of EDATE and EOMONTH; AEndOfMonth is passed on to hxAddMonths, which does the
// month arithmetic.
void AddMonths(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AEndOfMonth)
{
  if (!IsPresent(AResult, AParams, 0) || !IsPresent(AResult, AParams, 1)) {
    // A missing argument is #N/A, but an error already on the result is kept.
    if (AResult.Validate())
      AResult.SetError(ecNA);
    return;
  }
  double start, months, value = 0;
  // The start date is read first, so its error is the one reported when both arguments are bad.
  if (ReadDateValue(AResult, AParams, 0, true, start) && ReadNumberWithoutBoolean(AResult, AParams, 1, months) &&
      Check(AResult, hxAddMonths(start, months, AEndOfMonth, value)))
    PushSerial(AResult, value);
}

void FnEDATE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { AddMonths(AResult, AParams, false); }
void FnEOMONTH(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { AddMonths(AResult, AParams, true); }

void FnWEEKDAY(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double value, type;
  bool isSerial;
  int n = 0;
  if (!ReadLocalDate(AResult, AParams, false, true, value, isSerial) || !ReadNumberDef(AResult, AParams, 1, 1, 0, type))
    return;
  // Only a serial needs converting; a text date came back on the internal scale already.
  if (isSerial)
    value = hxSpreadSheetDateTimeFromSystem(SystemOf(AResult), value);
  // The type is truncated and limited before the cast, because casting a double outside the range
  // of int is undefined. 2.9 becomes 2, 1e12 becomes 100 and -7 becomes -1; which types are valid
  // is left to hxWeekday.
  if (Check(AResult, hxWeekday(std::trunc(value), int(std::clamp(std::trunc(type), -1.0, 100.0)), n)))
    AResult.AddValue(n);
}

// Works like FnWEEKDAY, except that both arguments are read with the variants that do not take
// Booleans.
void FnWEEKNUM(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double value, type;
  bool isSerial;
  int n = 0;
  if (!ReadLocalDate(AResult, AParams, true, true, value, isSerial) ||
      !ReadNumberDefWithoutBoolean(AResult, AParams, 1, 1, type))
    return;
  if (isSerial)
    value = hxSpreadSheetDateTimeFromSystem(SystemOf(AResult), value);
  // The same limiting as in FnWEEKDAY keeps the cast defined for huge types; hxWeekNumber judges
  // the limited value.
  if (Check(AResult, hxWeekNumber(std::trunc(value), int(std::clamp(std::trunc(type), -1.0, 100.0)), n)))
    AResult.AddValue(n);
}

// Unlike WEEKDAY and WEEKNUM, hands the date over with its time of day still in it.
void FnISOWEEKNUM(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double value;
  int n = 0;
  if (ReadDateValue(AResult, AParams, 0, false, value) && Check(AResult, hxIsoWeekNumber(value, n)))
    AResult.AddValue(n);
}

// A DAYS360 date: a date, else a Boolean as serial 0 or 1.
bool ReadDays360Date(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, double& AValue)
{
  if (ReadDateValue(AResult, AParams, AIndex, true, AValue))
    return true;
  Variant value;
  // The failed date reading may have left an error, which must go before the argument is read a
  // second time as a plain value.
  AResult.SetError(ecNone);
  if (!AResult.ExtractParameter(value, AParams, AIndex))
    return false;
  // Anything but a Boolean was already refused as a date, so it ends as #VALUE!.
  if (value.Kind() != vkBoolean) {
    AResult.SetError(ecValue);
    return false;
  }
  // TRUE is serial 1 and FALSE serial 0 of the workbook's system, converted so that the caller
  // gets the same scale as from ReadDateValue.
  AValue = hxSpreadSheetDateTimeFromSystem(SystemOf(AResult), value.ToBoolean() ? 1 : 0);
  return true;
}

// The third argument is compared with zero without truncation, so 0.5 selects the same method as
// 1.
void FnDAYS360(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double start, end, method;
  int n = 0;
  if (ReadDays360Date(AResult, AParams, 0, start) && ReadDays360Date(AResult, AParams, 1, end) &&
      ReadNumberDef(AResult, AParams, 2, 0, 0, method) && Check(AResult, hxDays360(start, end, method != 0, n)))
    AResult.AddValue(n);
}

// The basis is truncated and limited to -1 to 5 before the cast: 4.9 becomes 4, 7 becomes 5 and -3
// becomes -1. The values just outside 0 to 4 let hxYearFrac tell a bad basis from a good one.
void FnYEARFRAC(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double start, end, basis, r = 0;
  if (ReadDateValue(AResult, AParams, 0, true, start) && ReadDateValue(AResult, AParams, 1, true, end) &&
      ReadNumberDefWithoutBoolean(AResult, AParams, 2, 0, basis) &&
      Check(AResult, hxYearFrac(start, end, int(std::clamp(std::trunc(basis), -1.0, 5.0)), r)))
    AResult.AddValue(r);
}

bool HolidayCallBack(const Variant& AValue, bool /*ACanConvertStrToNumber*/, ThxSpreadSheetFormulaErrorCode& AErrorCode,
                     const ThxSpreadSheetCellPosition*, ThxSpreadSheetForEachData* AData)
{
  // The cast is unchecked, so this callback must be enumerated with a ThxExtractHolidaysHelper and
  // no other data type.
  auto* helper = static_cast<ThxExtractHolidaysHelper*>(AData);
  if (AErrorCode != ecNone)
    return false;
  // Blank cells are skipped before any type test, so a holiday range may contain gaps.
  if (AValue.IsEmpty() || AValue.IsNull())
    return true;
  double date;
  // A Boolean is kept out of the numeric branch and, not being a text either, ends as #VALUE!
  // below.
  if (AValue.IsNumeric() && AValue.Kind() != vkBoolean)
    date = hxSpreadSheetDateTimeFromSystem(helper->DateTimeSystem, AValue.ToDouble());
  else if (!(AValue.IsString() && TryTextToDateValue(AValue.ToString(), helper->Settings, date))) {
    AErrorCode = ecValue;
    return false;
  }
  // Adds each date once. The comparison is exact, so 45000 and 45000.5 both enter the list here.
  if (std::find(helper->DateList.begin(), helper->DateList.end(), date) == helper->DateList.end())
    helper->DateList.push_back(date);
  return true;
}

bool ReadHolidays(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                  std::vector<double>& AList)
{
  ThxExtractHolidaysHelper helper(AList, SystemOf(AResult), AResult.FormatSettings());
  AResult.ForEach(ThxSpreadSheetFormulaResult::GetParam(AParams, AIndex), &HolidayCallBack, &helper);
  // Whatever error the enumeration met, the caller sees #VALUE!.
  if (!AResult.Validate()) {
    AResult.SetError(ecValue);
    return false;
  }
  // Runs after the whole list is read and before the day counting uses it.
  hxNormalizeHolidays(AList);
  return true;
}

bool ReadWeekend(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AIntl,
                 ThxWeekendDays& AWeekend)
{
  // Set before any return, so the plain forms and a call without a third argument have a defined
  // weekend.
  hxWeekendFromCode(1, AWeekend);
  if (!AIntl || ThxSpreadSheetFormulaResult::GetParamsCount(AParams) <= 2)
    return true;
  Variant value;
  if (!AResult.ExtractParameterDef(value, Variant(1), Variant(1), AParams, 2))
    return false;
  // Text is handled before the numeric conversion, since a mask such as 0000011 could otherwise be
  // read as the number 11. A bad mask is #VALUE!, while a bad code below is #NUM!.
  if (value.IsString()) {
    if (!hxWeekendFromMask(value.ToString(), AWeekend)) {
      AResult.SetError(ecValue);
      return false;
    }
    return true;
  }
  Variant number = value;
  if (!AResult.ConvertToNumeric(number, true, false))
    return false;
  const double code = std::trunc(number.ToDouble());
  // The range test comes before the cast to int, and its negated form also refuses NaN. A code of
  // 11.7 is looked up as 11; 150 is #NUM! without a lookup.
  if (!(std::fabs(code) < 100) || !hxWeekendFromCode(int(code), AWeekend)) {
    AResult.SetError(ecNUM);
    return false;
  }
  return true;
}

// The weekend (given only to the .INTL forms) and the optional holidays after the first two
// arguments.
bool ReadWeekendAndHolidays(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AIntl,
                            ThxWeekendDays& AWeekend, std::vector<double>& AHolidays, bool& AHasHolidays)
{
  if (!ReadWeekend(AResult, AParams, AIntl, AWeekend))
    return false;
  // The holidays are the last argument: index 2 of three in the plain forms, index 3 of four in
  // the .INTL forms. An .INTL call with three arguments has a weekend but no holidays.
  AHasHolidays = ThxSpreadSheetFormulaResult::GetParamsCount(AParams) == (AIntl ? 4 : 3);
  return !AHasHolidays || ReadHolidays(AResult, AParams, AIntl ? 3 : 2, AHolidays);
}

void NetworkDays(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AIntl)
{
  double start, end;
  if (!ReadDateValue(AResult, AParams, 0, true, start) || !ReadDateValue(AResult, AParams, 1, true, end))
    return;
  ThxWeekendDays weekend;
  std::vector<double> holidays;
  bool hasHolidays = false;
  if (!ReadWeekendAndHolidays(AResult, AParams, AIntl, weekend, holidays, hasHolidays))
    return;
  int n = 0;
  // Null stands for no holidays argument; otherwise the pointer is to the local list, which lives
  // through the call.
  if (Check(AResult, hxNetworkDays(start, end, weekend, hasHolidays ? &holidays : nullptr, n)))
    AResult.AddValue(n);
}

void FnNETWORKDAYS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { NetworkDays(AResult, AParams, false); }
void FnNETWORKDAYSINTL(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { NetworkDays(AResult, AParams, true); }

void Workday(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AIntl)
{
  // As in AddMonths, a missing start or day count is #N/A unless an error is already set.
  if (!IsPresent(AResult, AParams, 0) || !IsPresent(AResult, AParams, 1)) {
    if (AResult.Validate())
      AResult.SetError(ecNA);
    return;
  }
  double start, days;
  if (!ReadDateValue(AResult, AParams, 0, true, start) || !ReadNumberWithoutBoolean(AResult, AParams, 1, days))
    return;
  ThxWeekendDays weekend;
  std::vector<double> holidays;
  bool hasHolidays = false;
  if (!ReadWeekendAndHolidays(AResult, AParams, AIntl, weekend, holidays, hasHolidays))
    return;
  double d = 0;
  if (!Check(AResult, hxWorkday(start, days, weekend, hasHolidays ? &holidays : nullptr, d)))
    return;
  // Counting back can pass the start of the date system. The check is made on the serial, not the
  // internal date, so a serial of 0 or -3 is #NUM!; the negated comparison catches NaN too.
  if (!(hxSpreadSheetDateTimeToSystem(SystemOf(AResult), d) > 0))
    AResult.SetError(ecNUM);
  else
    PushSerial(AResult, d);
}

void FnWORKDAY(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Workday(AResult, AParams, false); }
void FnWORKDAYINTL(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Workday(AResult, AParams, true); }

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GDateTimeRows[] = {
  {{"sfnDate", QStringLiteral("DATE")}, FnDATE, 65, {fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnDateDescription", QStringLiteral("Returns the serial number of a particular date.")}},
  {{"sfnDateValue", QStringLiteral("DATEVALUE")}, FnDATEVALUE, 140, {fpkValue}, frkValue, 0, true,
   {"sfnDateValueDescription", QStringLiteral("Converts a date in the form of text to a serial number.")}},
  {{"sfnDay", QStringLiteral("DAY")}, FnDAY, 67, {fpkValue}, frkValue, 0, true,
   {"sfnDayDescription", QStringLiteral("Returns the day of a date, represented by a serial number; the day is an integer ranging from 1 to 31.")}},
  {{"sfnDays", QStringLiteral("DAYS")}, FnDAYS, 255, {fpkValue, fpkValue}, frkValue, 1, true,
   {"sfnDaysDescription", QStringLiteral("Returns the number of days between two dates.")}},
  {{"sfnDays360", QStringLiteral("DAYS360")}, FnDAYS360, 220, {fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnDays360Description", QStringLiteral("Returns the number of days between two dates based on a 360-day year.")}},
  {{"sfnEDate", QStringLiteral("EDATE")}, FnEDATE, 255, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnEDateDescription", QStringLiteral("Returns the serial number of the date that is the indicated number of months before or after the start date.")}},
  {{"sfnEOMonth", QStringLiteral("EOMONTH")}, FnEOMONTH, 255, {fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnEOMonthDescription", QStringLiteral("Returns the serial number for the last day of the month that is the indicated number of months before or after the start date.")}},
  {{"sfnHour", QStringLiteral("HOUR")}, FnHOUR, 71, {fpkValue}, frkValue, 0, true,
   {"sfnHourDescription", QStringLiteral("Returns the hour of a time value as an integer ranging from 0 to 23.")}},
  {{"sfnIsoWeekNum", QStringLiteral("ISOWEEKNUM")}, FnISOWEEKNUM, 255, {fpkValue}, frkValue, 1, true,
   {"sfnIsoWeekNumDescription", QStringLiteral("Returns the number of the ISO week of the year for a given date.")}},
  {{"sfnMinute", QStringLiteral("MINUTE")}, FnMINUTE, 72, {fpkValue}, frkValue, 0, true,
   {"sfnMinuteDescription", QStringLiteral("Returns the minutes of a time value as an integer ranging from 0 to 59.")}},
  {{"sfnMonth", QStringLiteral("MONTH")}, FnMONTH, 68, {fpkValue}, frkValue, 0, true,
   {"sfnMonthDescription", QStringLiteral("Returns the month of a date as an integer ranging from 1 (January) to 12 (December).")}},
  {{"sfnNetworkDays", QStringLiteral("NETWORKDAYS")}, FnNETWORKDAYS, 255, {fpkValue, fpkValue, fpkNonRequiredArray}, frkValue, 0, true,
   {"sfnNetworkDaysDescription", QStringLiteral("Returns the number of whole working days between two dates.")}},
  {{"sfnNetworkDays_Intl", QStringLiteral("NETWORKDAYS.INTL")}, FnNETWORKDAYSINTL, 255, {fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredArray}, frkValue, 0, true,
   {"sfnNetworkDays_IntlDescription", QStringLiteral("Returns the number of whole working days between two dates, with parameters that indicate which and how many days are weekend days.")}},
  {{"sfnNow", QStringLiteral("NOW")}, FnNOW, 74, {}, frkValue, 0, true,
   {"sfnNowDescription", QStringLiteral("Returns the serial number of the current date and time.")}},
  {{"sfnSecond", QStringLiteral("SECOND")}, FnSECOND, 73, {fpkValue}, frkValue, 0, true,
   {"sfnSecondDescription", QStringLiteral("Returns the seconds of a time value as an integer ranging from 0 to 59.")}},
  {{"sfnTime", QStringLiteral("TIME")}, FnTIME, 66, {fpkValue, fpkValue, fpkValue}, frkValue, 0, true,
   {"sfnTimeDescription", QStringLiteral("Returns the decimal number for a particular time.")}},
  {{"sfnTimeValue", QStringLiteral("TIMEVALUE")}, FnTIMEVALUE, 141, {fpkValue}, frkValue, 0, true,
   {"sfnTimeValueDescription", QStringLiteral("Converts a time in the form of text to a decimal number.")}},
  {{"sfnToday", QStringLiteral("TODAY")}, FnTODAY, 221, {}, frkValue, 0, true,
   {"sfnTodayDescription", QStringLiteral("Returns the serial number of the current date.")}},
  {{"sfnWeekDay", QStringLiteral("WEEKDAY")}, FnWEEKDAY, 70, {fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnWeekDayDescription", QStringLiteral("Returns the day of the week corresponding to a date, as an integer ranging from 1 (Sunday) to 7 (Saturday) by default.")}},
  {{"sfnWeekNum", QStringLiteral("WEEKNUM")}, FnWEEKNUM, 255, {fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnWeekNumDescription", QStringLiteral("Returns the number of the week of the year for a given date.")}},
  {{"sfnWorkDay", QStringLiteral("WORKDAY")}, FnWORKDAY, 255, {fpkValue, fpkValue, fpkNonRequiredArray}, frkValue, 0, true,
   {"sfnWorkDayDescription", QStringLiteral("Returns the serial number of the date before or after a specified number of working days.")}},
  {{"sfnWorkDay_Intl", QStringLiteral("WORKDAY.INTL")}, FnWORKDAYINTL, 255, {fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredArray}, frkValue, 0, true,
   {"sfnWorkDay_IntlDescription", QStringLiteral("Returns the serial number of the date before or after a specified number of working days, with parameters that indicate which and how many days are weekend days.")}},
  {{"sfnYear", QStringLiteral("YEAR")}, FnYEAR, 69, {fpkValue}, frkValue, 0, true,
   {"sfnYearDescription", QStringLiteral("Returns the year of a date as an integer in the range 1900-9999.")}},
  {{"sfnYearFrac", QStringLiteral("YEARFRAC")}, FnYEARFRAC, 255, {fpkValue, fpkValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnYearFracDescription", QStringLiteral("Returns the fraction of the year represented by the number of whole days between two dates.")}},
};

}  // namespace

// Gives the table of this category to whoever registers or lists its functions. The procedures
// have internal linkage, so outside this file they are reached through these rows.
const ThxSpreadSheetFunctionFamily& hxSpreadSheetDateTimeFunctions()
{
  // Built once, on the first call, and the same object is returned afterwards; callers may keep
  // the reference.
  static const ThxSpreadSheetFunctionFamily family{ftDateTime, GDateTimeRows};
  return family;
}
