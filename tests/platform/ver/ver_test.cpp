/*
 * Builds a small Windows-like directory tree for each test and checks how an installed file is
 * found, whether it counts as in use, and what an installation leaves on disk when it succeeds or
 * fails. VerTest makes the tree, Holder keeps a file busy through a child process, and the
 * parameterised suites run one body over a table of named cases. Results come back as flag words,
 * and the install tests also look at the files themselves. FindFile comes before InstallFile: the
 * directories it reports are what the second call takes as destination and as place of the old
 * copy.
 */
#include "platform/ver/ver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/lz/lz.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using namespace platform::ver;
using zeltest::ReadFile;
using zeltest::WriteFile;

namespace {

// Directory order is unspecified, so the names are sorted to make them comparable with a written
// list; expected lists must be in sorted order too.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Mode(const fs::path& p) {
  struct stat st {};
  // st_mode also holds the file type, which the mask removes. A file that cannot be read gives 0,
  // which matches no mode expected here.
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A child process that holds FILE: runs it, or maps it and waits. Ended by the destructor.
class Holder {
 public:
  enum class How { kExec, kMmap };
  // Returns once the child holds the file, so a test can check right after construction. If the
  // pipe or the fork fails, pid_ stays at -1 and the destructor has nothing to end.
  Holder(How how, const fs::path& file) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    // The child leaves only through exec, _exit or a signal, so it never runs destructors or test
    // code copied from the parent.
    if (pid_ == 0) {
      ::close(ready[0]);
      // The argument 300 is meant for a copy of sleep, the program the tests pass here: it stays
      // alive for five minutes, far longer than a test needs.
      if (how == How::kExec) {
        ::close(ready[1]);
        ::execl(file.c_str(), file.c_str(), "300", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      // One byte is enough, as a mapping always covers a whole page. The descriptor is closed
      // afterwards, so that the mapping alone keeps the file in use.
      int fd = ::open(file.c_str(), O_RDONLY);
      void* p = fd < 0 ? MAP_FAILED : ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0);
      if (p == MAP_FAILED) ::_exit(126);
      ::close(fd);
      (void)!::write(ready[1], "x", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    // The read returns on the child's byte, or at end of file if the child died first. The latter
    // works only because the parent has closed its own writing end.
    if (how == How::kMmap) {
      char c;
      (void)!::read(ready[0], &c, 1);
    } else {
      // execl closes nothing we can wait on; wait until the kernel shows the new image.
      for (int i = 0; i < 200 && !Running(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(ready[0]);
  }
  // Waiting after the kill makes sure that the process is gone and no longer holds the file when
  // the next check runs; it also leaves no zombie.
  ~Holder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would kill and wait for the same process a second time.
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

 private:
  // Until exec has succeeded, the link still names the test program. The kernel reports a resolved
  // path, so the file is made canonical before comparing.
  bool Running(const fs::path& file) const {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid_) + "/exe", ec) ==
           fs::canonical(file, ec);
  }
  pid_t pid_ = -1;
};

class VerTest : public ::testing::Test {
 protected:
  // The system directory lies inside the Windows directory, as on a real installation. Creating
  // the tree in the constructor gives it to the derived suites without a SetUp of their own.
  VerTest() {
    for (const fs::path& d : {Win(), Sys(), App(), Src()}) fs::create_directories(d);
  }
  fs::path Win() const { return home_.path() / "windows"; }
  fs::path Sys() const { return home_.path() / "windows/system"; }
  fs::path App() const { return home_.path() / "zel"; }
  fs::path Src() const { return home_.path() / "medium"; }
  fs::path Put(const fs::path& file, const std::string& bytes) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and so needs a void function.
    EXPECT_TRUE(WriteFile(file, bytes));
    return file;
  }
  // Copies a system program into the medium, compressed or not.
  void PutProgram(const std::string& name, const fs::path& program, bool compressed) {
    if (compressed) {
      ASSERT_TRUE(platform::lz::Compress(program, Src() / name).ok());
    } else {
      fs::copy_file(program, Src() / name);
      // copy_file takes the permissions along. Removing the run bits here means that those on the
      // installed file must come from InstallFile.
      fs::permissions(Src() / name, fs::perms(0644));
    }
  }
  zeltest::TempHome home_;
};

// --- finding -------------------------------------------------------------------------------

enum class Where { kNone, kWin, kSys, kApp, kWinAndSys };

struct FindCase {
  const char* name;
  bool shared;
  Where present;
  const char* stored_as;  // the spelling on disk
  Where expected_cur;
  std::uint32_t expected_flags;
};
// Makes the test framework print the case's name instead of the raw bytes of the struct; the other
// case types do the same.
void PrintTo(const FindCase& c, std::ostream* os) {
  *os << c.name;
}

class VerFind : public VerTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(VerFind, ReportsWhereTheCopyIsAndWhereItGoes) {
  const FindCase& c = GetParam();
  // Turns a place into a directory. With copies in both places the Windows directory counts, as it
  // is the one expected to be found; none gives an empty path, which is also what cur_dir must be
  // then.
  auto dir = [&](Where w) {
    switch (w) {
      case Where::kWin:
      case Where::kWinAndSys:
        return Win();
      case Where::kSys:
        return Sys();
      case Where::kApp:
        return App();
      case Where::kNone:
        break;
    }
    return fs::path();
  };
  if (c.present != Where::kNone) Put(dir(c.present) / c.stored_as, "installed");
  if (c.present == Where::kWinAndSys) Put(Sys() / c.stored_as, "installed");

  // The file is asked for in capitals in every case, so the rows stored in small letters show that
  // spelling does not matter.
  FindFileResult r = FindFile(c.shared ? VFFF_ISSHAREDFILE : 0, "CTL3DV2.DLL", Win(), Sys(), App());
  EXPECT_EQ(r.flags, c.expected_flags);
  EXPECT_EQ(r.cur_dir, dir(c.expected_cur));
  // The destination depends on sharing alone and stays the same when the present copy lies
  // elsewhere.
  EXPECT_EQ(r.dest_dir, c.shared ? Sys() : App());
}

// A private file is looked for in the program's directory only, a shared one in Windows and then
// in system. A shared copy found in Windows is not where it belongs, hence VFF_CURNEDEST.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerFind,
    ::testing::Values(
        FindCase{"private_new", false, Where::kNone, "CTL3DV2.DLL", Where::kNone, 0},
        FindCase{"private_in_app", false, Where::kApp, "CTL3DV2.DLL", Where::kApp, 0},
        FindCase{"private_ignores_windows", false, Where::kWin, "CTL3DV2.DLL", Where::kNone, 0},
        FindCase{"private_other_case", false, Where::kApp, "ctl3dv2.dll", Where::kApp, 0},
        FindCase{"shared_new", true, Where::kNone, "CTL3DV2.DLL", Where::kNone, 0},
        FindCase{"shared_in_system", true, Where::kSys, "CTL3DV2.DLL", Where::kSys, 0},
        FindCase{"shared_in_windows", true, Where::kWin, "CTL3DV2.DLL", Where::kWin, VFF_CURNEDEST},
        FindCase{"shared_windows_first", true, Where::kWinAndSys, "CTL3DV2.DLL", Where::kWin,
                 VFF_CURNEDEST},
        FindCase{"shared_ignores_app", true, Where::kApp, "CTL3DV2.DLL", Where::kNone, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerTest, FindReportsDirectoriesTooLongForTheBuffer) {
  Put(App() / "FMKEEP.EXE", "x");
  EXPECT_EQ(FindFile(0, "FMKEEP.EXE", Win(), Sys(), App()).flags, 0u);
  // The limit equals the length of the directory and leaves no room for a closing zero, so it is
  // one too small. The directory is still returned in full.
  FindFileResult r = FindFile(0, "FMKEEP.EXE", Win(), Sys(), App(), App().string().size());
  EXPECT_EQ(r.flags, VFF_BUFFTOOSMALL);
  EXPECT_EQ(r.dest_dir, App());
}

struct InUseCase {
  const char* name;
  Holder::How how;
  bool shared;
};
void PrintTo(const InUseCase& c, std::ostream* os) {
  *os << c.name;
}

class VerInUse : public VerTest, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(VerInUse, AFileARunningProcessMapsIsInUse) {
  const InUseCase& c = GetParam();
  // A shared file in the Windows directory is also "not in the destination".
  const fs::path dir = c.shared ? Win() : App();
  const fs::path file = dir / "SLEEPER.EXE";
  // A real program is needed, since one of the cases executes it.
  fs::copy_file("/bin/sleep", file);
  const std::uint32_t flags = c.shared ? VFFF_ISSHAREDFILE : 0;
  const std::uint32_t elsewhere = c.shared ? VFF_CURNEDEST : 0;
  // Checked before, during and after the child's life, so the flag can only come from the child.
  EXPECT_FALSE(IsFileInUse(file));
  EXPECT_EQ(FindFile(flags, "SLEEPER.EXE", Win(), Sys(), App()).flags, elsewhere);
  {
    Holder holder(c.how, file);
    EXPECT_TRUE(IsFileInUse(file));
    // Asked for in small letters: the search for users has to go by the file found on disk, not by
    // the name passed.
    FindFileResult r = FindFile(flags, "sleeper.exe", Win(), Sys(), App());
    EXPECT_EQ(r.flags, VFF_FILEINUSE | elsewhere);
    EXPECT_EQ(r.cur_dir, dir);
  }
  EXPECT_FALSE(IsFileInUse(file));
}

INSTANTIATE_TEST_SUITE_P(Cases, VerInUse,
                         ::testing::Values(InUseCase{"executed", Holder::How::kExec, false},
                                           InUseCase{"mapped", Holder::How::kMmap, false},
                                           InUseCase{"shared_executed", Holder::How::kExec, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- installing ----------------------------------------------------------------------------

TEST_F(VerTest, InstallExpandsACompressedFileIntoPlace) {
  const std::string data(50000, 'z');
  Put(Src() / "README.TXT", data);
  ASSERT_TRUE(platform::lz::Compress(Src() / "README.TXT", Src() / "README.TX_").ok());
  // The empty last path means that there is no earlier copy, the same value that FindFile reports
  // in cur_dir.
  InstallFileResult r =
      InstallFile(VIFF_FORCEINSTALL, "README.TX_", "README.TXT", Src(), App(), fs::path());
  EXPECT_EQ(r.flags, 0u);
  EXPECT_TRUE(r.installed());
  EXPECT_TRUE(r.temp_name.empty());
  // Compared inside EXPECT_TRUE so that a failure does not print 50000 characters.
  EXPECT_TRUE(ReadFile(App() / "README.TXT") == data);
  // A single entry also shows that no temporary file was left behind.
  EXPECT_EQ(Entries(App()), std::vector<std::string>{"README.TXT"});
}

TEST_F(VerTest, InstallReplacesAnExistingFileKeepingItsModeAndSpelling) {
  Put(Src() / "FMKEEP.INI", "[Settings]\r\nnew=1\r\n");
  Put(App() / "fmkeep.ini", "old contents");
  // A mode other than the usual 0644, so that a newly created file could not match it by chance.
  fs::permissions(App() / "fmkeep.ini", fs::perms(0640));
  InstallFileResult r =
      InstallFile(VIFF_FORCEINSTALL, "FMKEEP.INI", "FMKEEP.INI", Src(), App(), App());
  EXPECT_EQ(r.flags, 0u);
  // One entry in the old spelling: the file was matched without regard to case and replaced, not
  // put beside the old one.
  EXPECT_EQ(Entries(App()), std::vector<std::string>{"fmkeep.ini"});
  EXPECT_EQ(ReadFile(App() / "fmkeep.ini"), "[Settings]\r\nnew=1\r\n");
  EXPECT_EQ(Mode(App() / "fmkeep.ini"), 0640u);
}

struct RunBitsCase {
  const char* name;
  const char* program;  // copied from the system; null: the text below
  const char* text;
  bool compressed;
  bool executable;
};
void PrintTo(const RunBitsCase& c, std::ostream* os) {
  *os << c.name;
}

class VerRunBits : public VerTest, public ::testing::WithParamInterface<RunBitsCase> {};

TEST_P(VerRunBits, ProgramsGainRunBits) {
  const RunBitsCase& c = GetParam();
  // The names give no hint of a program, so the run bits have to be decided by the contents, and
  // for a compressed source by the expanded ones.
  const std::string src_name = c.compressed ? "PROGRAM._" : "PROGRAM";
  if (c.program) {
    PutProgram(src_name, c.program, c.compressed);
  } else {
    Put(Src() / "PROGRAM", c.text);
    if (c.compressed) {
      ASSERT_TRUE(platform::lz::Compress(Src() / "PROGRAM", Src() / src_name).ok());
    }
  }
  ::umask(022);
  InstallFileResult r = InstallFile(VIFF_FORCEINSTALL, src_name, "PROGRAM", Src(), App(), {});
  ASSERT_EQ(r.flags, 0u);
  // With the umask of 022 set above, 0777 becomes 0755 for a program and 0666 becomes 0644 for
  // other files.
  EXPECT_EQ(Mode(App() / "PROGRAM"), c.executable ? 0755u : 0644u);
  if (c.executable) {
    // The installed copy really runs.
    const std::string cmd = (App() / "PROGRAM").string() + " >/dev/null 2>&1";
    // system() gives 0 only when the shell could start the file and it ended with 0, as /bin/true
    // and the script do.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerRunBits,
    ::testing::Values(RunBitsCase{"elf", "/bin/true", nullptr, false, true},
                      RunBitsCase{"elf_compressed", "/bin/true", nullptr, true, true},
                      RunBitsCase{"script", nullptr, "#!/bin/sh\nexit 0\n", false, true},
                      RunBitsCase{"script_compressed", nullptr, "#!/bin/sh\nexit 0\n", true, true},
                      RunBitsCase{"text", nullptr, "plain text, not a program\n", false, false},
                      RunBitsCase{"text_compressed", nullptr, "plain text\n", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerTest, InstallOverARunningProgramLeavesItRunning) {
  fs::copy_file("/bin/sleep", App() / "SLEEPER.EXE");
  PutProgram("SLEEPER.EX_", "/bin/true", true);
  Holder holder(Holder::How::kExec, App() / "SLEEPER.EXE");
  ASSERT_EQ(FindFile(0, "SLEEPER.EXE", Win(), Sys(), App()).flags, VFF_FILEINUSE);
  // Linux refuses to write into a program that is being executed. A new file has to take over the
  // name instead, while the running process keeps the old one.
  InstallFileResult r =
      InstallFile(VIFF_FORCEINSTALL, "SLEEPER.EX_", "SLEEPER.EXE", Src(), App(), App());
  EXPECT_EQ(r.flags, 0u);
  EXPECT_TRUE(ReadFile(App() / "SLEEPER.EXE") == ReadFile("/bin/true"));
  EXPECT_FALSE(IsFileInUse(App() / "SLEEPER.EXE"));  // the runner keeps the old file
}

TEST_F(VerTest, RenameFailureLeavesTheTemporaryFileAndNamesIt) {
  Put(Src() / "CONFIG.DAT", "new config");
  // A file cannot be renamed over a directory, so the installation gets as far as its last step
  // and fails there.
  Put(App() / "CONFIG.DAT" / "inside", "a directory in the way");
  InstallFileResult r =
      InstallFile(VIFF_FORCEINSTALL, "CONFIG.DAT", "CONFIG.DAT", Src(), App(), App());
  EXPECT_TRUE(r.flags & VIF_TEMPFILE);
  EXPECT_TRUE(r.flags & VIF_CANNOTRENAME);
  EXPECT_FALSE(r.installed());
  ASSERT_FALSE(r.temp_name.empty());
  // The result is a bare name inside the destination directory, which the caller has to join to it
  // as done below.
  EXPECT_EQ(r.temp_name.find('/'), std::string::npos);
  EXPECT_EQ(ReadFile(App() / r.temp_name), "new config");
  // Entries sorts its result, so this list also relies on the temporary name sorting behind
  // CONFIG.DAT.
  EXPECT_EQ(Entries(App()), (std::vector<std::string>{"CONFIG.DAT", r.temp_name}));
  EXPECT_EQ(ReadFile(App() / "CONFIG.DAT" / "inside"), "a directory in the way");
}

struct FailCase {
  const char* name;
  const char* src_name;
  const char* dest_name;
  const char* dest_sub;  // destination directory below App()
  std::uint32_t expected;
};
void PrintTo(const FailCase& c, std::ostream* os) {
  *os << c.name;
}

class VerInstallFails : public VerTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(VerInstallFails, LeavesNothingAndKeepsTheOldCopy) {
  const FailCase& c = GetParam();
  Put(Src() / "GOOD.DAT", "good");
  // The beginning of the compressed file is kept and the rest cut off, so the damage shows only
  // when the data runs out.
  Put(Src() / "BROKEN.DA_",
      platform::lz::CompressBytes(std::string(9000, 'q'), 'T').substr(0, 500));
  Put(App() / "OLD.DAT", "the copy that was there before");
  const std::vector<std::string> before = Entries(App());
  // An empty dest_sub leaves the destination at App(); "missing" names a directory that was never
  // made.
  InstallFileResult r =
      InstallFile(VIFF_FORCEINSTALL, c.src_name, c.dest_name, Src(), App() / c.dest_sub, App());
  EXPECT_EQ(r.flags, c.expected);
  EXPECT_TRUE(r.temp_name.empty());
  // Taken before the call and compared here, so a leftover temporary file or a newly made
  // "missing" directory would show.
  EXPECT_EQ(Entries(App()), before);
  EXPECT_EQ(ReadFile(App() / "OLD.DAT"), "the copy that was there before");
  // Looks one level higher for the name with a directory in it: "../ESCAPE.DAT" would land beside
  // "zel" and add a fourth entry.
  EXPECT_EQ(Entries(home_.path()), (std::vector<std::string>{"medium", "windows", "zel"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerInstallFails,
    ::testing::Values(
        FailCase{"missing_source", "NONE.DAT", "OLD.DAT", "", VIF_CANNOTREADSRC},
        FailCase{"damaged_source", "BROKEN.DA_", "OLD.DAT", "", VIF_CANNOTREADSRC},
        FailCase{"no_destination_dir", "GOOD.DAT", "OLD.DAT", "missing", VIF_CANNOTCREATE},
        FailCase{"name_with_directory", "GOOD.DAT", "../ESCAPE.DAT", "", VIF_CANNOTCREATE},
        FailCase{"dot_dot_name", "GOOD.DAT", "..", "", VIF_CANNOTCREATE}),
    [](const auto& info) { return std::string(info.param.name); });

struct OldCopyCase {
  const char* name;
  std::uint32_t flags;
  bool old_kept;
};
void PrintTo(const OldCopyCase& c, std::ostream* os) {
  *os << c.name;
}

class VerOldCopy : public VerTest, public ::testing::WithParamInterface<OldCopyCase> {};

TEST_P(VerOldCopy, ACopyOutsideTheDestinationIsDeletedUnlessKept) {
  Put(Src() / "CTL3DV2.DLL", "new library");
  Put(Win() / "ctl3dv2.dll", "old library in the wrong place");
  // The Windows directory is passed as the program's directory too, yet the destination must still
  // be system because the file is shared.
  FindFileResult found = FindFile(VFFF_ISSHAREDFILE, "CTL3DV2.DLL", Win(), Sys(), Win());
  ASSERT_EQ(found.flags, VFF_CURNEDEST);
  InstallFileResult r = InstallFile(GetParam().flags, "CTL3DV2.DLL", "CTL3DV2.DLL", Src(),
                                    found.dest_dir, found.cur_dir);
  EXPECT_EQ(r.flags, 0u);
  EXPECT_EQ(ReadFile(Sys() / "CTL3DV2.DLL"), "new library");
  // The old copy is spelled in small letters, so deleting it also needs a search without regard to
  // case. VIFF_DONTDELETEOLD leaves both copies in place.
  EXPECT_EQ(fs::exists(Win() / "ctl3dv2.dll"), GetParam().old_kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerOldCopy,
    ::testing::Values(OldCopyCase{"deleted", VIFF_FORCEINSTALL, false},
                      OldCopyCase{"kept", VIFF_FORCEINSTALL | VIFF_DONTDELETEOLD, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
