// One QApplication for the test program, styled as the program is.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/app_style.h"
#include "platform/ui/program_title.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::ui::ApplyAppStyle();
  platform::ui::SetProgramTitle("ZEL Forumkeeper");
  return RUN_ALL_TESTS();
}
