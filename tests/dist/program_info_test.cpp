// --help and --version of every program: the real binaries, status 0, the project's version,
// and nothing started: no file appears in the platform home, no server is needed.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  bool ended = false;
  int status = -1;
  std::string out;
  std::string err;
};

// PROGRAM ARGS... from the build, without a display (as from cron), in the test's home.
ProgramRun RunProgram(const std::string& program, const QStringList& args) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  process.setProcessEnvironment(env);
  process.start(QString::fromStdString((fs::path(ZEL_BIN_DIR) / program).string()), args);
  ProgramRun run;
  if (!process.waitForStarted()) return run;
  run.ended = process.waitForFinished(120000);
  if (!run.ended) {
    process.kill();
    process.waitForFinished();
  }
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

bool IsEmptyDirectory(const fs::path& dir) {
  return fs::is_directory(dir) && fs::directory_iterator(dir) == fs::directory_iterator();
}

const char* const kPrograms[] = {"fmkeep", "grail", "setup", "progman", "drives", "szdd"};

class ProgramInfo : public ::testing::TestWithParam<const char*> {
 protected:
  zeltest::TempHome home_;
};

TEST_P(ProgramInfo, VersionIsTheProjectsAndStartsNothing) {
  const std::string program = GetParam();
  const ProgramRun run = RunProgram(program, {"--version"});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, program + " (ZEL Forumkeeper) " ZEL_PROJECT_VERSION "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(IsEmptyDirectory(home_.path())) << "the program made files in its home";
}

TEST_P(ProgramInfo, HelpShowsTheUsageAndStartsNothing) {
  const std::string program = GetParam();
  const ProgramRun run = RunProgram(program, {"--help"});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("sage: " + program), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--version"), std::string::npos) << "the usage hides --version";
  EXPECT_NE(run.out.find("See " + program + "(1)."), std::string::npos) << "no manual page named";
  // A terminal of 80 columns shows every line whole.
  std::size_t start = 0;
  while (start < run.out.size()) {
    const std::size_t end = std::min(run.out.find('\n', start), run.out.size());
    EXPECT_LE(end - start, 80u) << run.out.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_TRUE(IsEmptyDirectory(home_.path())) << "the program made files in its home";
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramInfo, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param); });

// Each grail subcommand answers --help with its own usage and touches no base: the default
// base in the home is neither made nor opened.
TEST(GrailInfo, EverySubcommandAnswersHelp) {
  for (const char* subcommand :
       {"init", "passwd", "set", "add-conference", "post", "serve", "import-mbox", "demo", "dump",
        "history", "undo", "purge", "compact", "check", "backup"}) {
    SCOPED_TRACE(subcommand);
    zeltest::TempHome home;
    const ProgramRun run = RunProgram("grail", {subcommand, "--help"});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(std::string("Usage: grail ") + subcommand + " ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--db <FILE>"), std::string::npos) << run.out;
    EXPECT_TRUE(IsEmptyDirectory(home.path())) << "grail made files in its home";
  }
}

// The old words keep their meaning: --version counts only as the whole first argument, so
// EXECUTE before it still starts an unattended run (which finds no Grail here).
TEST(FmkeepInfo, OldWordsKeepTheirMeaning) {
  zeltest::TempHome home;
  const ProgramRun run = RunProgram("fmkeep", {"EXECUTE", "--version"});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("Grail must be running!"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("ZEL Forumkeeper) "), std::string::npos) << run.out;
}

TEST(FmkeepInfo, HelpNamesTheOldWords) {
  zeltest::TempHome home;
  const ProgramRun run = RunProgram("fmkeep", {"--help"});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0);
  for (const char* word : {"EXECUTE", "SERVER:HOST", "PASSWORD:SECRET"})
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

}  // namespace
