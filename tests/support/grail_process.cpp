/*
 * Runs the grail program for tests, either once to its end or as a server in the background.
 * RunGrail passes input and output through temporary files and reads them back when the child has
 * exited. GrailProcess::Start makes up to five attempts through StartOnce, each with a port of its
 * own that is written to the settings before the fork. The server's error output goes to a log,
 * which shows when it is serving and whether an attempt failed over its port.
 */
#include "tests/support/grail_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/home/platform_home.h"
#include "platform/profile/profile.h"
#include "tests/support/temp_home.h"

namespace zeltest {

namespace {

// Reads to the end of the file; an interrupted read is repeated, and any other error ends the text
// with what was read so far.
std::string ReadAll(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return out;
    }
  }
}

// The pointers lead into ARGS itself, so it must stay alive and unchanged until execv, which also
// needs the null at the end.
std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

// The environment variable comes before the directory built in, and an empty value counts as none.
// With neither, the program is looked for in the current directory.
std::filesystem::path GrailProgram() {
  const char* dir = std::getenv("ZEL_BIN_DIR");
#ifdef ZEL_BIN_DIR
  if (!dir || !*dir) dir = ZEL_BIN_DIR;
#endif
  return std::filesystem::path(dir && *dir ? dir : ".") / "grail";
}

GrailRun RunGrail(const std::vector<std::string>& args, const std::string& input) {
  GrailRun run;
  std::vector<std::string> all{GrailProgram().string()};
  all.insert(all.end(), args.begin(), args.end());
  // Files instead of pipes: no deadlock however much either side writes.
  char in_name[] = "/tmp/grailin.XXXXXX", out_name[] = "/tmp/grailout.XXXXXX",
       err_name[] = "/tmp/grailerr.XXXXXX";
  int in = ::mkstemp(in_name), out = ::mkstemp(out_name), err = ::mkstemp(err_name);
  if (in < 0 || out < 0 || err < 0) return run;
  ::unlink(in_name);
  ::unlink(out_name);
  ::unlink(err_name);
  if (::write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return run;
  ::lseek(in, 0, SEEK_SET);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv = Argv(all);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit code, so the status then keeps its initial value.
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  ::lseek(out, 0, SEEK_SET);
  ::lseek(err, 0, SEEK_SET);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  ::close(in);
  ::close(out);
  ::close(err);
  return run;
}

// Binding to port 0 lets the system choose a free one. The socket is closed again before the port
// is used, so another program may take it in between; Start makes up for that by trying again.
// Returns 0 on failure.
uint16_t FreeTcpPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

bool GrailProcess::Start(const std::filesystem::path& db, bool network) {
  GrailStart how;
  how.network = network;
  return Start(db, how);
}

bool GrailProcess::Start(const std::filesystem::path& db, const GrailStart& how) {
  for (int attempt = 0;; ++attempt) {
    if (StartOnce(db, how)) return true;
    // Only a port that was lost is worth another attempt. A server still running or any other
    // message in the log ends the loop at once, and attempt 4 is the fifth and last.
    if (attempt == 4 || Running() || Log().find("cannot listen on port") == std::string::npos)
      return false;
  }
}

bool GrailProcess::StartOnce(const std::filesystem::path& db, const GrailStart& how) {
  const bool network = how.network;
  if (Running()) return false;
  const std::filesystem::path home = platform::PlatformHome();
  log_ = home / "grail-serve.log";
  std::vector<std::string> args{GrailProgram().string(), "serve", "--db", db.string()};
  // A port of its own also without the share: a client that looks for one must never meet
  // whatever else on this machine listens on the default port.
  port_ = FreeTcpPort();
  if (port_ == 0) return false;
  const std::string port = std::to_string(port_);
  if (!platform::WritePrivateProfileString("NetDDE", "Port", port.c_str(),
                                           platform::PlatformSettingsFile().string()))
    return false;
  if (network) {
    args.push_back("--network");
    args.push_back(how.address + ":" + port);
  }
  args.insert(args.end(), how.extra_args.begin(), how.extra_args.end());
  // Each attempt empties the log, so a complaint about a port from the attempt before cannot be
  // taken for a new one.
  int log = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log < 0) return false;
  pid_t pid = ::fork();
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(log, 2);
    // The limit is set in the child alone, after its descriptors are in place, so the test program
    // keeps its own. Status 126 tells this failure from the 127 of a failed exec.
    if (how.max_descriptors > 0) {
      rlimit limit{static_cast<rlim_t>(how.max_descriptors),
                   static_cast<rlim_t>(how.max_descriptors)};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    }
    std::vector<char*> argv = Argv(args);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(log);
  if (pid < 0) return false;
  // The server says "serving" once its service (and share) is registered.
  return child_.AwaitServing(
      pid, [this] { return Log(); }, "grail: serving");
}

std::string GrailProcess::Log() const {
  return log_.empty() ? std::string() : ReadFile(log_);
}

}  // namespace zeltest
