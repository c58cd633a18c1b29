/*
 * Wraps one SQLite connection and turns each outcome into a string. A null db_ marks a failed
 * open; Exec and Query then answer with an error text without calling SQLite.
 */
#include "tests/support/sql_file.h"

namespace zeltest {

SqlFile::SqlFile(const std::filesystem::path& db) {
  if (sqlite3_open_v2(db.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it must be closed as well.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return;
  }
  sqlite3_busy_timeout(db_, 10000);
}

SqlFile::~SqlFile() {
  if (db_) sqlite3_close_v2(db_);
}

std::string SqlFile::Exec(const std::string& sql) {
  if (!db_) return "not open";
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
  // The text is copied before sqlite3_free releases it.
  std::string why = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  // An empty result means success, so a failure without a text still has to return something.
  return why.empty() ? "failed" : why;
}

std::string SqlFile::Query(const std::string& sql) {
  if (!db_) return "error: not open";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    return std::string("error: ") + sqlite3_errmsg(db_);
  std::string out;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      // NULL reads the same as an empty text: a row of 1 and NULL gives "1;;".
      out += t ? reinterpret_cast<const char*>(t) : "";
      out += ";";
    }
  }
  // Rows gathered before the error are dropped, so the result is either complete or an error.
  if (rc != SQLITE_DONE) out = std::string("error: ") + sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  return out;
}

}  // namespace zeltest
