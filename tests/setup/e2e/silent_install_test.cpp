// The medium of the build, installed by its own setup as a script runs it (--silent, no
// display), and the installed fmkeep started from where it landed for an unattended run
// against a real grail; and the exit statuses of runs that did not install everything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include "platform/profile/profile.h"
#include "tests/setup/e2e/medium_fixture.h"
#include "tests/support/small_disk.h"

namespace setupe2e {
namespace {

namespace fs = std::filesystem;

TEST_F(MediumTest, TheMediumHoldsTheInstallerItsScriptAndCompressedFiles) {
  const fs::path m = BuiltMedium();
  for (const char* name : {"setup", "SETUP.INF", "fmkee_", "FMKEEP.HL_"})
    EXPECT_TRUE(fs::exists(m / name)) << name;
  EXPECT_EQ(zeltest::ReadFile(m / "fmkee_").substr(0, 4), "SZDD");
  EXPECT_EQ(zeltest::ReadFile(m / "FMKEEP.HL_").substr(0, 4), "SZDD");
  const std::string inf = zeltest::ReadFile(m / "SETUP.INF");
  EXPECT_NE(inf.find("DestDir(w/o drive)=ZEL\r\n"), std::string::npos);
  EXPECT_NE(inf.find("DestGroup=ZEL Forumkeeper\r\n"), std::string::npos);
  EXPECT_NE(inf.find("GerCopyright=ZEL Forumkeeper h\xe4lt"), std::string::npos);  // code page 1252
}

// The free space the script asks for covers the files it installs, so a drive too small for
// them is refused before the copy instead of failing half-way.
TEST_F(MediumTest, TheMinimumFreeSpaceCoversTheFilesItShips) {
  const std::string inf = (BuiltMedium() / "SETUP.INF").string();
  const long long kb = platform::GetPrivateProfileInt("Setup", "MinDiskFree", 0, inf);
  const long long shipped = static_cast<long long>(fs::file_size(BinDir() / "fmkeep") +
                                                   fs::file_size(BinDir() / "FMKEEP.HLP"));
  EXPECT_LE(kb, 65535);
  if (shipped + shipped / 10 < 65535LL * 1024) {
    EXPECT_GE(kb * 1024, shipped + shipped / 10);
  }
  EXPECT_NE(zeltest::ReadFile(inf).find("\r\n[Defaults]"), std::string::npos);  // still CR LF
}

TEST_F(MediumTest, ASilentInstallPutsFmkeepWhereItStartsAndRuns) {
  const e2etest::FmkeepRun run = RunSetup(BuiltMedium(), {"--silent"});
  ASSERT_TRUE(run.ended) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  // No Program Manager here: said once, and the installation goes on.
  EXPECT_NE(run.err.find("Can't start DDE-Conversation!"), std::string::npos) << run.err;
  const fs::path zel = DriveC() / "ZEL";
  EXPECT_EQ(zeltest::ReadFile(zel / "fmkeep"), zeltest::ReadFile(BinDir() / "fmkeep"));
  EXPECT_EQ(zeltest::ReadFile(zel / "FMKEEP.HLP"), zeltest::ReadFile(BinDir() / "FMKEEP.HLP"));
  EXPECT_EQ(::access((zel / "fmkeep").c_str(), X_OK), 0);
  ServeDemoBase(zel);
  RunInstalledFmkeep(zel);
}

TEST_F(MediumTest, WithoutADisplayItRunsSilentlyByItself) {
  const e2etest::FmkeepRun run = RunSetup(BuiltMedium(), {});  // no DISPLAY, no --silent
  ASSERT_TRUE(run.ended) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("ZEL Forumkeeper Setup: Can't start DDE-Conversation! [OK]"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::exists(DriveC() / "ZEL/fmkeep"));
}

TEST_F(MediumTest, SilentNeverTouchesADisplay) {
  // A display that is not there: a program that tried it would abort.
  const e2etest::FmkeepRun run =
      RunSetup(BuiltMedium(), {"--silent"},
               {.prefix = {}, .env = {{"DISPLAY", ":97"}, {"QT_QPA_PLATFORM", "xcb"}}});
  ASSERT_TRUE(run.ended) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(DriveC() / "ZEL/fmkeep"));
}

TEST_F(MediumTest, ADamagedFileOnTheMediumIsNamedAndTheStatusIsOne) {
  const fs::path m = CopyMedium();
  std::string help = zeltest::ReadFile(m / "FMKEEP.HL_");
  help.resize(help.size() / 2);
  ASSERT_TRUE(zeltest::WriteFile(m / "FMKEEP.HL_", help));
  const e2etest::FmkeepRun run = RunSetup(m, {"--silent"});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("These files could not be installed:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("FMKEEP.HLP"), std::string::npos);
  EXPECT_FALSE(fs::exists(DriveC() / "ZEL/FMKEEP.HLP"));
  EXPECT_TRUE(fs::exists(DriveC() / "ZEL/fmkeep"));  // the rest went on
}

TEST_F(MediumTest, AFileMissingFromTheMediumStopsBeforeAnything) {
  const fs::path m = CopyMedium();
  fs::remove(m / "FMKEEP.HL_");
  const e2etest::FmkeepRun run = RunSetup(m, {"--silent"});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Missing File,"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(DriveC() / "ZEL"));
}

TEST_F(MediumTest, ADriveWithoutTheSpaceTheScriptAsksForStopsBeforeAnything) {
  const fs::path small = home_.path() / "small_c";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  ASSERT_TRUE(
      zeltest::WriteFile(home_.path() / "drives.ini", "[Drives]\nC=" + small.string() + "\nZ=/\n"));
  const e2etest::FmkeepRun run = RunSetup(BuiltMedium(), {"--silent"});
  const bool made = fs::exists(small / "ZEL");
  ::umount(small.c_str());
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("Drive C: does not have enough space for installation!"),
            std::string::npos)
      << run.err;
  // The figure the medium builder wrote, in bytes.
  const long long kb = platform::GetPrivateProfileInt("Setup", "MinDiskFree", 0,
                                                      (BuiltMedium() / "SETUP.INF").string());
  EXPECT_GT(kb, 0);
  EXPECT_NE(run.err.find(std::to_string(kb * 1024) + " Byte free as minimum."), std::string::npos)
      << run.err;
  EXPECT_FALSE(made);
}

// Drive C: read-only: setup names that, not a missing file, and ends with status 1.
TEST_F(MediumTest, AReadOnlyDriveCIsNamedAsTheCause) {
  zeltest::SmallDisk disk(DriveC(), 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.MakeReadOnly());
  const e2etest::FmkeepRun run = RunSetup(BuiltMedium(), {"--silent"});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("Drive C: cannot be written (Read-only file system)"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("Missing File"), std::string::npos) << run.err;
}

TEST_F(MediumTest, HelpAndAWrongCommandLine) {
  const e2etest::FmkeepRun help = RunSetup(BuiltMedium(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.err.find("--silent"), std::string::npos) << help.err;
  const e2etest::FmkeepRun wrong = RunSetup(BuiltMedium(), {"--loud"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("unknown argument '--loud'"), std::string::npos) << wrong.err;
  EXPECT_FALSE(fs::exists(DriveC() / "ZEL"));
}

TEST_F(MediumTest, ASecondInstallerEndsAtOnceShowingNothing) {
  // The first waits at its notice for a user (a display of its own, offscreen).
  e2etest::FmkeepChild first;
  ASSERT_TRUE(first.Start(BuiltMedium() / "setup", {},
                          {.prefix = {}, .env = {{"QT_QPA_PLATFORM", "offscreen"}}}));
  const fs::path lock = home_.path() / "run" / "setup.lock";
  bool held = false;
  for (int i = 0; i < 2000 && !held; ++i) {
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
      ::close(fd);
    }
    if (!held) ::usleep(10000);
  }
  ASSERT_TRUE(held) << first.Err();
  const e2etest::FmkeepRun second = RunSetup(BuiltMedium(), {"--silent"});
  ASSERT_TRUE(second.ended);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err.find("Setup"), std::string::npos) << second.err;  // no box, no text
  EXPECT_TRUE(first.Running());
  first.Kill();
  EXPECT_FALSE(fs::exists(DriveC() / "ZEL"));
}

}  // namespace
}  // namespace setupe2e
