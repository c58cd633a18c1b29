#pragma once
// Driving the installer's windows from a test: a medium in a private home (SetupTest), the
// recorder answering message boxes, and modal dialogs answered when they come.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/ui/dialog.h"
#include "platform/ui/recorder.h"
#include "setup/ui/setup_win.h"
#include "tests/setup/core/setup_fixture.h"

namespace setuptest {

// Serves events until DONE holds; false when it did not within a minute (never a measure of
// time: a bound for a dialog nobody answers).
bool Until(const std::function<bool()>& done);

// Runs ACTION on the next modal dialog of type T (for which ACCEPT holds) as soon as it is
// open; a minute without one fails the test.
template <class T>
void WhenModal(std::function<void(T&)> action, std::function<bool(T&)> accept = {}) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [=] {
    T* dlg = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (dlg && dlg->isVisible() && (!accept || accept(*dlg))) {
      timer->stop();
      timer->deleteLater();
      action(*dlg);
      return;
    }
    if (++*tries > 12000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "the modal dialog never came";
    }
  });
  timer->start();
}

class SetupWinTest : public SetupTest {
 public:
  void SetUp() override;
  // The installer as started from C:\MEDIUM.
  std::unique_ptr<setup::TSetupWin> MakeWin(bool silent = false);
  // Clicks button ID of DLG.
  static void Click(platform::ui::TDialog& dlg, int id);

  platform::ui::Recorder rec_;
};

}  // namespace setuptest
