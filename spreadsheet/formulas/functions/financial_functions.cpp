// The financial category: the annuity functions FV, IPMT, NPER, PMT, PPMT and PV and the net
// present value NPV. The category's other names are registered without an implementation.
#include "spreadsheet/formulas/functions/financial_math.h"
#include "spreadsheet/formulas/functions/function_arguments.h"
#include "spreadsheet/formulas/functions/function_categories.h"
#include "spreadsheet/formulas/enum_values.h"

using namespace hxArguments;

namespace {

// Reads the required arguments, then the optional ones with 0 for missing and empty.
bool ReadArguments(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int ARequired,
                   int ATotal, double* AValues)
{
  // Fills AValues from index 0 up to ATotal - 1, in the order of the worksheet arguments. The
  // caller's array must have room for ATotal numbers, and ARequired must match the count of
  // fpkValue entries in the function's table row, as with 3 of 5 for FV and 4 of 6 for IPMT.
  for (int i = 0; i < ATotal; ++i) {
    // AValues holds doubles, so the double overloads of both readers are chosen. The two zeros are
    // the default for a missing argument and the default for an empty one, in that order.
    const bool ok = i < ARequired ? ReadNumber(AResult, AParams, i, AValues[i])
                                  : ReadNumberDef(AResult, AParams, i, 0, 0, AValues[i]);
    // Reading stops at the first argument that fails, so its error is the one the cell shows. The
    // entries from that index on are not filled, and the caller must not use them.
    if (!ok)
      return false;
  }
  // From here each of the ATotal entries has a value, either read or defaulted.
  return true;
}

// Worksheet order is rate, nper, pmt, then optional pv and type, the same order that hxFinancialFV
// takes. FV(0.1, 2, -100) reads pv and type as 0 and gives 210: the first 100 grows to 110 and the
// second is paid at the end.
void FnFV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  // Not initialised, because ReadArguments fills all five entries before the array is used.
  double a[5];
  long double r = 0;
  // The steps are chained so that each runs only after the one before succeeded. A failed read has
  // already put its error into AResult, and Succeeded does the same for an error code from the
  // calculation, so in both cases the function ends without pushing a number.
  if (ReadArguments(AResult, AParams, 3, 5, a))
    if (Succeeded(AResult, hxFinancialFV(a[0], a[1], a[2], a[3], a[4], r)))
      PushNumber(AResult, r);
}

// The third argument is the present value here, not a payment as in FV; the optional ones are fv
// and type. PMT(0.1, 2, 1000) gives about -576.19, negative because the loan is received and the
// payments go out. With type 1 the same loan costs about -523.81 per period, which is the first
// amount divided by 1.1.
void FnPMT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double a[5];
  long double r = 0;
  // The five entries are passed on by position, so their order must stay in step with the
  // parameters of hxFinancialPMT: rate, nper, pv, fv, type.
  if (ReadArguments(AResult, AParams, 3, 5, a))
    if (Succeeded(AResult, hxFinancialPMT(a[0], a[1], a[2], a[3], a[4], r)))
      PushNumber(AResult, r);
}

// The common body of IPMT and PPMT, which take the same arguments: rate, per, nper, pv, then
// optional fv and type. The period comes before the number of periods, and one more argument is
// required than in PMT. AInterest chooses which part of the payment is pushed.
void PaymentPart(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AInterest)
{
  // Six entries, since the period is added to the five arguments that PMT has.
  double a[6];
  long double r = 0;
  // A period below 1 or beyond nper is not caught while reading. It comes back from
  // hxFinancialPaymentPart as ecNUM, and Succeeded stores it as the cell's error.
  if (ReadArguments(AResult, AParams, 4, 6, a))
    if (Succeeded(AResult, hxFinancialPaymentPart(AInterest, a[0], a[1], a[2], a[3], a[4], a[5], r)))
      PushNumber(AResult, r);
}

// The interest part. IPMT(0.1, 1, 2, 1000) gives -100, one period's interest on the whole 1000,
// and for period 2 it falls to about -52.38.
void FnIPMT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { PaymentPart(AResult, AParams, true); }
// The principal part. PPMT(0.1, 1, 2, 1000) gives about -476.19; with the -100 of IPMT this makes
// the -576.19 that PMT returns. For period 2 it is about -523.81, and the two principal parts
// together repay the 1000.
void FnPPMT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { PaymentPart(AResult, AParams, false); }

// Worksheet order is rate, pmt, pv, then optional fv and type, so the payment stands where the
// other annuity functions have nper. NPER(0.1, -576.19, 1000) gives about 2. The result is not
// rounded, so a loan that does not divide evenly gives a fraction of a period.
void FnNPER(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double a[5];
  long double r = 0;
  // Signs matter here: when payments and present value can never reach the future value, the
  // calculation returns an error code and no number is pushed.
  if (ReadArguments(AResult, AParams, 3, 5, a))
    if (Succeeded(AResult, hxFinancialNPER(a[0], a[1], a[2], a[3], a[4], r)))
      PushNumber(AResult, r);
}

// Worksheet order is rate, nper, pmt, then optional fv and type. PV(0.1, 2, -576.19) gives about
// 1000, the loan that PMT would answer with that payment.
void FnPV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double a[5];
  long double r = 0;
  if (ReadArguments(AResult, AParams, 3, 5, a))
    if (Succeeded(AResult, hxFinancialPV(a[0], a[1], a[2], a[3], a[4], r)))
      PushNumber(AResult, r);
}

// Reads the rate from the first argument and gathers the cash flows from the second argument on
// into one flat list, whose order decides how far each value is discounted. NPV(0.1, 110, 121) is
// 110 / 1.1 + 121 / 1.21 = 200, so the first value already counts as lying one period ahead.
void FnNPV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double rate;
  // Without a rate there is nothing to calculate; ReadNumber has left the error in AResult.
  if (!ReadNumber(AResult, AParams, 0, rate))
    return;
  // A rate of -1 makes each discount factor 0. Testing it before the values are collected lets
  // #DIV/0! win over an error among the values; hxFinancialNPV has the same test, but it would run
  // only after the collection.
  if (rate == -1) {
    AResult.SetError(ecDivByZero);
    return;
  }
  // Stays empty when there is no second argument, and the sum over no values is then 0.
  std::vector<long double> values;
  // The token of the second argument is where collecting starts; the rate before it must not be
  // counted as a cash flow.
  if (ThxSpreadSheetFormulaToken* first = ThxSpreadSheetFormulaResult::GetParam(AParams, 1)) {
    ThxSpreadSheetEnumValues accumulator(AResult.FormatSettings(), ThxSpreadSheetEnumValuesProcessingInfo());
    // Collecting reports its outcome as a return code, so the code has to be stored in AResult by
    // hand before leaving.
    const ThxSpreadSheetFormulaErrorCode code = accumulator.PopulateNumericList(AResult, first, true);
    if (code != ecNone) {
      AResult.SetError(code);
      return;
    }
    // The numbers are copied into the outer vector because the accumulator, and its list with it,
    // is destroyed at the end of this block.
    values.assign(accumulator.NumericList().begin(), accumulator.NumericList().end());
  }
  long double r = 0;
  // The sum can still overflow, for example with a rate so close to -1 that the factors become
  // tiny; hxFinancialNPV then returns ecNUM.
  if (Succeeded(AResult, hxFinancialNPV(rate, values, r)))
    PushNumber(AResult, r);
}

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GFinancialRows[] = {
  {{"sfnAccrInt", QStringLiteral("ACCRINT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnAccrIntDescription", QStringLiteral("Returns the accrued interest for a security that pays periodic interest.")}},
  {{"sfnAccrIntM", QStringLiteral("ACCRINTM")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnAccrIntMDescription", QStringLiteral("Returns the accrued interest for a security that pays interest at maturity.")}},
  {{"sfnAmorDegr", QStringLiteral("AMORDEGRC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnAmorDegrDescription", QStringLiteral("Returns the depreciation for each accounting period by using a depreciation coefficient.")}},
  {{"sfnAmorLinc", QStringLiteral("AMORLINC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnAmorLincDescription", QStringLiteral("Returns the depreciation for each accounting period.")}},
  {{"sfnCoupDayBS", QStringLiteral("COUPDAYBS")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnCoupDayBSDescription", QStringLiteral("Returns the number of days from the beginning of the coupon period to the settlement date.")}},
  {{"sfnCoupDays", QStringLiteral("COUPDAYS")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnCoupDaysDescription", QStringLiteral("Returns the number of days in the coupon period that contains the settlement date.")}},
  {{"sfnCoupDaysNC", QStringLiteral("COUPDAYSNC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnCoupDaysNCDescription", QStringLiteral("Returns the number of days from the settlement date to the next coupon date.")}},
  {{"sfnCoupNCD", QStringLiteral("COUPNCD")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnCoupNCDDescription", QStringLiteral("Returns the next coupon date after the settlement date.")}},
  {{"sfnCoupNum", QStringLiteral("COUPNUM")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnCoupNumDescription", QStringLiteral("Returns the number of coupons payable between the settlement date and the maturity date.")}},
  {{"sfnCoupPCD", QStringLiteral("COUPPCD")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnCoupPCDDescription", QStringLiteral("Returns the previous coupon date before the settlement date.")}},
  {{"sfnCoupIPMT", QStringLiteral("CUMIPMT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnCoupIPMTDescription", QStringLiteral("Calculates the cumulative interest paid between two specified periods.")}},
  {{"sfnCoupRINC", QStringLiteral("CUMPRINC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnCoupRINCDescription", QStringLiteral("Calculates the cumulative principal paid on a loan between two specified periods.")}},
  {{"sfnDB", QStringLiteral("DB")}, nullptr, 247, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnDBDescription", QStringLiteral("Returns the depreciation of an asset for a specified period by using the fixed-declining balance method.")}},
  {{"sfnDDB", QStringLiteral("DDB")}, nullptr, 144, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnDDBDescription", QStringLiteral("Returns the depreciation of an asset for a specified period by using the double-declining balance method or some other method that you specify.")}},
  {{"sfnDisc", QStringLiteral("DISC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnDiscDescription", QStringLiteral("Returns the discount rate for a security.")}},
  {{"sfnDollarDe", QStringLiteral("DOLLARDE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnDollarDeDescription", QStringLiteral("Converts a dollar price expressed as a fraction into a dollar price expressed as a decimal number.")}},
  {{"sfnDollarFr", QStringLiteral("DOLLARFR")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnDollarFrDescription", QStringLiteral("Converts a dollar price expressed as a decimal number into a dollar price expressed as a fraction.")}},
  {{"sfnDuration", QStringLiteral("DURATION")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnDurationDescription", QStringLiteral("Returns the annual duration of a security with periodic interest payments.")}},
  {{"sfnEffect", QStringLiteral("EFFECT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnEffectDescription", QStringLiteral("Returns the effective annual interest rate.")}},
  {{"sfnFV", QStringLiteral("FV")}, FnFV, 57, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnFVDescription", QStringLiteral("Returns the future value of an investment based on periodic, constant payments and a constant interest rate.")}},
  {{"sfnFVSchedule", QStringLiteral("FVSCHEDULE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnFVScheduleDescription", QStringLiteral("Returns the future value of an initial principal after applying a series of compound interest rates.")}},
  {{"sfnIntRate", QStringLiteral("INTRATE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnIntRateDescription", QStringLiteral("Returns the interest rate for a fully invested security.")}},
  {{"sfnIPMT", QStringLiteral("IPMT")}, FnIPMT, 167, {fpkValue, fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnIPMTDescription", QStringLiteral("Returns the interest payment for a given period of an investment based on periodic, constant payments and a constant interest rate.")}},
  {{"sfnIRR", QStringLiteral("IRR")}, nullptr, 62, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnIRRDescription", QStringLiteral("Returns the internal rate of return for a series of cash flows.")}},
  {{"sfnIsPMT", QStringLiteral("ISPMT")}, nullptr, 350, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnIsPMTDescription", QStringLiteral("Returns the interest paid during a specific period of an investment with even principal payments.")}},
  {{"sfnMDuration", QStringLiteral("MDURATION")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnMDurationDescription", QStringLiteral("Returns the modified Macaulay duration for a security with an assumed par value of 100.")}},
  {{"sfnMIRR", QStringLiteral("MIRR")}, nullptr, 61, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnMIRRDescription", QStringLiteral("Returns the internal rate of return where positive and negative cash flows are financed at different rates.")}},
  {{"sfnNominal", QStringLiteral("NOMINAL")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnNominalDescription", QStringLiteral("Returns the nominal annual interest rate.")}},
  {{"sfnNPer", QStringLiteral("NPER")}, FnNPER, 58, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnNPerDescription", QStringLiteral("Returns the number of periods for an investment based on periodic, constant payments and a constant interest rate.")}},
  {{"sfnNPV", QStringLiteral("NPV")}, FnNPV, 11, {fpkValue, fpkUnlimited}, frkValue, 0, true,
   {"sfnNPVDescription", QStringLiteral("Returns the net present value of an investment based on a series of periodic cash flows and a discount rate.")}},
  {{"sfnOddFPrice", QStringLiteral("ODDFPRICE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnOddFPriceDescription", QStringLiteral("Returns the price per $100 face value of a security with an odd first period.")}},
  {{"sfnOddFYield", QStringLiteral("ODDFYIELD")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnOddFYieldDescription", QStringLiteral("Returns the yield of a security with an odd first period.")}},
  {{"sfnOddLPrice", QStringLiteral("ODDLPRICE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnOddLPriceDescription", QStringLiteral("Returns the price per $100 face value of a security with an odd last period.")}},
  {{"sfnOddLYield", QStringLiteral("ODDLYIELD")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnOddLYieldDescription", QStringLiteral("Returns the yield of a security with an odd last period.")}},
  {{"sfnPDuration", QStringLiteral("PDURATION")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnPDurationDescription", QStringLiteral("Returns the number of periods required by an investment to reach a specified value.")}},
  {{"sfnPMT", QStringLiteral("PMT")}, FnPMT, 59, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnPMTDescription", QStringLiteral("Calculates the payment for a loan based on constant payments and a constant interest rate.")}},
  {{"sfnPPMT", QStringLiteral("PPMT")}, FnPPMT, 168, {fpkValue, fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnPPMTDescription", QStringLiteral("Returns the payment on the principal for a given period for an investment based on periodic, constant payments and a constant interest rate.")}},
  {{"sfnPrice", QStringLiteral("PRICE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnPriceDescription", QStringLiteral("Returns the price per $100 face value of a security that pays periodic interest.")}},
  {{"sfnPriceDisc", QStringLiteral("PRICEDISC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnPriceDiscDescription", QStringLiteral("Returns the price per $100 face value of a discounted security.")}},
  {{"sfnPriceMat", QStringLiteral("PRICEMAT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnPriceMatDescription", QStringLiteral("Returns the price per $100 face value of a security that pays interest at maturity.")}},
  {{"sfnPV", QStringLiteral("PV")}, FnPV, 56, {fpkValue, fpkValue, fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkValue, 0, true,
   {"sfnPVDescription", QStringLiteral("Returns the present value of an investment: the total amount that a series of future payments is worth now.")}},
  {{"sfnRate", QStringLiteral("RATE")}, nullptr, 60, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnRateDescription", QStringLiteral("Returns the interest rate per period of an annuity.")}},
  {{"sfnReceived", QStringLiteral("RECEIVED")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnReceivedDescription", QStringLiteral("Returns the amount received at maturity for a fully invested security.")}},
  {{"sfnRRI", QStringLiteral("RRI")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnRRIDescription", QStringLiteral("Returns an equivalent interest rate for the growth of an investment.")}},
  {{"sfnSLN", QStringLiteral("SLN")}, nullptr, 142, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnSLNDescription", QStringLiteral("Returns the straight-line depreciation of an asset for one period.")}},
  {{"sfnSYD", QStringLiteral("SYD")}, nullptr, 143, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnSYDDescription", QStringLiteral("Returns the sum-of-years' digits depreciation of an asset for a specified period.")}},
  {{"sfnTBillEq", QStringLiteral("TBILLEQ")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnTBillEqDescription", QStringLiteral("Returns the bond-equivalent yield for a Treasury bill.")}},
  {{"sfnTBillPrice", QStringLiteral("TBILLPRICE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnTBillPriceDescription", QStringLiteral("Returns the price per $100 face value for a Treasury bill.")}},
  {{"sfnTBillYield", QStringLiteral("TBILLYIELD")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnTBillYieldDescription", QStringLiteral("Returns the yield for a Treasury bill.")}},
  {{"sfnVDB", QStringLiteral("VDB")}, nullptr, 222, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnVDBDescription", QStringLiteral("Returns the depreciation of an asset for any period you specify, including partial periods, by using the double-declining balance method or some other method that you specify.")}},
  {{"sfnXIRR", QStringLiteral("XIRR")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnXIRRDescription", QStringLiteral("Returns the internal rate of return for a schedule of cash flows that is not necessarily periodic.")}},
  {{"sfnXNPV", QStringLiteral("XNPV")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnXNPVDescription", QStringLiteral("Returns the net present value for a schedule of cash flows that is not necessarily periodic.")}},
  {{"sfnYield", QStringLiteral("YIELD")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnYieldDescription", QStringLiteral("Returns the yield on a security that pays periodic interest.")}},
  {{"sfnYieldDisc", QStringLiteral("YIELDDISC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnYieldDiscDescription", QStringLiteral("Returns the annual yield for a discounted security.")}},
  {{"sfnYieldMat", QStringLiteral("YIELDMAT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnYieldMatDescription", QStringLiteral("Returns the annual yield of a security that pays interest at maturity.")}},
};

}  // namespace

// Unlike the engineering category, this table mixes functions with and without a procedure. A null
// procedure does not mean the number is 255: IRR has 62 and DB has 247 without being calculated.
// For the rows with a procedure the argument kinds have to agree with the counts given to
// ReadArguments: FV lists three fpkValue and two fpkNonRequiredValue and reads 3 of 5. NPV ends in
// fpkUnlimited because its cash flows may be any number of arguments.
const ThxSpreadSheetFunctionFamily& hxSpreadSheetFinancialFunctions()
{
  // Built once, on the first call, and then shared; the reference stays valid until the program
  // ends.
  static const ThxSpreadSheetFunctionFamily family{ftFinancial, GFinancialRows};
  return family;
}
