// One QApplication for the test program, styled as the programs are.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/app_style.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Offscreen unless told otherwise: also when the test list is read without the test's
  // environment, and so that font metrics do not depend on a desktop.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::ui::ApplyAppStyle();
  return RUN_ALL_TESTS();
}
