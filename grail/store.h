#pragma once
// grail::Store: the message base of the grail server, one SQLite file.
//
// The file is opened in WAL mode with foreign keys on and a busy time-out, so a running
// `grail serve` and admin commands may use one base at once, and a crash at any moment leaves
// the last committed state. Every statement is a prepared statement; every changing operation
// below runs in one transaction of its own unless the caller has one open (Begin/Commit).
//
// Schema (PRAGMA user_version = 1):
//
//   CREATE TABLE conference (
//     id          INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id BETWEEN 1 AND 4294967294),
//     description BLOB    NOT NULL);                -- at most 60 bytes
//   CREATE TABLE subject (
//     id            INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id BETWEEN 1 AND 4294967294),
//     conference_id INTEGER NOT NULL REFERENCES conference(id),
//     title         BLOB    NOT NULL);              -- at most 40 bytes
//   CREATE INDEX subject_by_conference ON subject(conference_id, id);
//   CREATE INDEX subject_by_title ON subject(conference_id, title);
//   CREATE TABLE message (
//     id         INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id BETWEEN 1 AND 4294967294),
//     subject_id INTEGER NOT NULL REFERENCES subject(id),
//     sent       INTEGER NOT NULL CHECK (sent BETWEEN 0 AND 4294967295),
//     author     BLOB    NOT NULL,
//     recipient  BLOB    NOT NULL,
//     body       BLOB    NOT NULL,
//     flags      INTEGER NOT NULL DEFAULT 0 CHECK (flags BETWEEN 0 AND 4294967295));
//   CREATE INDEX message_by_subject ON message(subject_id, id, sent);  -- covers the lists
//   CREATE INDEX message_by_sent ON message(subject_id, sent);         -- oldest, newest
//   CREATE TABLE settings (
//     name  TEXT PRIMARY KEY,                       -- ASCII key, e.g. 'screendir'
//     value BLOB NOT NULL);
//
// Ids are AUTOINCREMENT: an id is never given twice, so a client that read id N and later
// deletes or moves N never hits a record made in between.
//
// Texts. Every text column (description, title, author, recipient, body, settings.value)
// is a BLOB holding the raw code page 1252 bytes of the text, never UTF-8 and without a
// terminating zero. Bind them with sqlite3_bind_blob and read them with sqlite3_column_blob /
// sqlite3_column_bytes; comparisons (a title equal to another) are byte for byte, so letter
// case counts. Convert with platform/codepage only where text leaves or enters that world.
// Descriptions are kept to 60 bytes and titles to 40 (the widths of their reply fields; a
// longer text is cut, and a text is cut at an embedded zero byte). Ids are 32-bit unsigned
// values; 0 and 0xFFFFFFFF are never used as ids (clients use them as "none").
// "sent" counts minutes from 00:00 of day 0, where day 1 is 1 January of year 1 of the
// proleptic Gregorian calendar: sent / 1440 + 1721425 is the Julian day number.
//
// Settings in use: 'screendir' (the directories, ';'-separated, first the BBS directory) and
// 'password' (a libsodium crypto_pwhash_str hash, ASCII; absent when no password is set).
//
// Code that writes with its own statements through Handle() should wrap its work in
// Begin/Commit, keep to the limits above (the CHECKs refuse bad ids) and use BLOBs for text.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace grail {

// Field widths of the replies, terminator included.
inline constexpr size_t kDescriptionField = 61;
inline constexpr size_t kTitleField = 41;

// <platform home>/grail.db
std::filesystem::path DefaultDbPath();

struct ConferenceRow {
  uint32_t id = 0;
  std::string description;  // 1252 bytes
};

struct SubjectRow {
  uint32_t id = 0;
  uint32_t conference_id = 0;
  std::string title;  // 1252 bytes
  uint32_t message_count = 0;
  uint32_t first_sent = 0;  // 0 when the subject holds no message
  uint32_t last_sent = 0;
};

struct MessageRow {
  uint32_t id = 0;
  uint32_t subject_id = 0;
  uint32_t conference_id = 0;
  uint32_t sent = 0;
  uint32_t flags = 0;
  std::string author;     // 1252 bytes
  std::string recipient;  // 1252 bytes
  uint32_t body_size = 0;
};

// Outcome of a changing operation on one record.
enum class Change {
  kDone,
  kNotFound,  // an id named does not exist
  kRefused,   // the change is not allowed (other conference, subject still holds messages)
  kFailed,    // the database failed; LastError() says why
};

class Store {
 public:
  // Opens or creates the base at `db`; a new file gets the schema and mode 0600 (SQLite gives
  // its -wal and -shm files the mode of the base). On failure returns null and, when `error`
  // is given, a message for the user.
  static std::unique_ptr<Store> Open(const std::filesystem::path& db, std::string* error);
  // Makes the base and its -wal, -shm and -journal files, those that are there, readable and
  // writable by their owner only (0600). False, with LastError(), when one cannot be changed.
  bool MakePrivate();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  sqlite3* Handle() const { return db_; }
  const std::filesystem::path& Path() const { return path_; }
  // The message of the last failure.
  const std::string& LastError() const { return error_; }

  // An explicit transaction (BEGIN IMMEDIATE). Nested calls are not supported; while one is
  // open the operations below join it instead of opening their own.
  bool Begin();
  bool Commit();
  void Rollback();
  bool InTransaction() const { return in_transaction_; }

  // Adds a conference; returns its id.
  std::optional<uint32_t> AddConference(std::string_view description);

  // Posts a message into the subject of exactly `title` (after cutting to 40 bytes) in
  // `conference`, making that subject when there is none (the lowest id wins when there are
  // several). Returns the message id; none when the conference does not exist or on failure.
  std::optional<uint32_t> Post(uint32_t conference, std::string_view title, uint32_t sent,
                               std::string_view author, std::string_view recipient,
                               std::string_view body, uint32_t flags = 0);

  bool SetSetting(std::string_view name, std::string_view value);
  bool RemoveSetting(std::string_view name);
  // The value; none when it is not set, or when reading fails (then *FAILED, if given, is set
  // true, else false), so a caller can tell "not set" from "cannot tell".
  std::optional<std::string> Setting(std::string_view name, bool* failed = nullptr);

  // The stored password hash (crypto_pwhash_str form); none when no password is set or, with
  // *FAILED set true, when it cannot be read.
  std::optional<std::string> PasswordHash(bool* failed = nullptr);
  // Stores `hash` (nullopt removes the password).
  bool SetPasswordHash(const std::optional<std::string>& hash);

  // A number that changes whenever the base changed (through this store or any other
  // connection), as seen by the transaction running or the last one: equal numbers before and
  // after some work mean the base did not change in between. Asks nothing of the file. None
  // when SQLite cannot tell: take it as changed.
  std::optional<uint32_t> DataVersion();

  // Reading, ascending by id, at most `limit` rows; none when the database fails (see
  // LastError()), so a failure never looks like an empty list.
  std::optional<std::vector<ConferenceRow>> Conferences(size_t limit);
  // No counts filled.
  std::optional<std::vector<SubjectRow>> Subjects(uint32_t conference, size_t limit);
  // Id, subject and sent only.
  std::optional<std::vector<MessageRow>> Messages(uint32_t subject, size_t limit);

  // The same lists row by row, nothing kept: VISIT gets each row as it is read (its texts
  // valid during the call). False when the database fails; rows visited before then count for
  // nothing.
  bool EachConference(size_t limit,
                      const std::function<void(uint32_t id, std::string_view description)>& visit);
  bool EachSubject(uint32_t conference, size_t limit,
                   const std::function<void(uint32_t id, std::string_view title)>& visit);
  bool EachMessage(uint32_t subject, size_t limit,
                   const std::function<void(uint32_t id, uint32_t sent)>& visit);
  bool ConferenceExists(uint32_t id);
  std::optional<SubjectRow> SubjectById(uint32_t id);  // with count and first/last sent
  std::optional<MessageRow> MessageById(uint32_t id);

  // Changes; each in its own transaction unless one is open.
  Change RenameSubject(uint32_t subject, std::string_view title);
  // Moves a message into `subject`; refused unless that subject is in the same conference.
  Change MoveMessage(uint32_t message, uint32_t subject);
  Change DeleteMessage(uint32_t message);
  // Refused while the subject still holds messages.
  Change DeleteSubject(uint32_t subject);

 private:
  Store() = default;
  struct Statement;
  // The server asks the same few things again and again: each statement is compiled once
  // and kept, keyed by its text's address, and reset when its scope ends.
  struct CachedStatement {
    sqlite3_stmt* st = nullptr;
    bool busy = false;
  };
  Statement Prepare(const char* sql);
  bool Exec(const char* sql);
  bool Fail(const char* what);

  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
  std::string error_;
  bool in_transaction_ = false;
  std::unordered_map<const char*, CachedStatement> statements_;
};

// Cuts a text to a fixed field of `field` bytes (terminator included) and at its first zero.
std::string FitField(std::string_view text, size_t field);

// For code that works through Handle() with statements of its own (import, demo, dump).
struct SqlFinalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using SqlStatement = std::unique_ptr<sqlite3_stmt, SqlFinalize>;
// Null when SQL does not compile (sqlite3_errmsg tells why).
SqlStatement PrepareSql(sqlite3* db, const char* sql);
// Binds bytes as a BLOB that must outlive the step; never NULL, also for an empty text (the
// columns are NOT NULL).
int BindBytes(sqlite3_stmt* s, int index, std::string_view bytes);

}  // namespace grail
