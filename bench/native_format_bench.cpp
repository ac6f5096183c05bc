// Saves and loads a workbook of 1,000,000 cells (100,000 rows x 10 columns: numbers, dates,
// repeated and unique texts, a few styles) in the native binary format, in memory and through a
// file, and reports the times and the size.
#include "platform/core/streams.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/native/native_format.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QDir>
#include <QGuiApplication>

#include <chrono>
#include <cstdio>

namespace {

// Builds one workbook, then times how long it takes to write it out and read it back. The same
// filled book is saved in each round, and each load goes into a new workbook, so no load meets
// cells left by an earlier one. Three rounds go through a memory stream and one through a
// temporary file; each prints its own times, with no best or average taken.
void Fill(ThxCustomSpreadSheet& ABook, int ARows)
{
  ThxSpreadSheetTableView& sheet = *ABook.ActiveSheetAsTable();
  ABook.BeginUpdate();
  sheet.Columns().CreateItem(2)->Style().Font().SetStyle(TFontStyles{fsBold});
  sheet.Columns().CreateItem(5)->Style().DataFormat().SetFormatCode(QStringLiteral("#,##0.00 \"EUR\""));
  for (int r = 0; r < ARows; ++r) {
    sheet.CreateCell(r, 0)->SetAsFloat(r * 0.25);
    // The half puts the time at noon; row 5007 gets 40007.5, the same as row 7, so dates repeat
    // every 5000 rows.
    sheet.CreateCell(r, 1)->SetAsDateTime(40000 + r % 5000 + 0.5);
    sheet.CreateCell(r, 2)->SetAsString(QStringLiteral("Category %1").arg(r % 20));
    // With 100,000 rows, 20 texts occur 5000 times each, while the next column has a different
    // text in each row.
    sheet.CreateCell(r, 3)->SetAsString(QStringLiteral("Item number %1").arg(r));
    sheet.CreateCell(r, 4)->SetAsInteger(r);
    ThxSpreadSheetCell* amount = sheet.CreateCell(r, 5);
    amount->SetAsFloat(r * 1.01);
    // Takes the handle of the column created above, so the amounts use its number format without a
    // style built per cell.
    amount->SetStyleHandle(sheet.Columns().GetItem(5)->StyleHandle());
    for (int c = 6; c < 10; ++c) sheet.CreateCell(r, c)->SetAsFloat(r + c);
    // Rows 0, 1000, 2000 and so on get a fill, 100 cells in all.
    if (r % 1000 == 0) sheet.CreateCell(r, 2)->Style().Brush().SetBackgroundColor(0x00FFFF);
  }
  ABook.EndUpdate();
}

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  const ThxSpreadSheetCustomFormatClass format = hxSpreadSheetFormatClass<ThxSpreadSheetBinaryFormat>();
  const int rows = 100000;

  auto book = ThxCustomSpreadSheet::Create();
  auto start = std::chrono::steady_clock::now();
  Fill(*book, rows);
  std::printf("fill %d cells: %.3f s\n", rows * 10, Seconds(start));

  for (int run = 0; run < 3; ++run) {
    // A new stream each round keeps the printed size that of a single save.
    hxMemoryStream memory;
    start = std::chrono::steady_clock::now();
    book->SaveToStream(memory, format);
    const double save = Seconds(start);

    // Saving leaves the position behind the written data, so the load needs it back at the start.
    memory.SetPosition(0);
    auto copy = ThxCustomSpreadSheet::Create();
    start = std::chrono::steady_clock::now();
    copy->LoadFromStream(memory, format);
    const double load = Seconds(start);
    std::printf("memory: save %.3f s, load %.3f s, %.1f MB\n", save, load, double(memory.Size()) / 1e6);
  }

  const QString fileName = QDir::tempPath() + QStringLiteral("/hx_native_format_bench.bin");
  start = std::chrono::steady_clock::now();
  book->SaveToFile(fileName);
  const double save = Seconds(start);
  auto copy = ThxCustomSpreadSheet::Create();
  start = std::chrono::steady_clock::now();
  copy->LoadFromFile(fileName);
  const double load = Seconds(start);
  std::printf("file:   save %.3f s, load %.3f s\n", save, load);
  QFile::remove(fileName);
  // Both workbooks go before the units are unregistered; left to the end of main, they would
  // outlive them.
  copy.reset();
  book.reset();
  UnregisterSpreadsheetUnits();
  return 0;
}
