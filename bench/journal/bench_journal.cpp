// bench_journal: what grail's journal costs on the demo base (`grail demo --seed 1`, 2400
// messages), against the floor: the same changes through the same store with the journal off
// (retention 0). Every message is deleted and every subject renamed and deleted, one change per
// transaction as the server makes them.
//
// Prints the bytes the journal takes per deleted message (pages in use with the journal minus
// pages in use without, after the same changes) and the ratio of the times.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/placement.h"
#include "grail/store.h"
#include "tests/support/grail_process.h"
#include "tests/support/sql_file.h"
#include "tests/support/temp_home.h"

namespace {

struct Outcome {
  bool ok = false;
  double seconds = 0;
  int64_t used_bytes = 0;
  uint64_t messages = 0;
};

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
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t id = 1; id <= static_cast<uint32_t>(messages); ++id)
    if (store->DeleteMessage(id, &run) != grail::Change::kDone) return out;
  for (uint32_t id = 1; id <= static_cast<uint32_t>(subjects); ++id) {
    if (store->RenameSubject(id, "done", &run) != grail::Change::kDone ||
        store->DeleteSubject(id, &run) != grail::Change::kDone)
      return out;
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  store.reset();
  const int64_t pages = Number(sql, "PRAGMA page_count");
  const int64_t free_pages = Number(sql, "PRAGMA freelist_count");
  const int64_t page_size = Number(sql, "PRAGMA page_size");
  out.used_bytes = (pages - free_pages) * page_size;
  out.messages = static_cast<uint64_t>(messages);
  out.ok = true;
  return out;
}

}  // namespace

int main() {
  if (!benchplace::Init("bench_journal")) return 1;
  zeltest::TempHome home;
  const std::filesystem::path with = home.path() / "with.db", without = home.path() / "without.db";
  const zeltest::GrailRun demo = zeltest::RunGrail({"demo", "--seed", "1", "--db", with.string()});
  if (demo.status != 0) {
    std::fprintf(stderr, "bench_journal: grail demo failed: %s\n", demo.err.c_str());
    return 1;
  }
  std::filesystem::copy_file(with, without);
  const Outcome off = Run(without, 0);
  const Outcome on = Run(with, 30);
  if (!off.ok || !on.ok) {
    std::fprintf(stderr, "bench_journal: the changes failed\n");
    return 1;
  }
  std::printf("demo base: %llu messages deleted, every subject renamed and deleted\n",
              static_cast<unsigned long long>(on.messages));
  std::printf(
      "journal: %.0f bytes per deleted message (%lld bytes in all)\n",
      static_cast<double>(on.used_bytes - off.used_bytes) / static_cast<double>(on.messages),
      static_cast<long long>(on.used_bytes - off.used_bytes));
  std::printf("time: %.3f s with the journal, %.3f s without: ratio %.2f\n", on.seconds,
              off.seconds, on.seconds / off.seconds);
  return 0;
}
