// bench_fmkeep_update_all: "Update all" with UpdateAlways on (TModel::UpdateDatabase, which
// then loads every subject and every message) over a demo base served by a real
// `grail serve`, against what the same requests cost beneath fmkeep, all in one run:
//   floor    the socket floor (the request frames to a server that answers with grail's
//            reply bytes, recorded beforehand) plus the same SQL in process (floors.h)
//   floor asked ahead   the same, but the frames fmkeep asks for at once (the message lists
//            of up to 32 subjects, TGrailPort::GrailRequestAhead) go in one write, and the
//            server answers those of one read in one write
//   grail    the request frames, prepared beforehand, over a plain socket to the same grail
//   dde      the same request items through the DDE client (grailtest::GrailClient)
//   fmkeep   the update itself
// Also the resident memory the loaded model holds per message.
//
//   bench_fmkeep_update_all [ITERATIONS [CONFERENCES SUBJECTS MESSAGES]]
//     default 5 iterations (the first load is extra and untimed) over 200 x 50 x 20;
//     scripts/bench runs 3 over 200 x 500 x 10 (1,000,000 messages, 100,201 requests) with
//     ZEL_BENCH_BIG=1.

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
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace {

using namespace fmkbench;

std::size_t MessagesHeld(fmkeep::TModel& model) {
  std::size_t n = 0;
  for (fmkeep::TConference& c : model.ConferenceList)
    for (fmkeep::TSubject& s : c.Subjects) n += s.Messages.Count();
  return n;
}

template <class Work>
double Timed(Work work) {
  const Clock::time_point start = Clock::now();
  work();
  return Seconds(Clock::now() - start);
}

int Run(int iterations, int conferences, int subjects, int messages_each) {
  zeltest::TempHome home;
  const auto db = home.path() / "grail.db";
  std::printf("update-all: making a demo base of %d x %d x %d...\n", conferences, subjects,
              messages_each);
  std::fflush(stdout);
  if (!MakeDemoBase(db, {"--seed", "1", "--conferences", std::to_string(conferences), "--subjects",
                         std::to_string(subjects), "--messages", std::to_string(messages_each)}))
    return 1;
  zeltest::GrailProcess server;
  if (!StartGrail(server, db)) {
    std::fprintf(stderr, "grail serve did not start:\n%s\n", server.Log().c_str());
    return 1;
  }

  BenchHost host;
  host.program.UpdateAlways = true;
  host.program.IniPath = (home.path() / "FMKEEP.INI").string();
  host.program.ConfigPath = (home.path() / "FMKEEP.CFG").string();
  grailtest::GrailClient dde;
  PlainGrail plain;
  if (!host.Connect() || !dde.Connect() || !plain.Connect()) {
    std::fprintf(stderr, "no conversation with grail:\n%s\n", server.Log().c_str());
    return 1;
  }

  // First load: the memory it keeps. It also makes FMKEEP.CFG (new conferences), so the timed
  // updates below find their settings in step.
  const std::size_t rss_before = ResidentBytes();
  host.Model().UpdateDatabase();
  const std::size_t rss_after = ResidentBytes();
  const std::size_t messages = MessagesHeld(host.Model());
  const std::size_t expected = std::size_t(conferences) * subjects * messages_each;
  if (messages != expected || host.failures != 0) {
    std::fprintf(stderr, "update-all: %zu messages loaded of %zu, %u failed transactions\n",
                 messages, expected, host.failures);
    return 1;
  }
  const double per_message =
      static_cast<double>(rss_after - std::min(rss_before, rss_after)) / messages;
  std::printf(
      "update-all: first load %zu messages, RSS +%.1f MB, %.0f bytes/message "
      "(sizeof TMessage %zu)\n",
      messages, (rss_after - std::min(rss_before, rss_after)) / 1e6, per_message,
      sizeof(fmkeep::TMessage));

  // The requests of an update, framed, and grail's replies to them, kept for the socket floor;
  // then the SQL floor's operations. All before any clock runs.
  host.log.clear();
  host.ahead_log.clear();
  host.Model().UpdateDatabase();
  const std::vector<Transaction> log = host.log;
  const std::vector<AheadBatch> ahead = host.ahead_log;
  const Packed frames = Frames(log);
  Packed replies;
  SqlFloor sql;
  SocketFloor socket_floor, ahead_floor;
  if (plain.Replay(frames, &replies) != 0) {
    std::fprintf(stderr, "update-all: grail refused plain requests\n");
    return 1;
  }
  if (!sql.Open(db) || !sql.Prepare(log) || !socket_floor.Start(home.path(), replies) ||
      !ahead_floor.Start(home.path(), replies, true)) {
    std::fprintf(stderr, "update-all: the floor could not be set up\n");
    return 1;
  }
  std::size_t asked_ahead = 0;
  for (const AheadBatch& b : ahead) asked_ahead += b.count;
  std::printf(
      "update-all: %zu requests (%zu of them asked ahead, in %zu batches), %.1f MB of frames "
      "out, %.1f MB of replies back\n",
      frames.Count(), asked_ahead, ahead.size(), frames.Bytes() / 1e6, replies.Bytes() / 1e6);

  std::vector<double> fmkeep_s, link_s, dde_s, grail_s, socket_s, sql_s, ahead_s;
  for (int i = 0; i < iterations; ++i) {
    host.log.clear();
    host.link_time = {};
    std::uint32_t dde_failed = 0;
    long grail_refused = 0, sql_refused = 0;
    bool socket_ok = true, ahead_ok = true;
    auto update = [&] { fmkeep_s.push_back(Timed([&] { host.Model().UpdateDatabase(); })); };
    if (i % 2 == 0) update();
    // The five replays take turns a thousand requests at a time, each chunk starting with
    // another, so a busy moment of the machine falls on all of them alike.
    constexpr std::size_t kReplays = 5;
    double replay_s[kReplays] = {0, 0, 0, 0, 0};
    const std::function<void(std::size_t, std::size_t)> replays[kReplays] = {
        [&](std::size_t a, std::size_t b) { dde_failed += Replay(dde, log, a, b); },
        [&](std::size_t a, std::size_t b) {
          const long r = plain.Replay(frames, a, b);
          grail_refused = r < 0 || grail_refused < 0 ? -1 : grail_refused + r;
        },
        [&](std::size_t a, std::size_t b) {
          socket_ok = socket_floor.Replay(frames, a, b) && socket_ok;
        },
        [&](std::size_t a, std::size_t b) {
          const long r = sql.Run(a, b);
          sql_refused = r < 0 || sql_refused < 0 ? -1 : sql_refused + r;
        },
        [&](std::size_t a, std::size_t b) {
          ahead_ok = ahead_floor.ReplayAhead(frames, ahead, a, b) && ahead_ok;
        },
    };
    constexpr std::size_t kChunk = 1000;
    for (std::size_t first = 0, chunk = 0; first < log.size(); first += kChunk, ++chunk) {
      const std::size_t last = std::min(log.size(), first + kChunk);
      for (std::size_t k = 0; k < kReplays; ++k) {
        const std::size_t which = (chunk + k) % kReplays;
        replay_s[which] += Timed([&] { replays[which](first, last); });
      }
    }
    dde_s.push_back(replay_s[0]);
    grail_s.push_back(replay_s[1]);
    socket_s.push_back(replay_s[2]);
    sql_s.push_back(replay_s[3]);
    ahead_s.push_back(replay_s[4]);
    if (i % 2 == 1) update();
    link_s.push_back(Seconds(host.link_time));
    if (MessagesHeld(host.Model()) != expected || host.failures != 0 ||
        host.log.size() != log.size()) {
      std::fprintf(stderr, "update-all: iteration %d did not load everything\n", i + 1);
      return 1;
    }
    if (dde_failed != 0 || grail_refused != 0 || !socket_ok || sql_refused != 0 || !ahead_ok) {
      std::fprintf(stderr,
                   "update-all: replays failed: dde %u, plain grail %ld, socket floor %s, "
                   "sql %ld, socket floor asked ahead %s\n",
                   dde_failed, grail_refused, socket_ok ? "ok" : "broken", sql_refused,
                   ahead_ok ? "ok" : "broken");
      return 1;
    }
    std::printf(
        "  iteration %d: fmkeep %.3f s (in requests %.3f s), dde %.3f s, plain grail %.3f s, "
        "socket floor %.3f s (asked ahead %.3f s), sql %.3f s\n",
        i + 1, fmkeep_s.back(), link_s.back(), dde_s.back(), grail_s.back(), socket_s.back(),
        ahead_s.back(), sql_s.back());
  }

  // The updates replace every record: what they keep should not grow with their number.
  std::printf("update-all: RSS after %d more updates %+.1f MB against the first load\n",
              iterations + 1, (static_cast<double>(ResidentBytes()) - rss_after) / 1e6);
  const double f = Median(fmkeep_s), l = Median(link_s), d = Median(dde_s), g = Median(grail_s),
               s = Median(socket_s), q = Median(sql_s), floor = s + q, a = Median(ahead_s),
               floor_ahead = a + q;
  const double per = 1e6 / static_cast<double>(log.size());
  std::printf(
      "update-all: %zu messages, %zu requests, medians of %d, per request in us:\n"
      "  floor        %8.3f s  %6.2f us  (socket %.3f s %.2f us + sql %.3f s %.2f us)\n"
      "  grail        %8.3f s  %6.2f us  grail/floor %.2f\n"
      "  dde layer    %8.3f s  %6.2f us  dde/grail %.2f, dde/floor %.2f\n"
      "  fmkeep       %8.3f s  %6.2f us  fmkeep/dde %.2f, fmkeep/floor %.2f (model %.3f s)\n"
      "  floor asked ahead as fmkeep asks %8.3f s  %6.2f us  (socket %.3f s %.2f us + sql)"
      "  fmkeep/floor asked ahead %.2f\n"
      "update-all: %.0f bytes/message held\n",
      messages, log.size(), iterations, floor, floor * per, s, s * per, q, q * per, g, g * per,
      g / floor, d, d * per, d / g, d / floor, f, f * per, f / d, f / floor, f - l, floor_ahead,
      floor_ahead * per, a, a * per, f / floor_ahead, per_message);
  server.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!benchplace::Init("bench_fmkeep_update_all")) return 1;
  QCoreApplication app(argc, argv);
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  int size[3] = {200, 50, 20};
  if (argc > 2 && argc != 5) {
    std::fprintf(stderr,
                 "usage: bench_fmkeep_update_all [ITERATIONS [CONFERENCES SUBJECTS "
                 "MESSAGES]]\n");
    return 2;
  }
  for (int i = 0; i < 3 && argc == 5; ++i) size[i] = std::max(1, std::atoi(argv[2 + i]));
  return Run(iterations, size[0], size[1], size[2]);
}
