// bench_progman: what one AddItem costs a real progman (its own process, over DDE), as the
// group grows. Two ways: N executes of one AddItem each, and the N AddItems in executes of 1000.
// The floor is the same files written in process by the same atomic replace: one desktop entry per
// item, nothing else (no menu, no state file, no DDE). Prints, for each way, the time per item over
// the first and the last tenth of the items and the ratio of the two (flat cost is about 1), and
// the ratio of the whole to the floor; one run, medians are not needed. progman runs on the
// servers' CPU of the placement (bench/placement.h), the client and the floor on the client's.
//
//   bench_progman [N]   items (default 2000)

#include <stdlib.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/placement.h"
#include "platform/profile/atomic_file.h"
#include "tests/progman/progman_client.h"
#include "tests/progman/progman_process.h"
#include "tests/support/temp_home.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string AddItem(std::size_t i) {
  return "[AddItem(C:\\APPS\\PROG" + std::to_string(i) + ".EXE,Program " + std::to_string(i) + ")]";
}

// XDG directories of their own in a fresh home, a progman on them and a connected client.
struct World {
  zeltest::TempHome home;
  progmantest::ProgmanProcess progman;
  progmantest::ProgmanClient client;

  bool Start() {
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    bool started = false;
    {
      const benchplace::ServerSide server;
      started = progman.Start(home.path() / "progman.log");
    }
    return started && client.Connect() && client.Execute("[CreateGroup(Bench)]");
  }
};

struct Way {
  double first_tenth_us = 0, last_tenth_us = 0, total_s = 0;
};

Way SingleExecutes(std::size_t n) {
  World w;
  Way way;
  if (!w.Start()) return way;
  const std::size_t tenth = std::max<std::size_t>(1, n / 10);
  const Clock::time_point start = Clock::now();
  Clock::time_point mark = start;
  for (std::size_t i = 0; i < n; ++i) {
    if (!w.client.Execute(AddItem(i))) {
      std::fprintf(stderr, "bench_progman: execute %zu refused\n", i);
      return {};
    }
    if (i + 1 == tenth) way.first_tenth_us = Seconds(Clock::now() - start) * 1e6 / tenth;
    if (i + 1 == n - tenth) mark = Clock::now();
  }
  const Clock::time_point end = Clock::now();
  way.last_tenth_us = Seconds(end - mark) * 1e6 / tenth;
  way.total_s = Seconds(end - start);
  return way;
}

// Executes of kBatch AddItems each (an execute's text is bounded by the DDE layer's frame).
constexpr std::size_t kBatch = 1000;

double Batches(std::size_t n) {
  World w;
  if (!w.Start()) return -1;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % kBatch == 0) texts.emplace_back();
    texts.back() += AddItem(i);
  }
  const Clock::time_point start = Clock::now();
  for (const std::string& text : texts) {
    if (!w.client.Execute(text)) {
      std::fprintf(stderr, "bench_progman: an execute of %zu items was refused\n", kBatch);
      return -1;
    }
  }
  return Seconds(Clock::now() - start);
}

double Floor(std::size_t n) {
  zeltest::TempHome home;
  const std::filesystem::path dir = home.path() / "applications";
  std::filesystem::create_directories(dir);
  const std::string entry =
      "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Program\nExec=\"env\" "
      "\"PLATFORM_HOME=/tmp/home\" \"/tmp/home/drive_c/APPS/PROG.EXE\"\nTryExec=/tmp/home/"
      "drive_c/APPS/PROG.EXE\nPath=/tmp/home/drive_c/APPS\nTerminal=false\n";
  const Clock::time_point start = Clock::now();
  for (std::size_t i = 0; i < n; ++i) {
    if (!platform::ReplaceFileAtomically(
            (dir / ("zel-progman-bench_program-" + std::to_string(i) + ".desktop")).string(),
            entry))
      return -1;
  }
  return Seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  if (!benchplace::Init("bench_progman")) return 1;
  QCoreApplication app(argc, argv);  // the DDE client runs on it
  const std::size_t n = argc > 1 ? std::max(10L, std::atol(argv[1])) : 2000;
  const double floor_s = Floor(n);
  const Way single = SingleExecutes(n);
  const double batch_s = Batches(n);
  if (floor_s <= 0 || single.total_s <= 0 || batch_s <= 0) return 1;
  std::printf("floor: %zu desktop entries written in process: %.3f s (%.0f us an item)\n", n,
              floor_s, floor_s * 1e6 / n);
  std::printf(
      "%zu single executes: %.3f s; %.0f us an item in the first tenth, %.0f in the last "
      "(last/first %.2f); %.2f times the floor\n",
      n, single.total_s, single.first_tenth_us, single.last_tenth_us,
      single.last_tenth_us / single.first_tenth_us, single.total_s / floor_s);
  std::printf("%zu AddItems in executes of %zu: %.3f s (%.0f us an item); %.2f times the floor\n",
              n, kBatch, batch_s, batch_s * 1e6 / n, batch_s / floor_s);
  return 0;
}
