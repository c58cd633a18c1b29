// bench_fmkeep_pack_delete: a pack-and-delete run (RunPacking, then RunDeletion, both
// performing) over a demo base of 50 conferences x 200 subjects x 30 messages served by a real
// `grail serve`, against what the same transactions cost beneath fmkeep, all in one run:
// everything the run sent is recorded, then sent again, each time to a fresh copy of the base,
//   dde      through the DDE client (grailtest::GrailClient) to grail
//   grail    as frames prepared beforehand over a plain socket to grail
//   floor    the socket floor (the frames to a server that answers with grail's reply bytes)
//            plus the same SQL in process (floors.h)
//   journal  that SQL with the journal's and without (as grail's with retention 0)
// Each measured run starts from a fresh copy of grail.db; the first checks that every replay
// that changes the base leaves the base the run left.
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
#include <functional>
#include <string>
#include <vector>

#include "bench/fmkeep/bench_host.h"
#include "bench/fmkeep/floors.h"
#include "bench/placement.h"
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
  double packing = 0, deletion = 0, link = 0;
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
  if (!StartGrail(server, db)) {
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

// LOG sent through the DDE client to grail on a fresh copy of BASE at DB.
bool RunDde(const std::filesystem::path& base, const std::filesystem::path& db,
            const std::vector<Transaction>& log, double& seconds) {
  if (!CopyBase(base, db)) return false;
  zeltest::GrailProcess server;
  if (!StartGrail(server, db)) return false;
  grailtest::GrailClient dde;
  if (!dde.Connect()) return false;
  const Clock::time_point start = Clock::now();
  const std::uint32_t failed = Replay(dde, log);
  seconds = Seconds(Clock::now() - start);
  dde.Disconnect();
  if (failed != 0) std::fprintf(stderr, "pack-and-delete: %u DDE transactions failed\n", failed);
  return server.Stop();
}

// FRAMES over a plain socket to grail on a fresh copy of BASE at DB; the replies into *KEPT
// when given. *REFUSED: the transactions grail refused.
bool RunPlain(const std::filesystem::path& base, const std::filesystem::path& db,
              const Packed& frames, Packed* kept, double& seconds, long& refused) {
  if (!CopyBase(base, db)) return false;
  zeltest::GrailProcess server;
  if (!StartGrail(server, db)) return false;
  PlainGrail plain;
  if (!plain.Connect()) return false;
  const Clock::time_point start = Clock::now();
  refused = plain.Replay(frames, kept);
  seconds = Seconds(Clock::now() - start);
  if (refused < 0) std::fprintf(stderr, "pack-and-delete: the plain link to grail broke\n");
  return server.Stop() && refused >= 0;
}

// LOG's statements on a fresh copy of BASE at DB, in process; with JOURNAL the journal's too.
bool RunSql(const std::filesystem::path& base, const std::filesystem::path& db,
            const std::vector<Transaction>& log, double& seconds, long& refused,
            bool journal = true) {
  if (!CopyBase(base, db)) return false;
  SqlFloor sql;
  if (!sql.Open(db, journal) || !sql.Prepare(log)) return false;
  const Clock::time_point start = Clock::now();
  refused = sql.Run();
  seconds = Seconds(Clock::now() - start);
  return refused >= 0;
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

  // The first run: what it sends, the base it leaves, grail's replies to its frames.
  Result r;
  std::vector<Transaction> log;
  if (!RunModel(base, db, r, log)) {
    std::fprintf(stderr, "pack-and-delete: the run failed\n");
    return 1;
  }
  const std::string model_dump = Dump(db);
  const Packed frames = Frames(log);
  Packed replies;
  double seconds = 0;
  long grail_refused = 0, sql_refused = 0;
  bool same = !model_dump.empty() && RunDde(base, db, log, seconds) && Dump(db) == model_dump;
  same = same && RunPlain(base, db, frames, &replies, seconds, grail_refused) &&
         Dump(db) == model_dump;
  same = same && RunSql(base, db, log, seconds, sql_refused) && Dump(db) == model_dump;
  long off_refused = 0;
  same = same && RunSql(base, db, log, seconds, off_refused, false) && Dump(db) == model_dump &&
         off_refused == sql_refused;
  if (!same || grail_refused != sql_refused) {
    std::fprintf(stderr,
                 "pack-and-delete: a replay left another base than the run (grail refused %ld, "
                 "the SQL %ld)\n",
                 grail_refused, sql_refused);
    return 1;
  }
  SocketFloor socket_floor;
  if (!socket_floor.Start(home.path(), replies)) {
    std::fprintf(stderr, "pack-and-delete: the socket floor did not start\n");
    return 1;
  }

  std::vector<double> totals, dde_s, grail_s, socket_s, sql_s, off_s;
  for (int i = 0; i < iterations; ++i) {
    // Each iteration starts at another of the five, so a busy moment of the machine does not
    // always fall on the same one.
    bool ok = true;
    std::vector<Transaction> run_log;
    const std::vector<std::function<void()>> runs = {
        [&] {
          ok = ok && RunModel(base, db, r, run_log);
          totals.push_back(r.packing + r.deletion);
        },
        [&] {
          ok = ok && RunDde(base, db, log, seconds);
          dde_s.push_back(seconds);
        },
        [&] {
          ok = ok && RunPlain(base, db, frames, nullptr, seconds, grail_refused);
          grail_s.push_back(seconds);
        },
        [&] {
          const Clock::time_point start = Clock::now();
          ok = ok && socket_floor.Replay(frames);
          socket_s.push_back(Seconds(Clock::now() - start));
        },
        [&] {
          ok = ok && RunSql(base, db, log, seconds, sql_refused);
          sql_s.push_back(seconds);
        },
        [&] {
          ok = ok && RunSql(base, db, log, seconds, sql_refused, false);
          off_s.push_back(seconds);
        },
    };
    for (std::size_t k = 0; k < runs.size(); ++k) runs[(i + k) % runs.size()]();
    if (ok && run_log.size() != log.size()) {
      std::fprintf(stderr, "pack-and-delete: the run sent %zu transactions, before %zu\n",
                   run_log.size(), log.size());
      return 1;
    }
    if (!ok) {
      std::fprintf(stderr, "pack-and-delete: iteration %d failed\n", i + 1);
      return 1;
    }
    std::printf(
        "  iteration %d: packing %.2f s, deletion %.2f s (in transactions %.2f s), dde %.2f s, "
        "plain grail %.2f s, socket floor %.2f s, sql %.2f s, sql without the journal %.2f s\n",
        i + 1, r.packing, r.deletion, r.link, dde_s.back(), grail_s.back(), socket_s.back(),
        sql_s.back(), off_s.back());
  }
  const double t = Median(totals), d = Median(dde_s), g = Median(grail_s), s = Median(socket_s),
               q = Median(sql_s), o = Median(off_s), floor = s + q;
  std::printf(
      "pack-and-delete: %d messages, %u of %d conferences selected; sent %zu requests, "
      "%zu pokes, %zu executes (%s)\n",
      kConferences * kSubjects * kMessages, r.selected, kConferences, r.sent.requests, r.sent.pokes,
      r.sent.executes, fmkeep::RunCountersText(r.counters).c_str());
  std::printf("  packing sent: %s\n  deletion sent: %s\n", r.packing_items.c_str(),
              r.deletion_items.c_str());
  const char* what = iterations > 1 ? "medians" : "one run";
  std::printf(
      "pack-and-delete: %zu transactions, %s of %d, every replay leaves the run's base:\n"
      "  floor        %7.2f s  (socket %.2f s + sql %.2f s)\n"
      "  grail        %7.2f s  grail/floor %.2f\n"
      "  dde layer    %7.2f s  dde/grail %.2f, dde/floor %.2f\n"
      "  fmkeep       %7.2f s  fmkeep/dde %.2f, fmkeep/floor %.2f\n"
      "  the journal  sql %.2f s with it, %.2f s without (retention 0): on/off %.2f\n",
      log.size(), what, iterations, floor, s, q, g, g / floor, d, d / g, d / floor, t, t / d,
      t / floor, q, o, q / o);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!benchplace::Init("bench_fmkeep_pack_delete")) return 1;
  QCoreApplication app(argc, argv);
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  return Run(iterations);
}
