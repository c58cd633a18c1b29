// bench_fmkeep_update_all: "Update all" with UpdateAlways on (TModel::UpdateDatabase, which
// then loads every subject and every message) over a demo base of 200 conferences x 50
// subjects x 20 messages served by a real `grail serve`, against the raw round trips of the
// same request items sent straight through the DDE client. Also the resident memory the
// loaded model holds per message.
//
//   bench_fmkeep_update_all [ITERATIONS]   (default 5; the first load is extra and untimed)

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/fmkeep/bench_host.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace {

using namespace fmkbench;

constexpr int kConferences = 200, kSubjects = 50, kMessages = 20;

std::size_t MessagesHeld(fmkeep::TModel& model) {
  std::size_t n = 0;
  for (fmkeep::TConference& c : model.ConferenceList)
    for (fmkeep::TSubject& s : c.Subjects) n += s.Messages.Count();
  return n;
}

int Run(int iterations) {
  zeltest::TempHome home;
  const auto db = home.path() / "grail.db";
  if (!MakeDemoBase(db, {"--seed", "1", "--conferences", std::to_string(kConferences), "--subjects",
                         std::to_string(kSubjects), "--messages", std::to_string(kMessages)}))
    return 1;
  zeltest::GrailProcess server;
  if (!server.Start(db)) {
    std::fprintf(stderr, "grail serve did not start:\n%s\n", server.Log().c_str());
    return 1;
  }

  BenchHost host;
  host.program.UpdateAlways = true;
  host.program.IniPath = (home.path() / "FMKEEP.INI").string();
  host.program.ConfigPath = (home.path() / "FMKEEP.CFG").string();
  grailtest::GrailClient raw;
  if (!host.Connect() || !raw.Connect()) {
    std::fprintf(stderr, "no conversation with grail:\n%s\n", server.Log().c_str());
    return 1;
  }

  // First load: the memory it keeps. It also makes FMKEEP.CFG (new conferences), so the timed
  // updates below find their settings in step.
  const std::size_t rss_before = ResidentBytes();
  host.Model().UpdateDatabase();
  const std::size_t rss_after = ResidentBytes();
  const std::size_t messages = MessagesHeld(host.Model());
  const std::size_t expected = std::size_t{kConferences} * kSubjects * kMessages;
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

  std::vector<double> model_s, link_s, raw_s;
  std::size_t requests = 0;
  for (int i = 0; i < iterations; ++i) {
    host.log.clear();
    host.link_time = {};
    Clock::time_point start = Clock::now();
    host.Model().UpdateDatabase();
    model_s.push_back(Seconds(Clock::now() - start));
    link_s.push_back(Seconds(host.link_time));
    requests = host.log.size();
    if (MessagesHeld(host.Model()) != expected || host.failures != 0) {
      std::fprintf(stderr, "update-all: iteration %d did not load everything\n", i + 1);
      return 1;
    }

    start = Clock::now();
    const std::uint32_t failed = Replay(raw, host.log);
    raw_s.push_back(Seconds(Clock::now() - start));
    if (failed != 0) {
      std::fprintf(stderr, "update-all: %u raw requests got no data\n", failed);
      return 1;
    }
    std::printf("  iteration %d: update %.3f s (in requests %.3f s), raw %.3f s\n", i + 1,
                model_s.back(), link_s.back(), raw_s.back());
  }

  // The updates replace every record: what they keep should not grow with their number.
  std::printf("update-all: RSS after %d more updates %+.1f MB against the first load\n", iterations,
              (static_cast<double>(ResidentBytes()) - rss_after) / 1e6);
  const double m = Median(model_s), r = Median(raw_s), l = Median(link_s);
  std::printf(
      "update-all: %zu messages, %zu requests, %.3f s (in requests %.3f s, model "
      "%.3f s), raw %.3f s, ratio %.2f, %.0f bytes/message  [median of %d]\n",
      messages, requests, m, l, m - l, r, m / r, per_message, iterations);
  server.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  return Run(iterations);
}
