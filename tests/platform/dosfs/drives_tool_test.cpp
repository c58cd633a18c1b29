// The drives command, run as a real process on a private platform home.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dosfs/drive_table.h"
#include "tests/platform/dosfs/dosfs_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class DrivesToolTest : public dosfstest::DosfsTest {
 protected:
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
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid;
    Result r;
    int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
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
  EXPECT_EQ(r.out, "C: fixed     " + (home() / "drive_c").string() + "\nZ: fixed     /\n");
}

TEST_F(DrivesToolTest, SetAndUnsetChangeTheTable) {
  MakeDir("bbs");
  MakeDir("work");
  Result r = Run({"set", "f:", "../bbs/", "network"}, home() / "work");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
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
    EXPECT_FALSE(fs::exists(platform::DriveTableFile()));
  }
}

TEST_F(DrivesToolTest, HelpNamesTheTableFile) {
  Result r = Run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(platform::DriveTableFile().string()), std::string::npos) << r.out;
}

TEST_F(DrivesToolTest, AnUnwritableTableIsReported) {
  fs::create_directory(platform::DriveTableFile());  // a directory where the file should be
  Result r = Run({"set", "D:", "/tmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

}  // namespace
