/*
 * Runs a program as a child process with its output caught in temporary files. Start builds the
 * argument and environment lists, forks and execs; Wait polls for the end, and Kill forces it. A
 * positive pid_ means a child that has not been reaped yet, and the other methods rely on that.
 * RunFmkeep strings the steps together for a single run.
 */
#include "tests/fmkeep/e2e/fmkeep_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/temp_home.h"

extern char** environ;

namespace e2etest {

namespace {

bool IsDisplayVariable(std::string_view entry) {
  // The equals sign is part of each name, so a longer variable name that merely begins with
  // DISPLAY is kept.
  for (std::string_view name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}) {
    if (entry.substr(0, name.size()) == name) return true;
  }
  return false;
}

}  // namespace

bool FmkeepChild::Signal(int signo) {
  // The guard matters because kill() with a pid of -1 addresses every process the caller may
  // signal.
  return pid_ > 0 && ::kill(pid_, signo) == 0;
}

FmkeepChild::~FmkeepChild() {
  Kill();
  if (!err_.empty()) std::filesystem::remove(err_);
  if (!out_.empty()) std::filesystem::remove(out_);
}

bool FmkeepChild::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const ChildOptions& options) {
  if (pid_ > 0) return false;
  char name[] = "/tmp/fmkeeperr.XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return false;
  err_ = name;
  if (!out_.empty()) std::filesystem::remove(out_);
  out_.clear();
  // By default both streams share one descriptor and so one file offset, which keeps their output
  // in the order written.
  int out_fd = fd;
  if (options.separate_out) {
    char out_name[] = "/tmp/fmkeepout.XXXXXX";
    out_fd = ::mkstemp(out_name);
    if (out_fd < 0) {
      ::close(fd);
      return false;
    }
    out_ = out_name;
  }

  std::vector<std::string> words = options.prefix;
  words.push_back(program.string());
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const std::size_t eq = entry.find('=');
    if (IsDisplayVariable(entry)) continue;
    // An inherited variable that the options set is left out, so the child never sees two entries
    // with the same name.
    if (eq != std::string_view::npos && options.env.count(std::string(entry.substr(0, eq))))
      continue;
    env.emplace_back(entry);
  }
  for (const auto& [key, value] : options.env) env.push_back(key + "=" + value);

  // These pointers refer into words and env, which must not change from here on. Everything is
  // built before the fork, leaving the child only system calls and the exec.
  std::vector<char*> argv, envp;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fd);
    if (out_fd != fd) ::close(out_fd);
    return false;
  }
  // A failed exec shows up as exit status 127 from Wait, not as a false return from Start.
  if (pid == 0) {
    const int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, 0);
    ::dup2(out_fd, 1);
    ::dup2(fd, 2);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fd);
  if (out_fd != fd) ::close(out_fd);
  pid_ = pid;
  status_ = -1;
  return true;
}

bool FmkeepChild::Wait(int timeout_ms) {
  if (pid_ <= 0) return true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      // Once reaped, the pid can be given to another process, so it is forgotten at once.
      pid_ = -1;
      return true;
    }
    if (r < 0 && errno != EINTR) {
      pid_ = -1;
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void FmkeepChild::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  // The blocking wait reaps the child so that no zombie stays. Any exit status is discarded, even
  // if the child had ended by itself just before.
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  status_ = -1;
}

std::string FmkeepChild::Err() const {
  return err_.empty() ? std::string() : zeltest::ReadFile(err_);
}

std::string FmkeepChild::Out() const {
  return out_.empty() ? std::string() : zeltest::ReadFile(out_);
}

FmkeepRun RunFmkeep(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const ChildOptions& options, int timeout_ms) {
  FmkeepRun run;
  FmkeepChild child;
  if (!child.Start(program, args, options)) return run;
  run.ended = child.Wait(timeout_ms);
  if (!run.ended) child.Kill();
  run.status = child.Status();
  // The files must be read here, since the child's destructor removes them on return.
  run.err = child.Err();
  run.out = child.Out();
  return run;
}

}  // namespace e2etest
