#pragma once
// What the parts of grail::Store share inside it (store.cpp, journal.cpp); nothing else
// includes this.

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "grail/store.h"

namespace grail {

// What a journal row takes beside its texts (its numbers, its record's header, its index
// entry), as the journal's size counts it; GRAIL_JOURNAL_ROW_BYTES_SQL counts a row alike.
inline constexpr uint64_t kJournalRowBytes = 42;
#define GRAIL_JOURNAL_ROW_BYTES_SQL                                           \
  "(42 + ifnull(length(title_before), 0) + ifnull(length(title_after), 0) + " \
  "ifnull(length(author), 0) + ifnull(length(recipient), 0) + ifnull(length(body), 0))"

// A journal row's seq is its run's id times 2^32 plus the change's number in the run (from 1):
// a run's rows lie together, in the order of its changes, found by this range of seq, with no
// index beside the table.
#define GRAIL_ROWS_OF(run) "seq BETWEEN " run " * 4294967296 AND " run " * 4294967296 + 4294967295"

inline std::string ColumnBlob(sqlite3_stmt* st, int col) {
  const void* p = sqlite3_column_blob(st, col);
  int n = sqlite3_column_bytes(st, col);
  if (!p || n <= 0) return {};
  return std::string(static_cast<const char*>(p), static_cast<size_t>(n));
}

inline uint32_t ColumnU32(sqlite3_stmt* st, int col) {
  return static_cast<uint32_t>(sqlite3_column_int64(st, col));
}

inline std::string_view ColumnView(sqlite3_stmt* st, int col) {
  const void* p = sqlite3_column_blob(st, col);
  int n = sqlite3_column_bytes(st, col);
  if (!p || n <= 0) return {};
  return std::string_view(static_cast<const char*>(p), static_cast<size_t>(n));
}

// Binds bytes as a BLOB that must outlive the step; never NULL, also for an empty text (the
// columns are NOT NULL).
inline int BindBytes(sqlite3_stmt* s, int index, std::string_view bytes) {
  return sqlite3_bind_blob(s, index, bytes.empty() ? "" : bytes.data(),
                           static_cast<int>(bytes.size()), SQLITE_STATIC);
}

// Joins the caller's transaction or opens one of its own, rolled back unless committed.
class Scope {
 public:
  explicit Scope(Store& store) : store_(store), own_(!store.InTransaction()) {
    ok_ = !own_ || store_.Begin();
  }
  ~Scope() {
    if (own_ && store_.InTransaction()) store_.Rollback();
  }
  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] bool Commit() { return !own_ || store_.Commit(); }

 private:
  Store& store_;
  bool own_;
  bool ok_ = false;
};

}  // namespace grail
