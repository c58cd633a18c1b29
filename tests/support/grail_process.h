#pragma once
// A real `grail serve` for a test: started as a child process on the current platform home
// (a zeltest::TempHome), waited for until it accepts conversations, stopped with SIGTERM.
// Results are bools; nothing here asserts, so any test framework can use it.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/server_child.h"

namespace zeltest {

// The built grail program: $ZEL_BIN_DIR/grail.
std::filesystem::path GrailProgram();

struct GrailRun {
  int status = -1;  // exit status; -1 when it did not run or was killed by a signal
  std::string out;
  std::string err;
};

// Runs `grail ARGS...` to its end with INPUT on standard input.
GrailRun RunGrail(const std::vector<std::string>& args, const std::string& input = {});

// A TCP port on 127.0.0.1 that nobody listens on at the moment; 0 when none could be found.
uint16_t FreeTcpPort();

// How a GrailProcess starts, beyond the base.
struct GrailStart {
  bool network = false;                 // as Start's NETWORK
  std::string address = "127.0.0.1";    // where the share listens, with NETWORK
  std::vector<std::string> extra_args;  // after the others, e.g. {"--allow-no-password"}
  int max_descriptors = 0;              // RLIMIT_NOFILE of the server when not 0
};

class GrailProcess {
 public:
  GrailProcess() = default;  // destroyed, it stops a running server
  GrailProcess(const GrailProcess&) = delete;
  GrailProcess& operator=(const GrailProcess&) = delete;

  // Starts `grail serve --db DB` with standard error going to Log(). With NETWORK the share
  // GRAIL$ is published on 127.0.0.1 at a free port, which is also written as [NetDDE] Port
  // into the home's platform.ini, so the clients of this home find it. Waits up to 20 s until
  // the server says it serves. False when it does not start (Log() may tell why). A port
  // taken by another process between its choice and the server's listen (tests of several
  // checkouts run side by side) is chosen again, a few times.
  bool Start(const std::filesystem::path& db, bool network = false);
  bool Start(const std::filesystem::path& db, const GrailStart& how);

  // SIGTERM, then waits up to 20 s (then SIGKILL). True when the server exited with status 0.
  bool Stop() { return child_.Stop(); }
  // SIGKILL and wait.
  void Kill() { child_.Kill(); }

  bool Running() const { return child_.Running(); }
  pid_t Pid() const { return child_.Pid(); }
  uint16_t Port() const { return port_; }
  // Everything the server wrote to standard error so far.
  std::string Log() const;
  const std::filesystem::path& LogFile() const { return log_; }

 private:
  bool StartOnce(const std::filesystem::path& db, const GrailStart& how);

  ServerChild child_;
  uint16_t port_ = 0;
  std::filesystem::path log_;
};

}  // namespace zeltest
