/*
 * Lends compiled statements by SQL text: Prepare marks a kept entry busy or compiles a new
 * statement, and the lease's destructor clears that mark or finalises a statement the map does not
 * hold.
 */
#include "grail/statement_cache.h"

namespace grail {

StatementCache::Lease::~Lease() {
  if (!st) return;
  if (!kept_) {
    sqlite3_finalize(st);
    return;
  }
  // Ends a walk left partway, so an idle kept statement does not hold its read transaction open.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  kept_->busy = false;
}

StatementCache::Lease StatementCache::Prepare(sqlite3* db, std::string_view sql,
                                              std::string* error) {
  auto found = kept_.find(sql);
  if (found != kept_.end() && !found->second.busy) {
    found->second.busy = true;
    return Lease(&found->second, found->second.st);
  }
  const bool one_off = found != kept_.end();
  sqlite3_stmt* st = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                    one_off ? 0 : SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  if (rc != SQLITE_OK || !st) {
    // A text of only blanks or comments compiles to no statement at all.
    if (error) *error = rc != SQLITE_OK ? sqlite3_errmsg(db) : "no SQL statement in the text";
    sqlite3_finalize(st);
    return Lease(nullptr, nullptr);
  }
  if (one_off) return Lease(nullptr, st);
  // Entered as busy because the lease goes out at once; failed compiles returned above, so no null
  // statement is kept.
  Kept& kept = kept_.emplace(std::string(sql), Kept{st, true}).first->second;
  return Lease(&kept, st);
}

void StatementCache::Clear() {
  for (auto& [sql, kept] : kept_) sqlite3_finalize(kept.st);
  kept_.clear();
}

}  // namespace grail
