/*
 * Supplies what the installer's window tests share. Until pumps the event loop in slices of at
 * most 20 ms, SetUp turns each problem the recorder reports into a test failure, and Click sends a
 * left click through QTest.
 */
#include "tests/setup/ui/setup_ui_fixture.h"

#include <QAbstractButton>
#include <QtTest/QTest>

#include "platform/ui/dialog.h"

namespace setuptest {

bool Until(const std::function<bool()>& done) {
  QDeadlineTimer deadline(60000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asks once more, so that a condition met in the last slice still counts.
  return done();
}

void SetupWinTest::SetUp() {
  SetupTest::SetUp();
  rec_.OnProblem = [](const std::string& p) { ADD_FAILURE() << p; };
}

std::unique_ptr<setup::TSetupWin> SetupWinTest::MakeWin(bool silent) {
  return std::make_unique<setup::TSetupWin>(
      setup::TSetupOptions{.ModulePath = "C:\\MEDIUM\\setup", .Silent = silent});
}

void SetupWinTest::Click(platform::ui::TDialog& dlg, int id) {
  QAbstractButton* b = dlg.GetButton(id);
  ASSERT_TRUE(b) << id;
  QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace setuptest
