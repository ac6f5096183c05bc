// Reads the bytes as an ODS package into a control (see packed_reader_fuzz.h).
#include "fuzz/packed_reader_fuzz.h"
#include "spreadsheet/formats/ods/ods_format.h"
#include "spreadsheet/formats/ods/ods_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  return hxFuzzPackedReader<ThxSpreadSheetODSFormat, ThxSpreadSheetODSReader>(data, size);
}
