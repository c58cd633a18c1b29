/*
 * Runs the progman binary as a child in two ways: RunProgman waits for its end and collects status
 * and output, while ProgmanProcess::Start leaves it serving. Both fork, redirect the standard
 * descriptors and exec the path that ProgmanProgram finds. Start then hands over to child_, which
 * gets the new part of the log to look for the serving line.
 */
#include "tests/progman/progman_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/temp_home.h"

namespace progmantest {

namespace {

// The child wrote through a duplicate of this descriptor and so moved the shared offset to the
// end; reading has to begin with a seek back to 0.
std::string ReadAll(int fd) {
  std::string out;
  char buf[65536];
  ::lseek(fd, 0, SEEK_SET);
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0)
      out.append(buf, static_cast<size_t>(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return out;
  }
}

// The pointers lead into ARGS, which must stay alive and unchanged until execv; the null at the
// end is what execv stops at.
std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

std::filesystem::path ProgmanProgram() {
  const char* dir = std::getenv("ZEL_BIN_DIR");
#ifdef ZEL_BIN_DIR
  if (!dir || !*dir) dir = ZEL_BIN_DIR;
#endif
  return std::filesystem::path(dir && *dir ? dir : ".") / "progman";
}

ProgmanRun RunProgman(const std::vector<std::string>& args) {
  ProgmanRun run;
  std::vector<std::string> all{ProgmanProgram().string()};
  all.insert(all.end(), args.begin(), args.end());
  char out_name[] = "/tmp/progmanout.XXXXXX", err_name[] = "/tmp/progmanerr.XXXXXX";
  int out = ::mkstemp(out_name), err = ::mkstemp(err_name);
  if (out < 0 || err < 0) return run;
  ::unlink(out_name);
  ::unlink(err_name);
  pid_t pid = ::fork();
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv = Argv(all);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0) {
    // A wait cut short by a signal would leave status at 0, which WIFEXITED reads as a clean exit.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  ::close(out);
  ::close(err);
  return run;
}

bool ProgmanProcess::Start(const std::filesystem::path& log) {
  if (Running()) return false;
  log_ = log;
  // Bytes before this size belong to earlier starts, whose serving line must not count for this
  // one.
  log_start_ = zeltest::ReadFile(log_).size();
  std::vector<std::string> args{ProgmanProgram().string()};
  int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  pid_t pid = ::fork();
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(fd, 2);
    std::vector<char*> argv = Argv(args);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fd);
  if (pid < 0) return false;
  // What this start wrote: the log is appended to.
  const auto written = [this] {
    const std::string all = zeltest::ReadFile(log_);
    return all.size() > log_start_ ? all.substr(log_start_) : std::string();
  };
  return child_.AwaitServing(pid, written, "progman: serving");
}

}  // namespace progmantest
