// Lines for the journal: the priority prefix on every line, and only on the stream that
// JOURNAL_STREAM names.
#include "platform/log/journal_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_home.h"

namespace {

using platform::log::Priority;
using platform::log::WriteLine;

// What WRITE puts on standard error, redirected into a file for the call.
template <typename Write>
std::string Captured(Write write) {
  zeltest::TempHome home;
  const std::string path = (home.path() / "err").string();
  // Flushed before the switch, so text buffered earlier does not land in the file.
  std::fflush(stderr);
  // Keeps a second descriptor for the real standard error, since dup2 closes the one it replaces.
  const int saved = ::dup(STDERR_FILENO);
  std::FILE* file = std::fopen(path.c_str(), "w");
  ::dup2(::fileno(file), STDERR_FILENO);
  write();
  // Flushed again before the switch back, or buffered text would miss the file.
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(file);
  return zeltest::ReadFile(path);
}

TEST(JournalLine, EveryLineGetsThePrefix) {
  // "a\nb" gets a prefix on both lines, a final newline does not start another line, and an empty
  // text still makes one line.
  struct Row {
    Priority priority;
    const char* text;
    const char* journal;
    const char* plain;
  } const rows[] = {
      {Priority::kError, "fmkeep: failed", "<3>fmkeep: failed\n", "fmkeep: failed\n"},
      {Priority::kWarning, "a\nb", "<4>a\n<4>b\n", "a\nb\n"},
      {Priority::kInfo, "done\n", "<6>done\n", "done\n"},
      {Priority::kInfo, "", "<6>\n", "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Captured([&] { WriteLine(row.priority, row.text, true); }), row.journal);
    EXPECT_EQ(Captured([&] { WriteLine(row.priority, row.text, false); }), row.plain);
  }
}

// Decided once per process: each case runs in a child with its own standard error.
int JournalInChild(const std::string& path, const char* stream) {
  // The fork gives the child an undecided state as long as the parent has not asked for the
  // decision itself.
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ::dup2(::fileno(file), STDERR_FILENO);
    if (stream) {
      // Taken after the redirection, so device and inode are those of the file now behind
      // descriptor 2; "self" turns them into a matching "device:inode" value.
      struct stat st {};
      ::fstat(STDERR_FILENO, &st);
      const std::string value = std::string(stream) == "self"
                                    ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)
                                    : std::string(stream);
      ::setenv("JOURNAL_STREAM", value.c_str(), 1);
    } else {
      ::unsetenv("JOURNAL_STREAM");
    }
    // Without a third argument WriteLine decides about the prefix itself. The child then reports
    // the decision as its exit status and leaves by _exit, which skips the exit handlers inherited
    // from the test program.
    WriteLine(Priority::kError, "x");
    ::_exit(platform::log::StderrIsJournal() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that crashed gives -1, which matches neither answer.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(JournalLine, OnlyTheNamedStreamIsTheJournal) {
  zeltest::TempHome home;
  const std::string path = (home.path() / "err").string();
  EXPECT_EQ(JournalInChild(path, "self"), 1);
  EXPECT_EQ(zeltest::ReadFile(path), "<3>x\n");
  // A well-formed value for another stream, a malformed one and an empty one.
  for (const char* other : {"1:1", "garbage", ""}) {
    EXPECT_EQ(JournalInChild(path, other), 0) << other;
    EXPECT_EQ(zeltest::ReadFile(path), "x\n") << other;
  }
  EXPECT_EQ(JournalInChild(path, nullptr), 0);
}

}  // namespace
