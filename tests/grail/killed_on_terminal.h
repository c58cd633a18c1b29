#pragma once
// A grail admin command killed half-way: run on a pseudo-terminal (so that it shows its
// progress) and killed with SIGKILL, which it cannot see coming, once its output shows a mark.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/grail_process.h"

namespace grailtest {

// Runs grail with ARGS on a terminal and kills it once its output holds MARK. False when it
// ended (or went quiet for a minute) before that. OUTPUT gets what it wrote.
inline bool GrailKilledAt(const std::vector<std::string>& args, const std::string& mark,
                          std::string* output) {
  const std::string program = zeltest::GrailProgram().string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return false;
  if (pid == 0) {
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  bool killed = false;
  char buffer[4096];
  while (!killed) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // it ended
    output->append(buffer, static_cast<size_t>(n));
    if (output->find(mark) != std::string::npos) killed = kill(pid, SIGKILL) == 0;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace grailtest
