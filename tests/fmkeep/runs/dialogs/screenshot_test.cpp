// Pictures of the confirmation dialog, asking (English and German) and counting down in an
// unattended run, saved when ZEL_SCREENSHOT_DIR names a directory (scripts/screenshots);
// skipped otherwise.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QtTest/QTest>

#include "fmkeep/runs/dialogs/confirm_dlg.h"
#include "platform/ui/recorder.h"
#include "tests/support/modal_dialog.h"

namespace runstest {

using zeltest::OnModal;
namespace {

namespace ui = platform::ui;
using fmkeep::TConfirmDlg;

struct Shot {
  const char* name;
  bool german;
  bool automatic;
  int ticks;  // timer steps before the picture
};

void PrintTo(const Shot& shot, std::ostream* os) {
  *os << shot.name;
}

class ConfirmScreenshotTest : public ::testing::TestWithParam<Shot> {};

TEST_P(ConfirmScreenshotTest, Save) {
  const std::string out = qEnvironmentVariable("ZEL_SCREENSHOT_DIR").toStdString();
  if (out.empty()) GTEST_SKIP() << "ZEL_SCREENSHOT_DIR not set";
  const Shot& shot = GetParam();
  ui::Recorder rec;  // no sound
  TConfirmDlg dlg(nullptr, 48, 12, shot.automatic, shot.german);
  // Every run that changes the base offers its plan: the button is there to press.
  dlg.SetDetails([] {});
  bool saved = false;
  OnModal<TConfirmDlg>([&](TConfirmDlg& d) {
    for (int i = 0; i < shot.ticks; ++i) d.DispatchTimer(TConfirmDlg::kTimer);
    QTest::qWait(50);  // let it paint once
    const QPixmap picture = d.grab();
    const std::string file = out + "/" + shot.name + ".png";
    saved = !picture.isNull() && picture.save(QString::fromStdString(file));
    d.EndDialog(ui::IDCANCEL);
  });
  dlg.Execute();
  EXPECT_TRUE(saved);
}

INSTANTIATE_TEST_SUITE_P(Modes, ConfirmScreenshotTest,
                         ::testing::Values(Shot{"confirm_en", false, false, 0},
                                           Shot{"confirm_de", true, false, 0},
                                           Shot{"confirm_countdown_en", false, true, 3},
                                           Shot{"confirm_countdown_de", true, true, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace runstest
