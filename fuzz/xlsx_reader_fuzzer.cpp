// Reads the bytes as an XLSX package into a control: the content check must never raise, and the
// reader either loads the workbook or refuses it with one of the engine's exceptions.
#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xlsx/xlsx_format.h"
#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "spreadsheet/spreadsheet_units.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool registered = (RegisterSpreadsheetUnits(), true);
  (void)registered;
  if (size > 1 << 20) return 0;
  hxMemoryStream input(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  const bool accepted = hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(input);
  if (input.Position() != 0) std::abort();
  // One workbook for the whole run: making a workbook costs more than reading most inputs.
  static auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->ClearAll();
  spreadSheet->BeginUpdate();
  spreadSheet->IncludeState(sssReading);
  try {
    auto reader = std::make_unique<ThxSpreadSheetXLSXReader>(spreadSheet.get(), &input);
    reader->Initialize();
    reader->ReadData();
  } catch (const EhxException&) {
  }
  spreadSheet->ExcludeState(sssReading);
  try {
    spreadSheet->CancelUpdate();
  } catch (const EhxException&) {
  }
  (void)accepted;
  return 0;
}
