// The data type of a cell value, stored in one byte.
#pragma once

#include <cstdint>

enum ThxSpreadSheetCellDataType : std::uint8_t {
  cdtBlank, cdtBoolean, cdtError, cdtCurrency, cdtFloat, cdtDateTime, cdtInteger, cdtString, cdtFormula
};
