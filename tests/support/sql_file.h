#pragma once
// Plain SQL on a message base file, for tests that must make or inspect a base in ways the
// programs never would (rows with chosen ids, a base of an older layout, broken tables). Its
// own SQLite connection, beside any the programs hold. Results are values; nothing asserts.

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace zeltest {

class SqlFile {
 public:
  // Opens (or creates) DB read-write with a busy time-out.
  explicit SqlFile(const std::filesystem::path& db);
  ~SqlFile();
  SqlFile(const SqlFile&) = delete;
  SqlFile& operator=(const SqlFile&) = delete;

  bool ok() const { return db_ != nullptr; }
  // Runs SQL (one or more statements); empty on success, else the error message.
  std::string Exec(const std::string& sql);
  // The rows of one query, each column as text followed by ';', rows one after another;
  // "error: ..." when it fails.
  std::string Query(const std::string& sql);

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace zeltest
