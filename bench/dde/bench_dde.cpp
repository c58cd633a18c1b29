// A synchronous request through platform/dde against a raw Unix-socket ping-pong of the same
// bytes (the request frame out, the data frame back), each against a server process of its
// own. Prints "dde/raw ratio" per reply size at the end: the cost of the layer (event loops,
// handles, copies) over the bare round trip.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/dde/dde.h"
#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_server.h"
#include "tests/support/temp_home.h"

namespace {

namespace wire = platform::dde::wire;
using namespace platform;

std::string Payload(std::size_t n) {
  return std::string(n, 'p');
}
std::string Item(std::size_t n) {
  return "size:" + std::to_string(n);
}

DWORD g_inst = 0;
HCONV g_conv = 0;
std::string g_raw_path;

bool ReadAll(int fd, char* buf, std::size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, buf, n);
    if (r <= 0) return false;
    buf += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const std::string& s) {
  return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
}

// Reads one frame; its body into *BODY.
bool ReadFrame(int fd, std::string* body) {
  unsigned char len[4];
  if (!ReadAll(fd, reinterpret_cast<char*>(len), 4)) return false;
  std::uint32_t n = len[0] | len[1] << 8 | len[2] << 16 | std::uint32_t(len[3]) << 24;
  if (n == 0 || n > wire::kMaxFrameLength) return false;
  body->resize(n);
  return ReadAll(fd, body->data(), n);
}

[[noreturn]] void RunDdeServer(int ready_fd) {
  int argc = 1;
  char name[] = "bench_dde_server";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  dde::ServerHandlers h;
  h.request = [](const dde::ConversationInfo&, const std::string& item,
                 const std::string&) -> std::optional<std::string> {
    return Payload(std::stoul(item.substr(5)));
  };
  dde::DdeServer server(h);
  char ok = server.RegisterService("BENCH", {"BENCH"}) ? 1 : 0;
  [[maybe_unused]] ssize_t n = ::write(ready_fd, &ok, 1);
  app.exec();
  std::_Exit(0);
}

// Answers each request frame with the data frame the DDE server would send.
[[noreturn]] void RunRawServer(int listen_fd, int ready_fd) {
  char ok = 1;
  [[maybe_unused]] ssize_t n = ::write(ready_fd, &ok, 1);
  int fd = ::accept(listen_fd, nullptr, nullptr);
  std::string body;
  while (fd >= 0 && ReadFrame(fd, &body)) {
    wire::Message req;
    std::string error;
    if (!wire::DecodeBody(body, &req, &error)) break;
    std::string reply =
        wire::Encode(wire::MakeData(req.txid, req.format, Payload(std::stoul(req.item.substr(5)))));
    if (!WriteAll(fd, reply)) break;
  }
  std::_Exit(0);
}

pid_t Spawn(const std::function<void(int)>& child) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    child(fds[1]);
    std::_Exit(0);
  }
  ::close(fds[1]);
  char ok = 0;
  if (::read(fds[0], &ok, 1) != 1 || !ok) pid = -1;
  ::close(fds[0]);
  return pid;
}

void BM_DdeRequest(benchmark::State& state) {
  std::size_t size = static_cast<std::size_t>(state.range(0));
  HSZ item = DdeCreateStringHandle(g_inst, Item(size).c_str(), CP_WINANSI);
  std::string copy(size, '\0');
  for (auto _ : state) {
    HDDEDATA data =
        DdeClientTransaction(nullptr, 0, g_conv, item, CF_TEXT, XTYP_REQUEST, 60000, nullptr);
    if (!data || DdeGetData(data, copy.data(), static_cast<DWORD>(size), 0) != size) {
      state.SkipWithError("request failed");
      break;
    }
    DdeFreeDataHandle(data);
  }
  DdeFreeStringHandle(g_inst, item);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_RawPingPong(benchmark::State& state) {
  std::size_t size = static_cast<std::size_t>(state.range(0));
  static int fd = -1;
  if (fd < 0) {
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, g_raw_path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      state.SkipWithError("raw connect failed");
      return;
    }
  }
  std::uint32_t txid = 0;
  std::string body;
  for (auto _ : state) {
    std::string request = wire::Encode(wire::MakeRequest(++txid, Item(size), "CF_TEXT"));
    wire::Message reply;
    std::string error;
    if (!WriteAll(fd, request) || !ReadFrame(fd, &body) ||
        !wire::DecodeBody(body, &reply, &error) || reply.data.size() != size) {
      state.SkipWithError("raw round trip failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

BENCHMARK(BM_DdeRequest)->Arg(16)->Arg(4096)->Arg(65536);
BENCHMARK(BM_RawPingPong)->Arg(16)->Arg(4096)->Arg(65536);

// Keeps the real time per iteration of every run for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void PrintRatios() const {
    for (const char* size : {"16", "4096", "65536"}) {
      auto dde = times_.find(std::string("BM_DdeRequest/") + size);
      auto raw = times_.find(std::string("BM_RawPingPong/") + size);
      if (dde == times_.end() || raw == times_.end() || raw->second <= 0) continue;
      std::printf("dde/raw ratio (%s bytes): %.2f\n", size, dde->second / raw->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const zeltest::TempHome home;
  g_raw_path = (home.path() / "raw.sock").string();

  pid_t dde_pid = Spawn([](int ready) { RunDdeServer(ready); });
  int listen_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, g_raw_path.c_str(), sizeof addr.sun_path - 1);
  if (::bind(listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd, 1) != 0)
    return 1;
  pid_t raw_pid = Spawn([listen_fd](int ready) { RunRawServer(listen_fd, ready); });
  ::close(listen_fd);

  int status = 1;
  if (dde_pid > 0 && raw_pid > 0) {
    QCoreApplication app(argc, argv);
    DdeInitialize(
        &g_inst, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA { return 0; },
        APPCMD_CLIENTONLY, 0);
    HSZ name = DdeCreateStringHandle(g_inst, "BENCH", CP_WINANSI);
    g_conv = DdeConnect(g_inst, name, name, nullptr);
    if (g_conv) {
      benchmark::Initialize(&argc, argv);
      RatioReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
      reporter.PrintRatios();
      benchmark::Shutdown();
      status = 0;
    } else {
      std::fprintf(stderr, "bench_dde: no conversation with the benchmark server\n");
    }
    DdeUninitialize(g_inst);
  }
  for (pid_t pid : {dde_pid, raw_pid}) {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  return status;
}
