#pragma once
// Shared pieces of the dialog tests: a scratch resource folder with a script and icons, a
// dialog class whose set-up and close check a test can steer, and the sample templates.

#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

namespace uitest {

// A dialog of every control kind, laid out like a program's main window, and two menus with
// the same command ids (English and German), used by several tests.
extern const char kSampleScript[];

class ScratchResources : public ::testing::Test {
 protected:
  // Writes SCRIPT as test.rcs beside icon files (icons/a.png red, icons/b.png blue,
  // icons/c.ico green) and loads it. Fails the test when it does not load.
  void Load(const QString& script);
  QString Path(const QString& rel) const { return dir_.filePath(rel); }

  QTemporaryDir dir_;
  platform::ui::ResourceModule module_;
};

class TestDialog : public platform::ui::TDialog {
 public:
  TestDialog(QWidget* parent, const platform::ui::ResId& name,
             const platform::ui::ResourceModule* module)
      : TDialog(parent, name, module) {}

  std::function<void()> setup;
  bool allow_close = true;
  int setup_runs = 0;
  int close_checks = 0;

  void SetupWindow() override {
    ++setup_runs;
    if (setup) setup();
  }
  bool CanClose() override {
    ++close_checks;
    return allow_close;
  }
};

// Runs ACTION once the event loop runs (for driving modal dialogs).
void Later(std::function<void()> action, int ms = 0);

}  // namespace uitest
