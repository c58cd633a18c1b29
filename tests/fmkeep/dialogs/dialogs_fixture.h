#pragma once
// Shared pieces of the dialog tests: running a modal dialog from a test, a window to hold a
// control, and a private home
// with FMKEEP.INI and the help file where the program keeps them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "fmkeep/model/program_state.h"
#include "platform/ui/response_table.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/temp_home.h"

namespace dlgtest {

using zeltest::OnModal;

// A window with a response table, standing in for the dialog a control lives in, with a
// background colour of its own so that the tests can tell it from what the control paints.
class ControlHost : public QWidget, public platform::ui::TResponseTable {
 public:
  explicit ControlHost(QSize size) : TResponseTable(this) {
    QPalette p = palette();
    p.setColor(QPalette::Window, kBackground);
    setPalette(p);
    resize(size);
  }
  static constexpr QColor kBackground{12, 200, 34};
};

// The window stands in the middle of the screen. The frame is known only once the window is
// shown, after it was centred, so its margins may shift it by a pixel or two.
inline void ExpectCentred(QWidget& w) {
  const QRect screen = w.screen()->geometry();
  const QRect frame = w.frameGeometry();
  EXPECT_NEAR(frame.left(), (screen.width() - frame.width()) / 2, 3);
  EXPECT_NEAR(frame.top(), (screen.height() - frame.height()) / 2, 3);
}

// The program state with its files in a private home: FMKEEP.INI (not there until written)
// and a copy of the real FMKEEP.HLP.
class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = home_.path() / "zel";
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(
        std::filesystem::path(ZEL_SOURCE_DIR) / "fmkeep/resources/help/FMKEEP.HLP",
        dir_ / "FMKEEP.HLP");
    program_.ProgramDir = dir_.string();
    program_.IniPath = (dir_ / "FMKEEP.INI").string();
    program_.HelpPath = (dir_ / "FMKEEP.HLP").string();
  }

  zeltest::TempHome home_;
  std::filesystem::path dir_;
  fmkeep::TProgramState program_;
};

}  // namespace dlgtest
