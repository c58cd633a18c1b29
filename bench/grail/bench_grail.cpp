// bench_grail: a real `grail serve` on a private home, measured through the DDE layer.
//   BM_MessageListRoundTrip  the largest list reply (8191 messages, 65532 bytes)
//   BM_EightClients          eight conversations with a request in flight at once
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <vector>

#include "grail/store.h"
#include "platform/dde/dde.h"
#include "tests/grail/grail_client.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace {

struct World {
  zeltest::TempHome home;
  zeltest::GrailProcess server;
  bool ok = false;

  World() {
    const auto db = home.path() / "grail.db";
    std::string error;
    auto store = grail::Store::Open(db, &error);
    if (!store || !store->Begin()) return;
    store->AddConference("bench");
    for (uint32_t i = 0; i < 9000; ++i) store->Post(1, "one subject", i, "a", "b", "body");
    for (uint32_t i = 0; i < 200; ++i) store->Post(1, "S" + std::to_string(i), i, "a", "b", "");
    if (!store->Commit()) return;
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
    std::optional<std::string> reply = client.Request("message id,sent subjectid==1");
    if (!reply || reply->size() != 4 + 8191 * 8) return state.SkipWithError("bad reply");
    bytes += reply->size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MessageListRoundTrip)->Unit(benchmark::kMillisecond);

// Eight instances, one conversation each; every iteration sends one asynchronous request on
// each and waits for all eight replies, so the server has eight requests at once.
void BM_EightClients(benchmark::State& state) {
  using namespace platform;
  if (!TheWorld().ok) return state.SkipWithError("no server");
  constexpr int kClients = 8;
  struct Client {
    DWORD inst = 0;
    HCONV conv = 0;
    HSZ item = 0;
    int pending = 0;
  };
  std::vector<std::unique_ptr<Client>> clients;
  const UINT format = RegisterClipboardFormat("Grail");
  for (int i = 0; i < kClients; ++i) {
    auto c = std::make_unique<Client>();
    Client* self = c.get();
    DdeInitialize(
        &c->inst,
        [self](UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA {
          if (type == XTYP_XACT_COMPLETE) --self->pending;
          return 0;
        },
        APPCMD_CLIENTONLY);
    HSZ service = DdeCreateStringHandle(c->inst, "GRAIL", CP_WINANSI);
    c->conv = DdeConnect(c->inst, service, service, nullptr);
    c->item = DdeCreateStringHandle(
        c->inst, state.range(0) ? "subject id,title confid==1" : "subject all id==1", CP_WINANSI);
    if (!c->conv) return state.SkipWithError("no conversation");
    clients.push_back(std::move(c));
  }
  for (auto _ : state) {
    for (auto& c : clients) {
      DWORD id = 0;
      ++c->pending;
      DdeClientTransaction(nullptr, 0, c->conv, c->item, format, XTYP_REQUEST, TIMEOUT_ASYNC, &id);
    }
    bool busy = true;
    while (busy) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      busy = false;
      for (auto& c : clients) busy = busy || c->pending > 0;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kClients);
  for (auto& c : clients) DdeUninitialize(c->inst);
}
BENCHMARK(BM_EightClients)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TheWorld().server.Stop();
  return 0;
}
