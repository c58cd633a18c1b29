// One QApplication for the test program, with the program's resources loaded as it loads them.
#include <gtest/gtest.h>

#include <QApplication>

#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/ui/app_style.h"
#include "platform/ui/resources.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::ui::ApplyAppStyle();
  InitFmkeepResources();
  platform::ui::ResourceError error;
  if (!platform::ui::LoadAppResources("fmkeep", &error)) {
    fprintf(stderr, "resources: %s\n", error.ToString().toUtf8().constData());
    return 1;
  }
  return RUN_ALL_TESTS();
}
