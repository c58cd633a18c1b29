// Single instance with real processes: a second start is refused and the first one is asked
// to raise its window; a lock left by a killed instance does not block the next start.
#include "platform/ui/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>
#include <functional>

#include "tests/support/temp_home.h"

using platform::ui::RaiseMainWindow;
using platform::ui::SingleInstance;
using Claim = SingleInstance::Claim;

namespace {

// ZEL_BIN_DIR must be a string literal, since it is joined to the rest of the path by literal
// concatenation.
const QString kChild = QStringLiteral(ZEL_BIN_DIR "/ui_services_child");

// Runs the event loop until done() or the time-out.
bool Pump(const std::function<bool()>& done, int ms = 10000) {
  // Events are processed instead of sleeping, so that process output and raise requests for an
  // instance in this process can arrive while waiting.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The condition is asked once more after the time-out, so done() must bear being called again
  // after it has been true.
  return done();
}

// A ui_services_child in instance mode. A first instance would run on until its own 60 s limit, so
// the destructor kills one that is still running and waits for its end.
struct Child {
  QProcess process;
  QByteArray out;

  // A failed ASSERT leaves only this helper, not the calling test; the wait for the child's output
  // then fails there.
  void Start(const char* name) {
    process.start(kChild, {"instance", name});
    ASSERT_TRUE(process.waitForStarted());
  }
  bool Says(const char* line, int ms = 10000) {
    return Pump(
        [&] {
          // Output is appended and never cleared: a line that arrives in two pieces is still
          // found, and text seen by an earlier call matches again.
          out += process.readAllStandardOutput();
          return out.contains(line);
        },
        ms);
  }
  ~Child() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  zeltest::TempHome home_;
};

TEST_F(SingleInstanceTest, SecondProcessIsRefusedAndTheFirstRaised) {
  Child first;
  first.Start("fmkeep");
  // The child prints this after it has claimed the name and connected the raise signal. Starting
  // the second one earlier would leave open which of them wins.
  ASSERT_TRUE(first.Says("first"));

  Child second;
  second.Start("fmkeep");
  ASSERT_TRUE(second.process.waitForFinished(10000));
  // The child exits with 3 when another instance runs; a failed claim would give 4.
  EXPECT_EQ(second.process.exitCode(), 3);
  EXPECT_TRUE(second.process.readAllStandardOutput().contains("another"));
  EXPECT_TRUE(first.Says("raise"));

  // Another program name is another instance.
  Child other;
  other.Start("setup");
  EXPECT_TRUE(other.Says("first"));
}

TEST_F(SingleInstanceTest, FirstInstanceHereReceivesTheRaiseRequest) {
  SingleInstance instance("fmkeep");
  int raised = 0;
  // Connected before Acquire, because a signal emitted without a receiver is lost.
  QObject::connect(&instance, &SingleInstance::RaiseRequested, [&] { ++raised; });
  ASSERT_EQ(instance.Acquire(), Claim::kFirst);
  EXPECT_TRUE(instance.IsFirst());

  QProcess second;
  second.start(kChild, {"instance", "fmkeep"});
  // The first instance lives in this process, so its event loop has to keep running while the
  // child makes its claim; a blocking wait would stop it.
  ASSERT_TRUE(Pump([&] { return second.state() == QProcess::NotRunning; }));
  EXPECT_EQ(second.exitCode(), 3);
  EXPECT_TRUE(Pump([&] { return raised == 1; }));
}

TEST_F(SingleInstanceTest, LockOfAKilledInstanceDoesNotBlock) {
  {
    Child killed;
    killed.Start("fmkeep");
    ASSERT_TRUE(killed.Says("first"));
    killed.process.kill();  // SIGKILL: no clean-up of lock or socket
    ASSERT_TRUE(killed.process.waitForFinished());
  }
  SingleInstance instance("fmkeep");
  // The file outlives its killed owner, so its mere existence must not count as a held lock.
  EXPECT_TRUE(std::filesystem::exists(instance.LockPath()));
  int raised = 0;
  QObject::connect(&instance, &SingleInstance::RaiseRequested, [&] { ++raised; });
  ASSERT_EQ(instance.Acquire(), Claim::kFirst);

  // The new owner's socket replaced the stale one.
  QProcess second;
  second.start(kChild, {"instance", "fmkeep"});
  ASSERT_TRUE(Pump([&] { return second.state() == QProcess::NotRunning; }));
  EXPECT_EQ(second.exitCode(), 3);
  EXPECT_TRUE(Pump([&] { return raised == 1; }));
}

TEST_F(SingleInstanceTest, DeepHomeKeepsTheSocketPathShort) {
  // The two names add 122 characters with their separators, so a socket below this home would not
  // fit into the 108 bytes, closing zero included, that Linux allows for a socket path.
  std::filesystem::path deep = home_.path() / std::string(60, 'd') / std::string(60, 'e');
  std::filesystem::create_directories(deep);
  // Set before the instance is built, as its paths are asked for right after.
  setenv("PLATFORM_HOME", deep.c_str(), 1);

  SingleInstance instance("fmkeep");
  EXPECT_LT(instance.SocketPath().native().size(), 108u);
  int raised = 0;
  QObject::connect(&instance, &SingleInstance::RaiseRequested, [&] { ++raised; });
  ASSERT_EQ(instance.Acquire(), Claim::kFirst);
  QProcess second;
  second.start(kChild, {"instance", "fmkeep"});
  ASSERT_TRUE(Pump([&] { return second.state() == QProcess::NotRunning; }));
  EXPECT_EQ(second.exitCode(), 3);
  EXPECT_TRUE(Pump([&] { return raised == 1; }));
}

TEST_F(SingleInstanceTest, DeepHomeNeverPutsItsSocketIntoSomebodyElsesDirectory) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to make a directory owned by another user";
  const std::filesystem::path runtime = home_.path() / "xdg";
  // The test runs as root here, so the name is "zel-0"; the directory exists beforehand and is
  // given to user 65534.
  const std::filesystem::path foreign = runtime / ("zel-" + std::to_string(::getuid()));
  std::filesystem::create_directories(foreign);
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(foreign.c_str(), 0777), 0);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::filesystem::path deep = home_.path() / std::string(60, 'd') / std::string(60, 'e');
  std::filesystem::create_directories(deep);
  setenv("PLATFORM_HOME", deep.c_str(), 1);

  SingleInstance instance("fmkeep");
  EXPECT_NE(instance.SocketPath().parent_path(), foreign);
  // The lock still keeps a second instance out.
  ASSERT_EQ(instance.Acquire(), Claim::kFirst);
  QProcess second;
  second.start(kChild, {"instance", "fmkeep"});
  ASSERT_TRUE(Pump([&] { return second.state() == QProcess::NotRunning; }));
  // Being refused (3) and failing to claim (4) both pass. A child that did start would still be
  // running after the 10 s of Pump and end the test one line earlier.
  EXPECT_NE(second.exitCode(), 0) << "a second instance must not start";
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(RaiseMainWindow, RestoresMinimisedRaisesShownIgnoresHidden) {
  QWidget window;
  EXPECT_FALSE(RaiseMainWindow(&window));  // not shown
  window.show();
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());
  EXPECT_TRUE(RaiseMainWindow(&window));
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());

  // Minimising keeps the maximised state beside the minimised one. Raising must clear only the
  // latter; showNormal() would clear both.
  window.showMaximized();
  window.showMinimized();
  EXPECT_TRUE(RaiseMainWindow(&window));
  EXPECT_TRUE(window.isMaximized());  // back as it was before minimising
}

}  // namespace
