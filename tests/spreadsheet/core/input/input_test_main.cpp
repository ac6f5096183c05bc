// Main of the input tests: like the shared test main, but with a QApplication, because the
// in-place editor and the menus are widgets. (The linker then leaves the shared main out.)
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
