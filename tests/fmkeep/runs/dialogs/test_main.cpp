// One QApplication for the test program, with the program's resources loaded as it loads them;
// the run host's boxes go to the platform's, which each test's ui::Recorder answers.
#include <gtest/gtest.h>

#include <QApplication>

#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/ui/app_style.h"
#include "platform/ui/beep.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "tests/fmkeep/runs/run_host.h"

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
  runstest::platform_boxes = [](unsigned beep, const std::string& text, unsigned flags) {
    platform::ui::MessageBeep(beep);
    return platform::ui::MessageBox(nullptr, text, flags);
  };
  return RUN_ALL_TESTS();
}
