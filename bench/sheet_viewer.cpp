// Shows a workbook in the spreadsheet control: sheet_viewer [file] [width height]. Without a file a
// small sample sheet is shown. HX_SCROLLBAR_MODE=touch or hybrid shows the scroll bars over the sheet.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds the control, fills it from the file or with sample cells, and hands over to the event
// loop, whose exit code becomes the program's.
int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  // The inner block destroys the widget, and its workbook with it, before the units are
  // unregistered.
  int result = 0;
  {
    ThxSpreadSheetControlWidget widget;
    if (const char* mode = std::getenv("HX_SCROLLBAR_MODE"))
      widget.SetScrollbarMode(std::strcmp(mode, "touch") == 0 ? sbmTouch : std::strcmp(mode, "hybrid") == 0 ? sbmHybrid : sbmClassic);
    // Both sizes must follow a file name: "book.xlsx 800" alone still gives 1024 x 700.
    widget.resize(argc > 3 ? std::atoi(argv[2]) : 1024, argc > 3 ? std::atoi(argv[3]) : 700);
    try {
      if (argc > 1) {
        widget.SpreadSheet().LoadFromFile(QString::fromLocal8Bit(argv[1]));
      } else {
        ThxSpreadSheetTableView& sheet = *widget.SpreadSheet().ActiveSheetAsTable();
        sheet.CreateCell(0, 0)->SetAsString(QStringLiteral("A text that runs over the empty cells"));
        sheet.CreateCell(1, 1)->SetAsFloat(1234.5);
        sheet.CreateCell(2, 1)->SetAsBoolean(true);
        sheet.CreateCell(4, 1)->SetAsString(QStringLiteral("Merged"));
        // TRect takes the column first, CreateCell the row: (1, 4) here is the cell made above at
        // row 4, column 1.
        sheet.MergedCells().Add(TRect(1, 4, 3, 5));
      }
    } catch (const std::exception& e) {
      // A failed load is only reported; the window still opens and the exit code is unaffected.
      std::fprintf(stderr, "%s\n", e.what());
    }
    widget.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Sheet"));
    widget.show();
    result = app.exec();
  }
  UnregisterSpreadsheetUnits();
  return result;
}
