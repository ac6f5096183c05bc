// A second instance of the spreadsheet for the clipboard tests: it takes the clipboard content the
// test gives it (a file, see clipboard_peer_mime.h), pastes it into a workbook of its own at the
// cell given as "column row", copies the pasted block again and writes what its clipboard then
// holds to the output file.
//
//   hx_clipboard_peer <input> <output> <column> <row>
#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"
#include "tests/clipboard_peer_mime.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
  QGuiApplication application(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: hx_clipboard_peer <input> <output> <column> <row>\n");
    return 2;
  }
  std::unique_ptr<QMimeData> input = hxLoadMimeDataFromFile(QString::fromLocal8Bit(argv[1]));
  if (!input) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  RegisterSpreadsheetUnits();
  int result = 0;
  {
    auto book = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetTableView& sheet = *book->ActiveSheetAsTable();
    const int column = std::atoi(argv[3]);
    const int row = std::atoi(argv[4]);
    QGuiApplication::clipboard()->setMimeData(input.release());
    try {
      sheet.Selection().Clear();
      sheet.Selection().Add(TRect(column, row, column, row));
      sheet.PasteFromClipboard();
      // The pasted block is what the paste leaves selected.
      sheet.CopyToClipboard();
      const QMimeData* output = QGuiApplication::clipboard()->mimeData();
      if (!output || !hxSaveMimeDataToFile(*output, QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        result = 1;
      }
    } catch (const std::exception& E) {
      std::fprintf(stderr, "paste failed: %s\n", E.what());
      result = 1;
    }
  }
  UnregisterSpreadsheetUnits();
  return result;
}
