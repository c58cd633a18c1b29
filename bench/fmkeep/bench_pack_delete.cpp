// bench_fmkeep_pack_delete: a pack-and-delete run (RunPacking, then RunDeletion, both
// performing) over a demo base of 50 conferences x 200 subjects x 30 messages served by a real
// `grail serve`, against the raw round trips of the same transactions: everything the run
// sent is recorded, then sent again straight through the DDE client to a fresh copy of the
// base. Each measured run starts from a fresh copy of grail.db.
//
// 40 of the 50 conferences are selected, all with packing on, with the usual reply markers and
// a day limit that falls in the middle of the messages' dates, so about half of the selected
// messages are deleted. UpdateAlways is off: the run fetches the subjects and messages it
// needs itself, as it does after a start with the default preferences.
//
//   bench_fmkeep_pack_delete [ITERATIONS]   (default 1)

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/fmkeep/bench_host.h"
#include "fmkeep/model/dates.h"
#include "fmkeep/runs/runs.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace {

using namespace fmkbench;

constexpr int kConferences = 50, kSubjects = 200, kMessages = 30;
// The messages are dated 1994 to 1997; the limit keeps those from 1996 on.
constexpr int kKeepFromYear = 1996;
const std::vector<std::string> kMarkers = {"Re^2:", "Fwd:", "WG:", "AW:", "re:", "RE:", "Re:"};

bool Selected(std::uint32_t conference) {
  return conference % 5 != 0;
}

std::string Dump(const std::filesystem::path& db) {
  const zeltest::GrailRun run = zeltest::RunGrail({"dump", "--db", db.string(), "--json"});
  return run.status == 0 ? run.out : std::string();
}

struct Result {
  double packing = 0, deletion = 0, link = 0, raw = 0;
  std::uint32_t selected = 0;
  TransactionCounts sent;
  fmkeep::TRunCounters counters;
  std::string packing_items, deletion_items;  // what each of the two runs sent
};

// The run on a fresh copy of BASE at DB; what it sent goes to LOG.
bool RunModel(const std::filesystem::path& base, const std::filesystem::path& db, Result& result,
              std::vector<Transaction>& log) {
  if (!CopyBase(base, db)) return false;
  zeltest::GrailProcess server;
  if (!server.Start(db)) {
    std::fprintf(stderr, "grail serve did not start:\n%s\n", server.Log().c_str());
    return false;
  }
  BenchHost host;
  host.program.IniPath = (db.parent_path() / "FMKEEP.INI").string();
  host.program.ConfigPath = (db.parent_path() / "FMKEEP.CFG").string();
  if (!host.Connect()) return false;

  // The state after start-up: the conferences, their settings, the markers.
  if (!host.Model().UpdateConferences(false)) return false;
  const auto days =
      static_cast<std::uint16_t>(fmkeep::TodayDayNumber() - fmkeep::DayNumber(kKeepFromYear, 1, 1));
  for (fmkeep::TConference& c : host.Model().ConferenceList) {
    host.Model().SettingList.Add(
        std::make_unique<fmkeep::TConfSetting>(c, 1, days, Selected(c.Id) ? 1 : 0));
    host.main.SelectedCount += Selected(c.Id);
  }
  host.main.ConferenceCount = host.Model().ConferenceList.Count();
  for (const std::string& m : kMarkers)
    host.Model().ResponseList.Add(
        fmkeep::TResponse(static_cast<std::uint16_t>(host.Model().ResponseList.Count() + 1), m));
  result.selected = host.main.SelectedCount;
  host.log.clear();
  host.link_time = {};
  host.failures = 0;
  fmkeep::TRunCounters counters;

  Clock::time_point start = Clock::now();
  fmkeep::RunPacking(host, counters, true);
  result.packing = Seconds(Clock::now() - start);
  const std::vector<Transaction> packing_log(host.log.begin(), host.log.end());
  start = Clock::now();
  fmkeep::RunDeletion(host, counters, true);
  result.deletion = Seconds(Clock::now() - start);
  result.link = Seconds(host.link_time);
  result.counters = counters;
  result.sent = Count(host.log);
  result.packing_items = CountByItem(packing_log);
  result.deletion_items =
      CountByItem(std::vector<Transaction>(host.log.begin() + packing_log.size(), host.log.end()));
  if (host.failures != 0)
    std::fprintf(stderr, "pack-and-delete: %u transactions failed in the run\n", host.failures);
  log = std::move(host.log);
  return server.Stop();
}

// LOG sent raw to a fresh copy of BASE at DB; its wall time in SECONDS.
bool RunRaw(const std::filesystem::path& base, const std::filesystem::path& db,
            const std::vector<Transaction>& log, double& seconds) {
  if (!CopyBase(base, db)) return false;
  zeltest::GrailProcess server;
  if (!server.Start(db)) return false;
  grailtest::GrailClient raw;
  if (!raw.Connect()) return false;
  const Clock::time_point start = Clock::now();
  const std::uint32_t failed = Replay(raw, log);
  seconds = Seconds(Clock::now() - start);
  raw.Disconnect();
  if (failed != 0) std::fprintf(stderr, "pack-and-delete: %u raw transactions failed\n", failed);
  return server.Stop();
}

int Run(int iterations) {
  zeltest::TempHome home;
  const auto base = home.path() / "base.db";
  if (!MakeDemoBase(base,
                    {"--seed", "1", "--conferences", std::to_string(kConferences), "--subjects",
                     std::to_string(kSubjects), "--messages", std::to_string(kMessages), "--from",
                     "1994-01-01", "--to", "1997-12-31"}))
    return 1;
  const auto db = home.path() / "grail.db";

  std::vector<double> totals, raws;
  Result r;
  std::vector<Transaction> log;
  for (int i = 0; i < iterations; ++i) {
    // The first replay checks that it leaves the base the run left; later iterations take
    // turns at which goes first, so the order does not favour either.
    const bool raw_first = i % 2 == 1;
    std::vector<Transaction> run_log;
    bool ok = true;
    if (raw_first) ok = RunRaw(base, db, log, r.raw);
    ok = ok && RunModel(base, db, r, run_log);
    if (ok && i == 0) {
      const std::string model_dump = Dump(db);
      ok = RunRaw(base, db, run_log, r.raw);
      if (ok && (model_dump.empty() || Dump(db) != model_dump)) {
        std::fprintf(stderr, "pack-and-delete: the raw replay left another base than the run\n");
        return 1;
      }
    } else if (ok && !raw_first) {
      ok = RunRaw(base, db, run_log, r.raw);
    }
    if (ok && i > 0 && run_log.size() != log.size()) {
      std::fprintf(stderr, "pack-and-delete: the run sent %zu transactions, before %zu\n",
                   run_log.size(), log.size());
      return 1;
    }
    if (!ok) {
      std::fprintf(stderr, "pack-and-delete: iteration %d failed\n", i + 1);
      return 1;
    }
    log = std::move(run_log);
    totals.push_back(r.packing + r.deletion);
    raws.push_back(r.raw);
    std::printf(
        "  iteration %d: packing %.2f s, deletion %.2f s (in transactions %.2f s), "
        "raw %.2f s%s\n",
        i + 1, r.packing, r.deletion, r.link, r.raw, raw_first ? " (raw first)" : "");
  }
  const double t = Median(totals), raw = Median(raws);
  std::printf(
      "pack-and-delete: %d messages, %u of %d conferences selected; sent %zu requests, "
      "%zu pokes, %zu executes (%s)\n",
      kConferences * kSubjects * kMessages, r.selected, kConferences, r.sent.requests, r.sent.pokes,
      r.sent.executes, fmkeep::RunCountersText(r.counters).c_str());
  std::printf("  packing sent: %s\n  deletion sent: %s\n", r.packing_items.c_str(),
              r.deletion_items.c_str());
  std::printf(
      "pack-and-delete: %.2f s, raw %.2f s, ratio %.2f  [%s of %d; raw replay leaves "
      "the same base]\n",
      t, raw, t / raw, iterations > 1 ? "median" : "one run", iterations);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  return Run(iterations);
}
