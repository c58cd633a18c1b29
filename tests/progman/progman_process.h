#pragma once
// A real `progman` for a test: a child process on the current platform home and XDG
// directories, waited for until it serves, stopped with SIGTERM.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/server_child.h"

namespace progmantest {

std::filesystem::path ProgmanProgram();

struct ProgmanRun {
  int status = -1;  // -1 when it did not run or was killed by a signal
  std::string out;
  std::string err;
};

// Runs `progman ARGS...` to its end.
ProgmanRun RunProgman(const std::vector<std::string>& args);

class ProgmanProcess {
 public:
  ProgmanProcess() = default;  // destroyed, it stops a running progman
  ProgmanProcess(const ProgmanProcess&) = delete;
  ProgmanProcess& operator=(const ProgmanProcess&) = delete;

  // Starts progman with standard error going to LOG (appended). Waits up to 20 s until it
  // says it serves; false when it ends or does not get there.
  bool Start(const std::filesystem::path& log);
  // SIGTERM and wait (20 s, then SIGKILL). True when it exited with status 0.
  bool Stop() { return child_.Stop(); }
  void Kill() { child_.Kill(); }
  // The exit status once it ended by itself (after a failed Start), else -1.
  int ExitStatus() const { return child_.ExitStatus(); }
  bool Running() const { return child_.Running(); }
  pid_t Pid() const { return child_.Pid(); }

 private:
  zeltest::ServerChild child_;
  std::filesystem::path log_;
  size_t log_start_ = 0;
};

}  // namespace progmantest
