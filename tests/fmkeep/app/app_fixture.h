#pragma once
// A private platform home with a message base, a TCuratorApp with its DDE instance, a recorder
// for boxes and beeps, and main window hooks that note what the application asks of them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "fmkeep/app/curator_app.h"
#include "fmkeep/app/main_window_hooks.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/ui/recorder.h"
#include "platform/ui/resources.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace fmkeeptest {

struct TestHooks : fmkeep::TMainWindowHooks {
  QWidget* DialogOwner() override { return &owner; }
  void ContinueStartUp() override {
    ++continued;
    if (on_continue) on_continue();
  }
  void CloseMainWindow() override { ++closed; }

  QWidget owner;
  int continued = 0;
  int closed = 0;
  std::function<void()> on_continue;
};

// First of the fixture's bases, so the application exists before any widget member.
struct QtHolder {
  QtHolder() {
    static int argc = 1;
    static char name[] = "fmkeep_app_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) qt_ = std::make_unique<QApplication>(argc, argv);
    InitFmkeepResources();
    ok = platform::ui::LoadAppResources(QStringLiteral("fmkeep"));
  }
  bool ok = false;
  std::unique_ptr<QApplication> qt_;
};

class AppTest : protected QtHolder, public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ok) << "fmkeep's resources";
    db_ = home_.path() / "grail.db";
    app_ = std::make_unique<fmkeep::TCuratorApp>();
    ASSERT_TRUE(app_->InitDde());
    ASSERT_TRUE(app_->SetUpPathsAndLanguage("C:\\ZEL\\FMKEEP.EXE"));
    std::filesystem::create_directories(app_->Program().ProgramDir);
    app_->SetMainWindow(nullptr, &hooks_);
  }

  void TearDown() override {
    app_.reset();
    EXPECT_TRUE(recorder_.Problems().empty()) << recorder_.Problems().front();
  }

  // `grail ARGS` on this home's base.
  void Grail(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin() + 1, {"--db", db_.string()});
    const zeltest::GrailRun run = zeltest::RunGrail(args, input);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  void MakeBase(const std::string& screendirs, const std::string& password = {}) {
    ASSERT_NO_FATAL_FAILURE(Grail({"init"}));
    ASSERT_NO_FATAL_FAILURE(Grail({"set", "screendir", screendirs}));
    if (!password.empty()) {
      const auto file = home_.path() / "pw.txt";
      ASSERT_TRUE(zeltest::WriteFile(file, password + "\n"));
      ASSERT_NO_FATAL_FAILURE(Grail({"passwd", "--file", file.string()}));
    }
  }
  void StartGrail(bool network = false) {
    ASSERT_TRUE(server_.Start(db_, network)) << server_.Log();
  }

  // Serves the event loop until DONE holds or the end of the program was requested.
  bool Pump(const std::function<bool()>& done, int timeout_ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && !app_->QuitRequested() && clock.elapsed() < timeout_ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
  }
  // Serves the event loop for a while, for things that must not happen.
  void PumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  fmkeep::GrailLink& Link() { return app_->Link(); }

  zeltest::TempHome home_;
  std::filesystem::path db_;
  platform::ui::Recorder recorder_;
  TestHooks hooks_;
  std::unique_ptr<fmkeep::TCuratorApp> app_;
  zeltest::GrailProcess server_;
};

}  // namespace fmkeeptest
