// bench_journal: what grail's journal costs on a demo base (`grail demo --seed 1`, by default
// its 2400 messages), against the floor: the same changes through the same store with the
// journal off (retention 0). Every message is deleted and every subject renamed and deleted,
// one change per transaction as the server makes them.
//
// Prints the bytes the journal takes per deleted message (pages in use with the journal minus
// pages in use without, after the same changes) and the ratio of the times (medians; each
// iteration runs both on fresh copies of the base, in turn first).
//
//   bench_journal [ITERATIONS [CONFERENCES SUBJECTS MESSAGES]]   (default 1, the demo's size)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/placement.h"
#include "grail/store.h"
#include "tests/support/grail_process.h"
#include "tests/support/sql_file.h"
#include "tests/support/temp_home.h"

namespace {

struct Outcome {
  bool ok = false;
  double seconds = 0;
  double cpu_seconds = 0;  // user + system: the time without the waits for the disk
  int64_t used_bytes = 0;
  uint64_t messages = 0;
  uint64_t changes = 0;
  // What the changes wrote through write calls (the log's pages, the checkpoints' copies).
  uint64_t written_bytes = 0, write_calls = 0;
};

double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// This process's bytes written and write calls so far (/proc/self/io: wchar, syscw).
std::pair<uint64_t, uint64_t> Written() {
  uint64_t bytes = 0, calls = 0;
  if (FILE* f = std::fopen("/proc/self/io", "r")) {
    char name[32];
    unsigned long long value = 0;
    while (std::fscanf(f, "%31[^:]: %llu\n", name, &value) == 2) {
      if (std::string_view(name) == "wchar") bytes = value;
      if (std::string_view(name) == "syscw") calls = value;
    }
    std::fclose(f);
  }
  return {bytes, calls};
}

int64_t Number(zeltest::SqlFile& sql, const char* query) {
  const std::string text = sql.Query(query);
  return text.empty() || text.starts_with("error") ? -1 : std::stoll(text);
}

Outcome Run(const std::filesystem::path& db, uint32_t retention) {
  Outcome out;
  std::unique_ptr<grail::Store> store = grail::Store::Open(db, nullptr);
  if (!store || !store->SetRetention(retention)) return out;
  zeltest::SqlFile sql(db);
  const int64_t messages = Number(sql, "SELECT count(*) FROM message");
  const int64_t subjects = Number(sql, "SELECT max(id) FROM subject");
  if (messages <= 0 || subjects <= 0) return out;
  grail::Run run;
  run.peer = "bench";
  const auto [bytes_before, calls_before] = Written();
  const double cpu_start = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t id = 1; id <= static_cast<uint32_t>(messages); ++id)
    if (store->DeleteMessage(id, &run) != grail::Change::kDone) return out;
  for (uint32_t id = 1; id <= static_cast<uint32_t>(subjects); ++id) {
    if (store->RenameSubject(id, "done", &run) != grail::Change::kDone ||
        store->DeleteSubject(id, &run) != grail::Change::kDone)
      return out;
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.cpu_seconds = CpuSeconds() - cpu_start;
  const auto [bytes_after, calls_after] = Written();
  out.written_bytes = bytes_after - bytes_before;
  out.write_calls = calls_after - calls_before;
  out.changes = static_cast<uint64_t>(messages + 2 * subjects);
  store.reset();
  const int64_t pages = Number(sql, "PRAGMA page_count");
  const int64_t free_pages = Number(sql, "PRAGMA freelist_count");
  const int64_t page_size = Number(sql, "PRAGMA page_size");
  out.used_bytes = (pages - free_pages) * page_size;
  out.messages = static_cast<uint64_t>(messages);
  out.ok = true;
  return out;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!benchplace::Init("bench_journal")) return 1;
  if (argc != 1 && argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: bench_journal [ITERATIONS [CONFERENCES SUBJECTS MESSAGES]]\n");
    return 2;
  }
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  zeltest::TempHome home;
  const std::filesystem::path base = home.path() / "base.db", with = home.path() / "with.db",
                              without = home.path() / "without.db";
  std::vector<std::string> args = {"demo", "--seed", "1", "--db", base.string()};
  if (argc == 5)
    args.insert(args.end(),
                {"--conferences", argv[2], "--subjects", argv[3], "--messages", argv[4]});
  const zeltest::GrailRun demo = zeltest::RunGrail(args);
  if (demo.status != 0) {
    std::fprintf(stderr, "bench_journal: grail demo failed: %s\n", demo.err.c_str());
    return 1;
  }
  Outcome on, off;
  std::vector<double> on_s, off_s, on_cpu, off_cpu;
  for (int i = 0; i < iterations; ++i) {
    for (int k = 0; k < 2; ++k) {
      const bool journal = (i + k) % 2 == 0;
      const std::filesystem::path& db = journal ? with : without;
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + suffix);
      std::filesystem::copy_file(base, db);
      Outcome& out = journal ? on : off;
      out = Run(db, journal ? 30 : 0);
      if (!out.ok) {
        std::fprintf(stderr, "bench_journal: the changes failed\n");
        return 1;
      }
      (journal ? on_s : off_s).push_back(out.seconds);
      (journal ? on_cpu : off_cpu).push_back(out.cpu_seconds);
    }
    std::printf("  iteration %d: %.3f s with the journal, %.3f s without\n", i + 1, on_s.back(),
                off_s.back());
  }
  on.seconds = Median(on_s);
  off.seconds = Median(off_s);
  on.cpu_seconds = Median(on_cpu);
  off.cpu_seconds = Median(off_cpu);
  std::printf("demo base: %llu messages deleted, every subject renamed and deleted\n",
              static_cast<unsigned long long>(on.messages));
  std::printf(
      "journal: %.0f bytes per deleted message (%lld bytes in all)\n",
      static_cast<double>(on.used_bytes - off.used_bytes) / static_cast<double>(on.messages),
      static_cast<long long>(on.used_bytes - off.used_bytes));
  auto per_change = [](const Outcome& o, uint64_t n) {
    return static_cast<double>(n) / static_cast<double>(o.changes);
  };
  std::printf(
      "written per change: %.0f bytes in %.1f write calls with the journal, %.0f bytes in %.1f "
      "without\n",
      per_change(on, on.written_bytes), per_change(on, on.write_calls),
      per_change(off, off.written_bytes), per_change(off, off.write_calls));
  std::printf("time%s: %.3f s with the journal, %.3f s without: ratio %.2f\n",
              iterations > 1 ? " (medians)" : "", on.seconds, off.seconds,
              on.seconds / off.seconds);
  std::printf(
      "processor time (user + system, no waits for the disk): %.3f s with, %.3f s "
      "without: ratio %.2f\n",
      on.cpu_seconds, off.cpu_seconds, on.cpu_seconds / off.cpu_seconds);
  return 0;
}
