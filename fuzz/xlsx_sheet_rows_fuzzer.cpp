// Reads the bytes (after the first) as the worksheet part of a small package twice: through the
// XML reader alone, and with its rows scanned in pieces whose size the first byte gives. Both must
// give the same cells, formulas, rows and refusal.
#include "fuzz/xlsx_fuzz_package.h"
#include "spreadsheet/formats/xlsx/xlsx_sheet_rows_scanner.h"
#include "spreadsheet/formats/xlsx/xlsx_worksheet_reader.h"
#include "spreadsheet/spreadsheet_units.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool registered = (RegisterSpreadsheetUnits(), true);
  (void)registered;
  if (size < 2 || size > 1 << 18) return 0;
  const QByteArray package = hxfuzz::Package(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
  ThxXLSXWorksheetReader::SetParallelRowsSize(qint64(1) << 40);
  const QString general = hxfuzz::Loaded(package);
  ThxXLSXWorksheetReader::SetParallelRowsSize(1);
  ThxXLSXSheetRowsScanner::SetPieceSize(1 + qsizetype(data[0]) * 8);
  const QString scanned = hxfuzz::Loaded(package);
  ThxXLSXSheetRowsScanner::SetPieceSize(0);
  ThxXLSXWorksheetReader::SetParallelRowsSize(0);
  hxfuzz::AbortIfDifferent(general, scanned, "general", "scanned");
  return 0;
}
