// One QApplication for the test program, with the resources compiled in as the program has them.
#include <gtest/gtest.h>

#include <QApplication>

#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/ui/app_style.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Also when ctest lists the tests, which it does without the offscreen setting.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::ui::ApplyAppStyle();
  InitFmkeepResources();
  return RUN_ALL_TESTS();
}
