#include "tests/test_runner.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int hxRunTests(int argc, char** argv, void (*ARegister)(), void (*AUnregister)())
{
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (ARegister) ARegister();
  const int result = RUN_ALL_TESTS();
  if (AUnregister) AUnregister();
  return result;
}
