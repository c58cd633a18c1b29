#pragma once
// A server program a test has started (grail serve, progman): waits until it says it serves,
// and ends it.

#include <sys/types.h>

#include <functional>
#include <string>

namespace zeltest {

class ServerChild {
 public:
  ServerChild() = default;
  ~ServerChild();  // stops a running child
  ServerChild(const ServerChild&) = delete;
  ServerChild& operator=(const ServerChild&) = delete;

  // Takes PID, a child just forked, and waits up to 20 s until LOG() holds the line that it
  // serves (SERVING). False when the child ends first (its status in ExitStatus()) or does
  // not get there (it is then killed).
  bool AwaitServing(pid_t pid, const std::function<std::string()>& log, const std::string& serving);
  // SIGTERM, then waits up to 20 s (then SIGKILL). True when it exited with status 0.
  bool Stop();
  // SIGKILL and wait.
  void Kill();

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // The exit status once it ended by itself before it served, else -1.
  int ExitStatus() const { return exit_status_; }

 private:
  bool Wait(int timeout_ms, int* status);

  pid_t pid_ = -1;
  int exit_status_ = -1;
};

}  // namespace zeltest
