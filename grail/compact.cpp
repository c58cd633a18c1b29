// Giving a base's free pages back to the file system: grail compact, and the base's own
// giving back after large purges and deletions.

#include <sys/stat.h>

#include <algorithm>

#include "grail/store.h"
#include "grail/store_sql.h"

namespace grail {

namespace {

// Pages moved per transaction: a few milliseconds of writing, so a server's change waiting
// for one waits a moment at most.
constexpr uint64_t kStepPages = 512;

// The base gives pages back by itself when this many are free, or a quarter of the file.
constexpr int64_t kManyFreePages = 2048;

constexpr int kAutoVacuumIncremental = 2;

uint64_t FileSize(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

std::optional<int64_t> Store::PragmaNumber(const char* name) {
  const std::string sql = std::string("PRAGMA ") + name;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    Fail("cannot read the base's layout");
    return std::nullopt;
  }
  std::optional<int64_t> value;
  if (sqlite3_step(st) == SQLITE_ROW)
    value = sqlite3_column_int64(st, 0);
  else
    Fail("cannot read the base's layout");
  sqlite3_finalize(st);
  return value;
}

bool Store::IncrementalVacuum(uint64_t pages) {
  // Outside a transaction the pragma is a write transaction of its own.
  return Exec(("PRAGMA incremental_vacuum(" + std::to_string(pages) + ")").c_str());
}

CompactResult Store::Compact(const std::function<void(uint64_t done, uint64_t total)>& progress) {
  CompactResult r;
  auto fail = [&](const char* what) {
    r.ok = false;
    r.error = std::string(what) + ": " + error_;
    return r;
  };
  if (in_transaction_) {
    error_ = "a transaction is open";
    return fail("cannot compact");
  }
  r.bytes_before = FileSize(path_);
  // An origin only matters while its message is there or a run of the journal may bring it
  // back.
  if (!Exec("DELETE FROM message_origin WHERE message_id NOT IN (SELECT id FROM message) "
            "AND message_id NOT IN (SELECT target FROM journal WHERE kind = 3)"))
    return fail("cannot remove the origins of deleted messages");
  r.origins_removed = static_cast<uint64_t>(sqlite3_changes(db_));

  const std::optional<int64_t> mode = PragmaNumber("auto_vacuum");
  std::optional<int64_t> free_pages = PragmaNumber("freelist_count");
  if (!mode || !free_pages) return fail("cannot compact");
  const auto total = static_cast<uint64_t>(*free_pages);
  if (*mode != kAutoVacuumIncremental) {
    // Once: the rebuilt base keeps the page map, so every later compact goes step by step.
    if (progress) progress(0, total);
    if (!Exec("PRAGMA auto_vacuum=INCREMENTAL") || !Exec("VACUUM"))
      return fail("cannot rebuild the base");
    r.rebuilt = true;
    r.pages_given = total;
    if (progress) progress(total, total);
  } else {
    // Others may free pages meanwhile: the steps are bounded all the same.
    uint64_t done = 0;
    for (uint64_t round = 0; *free_pages > 0 && round < total / kStepPages + 64; ++round) {
      if (!IncrementalVacuum(kStepPages)) return fail("cannot give pages back");
      const std::optional<int64_t> now_free = PragmaNumber("freelist_count");
      if (!now_free) return fail("cannot give pages back");
      if (*now_free < *free_pages) done += static_cast<uint64_t>(*free_pages - *now_free);
      free_pages = now_free;
      if (progress) progress(std::min(done, total), total);
    }
    r.pages_given = done;
  }
  // The file shrinks when the log is written back into it; a passive checkpoint waits for
  // nobody. Emptying the log waits for readers, and meanwhile holds writers up: briefly only.
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  sqlite3_busy_timeout(db_, 200);
  r.wal_emptied = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                            nullptr) == SQLITE_OK;
  sqlite3_busy_timeout(db_, 10000);
  r.bytes_after = FileSize(path_);
  r.ok = true;
  return r;
}

bool Store::GiveBackFreePages() {
  if (in_transaction_) return true;
  const std::optional<int64_t> mode = PragmaNumber("auto_vacuum");
  const std::optional<int64_t> pages = PragmaNumber("page_count");
  std::optional<int64_t> free_pages = PragmaNumber("freelist_count");
  if (!mode || !pages || !free_pages) return false;
  if (*mode != kAutoVacuumIncremental) return true;
  if (*free_pages < kManyFreePages && *free_pages * 4 < *pages) return true;
  if (*free_pages < 64) return true;
  for (int64_t round = 0; *free_pages > 0 && round < *free_pages / 512 + 64; ++round) {
    if (!IncrementalVacuum(kStepPages)) return false;
    const std::optional<int64_t> now_free = PragmaNumber("freelist_count");
    if (!now_free) return false;
    if (*now_free >= *free_pages) break;
    free_pages = now_free;
  }
  return true;
}

}  // namespace grail
