/*
 * Sends a run's transactions to grail, keeps a record of them and sends that record again without
 * the model. The host's request, execute and poke calls log first, then go through one timing
 * wrapper that adds to link_time and failures. The replay and the counts work from that log alone,
 * so what a replay costs can be set against the run. The remaining functions make, copy and serve
 * the base, and work out the figures.
 */
#include "bench/fmkeep/bench_host.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "bench/placement.h"
#include "tests/support/grail_process.h"

namespace fmkbench {

// SEND's result only has to support `!`: an empty optional or a false adds 1 to failures.
template <class Send>
auto BenchHost::Timed(Send send) {
  const Clock::time_point start = Clock::now();
  auto result = send();
  link_time += Clock::now() - start;
  failures += !result;
  return result;
}

fmkeep::TGrailReply BenchHost::GrailRequest(std::string_view item) {
  const std::string name(item);
  // Logged before sending, so a refused request is replayed too.
  if (recording) log.push_back({Transaction::kRequest, name, {}});
  std::optional<std::string> bytes = Timed([&] { return client_.Request(name); });
  fmkeep::TGrailReply reply;
  // An empty string is still a reply; only a missing one is a refusal.
  if (bytes)
    reply.Data = std::move(*bytes);
  else
    reply.Failure = fmkeep::TGrailFailure::kRefused;
  return reply;
}

void BenchHost::GrailRequestAhead(const std::vector<std::string>& items) {
  // The batch itself logs nothing, so log.size() is the index its first item gets once
  // GrailRequest asks for it: after 201 entries, 32 items give {201, 32}.
  if (recording) ahead_log.push_back({log.size(), items.size()});
  const Clock::time_point start = Clock::now();
  client_.RequestAhead(items);
  link_time += Clock::now() - start;
}

fmkeep::TGrailResult BenchHost::GrailExecute(std::string_view command) {
  const std::string text(command);
  if (recording) log.push_back({Transaction::kExecute, text, {}});
  if (Timed([&] { return client_.Execute(text); })) return {};
  return {fmkeep::TGrailFailure::kRefused};
}

fmkeep::TGrailResult BenchHost::GrailPoke(std::string_view item, std::string_view bytes) {
  const std::string name(item), data(bytes);
  if (recording) log.push_back({Transaction::kPoke, name, data});
  if (Timed([&] { return client_.Poke(name, data); })) return {};
  return {fmkeep::TGrailFailure::kRefused};
}

std::uint32_t Replay(grailtest::GrailClient& client, const std::vector<Transaction>& log) {
  return Replay(client, log, 0, log.size());
}

std::uint32_t Replay(grailtest::GrailClient& client, const std::vector<Transaction>& log,
                     std::size_t first, std::size_t last) {
  std::uint32_t failures = 0;
  // LAST is exclusive and not checked against the log's size; a failure does not stop the loop.
  for (std::size_t i = first; i < last; ++i) {
    const Transaction& t = log[i];
    switch (t.kind) {
      case Transaction::kRequest:
        failures += !client.Request(t.item);
        break;
      case Transaction::kPoke:
        failures += !client.Poke(t.item, t.bytes);
        break;
      case Transaction::kExecute:
        failures += !client.Execute(t.item);
        break;
    }
  }
  return failures;
}

TransactionCounts Count(const std::vector<Transaction>& log) {
  TransactionCounts c;
  for (const Transaction& t : log) {
    c.requests += t.kind == Transaction::kRequest;
    c.pokes += t.kind == Transaction::kPoke;
    c.executes += t.kind == Transaction::kExecute;
  }
  return c;
}

std::string CountByItem(const std::vector<Transaction>& log) {
  // Indexed by Transaction::Kind, so the order must match the enum.
  static const char* const kKinds[] = {"request", "poke", "execute"};
  std::map<std::string, std::size_t> counts;
  for (const Transaction& t : log) {
    std::string item;
    // Dropping every digit makes `id=17` and `id=203` one entry.
    for (char c : t.item)
      if (c < '0' || c > '9') item += c;
    counts[std::string(kKinds[t.kind]) + " \"" + item + "\""]++;
  }
  std::string text;
  for (const auto& [what, n] : counts)
    text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + what;
  return text;
}

bool MakeDemoBase(const std::filesystem::path& db, const std::vector<std::string>& options) {
  std::vector<std::string> args{"demo", "--db", db.string()};
  args.insert(args.end(), options.begin(), options.end());
  const zeltest::GrailRun run = zeltest::RunGrail(args);
  if (run.status != 0) {
    std::fprintf(stderr, "grail demo failed (%d): %s\n", run.status, run.err.c_str());
    return false;
  }
  return true;
}

bool StartGrail(zeltest::GrailProcess& server, const std::filesystem::path& db) {
  // Lives until the return, so it covers Start.
  const benchplace::ServerSide side;
  return server.Start(db);
}

bool CopyBase(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  // SQLite could apply a leftover WAL to the new copy.
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(to.string() + suffix, ec);
  const std::filesystem::path wal = from.string() + "-wal";
  // A non-empty WAL may hold commits that copying the main file alone would lose.
  if (std::filesystem::exists(wal) && std::filesystem::file_size(wal, ec) > 0) {
    std::fprintf(stderr, "%s has a WAL file left: not a closed base\n", from.c_str());
    return false;
  }
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) std::fprintf(stderr, "cannot copy %s: %s\n", from.c_str(), ec.message().c_str());
  return !ec;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // Needs at least one value; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  // statm counts pages, total size first, then resident.
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace fmkbench
