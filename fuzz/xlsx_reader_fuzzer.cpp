// Reads the bytes as an XLSX package into a control (see packed_reader_fuzz.h).
#include "fuzz/packed_reader_fuzz.h"
#include "spreadsheet/formats/xlsx/xlsx_format.h"
#include "spreadsheet/formats/xlsx/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  return hxFuzzPackedReader<ThxSpreadSheetXLSXFormat, ThxSpreadSheetXLSXReader>(data, size);
}
