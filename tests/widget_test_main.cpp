// Shared main of the test executables that need widgets: a QApplication on the offscreen
// platform, then the spreadsheet units registered as the program registers them, then GoogleTest.
#include "spreadsheet/spreadsheet_units.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  RegisterSpreadsheetUnits();
  const int result = RUN_ALL_TESTS();
  UnregisterSpreadsheetUnits();
  return result;
}
