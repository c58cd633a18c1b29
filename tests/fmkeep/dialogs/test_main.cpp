// One QApplication for the test program, styled and with the program's resources loaded as
// the program loads them.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/ui/app_style.h"
#include "platform/ui/program_title.h"
#include "platform/ui/resources.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::ui::ApplyAppStyle();
  platform::ui::SetProgramTitle("ZEL Forumkeeper");
  InitFmkeepResources();
  platform::ui::ResourceError error;
  if (!platform::ui::LoadAppResources("fmkeep", &error)) {
    std::fprintf(stderr, "resources: %s\n", error.ToString().toUtf8().constData());
    return 1;
  }
  return RUN_ALL_TESTS();
}
