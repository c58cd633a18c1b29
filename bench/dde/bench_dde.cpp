// A synchronous request through platform/dde against the floor: a plain socket ping-pong of
// exactly the same bytes (the request frame out, the data frame back), framed before the clock
// starts and neither encoded nor decoded while timed. Locally the layer runs over a Unix
// socket, against a plain AF_UNIX ping-pong; as network DDE (a share on loopback) over TCP,
// against a plain TCP loopback ping-pong; as network DDE inside TLS (the share's TLS with a
// pinned certificate), against the same TCP ping-pong inside plain OpenSSL code after its
// handshake (bench/tls_floor.h). Each of the six has a server process of its own,
// the layer's served the way grail serves (Qt's own event dispatcher, a lone client's next
// request waited for on its socket); the client reads each reply where it lies
// (DdeAccessData), as the floor's client does. Placed as bench/placement.h says: the servers
// on one CPU and the client on another, so that both sides cross between the same two, or all
// on one. Ends with the ratios of the layer to
// its floor per reply size, from this one run: rounds of a few hundred requests take turns
// (layer, floor, network layer, TCP floor, TLS layer, TLS floor, each round in another order), so
// that a busy moment of the machine falls on both sides of a ratio alike; the ratio is the median
// of the rounds' ratios. A last figure is the handshake: a conversation opened and closed through
// the layer over TLS (TCP connect, TLS handshake, hello and its answer), against the floor's TCP
// connect, handshake and the same hello exchanged. The Google Benchmark table before it gives the
// times (medians of five interleaved repetitions unless benchmark flags are given).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/floor.h"
#include "bench/placement.h"
#include "bench/tls_floor.h"
#include "platform/dde/dde.h"
#include "platform/dde/dde_server.h"
#include "platform/dde/dde_tls.h"
#include "platform/home/platform_home.h"
#include "platform/profile/profile.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace {

using namespace platform;

constexpr std::size_t kSizes[] = {16, 4096, 65536};

std::string Payload(std::size_t n) {
  return std::string(n, 'p');
}
std::string Item(std::size_t n) {
  return "size:" + std::to_string(n);
}

DWORD g_inst = 0;
HCONV g_local = 0, g_network = 0, g_tls = 0;
benchfloor::Link* g_unix_floor = nullptr;
benchfloor::Link* g_tcp_floor = nullptr;
benchfloor::TlsLink* g_tls_floor = nullptr;
std::uint16_t g_tls_floor_port = 0;
// The hello of a network conversation and its answer, for the handshake's floor.
const std::string g_hello = benchfloor::ConnectFrame("NDDE$", "BENCH$");
const std::string g_hello_ack("\x03\x00\x00\x00\x02\x01\x00", 7);
// The request frame of each size, as the layer sends it.
std::map<std::size_t, std::string> g_requests;

// Serves the local service BENCH, or with a PORT the share BENCH$ on it.
[[noreturn]] void RunDdeServer(int ready_fd, std::uint16_t port, const char* service) {
  int argc = 1;
  char name[] = "bench_dde_server";
  char* argv[] = {name, nullptr};
  // Served the way grail serves: on Qt's own event dispatcher, not GLib's.
  qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  dde::ServerHandlers h;
  h.request = [](const dde::ConversationInfo&, const std::string& item,
                 const std::string&) -> std::optional<std::string> {
    return Payload(std::stoul(item.substr(5)));
  };
  dde::ServerLimits limits;
  limits.wait_on_lone_client = true;
  dde::DdeServer server(h, limits);
  char ok =
      server.RegisterService(service, {"BENCH"}) &&
              (port == 0 || server.PublishShare("BENCH$", service, "BENCH", "127.0.0.1", port))
          ? 1
          : 0;
  [[maybe_unused]] ssize_t n = ::write(ready_fd, &ok, 1);
  app.exec();
  std::_Exit(0);
}

pid_t SpawnDdeServer(std::uint16_t port, const char* service) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    RunDdeServer(fds[1], port, service);
  }
  ::close(fds[1]);
  char ok = 0;
  if (::read(fds[0], &ok, 1) != 1 || !ok) pid = -1;
  ::close(fds[0]);
  return pid;
}

// One request of the reply size SIZE through the layer on CONV, the reply read where it lies
// (as the floor reads its own); false when it failed.
bool DdeOnce(HCONV conv, HSZ item, std::size_t size) {
  HDDEDATA data =
      DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, 60000, nullptr);
  DWORD got = 0;
  const bool ok = data && DdeAccessData(data, &got) != nullptr && got == size;
  if (data) DdeFreeDataHandle(data);
  return ok;
}

void Dde(benchmark::State& state, HCONV conv) {
  std::size_t size = static_cast<std::size_t>(state.range(0));
  HSZ item = DdeCreateStringHandle(g_inst, Item(size).c_str(), CP_WINANSI);
  for (auto _ : state) {
    if (!DdeOnce(conv, item, size)) {
      state.SkipWithError("request failed");
      break;
    }
  }
  DdeFreeStringHandle(g_inst, item);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

template <typename Link>
void Floor(benchmark::State& state, Link* link) {
  std::size_t size = static_cast<std::size_t>(state.range(0));
  const std::string& request = g_requests[size];
  // The reply frame: length, type, txid, format name, payload.
  const std::size_t reply = 4 + 1 + 4 + 2 + 7 + size;
  for (auto _ : state) {
    if (!link->RoundTrip(request) || link->Reply().size() != reply) {
      state.SkipWithError("round trip failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_DdeLocal(benchmark::State& state) {
  Dde(state, g_local);
}
void BM_UnixFloor(benchmark::State& state) {
  Floor(state, g_unix_floor);
}
void BM_DdeNetwork(benchmark::State& state) {
  Dde(state, g_network);
}
void BM_TcpFloor(benchmark::State& state) {
  Floor(state, g_tcp_floor);
}
void BM_DdeTls(benchmark::State& state) {
  Dde(state, g_tls);
}
void BM_TlsFloor(benchmark::State& state) {
  Floor(state, g_tls_floor);
}

BENCHMARK(BM_DdeLocal)->Arg(16)->Arg(4096)->Arg(65536);
BENCHMARK(BM_UnixFloor)->Arg(16)->Arg(4096)->Arg(65536);
BENCHMARK(BM_DdeNetwork)->Arg(16)->Arg(4096)->Arg(65536);
BENCHMARK(BM_TcpFloor)->Arg(16)->Arg(4096)->Arg(65536);
BENCHMARK(BM_DdeTls)->Arg(16)->Arg(4096)->Arg(65536);
BENCHMARK(BM_TlsFloor)->Arg(16)->Arg(4096)->Arg(65536);

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The paired rounds behind the ratio lines (see the top of this file). False when a request
// failed.
bool PrintRatios() {
  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 41;
  for (std::size_t size : kSizes) {
    const int per_round = size >= 65536 ? 100 : 300;
    HSZ item = DdeCreateStringHandle(g_inst, Item(size).c_str(), CP_WINANSI);
    const std::string& request = g_requests[size];
    const std::size_t reply = 4 + 1 + 4 + 2 + 7 + size;
    bool ok = true;
    constexpr int kKinds = 6;
    const std::function<bool()> once[kKinds] = {
        [&] { return DdeOnce(g_local, item, size); },
        [&] { return g_unix_floor->RoundTrip(request) && g_unix_floor->Reply().size() == reply; },
        [&] { return DdeOnce(g_network, item, size); },
        [&] { return g_tcp_floor->RoundTrip(request) && g_tcp_floor->Reply().size() == reply; },
        [&] { return DdeOnce(g_tls, item, size); },
        [&] { return g_tls_floor->RoundTrip(request) && g_tls_floor->Reply().size() == reply; },
    };
    std::vector<double> local_ratio, network_ratio, tls_ratio, times[kKinds];
    for (int round = 0; round < kRounds && ok; ++round) {
      double t[kKinds] = {0, 0, 0, 0, 0, 0};
      for (int k = 0; k < kKinds; ++k) {
        const int which = (round + k) % kKinds;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < per_round && ok; ++i) ok = once[which]();
        t[which] = std::chrono::duration<double>(Clock::now() - start).count() / per_round;
      }
      if (round == 0) continue;  // warming up
      for (int k = 0; k < kKinds; ++k) times[k].push_back(t[k]);
      local_ratio.push_back(t[0] / t[1]);
      network_ratio.push_back(t[2] / t[3]);
      tls_ratio.push_back(t[4] / t[5]);
    }
    DdeFreeStringHandle(g_inst, item);
    if (!ok) return false;
    std::printf("dde/unix floor ratio (%zu bytes): %.2f  [%.1f us over %.1f us]\n", size,
                Median(local_ratio), Median(times[0]) * 1e6, Median(times[1]) * 1e6);
    std::printf("network dde/tcp floor ratio (%zu bytes): %.2f  [%.1f us over %.1f us]\n", size,
                Median(network_ratio), Median(times[2]) * 1e6, Median(times[3]) * 1e6);
    std::printf("network dde over tls/tls floor ratio (%zu bytes): %.2f  [%.1f us over %.1f us]\n",
                size, Median(tls_ratio), Median(times[4]) * 1e6, Median(times[5]) * 1e6);
    std::fflush(stdout);
  }
  return true;
}

// A conversation over TLS opened (TCP, handshake, hello and its answer) and closed, through
// the layer and through the floor, in rounds taking turns as above.
bool PrintHandshakeRatio(HSZ service, HSZ topic) {
  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 21;
  constexpr int kPerRound = 20;
  std::vector<double> ratio, times[2];
  bool ok = true;
  // Each side's server has nothing else open meanwhile (the floor's takes one at a time).
  g_tls_floor->Close();
  DdeDisconnect(g_tls);
  g_tls = 0;
  benchfloor::TlsLink link;
  const std::function<bool()> once[2] = {
      [&] {
        HCONV conv = DdeConnect(g_inst, service, topic, nullptr);
        return conv && DdeDisconnect(conv);
      },
      [&] {
        const bool done = link.Connect(g_tls_floor_port) && link.RoundTrip(g_hello) &&
                          link.Reply() == g_hello_ack;
        link.Close();
        return done;
      },
  };
  for (int round = 0; round < kRounds && ok; ++round) {
    double t[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const int which = (round + k) % 2;
      const Clock::time_point start = Clock::now();
      for (int i = 0; i < kPerRound && ok; ++i) ok = once[which]();
      t[which] = std::chrono::duration<double>(Clock::now() - start).count() / kPerRound;
    }
    if (round == 0) continue;
    times[0].push_back(t[0]);
    times[1].push_back(t[1]);
    ratio.push_back(t[0] / t[1]);
  }
  if (!ok) return false;
  std::printf("network dde tls handshake/tls floor ratio: %.2f  [%.1f us over %.1f us]\n",
              Median(ratio), Median(times[0]) * 1e6, Median(times[1]) * 1e6);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const zeltest::TempHome home;
  // The layer's server publishes its share where the clients of this home look for it.
  const std::uint16_t port = zeltest::FreeTcpPort();
  if (port == 0 || !WritePrivateProfileString("NetDDE", "Port", std::to_string(port).c_str(),
                                              PlatformSettingsFile().string())) {
    std::fprintf(stderr, "bench_dde: no port for the network share\n");
    return 1;
  }
  // The shares take TLS on loopback when they have a certificate (TLS=auto: optional there);
  // the client speaks TLS to 127.0.0.1, whose certificate it pins, and plain to LOCALHOST.
  dde::CertificateRequest cert;
  cert.common_name = "localhost";
  cert.dns_names = {"localhost"};
  cert.ip_addresses = {"127.0.0.1"};
  std::string error;
  const std::optional<std::string> fingerprint =
      dde::MakeCertificate(cert, dde::DefaultCertificatePath(), dde::DefaultKeyPath(), &error);
  if (!fingerprint || !WritePrivateProfileString("NetDDE.Trust", "127.0.0.1", fingerprint->c_str(),
                                                 PlatformSettingsFile().string())) {
    std::fprintf(stderr, "bench_dde: no certificate: %s\n", error.c_str());
    return 1;
  }
  std::uint16_t tls_port = zeltest::FreeTcpPort();
  while (tls_port == port) tls_port = zeltest::FreeTcpPort();
  // The floor servers answer each request frame, told apart by its length, with the data
  // frame of its size.
  std::map<std::size_t, std::string> replies;
  for (std::size_t size : kSizes) {
    g_requests[size] = benchfloor::RequestFrame(1, Item(size), "CF_TEXT");
    replies[g_requests[size].size()] = benchfloor::DataFrame(1, "CF_TEXT", Payload(size));
  }
  replies[g_hello.size()] = g_hello_ack;
  const auto answer = [&replies](std::string_view frame) -> std::string_view {
    auto it = replies.find(frame.size());
    return it == replies.end() ? std::string_view() : it->second;
  };
  if (!benchplace::Init("bench_dde")) return 1;
  const std::string unix_path = (home.path() / "floor.sock").string();
  std::uint16_t tcp_port = 0;
  const int unix_listen = benchfloor::ListenUnix(unix_path);
  const int tcp_listen = benchfloor::ListenTcp(&tcp_port);
  pid_t unix_pid = -1, tcp_pid = -1, dde_pid = -1, network_pid = -1, tls_pid = -1,
        tls_floor_pid = -1;
  {
    const benchplace::ServerSide servers;
    unix_pid = unix_listen < 0 ? -1 : benchfloor::ServeFrames(unix_listen, answer);
    tcp_pid = tcp_listen < 0 ? -1 : benchfloor::ServeFrames(tcp_listen, answer);
    dde_pid = SpawnDdeServer(0, "BENCH");
    network_pid = SpawnDdeServer(port, "BENCHNET");
    tls_pid = SpawnDdeServer(tls_port, "BENCHTLS");
    const int tls_listen = benchfloor::ListenTcp(&g_tls_floor_port);
    tls_floor_pid = tls_listen < 0 ? -1
                                   : benchfloor::ServeTlsFrames(
                                         tls_listen, dde::DefaultCertificatePath().string(),
                                         dde::DefaultKeyPath().string(), answer);
  }
  benchfloor::Link unix_floor(benchfloor::ConnectUnix(unix_path));
  benchfloor::Link tcp_floor(benchfloor::ConnectTcp(tcp_port));
  benchfloor::TlsLink tls_floor;
  g_unix_floor = &unix_floor;
  g_tcp_floor = &tcp_floor;
  g_tls_floor = &tls_floor;

  int status = 1;
  if (dde_pid > 0 && network_pid > 0 && tls_pid > 0 && unix_pid > 0 && tcp_pid > 0 &&
      tls_floor_pid > 0 && unix_floor.Open() && tcp_floor.Open() &&
      tls_floor.Connect(g_tls_floor_port)) {
    QCoreApplication app(argc, argv);
    // Not registered, no conversation comes up below, and the check says so.
    (void)DdeInitialize(
        &g_inst, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA { return 0; },
        APPCMD_CLIENTONLY, 0);
    HSZ name = DdeCreateStringHandle(g_inst, "BENCH", CP_WINANSI);
    HSZ network = DdeCreateStringHandle(g_inst, "\\\\LOCALHOST\\NDDE$", CP_WINANSI);
    HSZ share = DdeCreateStringHandle(g_inst, "BENCH$", CP_WINANSI);
    g_local = DdeConnect(g_inst, name, name, nullptr);
    g_network = DdeConnect(g_inst, network, share, nullptr);
    // The TLS share has a port of its own: clients read the port when they connect.
    HSZ tls = DdeCreateStringHandle(g_inst, "\\\\127.0.0.1\\NDDE$", CP_WINANSI);
    // Not written, the TLS conversation below does not come up, and the check says so.
    (void)WritePrivateProfileString("NetDDE", "Port", std::to_string(tls_port).c_str(),
                                    PlatformSettingsFile().string());
    g_tls = DdeConnect(g_inst, tls, share, nullptr);
    if (g_local && g_network && g_tls) {
      // The machine may be busy: by default each benchmark runs five times, interleaved with
      // the others in random order, and the ratios take the medians.
      std::vector<char*> args(argv, argv + argc);
      char repetitions[] = "--benchmark_repetitions=5";
      char interleave[] = "--benchmark_enable_random_interleaving=true";
      char aggregates[] = "--benchmark_report_aggregates_only=true";
      char min_time[] = "--benchmark_min_time=0.2";
      if (argc == 1) args.insert(args.end(), {repetitions, interleave, aggregates, min_time});
      int count = static_cast<int>(args.size());
      args.push_back(nullptr);
      benchmark::Initialize(&count, args.data());
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
      status = PrintRatios() && PrintHandshakeRatio(tls, share) ? 0 : 1;
      if (status != 0) std::fprintf(stderr, "bench_dde: a request of the ratio rounds failed\n");
    } else {
      std::fprintf(stderr, "bench_dde: no conversation with the benchmark server%s %s\n",
                   g_local ? " over the network share" : "", dde::LastTlsRefusal().text.c_str());
    }
    DdeUninitialize(g_inst);
  } else {
    std::fprintf(stderr,
                 "bench_dde: a benchmark server did not start (layer %d %d %d, floor %d %d %d, "
                 "links %d %d %d)\n",
                 dde_pid > 0, network_pid > 0, tls_pid > 0, unix_pid > 0, tcp_pid > 0,
                 tls_floor_pid > 0, unix_floor.Open(), tcp_floor.Open(), tls_floor.Open());
  }
  for (pid_t pid : {dde_pid, network_pid, tls_pid, unix_pid, tcp_pid, tls_floor_pid})
    benchfloor::Stop(pid);
  return status;
}
