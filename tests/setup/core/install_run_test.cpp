// The installation run on real files: expansion into every kind of target directory, the
// temporary-file bit, the in-use stop, failures reported instead of passed over, the
// free-space check, and the run bits of an installed program.
#include "setup/core/install_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "platform/codepage/codepage.h"
#include "platform/msgbox/message_box_flags.h"
#include "platform/ver/ver.h"
#include "setup/core/setup_texts.h"
#include "tests/setup/core/setup_fixture.h"

namespace setuptest {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

// Runs the installer on real files below a private home and compares the bytes on disk, the
// outcome and what was sent to the ports. A test puts files on the medium, writes a script that
// names them, loads it and calls Run; paths such as C:\ZEL then appear below DriveC(). The
// fixture's ports only record, so message boxes and progress can be checked afterwards as plain
// lists. Some tests start a child process or mount a small drive to get states that cannot be
// faked with ordinary files.
struct Report {
  unsigned beep;
  std::string text;
  unsigned flags;
};

class InstallRunTest : public SetupTest {
 public:
  // The callbacks hold `this` and write into the fixture's lists, so the ports must not be used
  // after the fixture is gone.
  setup::TInstallPorts Ports() {
    return {.Report =
                [this](unsigned beep, const std::string& text, unsigned flags) {
                  reports.push_back({beep, text, flags});
                },
            .Pump = [this] { ++pumps; },
            .BarText = [this](const std::string& text) { bar.push_back(text); },
            .Done = [this](std::size_t n) { done.push_back(n); }};
  }
  // Runs in English and leaves out the free-space check, which a test has to call itself. The
  // script is passed by reference, so changes a test made to it after Load count.
  setup::TInstallOutcome Run(setup::SetupScript& s) {
    return setup::InstallFiles(s, Paths(), false, Ports());
  }
  // Mounts a tmpfs of SIZE as drive LETTER; false when this process may not mount.
  bool MountDrive(char letter, const std::string& size) {
    // The size is part of the directory name, so one test can mount several sizes, and a test that
    // looks at the drive directly has to build the same name.
    const fs::path mnt = home_.path() / ("mnt_" + size);
    fs::create_directories(mnt);
    // A failed mount is not recorded, so TearDown unmounts just those that succeeded.
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return false;
    mounts_.push_back(mnt);
    // The file is written anew as a whole, so C has to be repeated or the drive would be lost; a
    // second call with the same letter points it at the newer mount.
    EXPECT_TRUE(zeltest::WriteFile(
        home_.path() / "drives.ini",
        "[Drives]\nC=" + DriveC().string() + "\n" + letter + "=" + mnt.string() + "\n"));
    return true;
  }
  // A mount outlives the process that made it, so it has to be undone here, also after a failed or
  // skipped test.
  void TearDown() override {
    for (const fs::path& m : mounts_) ::umount(m.c_str());
  }

  std::vector<Report> reports;
  std::vector<std::string> bar;
  std::vector<std::size_t> done;
  int pumps = 0;

 private:
  std::vector<fs::path> mounts_;
};

// Waits (bounded) until a child process runs from PROGRAM.
bool RunsFrom(const fs::path& program) {
  // Right after fork the child still runs the test's own program; the file counts as in use only
  // once execl has gone through. 2000 waits of 10 ms give it about 20 seconds.
  for (int i = 0; i < 2000 && !platform::ver::IsFileInUse(program); ++i) ::usleep(10000);
  return platform::ver::IsFileInUse(program);
}

// The standard fixes the sequence of mt19937, so a seed yields the same bytes in each run and a
// failure can be repeated.
std::string Bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

TEST_F(InstallRunTest, FilesAreExpandedIntoEveryKindOfTarget) {
  const std::string prog = Bytes(70000, 1), lib = Bytes(3000, 2), ini = "[x]\r\na=1\r\n",
                    help = std::string(5000, 'h'), plain = "as it is";
  const std::string prog_src = PutOnMedium("FMKEEP.EXE", prog, true);
  const std::string lib_src = PutOnMedium("ZELLIB.DLL", lib, true);
  const std::string ini_src = PutOnMedium("ZEL.INI", ini, true);
  const std::string help_src = PutOnMedium("FMKEEP.HLP", help, true);
  PutOnMedium("README.TXT", plain, false);
  // The third field of a value picks the target: 0 is the destination itself, 1 and 2 are the
  // entries of [SubDirs] counted from 1, S is the system directory and W the Windows directory.
  // The key is the name PutOnMedium returned, which may differ from the name the file is installed
  // under.
  WriteScript(
      "[Defaults]\r\nDestDir(w/o drive)=zel\r\n[SubDirs]\r\na=help\r\nb=doc\r\n[Files]\r\n" +
      prog_src + "=Program,Programm,0,0,1\r\n" + lib_src + "=Library,Bibliothek,S,1,0\r\n" +
      ini_src + "=Settings,Einstellungen,W,0,0\r\n" + help_src +
      "=Help,Hilfe,1,0,0\r\nREADME.TXT=Read me,Lies mich,2,0,0\r\n");
  setup::SetupScript s = Load();
  ASSERT_TRUE(setup::CheckFreeSpace(s, false, Ports()));
  const setup::TInstallOutcome out = Run(s);
  EXPECT_TRUE(out.Complete());
  // Five entries in the script, five handled; this counts entries and not successes, as the test
  // of entries without a target shows.
  EXPECT_EQ(out.Handled, 5u);
  const fs::path c = DriveC();
  EXPECT_EQ(zeltest::ReadFile(c / "ZEL/FMKEEP.EXE"), prog);
  EXPECT_EQ(zeltest::ReadFile(c / "WINDOWS/SYSTEM/ZELLIB.DLL"), lib);
  EXPECT_EQ(zeltest::ReadFile(c / "WINDOWS/ZEL.INI"), ini);
  EXPECT_EQ(zeltest::ReadFile(c / "ZEL/HELP/FMKEEP.HLP"), help);
  EXPECT_EQ(zeltest::ReadFile(c / "ZEL/DOC/README.TXT"), plain);
  ASSERT_EQ(s.SubDirs.size(), 2u);
  // The script says `help` and `zel` in small letters and a bare name; the path comes out complete
  // and in capitals.
  EXPECT_EQ(s.SubDirs[0].Path, "C:\\ZEL\\HELP");
  EXPECT_EQ(s.SubDirs[1].Path, "C:\\ZEL\\DOC");
  EXPECT_EQ(bar, (std::vector<std::string>{"Program...", "Library...", "Settings...", "Help...",
                                           "Read me..."}));
  // Done gets the running number of finished files, not a step of 1, so it can be handed on as a
  // position.
  EXPECT_EQ(done, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(pumps, 5);
  EXPECT_TRUE(reports.empty());
  // No temporary file is left anywhere.
  for (const fs::path& dir : {c / "ZEL", c / "WINDOWS", c / "WINDOWS/SYSTEM"})
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().rfind("VER", 0), std::string::npos) << e.path();
}

TEST_F(InstallRunTest, AnInstalledProgramCanBeStarted) {
  // A real program is used because the test ends by starting the installed copy, which needs a
  // valid executable and not just the right mode bits.
  const std::string elf = zeltest::ReadFile("/bin/true");
  ASSERT_FALSE(elf.empty());
  const std::string src = PutOnMedium("ZELTRUE", elf, true);
  WriteScript("[Defaults]\r\nDestDir(w/o drive)=ZEL\r\n[Files]\r\n" + src + "=True,Wahr,0,0,0\r\n");
  setup::SetupScript s = Load();
  ASSERT_TRUE(Run(s).Complete());
  const fs::path program = DriveC() / "ZEL/ZELTRUE";
  // X_OK shows that the run bit is set; starting the program then shows that the expanded contents
  // are intact as well.
  EXPECT_EQ(::access(program.c_str(), X_OK), 0);
  EXPECT_EQ(std::system(program.c_str()), 0);
}

TEST_F(InstallRunTest, ADirectoryThatCannotBeMadeIsReportedWithWhy) {
  const std::string one = PutOnMedium("ONE.TXT", "one", true);
  const std::string two = PutOnMedium("TWO.TXT", "two", true);
  WriteScript("[Defaults]\r\nDestDir(w/o drive)=ZEL\r\n[SubDirs]\r\na=DOC\r\n[Files]\r\n" + one +
              "=One,Eins,0,0,0\r\n" + two + "=Two,Zwei,1,0,0\r\n");
  // A file where the subdirectory should go: it cannot be made (root or not).
  fs::create_directories(DriveC() / "ZEL");
  ASSERT_TRUE(zeltest::WriteFile(DriveC() / "ZEL/DOC", "in the way"));
  setup::SetupScript s = Load();
  const setup::TInstallOutcome out = Run(s);
  EXPECT_FALSE(out.Complete());
  // kDone says only that the run reached its end. Complete() is the one to ask whether something
  // is missing, and here it is false because of the directory and the file meant for it.
  EXPECT_EQ(out.End, setup::TInstallEnd::kDone);
  ASSERT_EQ(out.Unmade.size(), 1u);
  // The entry begins with the path, then a colon and the reason. The reason is left open, since
  // its wording comes from the system.
  EXPECT_EQ(out.Unmade[0].rfind("C:\\ZEL\\DOC: ", 0), 0u) << out.Unmade[0];
  // TWO.TXT goes to subdirectory 1, which is the blocked DOC; ONE.TXT has target 0 and is
  // installed all the same.
  EXPECT_EQ(out.Failed, (std::vector<std::string>{"TWO.TXT"}));
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "ZEL/ONE.TXT"), "one");
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "ZEL/DOC"), "in the way");
}

TEST_F(InstallRunTest, MakeDirectoriesMakesEveryLevelAndSaysWhichFailed) {
  const fs::path c = DriveC();
  ASSERT_TRUE(zeltest::WriteFile(c / "FILE", "x"));
  // Neither A nor B exists yet, so this needs three levels in one call. The next call finds its
  // levels present and must still succeed.
  EXPECT_TRUE(setup::MakeDirectories("C:\\A\\B\\C").ok());
  EXPECT_TRUE(fs::is_directory(c / "A/B/C"));
  EXPECT_TRUE(setup::MakeDirectories("C:\\A\\B").ok());  // there already
  // The error names the level that stopped it, C:\FILE, and not the path that was asked for.
  const platform::Result<> blocked = setup::MakeDirectories("C:\\FILE\\SUB");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().rfind("C:\\FILE: ", 0), 0u) << blocked.error();
  // There is no drive Q, so no level can be made; the message has to contain the path.
  const platform::Result<> nowhere = setup::MakeDirectories("Q:\\X");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_NE(nowhere.error().find("Q:\\X"), std::string::npos) << nowhere.error();
}

TEST_F(InstallRunTest, ALeftTemporaryFileIsDeletedAndTheFileReported) {
  const std::string one = PutOnMedium("ONE.TXT", "one", true);
  const std::string two = PutOnMedium("TWO.TXT", "two", true);
  WriteScript("[Defaults]\r\nDestDir(w/o drive)=ZEL\r\n[Files]\r\n" + one + "=One,Eins,0,0,0\r\n" +
              two + "=Two,Zwei,0,0,0\r\n");
  // A directory under the destination name: the temporary copy cannot be renamed over it.
  fs::create_directories(DriveC() / "ZEL/ONE.TXT");
  setup::SetupScript s = Load();
  const setup::TInstallOutcome out = Run(s);
  EXPECT_FALSE(out.Complete());
  EXPECT_EQ(out.End, setup::TInstallEnd::kDone);
  // Only the blocked file fails and the run goes on, so TWO.TXT after it is installed.
  EXPECT_EQ(out.Failed, (std::vector<std::string>{"ONE.TXT"}));
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "ZEL/TWO.TXT"), "two");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(DriveC() / "ZEL"))
    left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  // ONE.TXT in this list is the directory put in the way, not an installed file. Exactly these two
  // names therefore mean that the temporary copy was removed. The list is sorted because
  // directory_iterator promises no order.
  EXPECT_EQ(left, (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
  EXPECT_EQ(setup::FilesFailedText(out.Failed, false),
            "These files could not be installed:\r\nONE.TXT\r\nThe installation is not complete.");
}

TEST(FailureReport, NamesEveryFileInBothLanguages) {
  const struct {
    std::vector<std::string> names;
    bool german;
    const char* text;  // UTF-8
  } cases[] = {
      {{"FMKEEP.HLP"},
       false,
       "These files could not be installed:\r\nFMKEEP.HLP\r\nThe installation is not complete."},
      {{"fmkeep", "FMKEEP.HLP", "ZEL.INI"},
       false,
       "These files could not be installed:\r\nfmkeep\r\nFMKEEP.HLP\r\nZEL.INI\r\n"
       "The installation is not complete."},
      {{"FMKEEP.HLP"},
       true,
       "Diese Dateien konnten nicht installiert werden:\r\nFMKEEP.HLP\r\n"
       "Die Installation ist nicht vollständig."},
      {{"fmkeep", "ZEL.INI"},
       true,
       "Diese Dateien konnten nicht installiert werden:\r\nfmkeep\r\nZEL.INI\r\n"
       "Die Installation ist nicht vollständig."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The expected texts are written in UTF-8 but the installer's are in code page 1252, where the
    // ä of `vollständig` is one byte instead of two; without the conversion the German rows would
    // differ.
    EXPECT_EQ(setup::FilesFailedText(c.names, c.german), platform::Utf8ToCp1252(c.text));
  }
}

TEST_F(InstallRunTest, AFileInUseStopsTheRun) {
  const std::string sleeper = zeltest::ReadFile("/bin/sleep");
  ASSERT_FALSE(sleeper.empty());
  // The busy file stands between two others, so the test can tell that the run got as far as it
  // and no further.
  const std::string one = PutOnMedium("ONE.TXT", "one", true);
  const std::string busy = PutOnMedium("BUSY", sleeper, true);
  const std::string three = PutOnMedium("THREE.TXT", "three", true);
  WriteScript("[Defaults]\r\nDestDir(w/o drive)=ZEL\r\n[Files]\r\n" + one + "=One,Eins,0,0,0\r\n" +
              busy + "=Busy,Belegt,0,0,1\r\n" + three + "=Three,Drei,0,0,0\r\n");
  const fs::path running = DriveC() / "ZEL/BUSY";
  // The program must already be at its destination and running from there before the installation
  // starts; the run then tries to replace that very file.
  ASSERT_TRUE(zeltest::WriteFile(running, sleeper));
  ::chmod(running.c_str(), 0755);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(running.c_str(), "BUSY", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(RunsFrom(running));
  setup::SetupScript s = Load();
  const setup::TInstallOutcome out = Run(s);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // The child has been killed and waited for by now, so a failing check below leaves no sleeping
  // process behind.
  EXPECT_EQ(out.End, setup::TInstallEnd::kFileInUse);
  EXPECT_FALSE(out.Complete());
  EXPECT_EQ(out.InUse, "BUSY");
  // Only ONE.TXT counts as handled. The file in use does not, and THREE.TXT is not attempted,
  // unlike after an ordinary failure, where the run goes on.
  EXPECT_EQ(out.Handled, 1u);
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "ZEL/ONE.TXT"), "one");
  EXPECT_FALSE(fs::exists(DriveC() / "ZEL/THREE.TXT"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].beep, ui::MB_ICONSTOP);
  EXPECT_EQ(reports[0].flags, ui::MB_OK | ui::MB_ICONSTOP);
  // This text breaks its line with a lone \r, while the free-space message uses \r\n; the
  // comparison is exact.
  EXPECT_EQ(reports[0].text,
            "The File BUSY is in use!\rPlease close all Applications and try again.");
}

TEST_F(InstallRunTest, ACopyInUseOutsideTheDestinationDoesNotStop) {
  // A shared file is looked for in the Windows directory first and belongs in the system
  // directory: in use and elsewhere is 3, which goes on.
  const std::string sleeper = zeltest::ReadFile("/bin/sleep");
  const std::string src = PutOnMedium("SHARED", sleeper, true);
  WriteScript("[Files]\r\n" + src + "=Shared,Geteilt,S,1,0\r\n");
  // The running copy is in WINDOWS, but target S installs to WINDOWS\SYSTEM, so the file being
  // written is not the one in use.
  const fs::path old = DriveC() / "WINDOWS/SHARED";
  ASSERT_TRUE(zeltest::WriteFile(old, sleeper));
  ::chmod(old.c_str(), 0755);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(old.c_str(), "SHARED", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(RunsFrom(old));
  setup::SetupScript s = Load();
  const setup::TInstallOutcome out = Run(s);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(out.End, setup::TInstallEnd::kDone);
  EXPECT_TRUE(out.Complete());
  // The new copy is in the system directory although the old one was still running, and no message
  // was shown.
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "WINDOWS/SYSTEM/SHARED"), sleeper);
  EXPECT_TRUE(reports.empty());
}

TEST_F(InstallRunTest, AnEntryWithoutATargetIsReportedAndTheRestInstalled) {
  const std::string one = PutOnMedium("ONE.TXT", "one", false);
  const std::string two = PutOnMedium("TWO.TXT", "two", false);
  const std::string three = PutOnMedium("THREE.TXT", "three", false);
  // Q is no known target, and 2 asks for a second subdirectory where the script lists one. Both
  // entries fail by themselves, and THREE.TXT with the valid index 1 still goes to X.
  WriteScript("[Defaults]\r\nDestDir(w/o drive)=ZEL\r\n[SubDirs]\r\na=X\r\n[Files]\r\n" + one +
              "=One,Eins,Q,0,0\r\n" + two + "=Two,Zwei,2,0,0\r\n" + three +
              "=Three,Drei,1,0,0\r\n");
  setup::SetupScript s = Load();
  const setup::TInstallOutcome out = Run(s);
  EXPECT_EQ(out.Failed, (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "ZEL/X/THREE.TXT"), "three");
  // Entries that failed are counted too, so progress reaches its end even when files are missing.
  EXPECT_EQ(out.Handled, 3u);
}

TEST_F(InstallRunTest, TheSpaceCheck) {
  WriteScript("[Defaults]\r\nDestDir(w/o drive)=ZEL\r\n");
  setup::SetupScript s = Load();
  EXPECT_TRUE(setup::HasEnoughSpace(s));  // MinDiskFree 0 on a real drive
  // 65535 x 1024, the largest minimum a script can ask for. The field holds bytes.
  s.MinDiskFree = 67107840u;
  EXPECT_TRUE(setup::HasEnoughSpace(s) ||
              fs::space(DriveC()).available < 67107840u);  // the test disk may be small
  s.DestPath = "D:\\ZEL";                                  // no drive D:
  // Even a minimum of 0 fails here: a drive that does not exist must not pass as one with 0 bytes
  // free.
  s.MinDiskFree = 0;
  EXPECT_FALSE(setup::HasEnoughSpace(s));
  s.MinDiskFree = 1024;
  EXPECT_FALSE(setup::CheckFreeSpace(s, false, Ports()));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].beep, ui::MB_ICONSTOP);
  EXPECT_EQ(reports[0].text,
            "Drive D: does not have enough space for installation!\r\n"
            "Please make sure, that the Destinationdrive has \r\n1024 Byte free as minimum.");
  // The fixture keeps adding to its list, so the German message is the second report.
  EXPECT_FALSE(setup::CheckFreeSpace(s, true, Ports()));
  EXPECT_EQ(reports[1].text,
            platform::Utf8ToCp1252("Das Laufwerk D: bietet nicht genügend freien Speicherplatz!\r\n"
                                   "Bitte sorgen Sie dafür, daß das Ziellaufwerk über mindestens "
                                   "\r\n1024 Byte freien Speicherplatz verfügt."));
}

TEST_F(InstallRunTest, MoreThanTwoGigabytesFreePasses) {
  // Sizes whose byte count, cut to 32 bits, would read as a negative number: the count is
  // saturated instead, so such a drive has room for the largest minimum a script can ask.
  for (const char* size : {"3g", "6g"}) {
    SCOPED_TRACE(size);
    // The skip leaves the test body at once, but TearDown still runs and removes a mount made in
    // an earlier round.
    if (!MountDrive('D', size)) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // 3 GiB is 3221225472, above the signed 32-bit limit of 2147483647, and 6 GiB does not fit in
    // 32 bits at all. Against them stands the highest minimum, about 64 MiB.
    WriteScript("[Setup]\r\nMinDiskFree=65535\r\n");
    setup::SetupScript s = Load();
    s.DestPath = "D:\\ZEL";
    EXPECT_TRUE(setup::HasEnoughSpace(s));
  }
}

TEST_F(InstallRunTest, ASmallDriveFailsTheCheckAndAFullOneFailsTheCopy) {
  if (!MountDrive('D', "256k")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const std::string big = PutOnMedium("BIG.DAT", Bytes(1 << 20, 3), true);
  const std::string small = PutOnMedium("SMALL.TXT", "small", true);
  // The script's number is in units of 1024 bytes, so 1024 asks for 1 MiB, which a drive of 256
  // KiB cannot offer.
  WriteScript("[Setup]\r\nMinDiskFree=1024\r\n[Files]\r\n" + big + "=Big,Gross,0,0,0\r\n" + small +
              "=Small,Klein,0,0,0\r\n");
  setup::SetupScript s = Load();
  s.DestPath = "D:\\ZEL";
  EXPECT_FALSE(setup::CheckFreeSpace(s, false, Ports()));
  // With the minimum gone the check passes, so the run itself has to meet the full drive: BIG.DAT
  // expands to 1 MiB.
  s.MinDiskFree = 0;
  ASSERT_TRUE(setup::CheckFreeSpace(s, false, Ports()));
  const setup::TInstallOutcome out = Run(s);
  EXPECT_FALSE(out.Complete());
  EXPECT_EQ(out.Failed, (std::vector<std::string>{"BIG.DAT"}));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(home_.path() / "mnt_256k/ZEL"))
    left.push_back(e.path().filename());
  // SMALL.TXT comes after the failed file, so the space taken by the partial copy has to be given
  // back before it is written.
  EXPECT_EQ(left, (std::vector<std::string>{"SMALL.TXT"}));  // no partial or temporary file
}

}  // namespace
}  // namespace setuptest
