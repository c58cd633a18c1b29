#pragma once
// grail::StatementCache: the prepared statements of one SQLite connection, each compiled once
// and kept for the next use.
//
// A statement is found by its SQL text, compared byte for byte, never by where the text lives:
// a text built at run time, changed in place or freed and made again at the same address
// finds the statement of the text it holds now, and two equal texts in different places share
// one statement.

#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace grail {

class StatementCache {
  struct Kept {
    sqlite3_stmt* st = nullptr;
    bool busy = false;  // lent out
  };

 public:
  // A statement for one scope. A kept one is reset, its bindings cleared, and given back to
  // the cache at the end of the scope; a one-off (the kept one was lent out already, as when
  // a statement is used again while a walk over its rows goes on) is finalised.
  class Lease {
   public:
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    explicit operator bool() const { return st != nullptr; }
    sqlite3_stmt* st;  // null when it could not be prepared

   private:
    friend class StatementCache;
    Lease(Kept* kept, sqlite3_stmt* s) : st(s), kept_(kept) {}
    Kept* kept_;  // null for a one-off
  };

  StatementCache() = default;
  ~StatementCache() { Clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The statement of SQL on DB; a null one, with *ERROR set to SQLite's message, when it does
  // not compile. Every call for one cache must name the same connection.
  Lease Prepare(sqlite3* db, std::string_view sql, std::string* error);
  // Finalises every kept statement; none may be lent out. Call it before the connection
  // closes.
  void Clear();
  // How many statements are kept.
  size_t size() const { return kept_.size(); }

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // Node-based: a Kept stays where it is while others are added.
  std::unordered_map<std::string, Kept, TextHash, std::equal_to<>> kept_;
};

}  // namespace grail
