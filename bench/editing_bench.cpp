// The editing commands at size: one row inserted at the top of a 1,000,000-cell sheet with 100,000
// formulas that refer down the sheet (and deleted again), 100,000 rows sorted by two keys, and one
// cell pasted over the whole sheet (time and peak resident set).
#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>

namespace {

// Runs three separate timings, each on a workbook of its own that is filled before the clock
// starts and freed when the function returns. The fills sit between BeginUpdate and EndUpdate, so
// the end of the update is not part of the measured time. What the runs do share is the process,
// and with it the peak memory figure, which makes their order in main matter.
void InsertAndDeleteRow()
{
  auto book = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& sheet = *book->ActiveSheetAsTable();
  book->BeginUpdate();
  for (int r = 0; r < 100000; ++r) {
    for (int c = 0; c < 9; ++c) sheet.CreateCell(r, c)->SetAsFloat(r + c);
    // With r counted from 0, the formula in J1 is =A2+B3, so every formula points one and two rows
    // below itself and the inserted row moves both references. The last one, in row 100,000,
    // points past the data.
    sheet.CreateCell(r, 9)->SetText(QStringLiteral("=A%1+B%2").arg(r + 2).arg(r + 3));
  }
  book->EndUpdate();
  auto start = std::chrono::steady_clock::now();
  sheet.InsertRows(0, 1);
  std::printf("insert a row at the top (1,000,000 cells, 100,000 formulas): %.3f s\n", Seconds(start));
  start = std::chrono::steady_clock::now();
  sheet.DeleteRows(0, 1);
  std::printf("delete it again:                                              %.3f s\n", Seconds(start));
}

void SortRows()
{
  auto book = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& sheet = *book->ActiveSheetAsTable();
  book->BeginUpdate();
  unsigned seed = 12345;
  for (int r = 0; r < 100000; ++r) {
    seed = seed * 1103515245u + 12345u;
    // The high bits are used because the low bits of such a generator repeat after short cycles.
    // 100,000 rows share 1000 numbers, about 100 rows each, so the text key has many ties to
    // settle.
    sheet.CreateCell(r, 0)->SetAsFloat(double((seed >> 16) % 1000));
    seed = seed * 1103515245u + 12345u;
    sheet.CreateCell(r, 1)->SetAsString(QStringLiteral("name %1").arg((seed >> 16) % 5000));
  }
  book->EndUpdate();
  const auto start = std::chrono::steady_clock::now();
  sheet.SortByColumnValues(TRect(0, 0, 1, 99999), {soAscending, soAscending}, {0, 1});
  std::printf("sort 100,000 rows by a number and a text:                     %.3f s\n", Seconds(start));
}

void PasteOverTheSheet()
{
  auto book = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& sheet = *book->ActiveSheetAsTable();
  sheet.Selection().Add(TRect(0, 0, 0, 0));
  sheet.CopyToClipboard();
  // The selection is widened only after the copy, so that A1 alone is the source and the whole
  // sheet the target.
  sheet.Selection().Add(TRect(0, 0, hxSpreadSheetMaxColumnIndex, hxSpreadSheetMaxRowIndex));
  const long before = StatusKb("VmHWM");
  const auto start = std::chrono::steady_clock::now();
  sheet.PasteFromClipboard();
  std::printf("paste one cell over A1:XFD1048576:                            %.3f s, peak resident set %ld KB (%ld KB before)\n",
              Seconds(start), StatusKb("VmHWM"), before);
}

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  // Goes first because VmHWM is the peak of the whole process and does not fall when memory is
  // freed: after the million-cell workbook, a smaller rise here would not show.
  PasteOverTheSheet();
  InsertAndDeleteRow();
  SortRows();
  UnregisterSpreadsheetUnits();
  return 0;
}
