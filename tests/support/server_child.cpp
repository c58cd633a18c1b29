/*
 * Adopts one forked child, polls it with waitpid and ends it, where a pid_ above zero means there
 * is still a child to signal or reap. AwaitServing has to come first, as it sets pid_. Stop asks
 * with SIGTERM and falls back to Kill, and each path that reaps the child puts pid_ back to -1, so
 * a process id the system hands out again is not signalled by mistake.
 */
#include "tests/support/server_child.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace zeltest {

ServerChild::~ServerChild() {
  if (Running()) Stop();
}

bool ServerChild::AwaitServing(pid_t pid, const std::function<std::string()>& log,
                               const std::string& serving) {
  pid_ = pid;
  exit_status_ = -1;
  // Only the sleeps are counted (2000 of 10 ms), so the time spent in log() comes on top of the 20
  // s.
  for (int waited = 0; waited < 20000; waited += 10) {
    if (log().find(serving) != std::string::npos) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // A child killed by a signal has no exit status and leaves exit_status_ at -1.
      if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Kill();
  return false;
}

bool ServerChild::Wait(int timeout_ms, int* status) {
  for (int waited = 0; waited <= timeout_ms; waited += 5) {
    pid_t r = ::waitpid(pid_, status, WNOHANG);
    // An error other than EINTR, such as ECHILD, means there is nothing to wait for: the pid is
    // dropped, and the Kill that Stop then calls returns at once.
    if (r == pid_ || (r < 0 && errno != EINTR)) {
      pid_ = -1;
      return r > 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool ServerChild::Stop() {
  if (!Running()) return false;
  ::kill(pid_, SIGTERM);
  int status = 0;
  if (!Wait(20000, &status)) {
    Kill();
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ServerChild::Kill() {
  if (!Running()) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace zeltest
