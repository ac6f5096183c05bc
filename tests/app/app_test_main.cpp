// Main of the window's tests: the program's application object on the offscreen platform, the
// program's units registered as the program registers them, then GoogleTest.
#include "app/application.h"
#include "printing/pdf/pdf_export.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ThxApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  hxRegisterProgramUnits();
  // An export asked to open its file afterwards opens nothing here (the tests that check it install
  // their own).
  hxPSOpenExportedDocumentProc() = nullptr;
  const int result = RUN_ALL_TESTS();
  hxUnregisterProgramUnits();
  return result;
}
