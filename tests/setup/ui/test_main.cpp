// One QApplication for the test program, with the installer's resources loaded as it loads
// them.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/app_style.h"
#include "platform/ui/resources.h"
#include "setup/resources/init_setup_resources.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::ui::ApplyAppStyle();
  InitSetupResources();
  platform::ui::ResourceError error;
  if (!platform::ui::LoadAppResources("setup", &error)) {
    fprintf(stderr, "resources: %s\n", error.ToString().toUtf8().constData());
    return 1;
  }
  return RUN_ALL_TESTS();
}
