// The engineering category: names formulas may contain and files may carry, not calculated.
#include "spreadsheet/formulas/functions/function_categories.h"

namespace {

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GEngineeringRows[] = {
  {{"sfnBesselI", QStringLiteral("BESSELI")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnBesselJ", QStringLiteral("BESSELJ")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnBesselK", QStringLiteral("BESSELK")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnBesselY", QStringLiteral("BESSELY")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnBin2Dec", QStringLiteral("BIN2DEC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnBin2Hex", QStringLiteral("BIN2HEX")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnBin2Oct", QStringLiteral("BIN2OCT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnBitAnd", QStringLiteral("BITAND")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnBitLShift", QStringLiteral("BITLSHIFT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnBitOr", QStringLiteral("BITOR")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnBitRShift", QStringLiteral("BITRSHIFT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnBitXor", QStringLiteral("BITXOR")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnComplex", QStringLiteral("COMPLEX")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnConvert", QStringLiteral("CONVERT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDec2Bin", QStringLiteral("DEC2BIN")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDec2Hex", QStringLiteral("DEC2HEX")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDec2Oct", QStringLiteral("DEC2OCT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnDelta", QStringLiteral("DELTA")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnERF", QStringLiteral("ERF")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnERF_Precise", QStringLiteral("ERF.PRECISE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnERFC", QStringLiteral("ERFC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnERFC_Precise", QStringLiteral("ERFC.PRECISE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnGestep", QStringLiteral("GESTEP")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnHex2Bin", QStringLiteral("HEX2BIN")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnHex2Dec", QStringLiteral("HEX2DEC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnHex2Oct", QStringLiteral("HEX2OCT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImAbs", QStringLiteral("IMABS")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImAginary", QStringLiteral("IMAGINARY")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImArgument", QStringLiteral("IMARGUMENT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImConjugate", QStringLiteral("IMCONJUGATE")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImCos", QStringLiteral("IMCOS")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImCosh", QStringLiteral("IMCOSH")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnImCot", QStringLiteral("IMCOT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnImCsc", QStringLiteral("IMCSC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnImCsch", QStringLiteral("IMCSCH")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnImDiv", QStringLiteral("IMDIV")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImExp", QStringLiteral("IMEXP")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImLn", QStringLiteral("IMLN")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImLog10", QStringLiteral("IMLOG10")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImLog2", QStringLiteral("IMLOG2")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImPower", QStringLiteral("IMPOWER")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImProduct", QStringLiteral("IMPRODUCT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImReal", QStringLiteral("IMREAL")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImSec", QStringLiteral("IMSEC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnImSech", QStringLiteral("IMSECH")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnImSin", QStringLiteral("IMSIN")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImSinh", QStringLiteral("IMSINH")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnImSqrt", QStringLiteral("IMSQRT")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImSub", QStringLiteral("IMSUB")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImSum", QStringLiteral("IMSUM")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnImTan", QStringLiteral("IMTAN")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true},
  {{"sfnOct2Bin", QStringLiteral("OCT2BIN")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnOct2Dec", QStringLiteral("OCT2DEC")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
  {{"sfnOct2Hex", QStringLiteral("OCT2HEX")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true},
};

}  // namespace

// Gives the table above to whoever registers the category. Each row has a null procedure, the same
// argument kinds and the same result kind; the rows differ only in their names and in the prefix,
// which is 0 or 1. Each row also carries the number 255, so within this category the number cannot
// tell two functions apart and a lookup has to use the name text. BITAND and BITOR, for example,
// differ in nothing but their names. To make a function calculate, its row needs a procedure and
// argument kinds that agree with what that procedure reads.
const ThxSpreadSheetFunctionFamily& hxSpreadSheetEngineeringFunctions()
{
  // The family is built on the first call and lives until the program ends, so callers may keep
  // the returned reference, and each call gives the same object. The language makes this first
  // construction happen once even when several threads arrive together. The table is passed whole,
  // without a row count, so adding a function means adding a row and leaves this function as it
  // is. The order of the rows is the order of registration, so a row that is moved changes that
  // order too.
  static const ThxSpreadSheetFunctionFamily family{ftEngineering, GEngineeringRows};
  return family;
}
