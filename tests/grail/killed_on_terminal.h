#pragma once
// A grail admin command killed half-way, or one of the processes it started: run on a
// pseudo-terminal (so that it shows its progress) and killed with SIGKILL, which it cannot see
// coming, once its output shows a mark.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/grail_process.h"

namespace grailtest {

// Starts grail with ARGS on a new pseudo-terminal, whose master end goes to *MASTER. Its pid,
// or -1.
inline pid_t GrailOnTerminal(const std::vector<std::string>& args, int* master) {
  const std::string program = zeltest::GrailProgram().string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = forkpty(master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Runs grail with ARGS on a terminal and kills it once its output holds MARK. False when it
// ended (or went quiet for a minute) before that. OUTPUT gets what it wrote.
inline bool GrailKilledAt(const std::vector<std::string>& args, const std::string& mark,
                          std::string* output) {
  int master = -1;
  const pid_t pid = GrailOnTerminal(args, &master);
  if (pid < 0) return false;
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

// The processes PID started that still run (as /proc lists them).
inline std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string path =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    long child = 0;
    while (std::fscanf(f, "%ld", &child) == 1) children.push_back(static_cast<pid_t>(child));
    std::fclose(f);
  }
  return children;
}

// Whether a process whose command line holds TEXT still runs, waiting up to MS for the last
// to go.
inline bool AnyProcessWith(const std::string& text, int ms) {
  for (int waited = 0;; waited += 10) {
    bool found = false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "cmdline", std::ios::binary);
      const std::string cmdline((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
      if (cmdline.find(text) != std::string::npos) found = true;
    }
    if (!found) return false;
    if (waited >= ms) return true;
    usleep(10000);
  }
}

// Runs grail with ARGS on a terminal and, once its output holds MARK, kills one of the
// processes it started (SIGKILL); then lets it run to its end. The exit status of grail, or
// -1 when MARK did not come, no process of its could be killed, or it went quiet for a minute.
// OUTPUT gets what it wrote.
inline int GrailChildKilledAt(const std::vector<std::string>& args, const std::string& mark,
                              std::string* output) {
  int master = -1;
  const pid_t pid = GrailOnTerminal(args, &master);
  if (pid < 0) return -1;
  bool killed = false, quiet = false;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) {
      quiet = true;
      kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // it ended
    output->append(buffer, static_cast<size_t>(n));
    if (!killed && output->find(mark) != std::string::npos) {
      const std::vector<pid_t> children = ChildrenOf(pid);
      killed = !children.empty() && kill(children.front(), SIGKILL) == 0;
      if (!killed) kill(pid, SIGKILL);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (!killed || quiet || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace grailtest
