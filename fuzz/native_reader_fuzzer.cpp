// Loads the bytes as a native binary workbook through the load frame. The content check must
// never raise; a load either succeeds, and then what it read saves and loads again, or fails
// with one of the engine's exceptions and leaves the previous workbook as it was.
#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/native/native_format.h"
#include "spreadsheet/spreadsheet_units.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool registered = (RegisterSpreadsheetUnits(), true);
  (void)registered;
  if (size > 1 << 20) return 0;
  const ThxSpreadSheetCustomFormatClass format = hxSpreadSheetFormatClass<ThxSpreadSheetBinaryFormat>();
  hxMemoryStream input(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  (void)format->CanReadFromStream(input);
  if (input.Position() != 0) std::abort();

  // One workbook and one copy for the whole run: making a workbook costs more than reading most
  // inputs, and each load starts from a new workbook's state anyway.
  static auto spreadSheet = ThxCustomSpreadSheet::Create();
  static auto copy = ThxCustomSpreadSheet::Create();
  spreadSheet->CreateNew();
  spreadSheet->ActiveSheetAsTable()->CreateCell(0, 0)->SetAsFloat(1234);
  try {
    spreadSheet->LoadFromStream(input, format);
  } catch (const EhxException&) {
    ThxSpreadSheetTableView* sheet = spreadSheet->ActiveSheetAsTable();
    const ThxSpreadSheetCell* cell = sheet ? sheet->GetCell(0, 0) : nullptr;
    if (spreadSheet->SheetCount() != 1 || !cell || cell->AsFloat() != 1234) std::abort();
    return 0;
  }
  hxMemoryStream saved;
  spreadSheet->SaveToStream(saved, format);
  saved.SetPosition(0);
  copy->LoadFromStream(saved, format);
  return 0;
}
