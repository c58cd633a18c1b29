#pragma once
// The real fmkeep program as a child process, started the way cron starts it: no DISPLAY, no
// WAYLAND_DISPLAY and no QT_QPA_PLATFORM in its environment (unless a test puts one back),
// the platform home of the test, standard error caught in a file.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace e2etest {

struct ChildOptions {
  // Words put before the program, e.g. {"faketime", "2021-07-01 12:00:00"}.
  std::vector<std::string> prefix;
  // Variables set for the child after the display variables were taken out.
  std::map<std::string, std::string> env;
  // Standard output in a file of its own (Out()) instead of with standard error.
  bool separate_out = false;
};

class FmkeepChild {
 public:
  FmkeepChild() = default;
  ~FmkeepChild();  // kills a child still running
  FmkeepChild(const FmkeepChild&) = delete;
  FmkeepChild& operator=(const FmkeepChild&) = delete;

  // Starts PROGRAM ARGS...; false when it cannot be started.
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& args,
             const ChildOptions& options = {});
  // Waits up to TIMEOUT_MS for the end; true when it ended (Status() is then its exit status,
  // or -1 when a signal ended it).
  bool Wait(int timeout_ms);
  bool Running() const { return pid_ > 0; }
  // SIGKILL and wait.
  void Kill();
  // Sends SIGNO to the running child; false when none runs.
  bool Signal(int signo);

  int Status() const { return status_; }
  // Everything the child wrote to standard error (and standard output, unless separate_out)
  // so far.
  std::string Err() const;
  // With separate_out: what it wrote to standard output so far.
  std::string Out() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::filesystem::path err_;
  std::filesystem::path out_;
};

struct FmkeepRun {
  bool ended = false;  // false: still running after the time-out, then killed
  int status = -1;
  std::string err;
  std::string out;  // with separate_out only
};

// Start and wait (up to TIMEOUT_MS).
FmkeepRun RunFmkeep(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const ChildOptions& options = {}, int timeout_ms = 120000);

}  // namespace e2etest
