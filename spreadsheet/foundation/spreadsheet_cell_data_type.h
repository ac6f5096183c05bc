// The data type of a cell value, stored in one byte.
#pragma once

#include <cstdint>

enum ThxSpreadSheetCellDataType : std::uint8_t {
  cdtBlank, cdtBoolean, cdtError, cdtCurrency, cdtFloat, cdtDateTime, cdtInteger, cdtString, cdtFormula
};

// Numbers, amounts and dates: the types shown right-aligned.
constexpr bool hxSpreadSheetIsNumericDataType(ThxSpreadSheetCellDataType AType)
{
  return AType == cdtCurrency || AType == cdtFloat || AType == cdtDateTime || AType == cdtInteger;
}
