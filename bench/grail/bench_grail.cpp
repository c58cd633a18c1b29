// bench_grail: a real `grail serve` on a private home.
//   BM_MessageListRoundTrip  the largest list reply (8191 messages, 65532 bytes) through the
//                            DDE layer, against
//   BM_MessageListPlain      the same request frame, prepared beforehand, over a plain socket
//                            to the same grail (no DDE library),
//   BM_MessageListFloor      the same bytes to a server that answers with grail's reply frame,
//   BM_MessageListSql        the same query on the base in process (SQLite directly);
//                            the ratios to the floor (socket + SQL) close the printout
//   BM_ScreenDir...          the same for the setting of the screen directories (65520
//                            bytes, one row read)
//   BM_Clients/K/threads:N   N conversations at once on plain sockets, each with a request in
//                            flight: K 2 light requests (the subject record of a subject with
//                            one message) from 1, 8 and 32 clients; K 0 heavy ones (the record
//                            of the subject of 9000 messages, which counts them) and K 1 a
//                            subject list, from 1 and 8; each client's wait per request against
//                            one client's, and the requests per second, close the printout
//   BM_ClientsFloor/threads:N  the light requests' floor: as many clients to one server
//                            process (poll) answering with grail's recorded reply
// Placed as bench/placement.h says (grail and the floor server on one CPU, the clients on
// another, or all on one). After the run on two CPUs, when this process may use 6 CPUs or
// more, it runs the clients' benchmarks once more in a third placement, "several CPUs": grail
// (and the floor server) may use the first 4 CPUs (half of them, with fewer than 8), the
// clients the next ones, so that grail's readers run side by side (ZEL_BENCH_PLACEMENT=wide
// runs that placement alone).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/floor.h"
#include "bench/placement.h"
#include "grail/store.h"
#include "platform/dde/dde.h"
#include "platform/dde/dde_runtime.h"
#include "protocol/grail/items.h"
#include "tests/grail/grail_client.h"
#include "tests/grail/raw_peer.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace {

// The placement "several CPUs" (see the top): the servers' CPUs and the clients', empty in the
// placements of bench/placement.h.
struct Wide {
  cpu_set_t servers{};
  cpu_set_t clients{};
  int server_count = 0;
  int client_count = 0;
  std::string text;
};
Wide g_wide;

bool IsWide() {
  return g_wide.server_count > 0;
}

cpu_set_t Allowed() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ::sched_getaffinity(0, sizeof allowed, &allowed);
  return allowed;
}

// Splits ALLOWED: the first 4 CPUs (half, with fewer than 8) for the servers, up to as many
// again for the clients. False with fewer than 2.
bool SplitWide(const cpu_set_t& allowed, Wide* wide) {
  const int n = CPU_COUNT(&allowed);
  if (n < 2) return false;
  const int servers = n >= 8 ? 4 : n / 2;
  CPU_ZERO(&wide->servers);
  CPU_ZERO(&wide->clients);
  std::string servers_text, clients_text;
  for (int cpu = 0, seen = 0; cpu < CPU_SETSIZE && seen < 2 * servers; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    const bool server = seen++ < servers;
    CPU_SET(cpu, server ? &wide->servers : &wide->clients);
    std::string& text = server ? servers_text : clients_text;
    text += (text.empty() ? "" : ",") + std::to_string(cpu);
  }
  wide->server_count = CPU_COUNT(&wide->servers);
  wide->client_count = CPU_COUNT(&wide->clients);
  wide->text = "grail and the floor server on CPUs " + servers_text + ", the clients on CPUs " +
               clients_text;
  return true;
}

const char* Label() {
  return IsWide() ? "several CPUs" : benchplace::Label();
}

// While one lives, this thread runs on the servers' CPUs (see benchplace::ServerSide).
class ServerSide {
 public:
  ServerSide() {
    if (IsWide())
      ::sched_setaffinity(0, sizeof g_wide.servers, &g_wide.servers);
    else
      side_.emplace();
  }
  ~ServerSide() {
    if (IsWide()) ::sched_setaffinity(0, sizeof g_wide.clients, &g_wide.clients);
  }
  ServerSide(const ServerSide&) = delete;
  ServerSide& operator=(const ServerSide&) = delete;

 private:
  std::optional<benchplace::ServerSide> side_;
};

const std::string kListItem = grail_format::MessageListItem(1);
constexpr std::size_t kListReply = 4 + 8191 * 8;
// The setting of the screen directories, almost 64 KB, is the largest reply with no query
// behind it worth the name.
constexpr const char* kScreenDirItem = grail_format::kScreenDirItem;
constexpr std::size_t kScreenDirReply = 65520;

struct World {
  zeltest::TempHome home;
  zeltest::GrailProcess server;
  std::filesystem::path db = home.path() / "grail.db";
  bool ok = false;

  World() {
    std::string error;
    auto store = grail::Store::Open(db, &error);
    if (!store || !store->Begin()) return;
    bool made = store->AddConference("bench").has_value();
    for (uint32_t i = 0; made && i < 9000; ++i)
      made = store->Post(1, "one subject", i, "a", "b", "body").has_value();
    for (uint32_t i = 0; made && i < 200; ++i)
      made = store->Post(1, "S" + std::to_string(i), i, "a", "b", "").has_value();
    std::string dirs;
    while (dirs.size() < kScreenDirReply) dirs += "C:\\BBS\\GO\\;";
    dirs.resize(kScreenDirReply - 1);  // the reply ends with a zero
    if (!made || !store->SetSetting("screendir", dirs) || !store->Commit()) return;
    store.reset();
    ok = server.Start(db);
    if (!ok) std::fprintf(stderr, "grail serve did not start:\n%s\n", server.Log().c_str());
  }
};

World& TheWorld() {
  static World world;
  return world;
}

void BM_MessageListRoundTrip(benchmark::State& state) {
  if (!TheWorld().ok) return state.SkipWithError("no server");
  grailtest::GrailClient client;
  if (!client.Connect()) return state.SkipWithError("no conversation");
  size_t bytes = 0;
  for (auto _ : state) {
    std::optional<std::string> reply = client.Request(kListItem);
    if (!reply || reply->size() != kListReply) return state.SkipWithError("bad reply");
    bytes += reply->size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MessageListRoundTrip)->Unit(benchmark::kMicrosecond);

// The request frame as the DDE client sends it, and a plain link to grail's own socket that
// has said CONNECT.
const std::string& ListFrame() {
  static const std::string frame = benchfloor::RequestFrame(1, kListItem, "Grail");
  return frame;
}

std::unique_ptr<benchfloor::Link> PlainGrail() {
  std::string error;
  const auto path = platform::dde::LocalSocketPath("GRAIL", false, &error);
  if (!path) return nullptr;
  auto link = std::make_unique<benchfloor::Link>(benchfloor::ConnectUnix(path->string()));
  if (!link->Open() || !link->RoundTrip(benchfloor::ConnectFrame("GRAIL", "GRAIL")) ||
      benchfloor::FrameType(link->Reply()) != benchfloor::kConnectAck)
    return nullptr;
  return link;
}

// The reply frame: length, type, txid, the format name "Grail", the list.
constexpr std::size_t kListFrameReply = 4 + 1 + 4 + 2 + 5 + kListReply;

void BM_MessageListPlain(benchmark::State& state) {
  if (!TheWorld().ok) return state.SkipWithError("no server");
  std::unique_ptr<benchfloor::Link> link = PlainGrail();
  if (!link) return state.SkipWithError("no plain conversation");
  for (auto _ : state) {
    if (!link->RoundTrip(ListFrame()) || link->Reply().size() != kListFrameReply)
      return state.SkipWithError("bad reply");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kListReply));
}
BENCHMARK(BM_MessageListPlain)->Unit(benchmark::kMicrosecond);

// FRAME over a plain socket to a server that answers with grail's reply to it, recorded
// once: REPLY bytes of data in a frame of FRAME_REPLY bytes.
void Floor(benchmark::State& state, const std::string& frame, std::size_t reply_size,
           std::size_t frame_reply) {
  if (!TheWorld().ok) return state.SkipWithError("no server");
  std::string reply;
  if (std::unique_ptr<benchfloor::Link> grail = PlainGrail(); grail && grail->RoundTrip(frame))
    reply = std::string(grail->Reply());
  if (reply.size() != frame_reply) return state.SkipWithError("no reply to record");
  const std::string path = (TheWorld().home.path() / "floor.sock").string();
  std::filesystem::remove(path);
  const int listen_fd = benchfloor::ListenUnix(path);
  pid_t pid = -1;
  {
    const ServerSide server;
    pid = benchfloor::ServeFrames(listen_fd,
                                  [&reply](std::string_view) { return std::string_view(reply); });
  }
  benchfloor::Link link(benchfloor::ConnectUnix(path));
  ::close(listen_fd);
  if (pid < 0 || !link.Open()) {
    benchfloor::Stop(pid);
    return state.SkipWithError("no floor server");
  }
  for (auto _ : state) {
    if (!link.RoundTrip(frame) || link.Reply().size() != frame_reply) {
      state.SkipWithError("floor round trip failed");
      break;
    }
  }
  benchfloor::Stop(pid);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply_size));
}

void BM_MessageListFloor(benchmark::State& state) {
  Floor(state, ListFrame(), kListReply, kListFrameReply);
}
BENCHMARK(BM_MessageListFloor)->Unit(benchmark::kMicrosecond);

const std::string& ScreenDirFrame() {
  static const std::string frame = benchfloor::RequestFrame(1, kScreenDirItem, "Grail");
  return frame;
}
constexpr std::size_t kScreenDirFrameReply = 4 + 1 + 4 + 2 + 5 + kScreenDirReply;

void BM_ScreenDirPlain(benchmark::State& state) {
  if (!TheWorld().ok) return state.SkipWithError("no server");
  std::unique_ptr<benchfloor::Link> link = PlainGrail();
  if (!link) return state.SkipWithError("no plain conversation");
  for (auto _ : state) {
    if (!link->RoundTrip(ScreenDirFrame()) || link->Reply().size() != kScreenDirFrameReply)
      return state.SkipWithError("bad reply");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScreenDirReply));
}
BENCHMARK(BM_ScreenDirPlain)->Unit(benchmark::kMicrosecond);

void BM_ScreenDirFloor(benchmark::State& state) {
  Floor(state, ScreenDirFrame(), kScreenDirReply, kScreenDirFrameReply);
}
BENCHMARK(BM_ScreenDirFloor)->Unit(benchmark::kMicrosecond);

// grail's store runs this for the item (grail/store.cpp, Store::Messages).
void BM_MessageListSql(benchmark::State& state) {
  if (!TheWorld().ok) return state.SkipWithError("no server");
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_open_v2(TheWorld().db.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db,
                         "SELECT id, sent FROM message WHERE subject_id = ?1 ORDER BY id LIMIT ?2",
                         -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return state.SkipWithError("cannot open the base");
  }
  uint64_t sum = 0;
  for (auto _ : state) {
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, 1);
    sqlite3_bind_int64(st, 2, 8191);
    size_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += static_cast<uint64_t>(sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 1));
      ++rows;
    }
    if (rows != 8191) {
      state.SkipWithError("short list");
      break;
    }
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(st);
  sqlite3_close_v2(db);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kListReply));
}
BENCHMARK(BM_MessageListSql)->Unit(benchmark::kMicrosecond);

// What BM_Clients asks for, by its argument.
std::string ClientItem(int64_t kind) {
  switch (kind) {
    case 0:
      return grail_format::SubjectAllItem(1);  // 9000 messages counted
    case 1:
      return grail_format::SubjectListItem(1);
    default:
      return grail_format::SubjectAllItem(2);  // one message
  }
}
constexpr int kMostClients = 32;  // grail's conversations per peer

// grail's store reads the setting so (grail/store.cpp, Store::Setting).
void BM_ScreenDirSql(benchmark::State& state) {
  if (!TheWorld().ok) return state.SkipWithError("no server");
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_open_v2(TheWorld().db.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db, "SELECT value FROM settings WHERE name = ?1", -1,
                         SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return state.SkipWithError("cannot open the base");
  }
  std::string value;
  for (auto _ : state) {
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, "screendir", -1, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_ROW) {
      state.SkipWithError("no setting");
      break;
    }
    value.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                 static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    benchmark::DoNotOptimize(value.data());
  }
  sqlite3_finalize(st);
  sqlite3_close_v2(db);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScreenDirReply));
}
BENCHMARK(BM_ScreenDirSql)->Unit(benchmark::kMicrosecond);

// The conversation of client I (one per benchmark thread index), opened at its first use.
grailtest::RawPeer& ClientPeer(int i) {
  static grailtest::RawPeer peers[kMostClients];
  static std::mutex connecting;
  const std::lock_guard lock(connecting);
  grailtest::RawPeer& peer = peers[i];
  if (peer.fd() < 0 &&
      (!peer.ConnectLocal() || peer.Hello() != platform::dde::wire::Type::kConnectAck))
    peer.Close();
  return peer;
}

// One conversation per benchmark thread, each on a plain socket with its request framed
// beforehand, sending it and waiting for the answer over and over: the time per iteration is
// what each client waits for an answer while the others ask too. Plain sockets, so that the
// clients' side costs the same for one and for many. The conversations stay open from run to
// run (one per thread index), so that a run never waits for grail to see the last one's end
// before it may open its own.
void BM_Clients(benchmark::State& state) {
  if (!TheWorld().ok) return state.SkipWithError("no server");
  if (state.thread_index() >= kMostClients) return state.SkipWithError("too many clients");
  grailtest::RawPeer& peer = ClientPeer(state.thread_index());
  if (peer.fd() < 0) return state.SkipWithError("no conversation");
  const std::string frame = grailtest::RequestFrame(1, ClientItem(state.range(0)));
  for (auto _ : state) {
    std::optional<platform::dde::wire::Message> answer;
    if (peer.Send(frame)) answer = peer.Next();
    if (!answer || answer->type != platform::dde::wire::Type::kData) {
      state.SkipWithError("no answer");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Clients)
    ->Arg(2)
    ->Threads(1)
    ->Threads(8)
    ->Threads(kMostClients)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clients)
    ->Arg(0)
    ->Arg(1)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// grail's reply frame to the light request, recorded once (before BM_Clients holds all the
// conversations grail grants one peer).
// Asked on the first client's conversation: grail may not see a lone conversation end that
// closes its socket at once, and would count it against the clients.
const std::string& LightReply() {
  static const std::string reply = [] {
    grailtest::RawPeer& peer = ClientPeer(0);
    std::optional<platform::dde::wire::Message> answer;
    if (peer.fd() >= 0 && peer.Send(grailtest::RequestFrame(1, ClientItem(2))))
      answer = peer.Next();
    if (!answer || answer->type != platform::dde::wire::Type::kData) return std::string();
    return benchfloor::DataFrame(answer->txid, answer->format, answer->data);
  }();
  return reply;
}

pid_t g_clients_floor = -1;  // BM_ClientsFloor's server, stopped at the end

// The floor of BM_Clients/2: the same number of clients on plain sockets to a server process
// that answers every request with grail's recorded reply to the light request.
void BM_ClientsFloor(benchmark::State& state) {
  static std::unique_ptr<benchfloor::Link> links[kMostClients];
  static std::mutex starting;
  static std::string reply;
  pid_t& pid = g_clients_floor;
  static std::string path;
  if (!TheWorld().ok) return state.SkipWithError("no server");
  if (state.thread_index() >= kMostClients) return state.SkipWithError("too many clients");
  const std::string frame = benchfloor::RequestFrame(1, ClientItem(2), "Grail");
  std::unique_ptr<benchfloor::Link>& link = links[state.thread_index()];
  {
    const std::lock_guard lock(starting);
    if (pid < 0) {
      reply = LightReply();
      path = (TheWorld().home.path() / "many.sock").string();
      const int listen_fd = reply.empty() ? -1 : benchfloor::ListenUnix(path);
      if (listen_fd >= 0) {
        const ServerSide server;
        pid = benchfloor::ServeFramesToMany(
            listen_fd, [](std::string_view) { return std::string_view(reply); });
        ::close(listen_fd);
      }
    }
    if (pid > 0 && !link) link = std::make_unique<benchfloor::Link>(benchfloor::ConnectUnix(path));
  }
  if (!link || !link->Open()) return state.SkipWithError("no floor server");
  for (auto _ : state) {
    if (!link->RoundTrip(frame) || link->Reply().size() != reply.size()) {
      state.SkipWithError("floor round trip failed");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ClientsFloor)
    ->Threads(1)
    ->Threads(8)
    ->Threads(kMostClients)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Keeps the real time per iteration of the list benchmarks (in microseconds, their unit) for
// the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times_[r.run_name.str()] = r.GetAdjustedRealTime();
  }
  void PrintRatios() const {
    auto at = [&](const char* name) {
      auto it = times_.find(name);
      return it == times_.end() ? 0.0 : it->second;
    };
    const double dde = at("BM_MessageListRoundTrip"), grail = at("BM_MessageListPlain"),
                 floor = at("BM_MessageListFloor") + at("BM_MessageListSql");
    for (const char* kind : {"2", "floor", "0", "1"}) {
      const bool floor = *kind == 'f';
      const std::string name = floor ? "BM_ClientsFloor/real_time/threads:"
                                     : std::string("BM_Clients/") + kind + "/real_time/threads:";
      const double one = at((name + "1").c_str());
      if (one <= 0) continue;
      const char* what = floor          ? "their socket floor, grail's light reply recorded"
                         : *kind == '2' ? "light, a subject record of one message"
                         : *kind == '0' ? "heavy, a subject record of 9000 messages"
                                        : "a subject list";
      std::printf("clients (%s, %s): 1 alone %.1f us, %.0f requests/s", what, Label(), one,
                  1e6 / one);
      // With threads the time per iteration is the wall time over all threads' iterations:
      // one client's wait is N times that.
      for (int n : {8, kMostClients}) {
        const double per = at((name + std::to_string(n)).c_str());
        if (per > 0)
          std::printf("; %d: each waits %.1f us, %.2f times one alone, %.0f requests/s", n, n * per,
                      n * per / one, 1e6 / per);
      }
      std::printf("\n");
    }
    {
      std::string line;
      for (int n : {1, 8, kMostClients}) {
        const std::string threads = "/real_time/threads:" + std::to_string(n);
        const double grail = at(("BM_Clients/2" + threads).c_str()),
                     floor = at(("BM_ClientsFloor" + threads).c_str());
        if (grail > 0 && floor > 0) {
          char part[64];
          std::snprintf(part, sizeof part, "%s%d: %.2f", line.empty() ? "" : ", ", n,
                        grail / floor);
          line += part;
        }
      }
      if (!line.empty())
        std::printf("light clients, grail/floor (%s) by clients at once: %s\n", Label(),
                    line.c_str());
    }
    const double dirs_floor = at("BM_ScreenDirFloor") + at("BM_ScreenDirSql");
    if (at("BM_ScreenDirFloor") > 0 && at("BM_ScreenDirSql") > 0 && at("BM_ScreenDirPlain") > 0)
      std::printf(
          "screen directories (%zu bytes, %s): floor %.1f us (socket %.1f + sql %.1f), "
          "grail %.1f us; grail/floor %.2f\n",
          kScreenDirReply, Label(), dirs_floor, at("BM_ScreenDirFloor"), at("BM_ScreenDirSql"),
          at("BM_ScreenDirPlain"), at("BM_ScreenDirPlain") / dirs_floor);
    if (at("BM_MessageListFloor") <= 0 || at("BM_MessageListSql") <= 0 || grail <= 0) return;
    std::printf(
        "message list (8191, %s): floor %.1f us (socket %.1f + sql %.1f), grail %.1f us, dde %.1f "
        "us; grail/floor %.2f, dde/grail %.2f, dde/floor %.2f\n",
        Label(), floor, at("BM_MessageListFloor"), at("BM_MessageListSql"), grail, dde,
        grail / floor, dde / grail, dde / floor);
  }

 private:
  std::map<std::string, double> times_;
};

namespace {

// Runs this program again in the placement "several CPUs" over ALLOWED (the CPUs this process
// could use before it was placed), with the clients' benchmarks only.
void RunWide(const cpu_set_t& allowed, char** argv) {
  Wide wide;
  if (CPU_COUNT(&allowed) < 6 || !SplitWide(allowed, &wide)) return;
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::sched_setaffinity(0, sizeof allowed, &allowed);
    ::setenv("ZEL_BENCH_PLACEMENT", "wide", 1);
    ::execl("/proc/self/exe", argv[0], "--benchmark_filter=BM_Clients",
            static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const cpu_set_t allowed = Allowed();
  const char* placement = std::getenv("ZEL_BENCH_PLACEMENT");
  const bool wide = placement && std::strcmp(placement, "wide") == 0;
  const bool then_wide = !placement || !*placement || std::strcmp(placement, "two") == 0;
  if (wide) {
    if (!SplitWide(allowed, &g_wide)) {
      std::fprintf(stderr, "bench_grail: not two CPUs to run on\n");
      return 1;
    }
    ::sched_setaffinity(0, sizeof g_wide.clients, &g_wide.clients);
    std::printf("bench_grail: several CPUs (%s)\n", g_wide.text.c_str());
    std::fflush(stdout);
  } else if (!benchplace::Init("bench_grail")) {
    return 1;
  }
  {
    QCoreApplication app(argc, argv);
    {
      const ServerSide server;
      TheWorld();  // grail starts on the servers' CPU
    }
    if (TheWorld().ok) LightReply();
    // The placement "several CPUs" is for the clients' benchmarks.
    std::vector<char*> args(argv, argv + argc);
    char filter[] = "--benchmark_filter=BM_Clients";
    bool filtered = false;
    for (char* a : args) filtered = filtered || std::strncmp(a, filter, 19) == 0;
    if (wide && !filtered) args.push_back(filter);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchfloor::Stop(g_clients_floor);
    reporter.PrintRatios();
    benchmark::Shutdown();
    TheWorld().server.Stop();
  }
  if (then_wide) RunWide(allowed, argv);
  return 0;
}
