// The drives command, run as a real process on a private platform home.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dosfs/drive_table.h"
#include "tests/platform/dosfs/dosfs_fixture.h"

// Handed to the child in both ways of starting it, so the tool sees the same environment as the
// test process.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// What one run of the tool left behind. The status stays -1 if the tool could not be started or
// was ended by a signal; exit codes run from 0 to 255, so the two cannot be confused.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the tool with its output and error streams sent to files in the home, and reads them once
// it has ended. With files the parent can simply wait, whereas a child that filled a pipe nobody
// was reading would block for ever.
class DrivesToolTest : public dosfstest::DosfsTest {
 protected:
  // The status of RunWithoutFileOverride when root's overrides cannot be taken away.
  static constexpr int kCannotDrop = 125;

  // Runs the tool without the capabilities that let root read any file.
  Result RunWithoutFileOverride(std::vector<std::string> args) {
    const fs::path out = home() / "tool.out", err = home() / "tool.err";
    const std::string tool = std::string(ZEL_BIN_DIR) + "/drives";
    args.insert(args.begin(), tool);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until the
    // child has started.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Result r;
    // The argument list is complete before the fork, which leaves the child with little more than
    // system calls to make before execve.
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Out of the bounding set, so the program does not gain them back when it starts.
      const bool dropped = ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
                           ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
      // An ordinary user may not shrink the bounding set but normally lacks these capabilities
      // anyway, so a failure counts only for root.
      if (!dropped && ::geteuid() == 0) ::_exit(kCannotDrop);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // 126 and 127 keep a failed redirection and a failed start apart from the tool's own 0, 1
      // and 2. _exit leaves the exit handlers and buffered output copied from the parent alone.
      if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
      ::execve(tool.c_str(), argv.data(), environ);
      ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = zeltest::ReadFile(out);
    r.err = zeltest::ReadFile(err);
    return r;
  }

  // Runs the tool with ARGS and waits for it to end. CWD, if given, becomes the working directory
  // of the child only, so relative directories can be tried without moving the test process.
  Result Run(std::vector<std::string> args, const fs::path& cwd = {}) {
    const fs::path out = home() / "tool.out", err = home() / "tool.err";
    const std::string tool = std::string(ZEL_BIN_DIR) + "/drives";
    args.insert(args.begin(), tool);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The program's path is looked up after this change, so ZEL_BIN_DIR has to be absolute for
    // runs with a CWD.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid;
    Result r;
    int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, and in that case there is no child to wait for.
    if (rc != 0) return r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = zeltest::ReadFile(out);
    r.err = zeltest::ReadFile(err);
    return r;
  }
};

TEST_F(DrivesToolTest, ListShowsTheDefaultTable) {
  Result r = Run({"list"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The type fills ten columns: "fixed" is followed by five blanks, "removable" by one.
  EXPECT_EQ(r.out, "C: fixed     " + (home() / "drive_c").string() + "\nZ: fixed     /\n");
}

TEST_F(DrivesToolTest, SetAndUnsetChangeTheTable) {
  MakeDir("bbs");
  MakeDir("work");
  // The directory counts from the tool's working directory: "../bbs/" seen from work must be
  // stored as bbs in the home, without the dots and the trailing slash.
  Result r = Run({"set", "f:", "../bbs/", "network"}, home() / "work");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The letter may come without its colon. The directory does not exist, which is allowed for a
  // drive whose disk may be absent.
  r = Run({"set", "A", "floppy", "removable"}, home());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("not a directory"), std::string::npos);  // a warning, not a failure
  r = Run({"unset", "Z:"});
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<platform::Drive> table = platform::LoadDriveTable();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].letter, 'A');
  EXPECT_EQ(table[0].root, home() / "floppy");
  EXPECT_EQ(table[0].type, platform::DRIVE_REMOVABLE);
  EXPECT_EQ(table[1].letter, 'C');  // the defaults were kept when the table was first written
  EXPECT_EQ(table[1].root, home() / "drive_c");
  EXPECT_EQ(table[2].letter, 'F');
  EXPECT_EQ(table[2].root, home() / "bbs");
  EXPECT_EQ(table[2].type, platform::DRIVE_REMOTE);

  r = Run({"set", "F:", home().string()});  // a second set replaces, type back to fixed
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(platform::FindDrive('F')->root, home());
  EXPECT_EQ(platform::FindDrive('F')->type, platform::DRIVE_FIXED);
  r = Run({"list"});
  EXPECT_NE(r.out.find("A: removable " + (home() / "floppy").string() + "  (not found)\n"),
            std::string::npos)
      << r.out;
}

TEST_F(DrivesToolTest, BadCommandsFailClearlyAndChangeNothing) {
  // Status 2 stands for a command that is wrong in itself, and 1 for a well-formed one that cannot
  // be carried out, such as unsetting a letter that is not mapped.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{}, 2, "no command given"},
      {{"mount"}, 2, "unknown command: mount"},
      {{"list", "C:"}, 2, "list takes no arguments"},
      {{"set", "C:"}, 2, "usage: set"},
      {{"set", "CC:", "/tmp"}, 2, "a drive is a letter"},
      {{"set", "1:", "/tmp"}, 2, "a drive is a letter"},
      {{"set", "D:", "/tmp", "cdrom"}, 2, "fixed, removable or network"},
      {{"set", "D:", ""}, 2, "must not be empty"},
      {{"set", "D:", "/tmp/x\n[Drives]\nE=/etc"}, 2, "line break"},
      {{"unset"}, 2, "usage: unset"},
      {{"unset", "Q:"}, 1, "Q: is not mapped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // No table file exists at the start, and a successful set or unset would write one, so its
    // absence shows that nothing was saved.
    EXPECT_FALSE(fs::exists(platform::DriveTableFile()));
  }
}

TEST_F(DrivesToolTest, HelpNamesTheTableFile) {
  Result r = Run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(platform::DriveTableFile().string()), std::string::npos) << r.out;
}

TEST_F(DrivesToolTest, AnUnwritableTableIsReported) {
  // This stops root as well, whom a file mode without write permission would not.
  fs::create_directory(platform::DriveTableFile());  // a directory where the file should be
  Result r = Run({"set", "D:", "/tmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// ---- hand-written tables ---------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Only the line feed is cut off. A carriage return stays in the line, so a changed line end
  // shows up as a changed line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Makes the same replacement in the expected texts as WriteDriveTable makes in the table, so that
// the two agree.
std::string WithHome(std::string text, const fs::path& home) {
  for (size_t pos; (pos = text.find("$HOME")) != std::string::npos;)
    text.replace(pos, 5, home.string());
  return text;
}

// One table as a user might write it, with what the tool must say about it and what it must list.
// Both outputs are compared whole, so an empty list of warnings means that the error stream must
// be empty.
struct HandWritten {
  const char* name;
  const char* table;                  // drives.ini; $HOME is the platform home
  std::vector<std::string> warnings;  // "line N: text: why", in order (none: accepted)
  std::vector<std::string> listed;    // lines `drives list` prints, in order
};

// GoogleTest finds this by argument-dependent lookup and then shows the name of the case in its
// messages instead of the raw bytes of the struct.
void PrintTo(const HandWritten& c, std::ostream* out) {
  *out << c.name;
}

class HandWrittenTable : public DrivesToolTest,
                         public ::testing::WithParamInterface<HandWritten> {};

// These texts have to match the tool's wording to the letter, because its error output is compared
// as a whole.
constexpr char kOddQuoting[] =
    "odd quoting (only plain double quotes around the whole directory), the letter is left "
    "unmapped";
constexpr char kNotALetter[] = "the key is not a drive letter, ignored";

TEST_P(HandWrittenTable, WarnsAboutWhatItCannotUseAndKeepsItAsItStands) {
  const HandWritten& c = GetParam();
  // Both directories must exist: a missing one would add "(not found)" to the list or a warning to
  // the set, and the exact comparisons would fail.
  MakeDir("d");
  MakeDir("e");
  WriteDriveTable(c.table);
  const std::string file = platform::DriveTableFile().string();
  const std::string before = zeltest::ReadFile(file);
  std::string warned;
  for (const std::string& w : c.warnings)
    warned += "drives: warning: " + file + " " + WithHome(w, home()) + "\n";

  Result r = Run({"list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, warned);
  std::string listed;
  for (const std::string& l : c.listed) listed += WithHome(l, home()) + "\n";
  EXPECT_EQ(r.out, listed);

  // A change of another letter rewrites nothing the user wrote: the old lines stay, in order,
  // and only E:'s lines (and the section they need) come in.
  r = Run({"set", "E:", (home() / "e").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The odd lines are still in the file, so the set repeats the same warnings and adds none for
  // E:.
  EXPECT_EQ(r.err, warned);
  const std::vector<std::string> old_lines = Lines(before);
  const std::vector<std::string> new_lines = Lines(zeltest::ReadFile(file));
  // Checks that the old lines appear among the new ones in their old order. A new line equal to
  // the old line awaited next uses that one up; any other must be an allowed addition. With
  // PlainQuotes the two old lines take next from 0 to 2, and the E= line is checked as an
  // addition.
  std::size_t next = 0;
  for (const std::string& line : new_lines) {
    if (next < old_lines.size() && line == old_lines[next]) {
      ++next;
      continue;
    }
    // rfind with position 0 can match only at the start of the line, so this asks whether the line
    // begins with "E=".
    EXPECT_TRUE(line.rfind("E=", 0) == 0 || line == "[Types]" || line.empty())
        << "added or changed: " << line;
  }
  EXPECT_EQ(next, old_lines.size()) << "a line the user wrote was changed or dropped";
  EXPECT_EQ(platform::FindDrive('E')->root, home() / "e");

  r = Run({"unset", "E:"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Taking E: away again must bring back the first list, with the other drives untouched.
  EXPECT_EQ(Run({"list"}).out, listed);
}

// Each table leaves D: usable, to show that a line the tool cannot use does not cost the user the
// others. Of a letter given twice the first line counts. A semicolon starts a comment only at the
// start of a line, so in the last case the rest of the line belongs to the directory name, which
// is then not found. The function at the end names each test after its case, so the names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, HandWrittenTable,
    ::testing::Values(
        HandWritten{"PlainQuotes", "[Drives]\nD=\"$HOME/d\"\n", {}, {"D: fixed     $HOME/d"}},
        HandWritten{"QuoteAtTheStartOnly",
                    "[Drives]\nC=\"/srv/bbs\nD=$HOME/d\n",
                    {std::string("line 2: C=\"/srv/bbs: ") + kOddQuoting},
                    {"D: fixed     $HOME/d"}},
        HandWritten{"QuoteAtTheEndOnly",
                    "[Drives]\nC=/srv/bbs\"\nD=$HOME/d\n",
                    {std::string("line 2: C=/srv/bbs\": ") + kOddQuoting},
                    {"D: fixed     $HOME/d"}},
        HandWritten{"SingleQuotes",
                    "[Drives]\nC='/srv/bbs'\r\nD=$HOME/d\r\n",
                    {std::string("line 2: C='/srv/bbs': ") + kOddQuoting},
                    {"D: fixed     $HOME/d"}},
        HandWritten{"CurlyQuotes",
                    "[Drives]\nC=\u201C/srv/bbs\u201D\nD=$HOME/d\n",
                    {std::string("line 2: C=\u201C/srv/bbs\u201D: ") + kOddQuoting},
                    {"D: fixed     $HOME/d"}},
        HandWritten{"LowerCaseLetter", "[Drives]\nd = $HOME/d\n", {}, {"D: fixed     $HOME/d"}},
        HandWritten{"UnknownType",
                    "[Drives]\nD=$HOME/d\n[Types]\nD=cdrom\n",
                    {"line 4: D=cdrom: not fixed, removable or network: the drive is taken as "
                     "fixed"},
                    {"D: fixed     $HOME/d"}},
        HandWritten{"KeysThatAreNoLetters",
                    "[Drives]\nCC=/x\nC:=/y\n1=/z\nD=$HOME/d\n",
                    {std::string("line 2: CC=/x: ") + kNotALetter,
                     std::string("line 3: C:=/y: ") + kNotALetter,
                     std::string("line 4: 1=/z: ") + kNotALetter},
                    {"D: fixed     $HOME/d"}},
        HandWritten{"NoEqualsSign",
                    "[Drives]\n/srv/bbs\nD=$HOME/d\n",
                    {"line 2: /srv/bbs: not a LETTER=DIRECTORY line, ignored"},
                    {"D: fixed     $HOME/d"}},
        HandWritten{"LetterTwice",
                    "[Drives]\nD=$HOME/d\nd=/elsewhere\n",
                    {"line 3: d=/elsewhere: the letter is given before, ignored"},
                    {"D: fixed     $HOME/d"}},
        HandWritten{"CommentsAndBlankLines",
                    "; my table\n[Drives]\n; the BBS\n\nD=$HOME/d ; not a comment\n\n[Types]\n",
                    {},
                    {"D: fixed     $HOME/d ; not a comment  (not found)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrivesToolTest, ATableThatCannotBeReadFailsEveryCommand) {
  fs::create_directory(platform::DriveTableFile());
  const std::string file = platform::DriveTableFile().string();
  // The commands that change the table report a failed write even though reading is what goes
  // wrong. The unset must name this cause as well, and not claim that C: is not mapped.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"list"}, "drives: cannot read " + file + ": Is a directory\n"},
      {{"set", "D:", home().string()}, "drives: cannot write " + file + ": Is a directory\n"},
      {{"unset", "C:"}, "drives: cannot write " + file + ": Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    // A failed command must not have replaced the directory with a file.
    EXPECT_TRUE(fs::is_directory(file));
  }
}

TEST_F(DrivesToolTest, ATableWithoutReadPermissionFails) {
  WriteDriveTable("[Drives]\nD=$HOME/d\n");
  const std::string file = platform::DriveTableFile().string();
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  // Root reads files whatever their mode, so in a test run as root the plain Run would list the
  // table without an error.
  Result r = RunWithoutFileOverride({"list"});
  if (r.status == kCannotDrop) GTEST_SKIP() << "root's file overrides cannot be dropped here";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "drives: cannot read " + file + ": Permission denied\n");
  r = RunWithoutFileOverride({"set", "E:", home().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "drives: cannot write " + file + ": Permission denied\n");
  // The test needs the permission back to read the file itself. The comparison then shows that the
  // failed set left the table unchanged.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(zeltest::ReadFile(file), "[Drives]\nD=" + home().string() + "/d\n");
}

}  // namespace
