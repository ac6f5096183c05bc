// The program: registers the spreadsheet units, shows the main window and runs the message loop.
#include "spreadsheet/spreadsheet_units.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  int result = 0;
  {
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Spreadsheet"));
    window.resize(800, 600);
    window.show();
    result = app.exec();
  }
  UnregisterSpreadsheetUnits();
  return result;
}
