// Reads the bytes as a CSV file into a control, then writes the sheet as CSV and TXT and reads the
// CSV back: no input may crash, and every text cell must come back with the same text (the CSV is
// written as UTF-8, so a lone surrogate comes back as U+FFFD).
#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/text/csv_format.h"
#include "spreadsheet/formats/text/txt_format.h"
#include "spreadsheet/spreadsheet_units.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool Read(ThxCustomSpreadSheet& ASpreadSheet, const QByteArray& ABytes)
{
  ASpreadSheet.ClearAll();
  ASpreadSheet.BeginUpdate();
  ASpreadSheet.IncludeState(sssReading);
  bool result = true;
  try {
    hxMemoryStream input(ABytes);
    auto reader = std::make_unique<ThxSpreadSheetCSVReader>(&ASpreadSheet, &input);
    reader->Initialize();
    reader->ReadData();
  } catch (const EhxException&) {
    result = false;
  }
  ASpreadSheet.ExcludeState(sssReading);
  try {
    ASpreadSheet.EndUpdate();
  } catch (const EhxException&) {
  }
  if (ASpreadSheet.SheetCount() != 1) std::abort();  // every CSV file opens as one sheet
  return result;
}

template <class TWriter>
QByteArray Write(ThxCustomSpreadSheet& ASpreadSheet)
{
  hxMemoryStream output;
  auto writer = std::make_unique<TWriter>(&ASpreadSheet, &output);
  writer->Initialize();
  writer->WriteData();
  return output.Data();
}

// The text as a UTF-8 file holds it: a surrogate that is not half of a pair (a UTF-16 file may
// have one) has no UTF-8 form and is written as U+FFFD.
QString AsUtf8Holds(const QString& AText)
{
  QString result = AText;
  for (qsizetype i = 0; i < result.size(); ++i) {
    const QChar c = result[i];
    if (c.isHighSurrogate() && i + 1 < result.size() && result[i + 1].isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      result[i] = QChar::ReplacementCharacter;
    }
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool registered = (RegisterSpreadsheetUnits(), true);
  (void)registered;
  if (size > 1 << 16) return 0;
  static auto first = ThxCustomSpreadSheet::Create();
  static auto second = ThxCustomSpreadSheet::Create();
  if (!Read(*first, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) return 0;
  Write<ThxSpreadSheetTXTWriter>(*first);
  if (!Read(*second, Write<ThxSpreadSheetCSVWriter>(*first))) std::abort();
  ThxSpreadSheetTableView* original = first->ActiveSheetAsTable();
  ThxSpreadSheetTableView* copy = second->ActiveSheetAsTable();
  original->ForEachCell([&](ThxSpreadSheetCell* ACell) {
    if (ACell->DataType() != cdtString) return true;
    const ThxSpreadSheetCell* other = copy->GetCell(ACell->RowIndex(), ACell->ColumnIndex());
    if (!other || other->DataType() != cdtString || other->AsString() != AsUtf8Holds(ACell->AsString())) {
      std::fprintf(stderr, "text cell %s changed on the way through CSV\n", qPrintable(ACell->GetReference()));
      std::abort();
    }
    return true;
  });
  return 0;
}
