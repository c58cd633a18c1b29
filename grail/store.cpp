/*
 * Keeps a message base of conferences, subjects and messages in one SQLite file: opens it, brings
 * its layout up to date, reads it, and changes it inside write transactions. A change made through
 * Store opens a Scope, works with prepared statements and ends in scope.Commit(), while BulkWriter
 * holds one transaction over many inserts. Error text collects in error_, and callers see an empty
 * optional, false, a Failure or a failed enum value. Renames, moves and deletions that are given a
 * Run write the old state to the journal table before they change the row. The connection is
 * opened without a mutex, so two threads must not use one Store at the same time.
 */
#include "grail/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "grail/schema.h"
#include "grail/store_sql.h"
#include "platform/home/platform_home.h"

namespace grail {

std::filesystem::path DefaultDbPath() {
  return platform::PlatformHome() / "grail.db";
}

// Cuts text to what a fixed field with a closing zero byte could hold: first at an embedded zero
// byte, then at field - 1 bytes. With field 8, "abcdefghij" becomes "abcdefg", 7 bytes. A field of
// 0 sets no length limit, but the cut at a zero byte still applies. The count is in bytes, not
// characters.
std::string FitField(std::string_view text, size_t field) {
  size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  if (field > 0 && text.size() > field - 1) text = text.substr(0, field - 1);
  return std::string(text);
}

// Returns a ready store, or null with the reason in *error when error is given. The order matters:
// the file is created with its mode, then opened, then configured, and its layout version is
// checked before anything may upgrade it. Every early return destroys the half-made store, whose
// destructor closes the handle.
std::unique_ptr<Store> Store::Open(const std::filesystem::path& db, std::string* error) {
  auto fail = [&](const std::string& message) -> std::unique_ptr<Store> {
    if (error) *error = message;
    return nullptr;
  };
  std::unique_ptr<Store> store(new Store());
  store->path_ = db;
  // The base holds every message and the password hash: a new one is the owner's alone.
  // Where it cannot be made, SQLite's open below says why.
  int fd = ::open(db.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  // O_EXCL makes the open fail for a file that already exists, so its mode stays as it was;
  // MakePrivate is what tightens an old one. The umask can take bits away from the 0600 given to
  // open, and fchmod sets them exactly.
  if (fd >= 0) {
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  // SQLite usually hands back a handle even when opening fails. It goes straight into store->db_,
  // so the destructor closes it on that path too.
  int rc =
      sqlite3_open_v2(db.c_str(), &store->db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // The handle has the fuller message; it is null when SQLite could not allocate one, and then
    // the result code alone supplies the text.
    std::string why = store->db_ ? sqlite3_errmsg(store->db_) : sqlite3_errstr(rc);
    return fail("cannot open " + db.string() + ": " + why);
  }
  sqlite3_extended_result_codes(store->db_, 1);
  // Admin commands and the server share the file: wait for each other's writes.
  sqlite3_busy_timeout(store->db_, 10000);
  // A new base keeps the map that lets it give free pages back step by step (grail compact,
  // and after large purges); it can only be chosen before the first page is written.
  struct stat made {};
  // Size 0 means no page has been written, which holds for the file created above and for an empty
  // one that was already there. This has to come before the switch to WAL, which writes to the
  // file.
  if (::stat(db.c_str(), &made) == 0 && made.st_size == 0 &&
      !store->Exec("PRAGMA auto_vacuum=INCREMENTAL"))
    return fail("cannot open " + db.string() + ": " + store->error_);
  // These are set outside any transaction on purpose: SQLite will not change to WAL inside one and
  // silently ignores foreign_keys there. With WAL, synchronous=NORMAL can lose the latest commits
  // on a power cut but keeps the file consistent.
  if (!store->Exec("PRAGMA journal_mode=WAL") || !store->Exec("PRAGMA foreign_keys=ON") ||
      !store->Exec("PRAGMA synchronous=NORMAL"))
    return fail("cannot open " + db.string() + ": " + store->error_);

  int version = -1;
  {
    // The block ends this statement's life before Upgrade starts a write transaction of its own.
    Statement st(store->Prepare("PRAGMA user_version"));
    if (!st || sqlite3_step(st.st) != SQLITE_ROW)
      return fail("cannot read " + db.string() + ": " + store->error_);
    version = sqlite3_column_int(st.st, 0);
  }
  if (version > schema::kVersion)
    return fail(db.string() + " was made by a newer grail (layout version " +
                std::to_string(version) + "; this grail knows up to version " +
                std::to_string(schema::kVersion) + "); it is left as it is");
  // user_version is a signed number that any SQLite file may carry. A negative one must stop here,
  // since Upgrade uses the version as an index into schema::kSteps.
  if (version < 0) return fail(db.string() + " is not a grail message base");
  std::string error_out;
  if (version < schema::kVersion && !store->Upgrade(db, &error_out)) return fail(error_out);
  // The baseline for Begin, taken after a possible upgrade so that this store's own schema writes
  // do not count as a change from outside.
  store->version_ = store->DataVersion();
  return store;
}

// Sets mode 0600 on the base and on the files SQLite keeps beside it, which hold the same content.
// It stops at the first failure, with the reason in error_; files handled before that keep their
// new mode.
bool Store::MakePrivate() {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string file = path_.string() + suffix;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      // The side files come and go, so a missing one is fine. The empty suffix is the base itself,
      // and its absence is an error.
      if (errno == ENOENT && *suffix) continue;
      error_ = "cannot look at " + file + ": " + std::strerror(errno);
      return false;
    }
    // The mask takes in the setuid, setgid and sticky bits as well as the permissions. 0644 is
    // changed; a file already at 0600 is left alone, so chmod, which needs ownership, is not
    // called for it.
    if ((st.st_mode & 07777) != 0600 && ::chmod(file.c_str(), 0600) != 0) {
      error_ = "cannot make " + file + " private (mode 0600): " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// The order is fixed: Rollback still needs a prepared statement, and the kept statements must be
// finalized before the close, or sqlite3_close_v2 would leave the connection lingering until they
// are.
Store::~Store() {
  if (in_transaction_) Rollback();
  statements_.Clear();
  if (db_) sqlite3_close_v2(db_);
}

// Brings the layout from its current version to schema::kVersion in a single write transaction, so
// a failure part way leaves the file as it was. Unlike in Open, error must not be null here.
bool Store::Upgrade(const std::filesystem::path& db, std::string* error) {
  auto fail = [&](const std::string& what) {
    *error = what + " " + db.string() + ": " + error_;
    // The first Begin may be what failed, so there is not always a transaction to undo.
    if (in_transaction_) Rollback();
    return false;
  };
  if (!Begin()) return fail("cannot open");
  // Read again inside the write transaction: another process may have done it meanwhile.
  int version = -1;
  {
    Statement st(Prepare("PRAGMA user_version"));
    if (!st || sqlite3_step(st.st) != SQLITE_ROW) return fail("cannot read");
    version = sqlite3_column_int(st.st, 0);
  }
  // Another process may have finished the upgrade while Begin waited for the lock. At exactly
  // kVersion there is nothing left to do and that counts as success; anything higher is a layout
  // this program does not know.
  if (version >= schema::kVersion) {
    Rollback();
    if (version == schema::kVersion) return true;
    *error = db.string() + " was made by a newer grail meanwhile";
    return false;
  }
  if (version == 0) {
    // A new file, or one that is not a message base: only an empty file gets the schema.
    int tables = 0;
    {
      // sqlite_master lists tables, indexes, views and triggers alike, so a single object of any
      // of these kinds marks a version 0 file as belonging to something else.
      Statement st(Prepare("SELECT count(*) FROM sqlite_master"));
      if (!st || sqlite3_step(st.st) != SQLITE_ROW) return fail("cannot read");
      tables = sqlite3_column_int(st.st, 0);
    }
    if (tables != 0) {
      Rollback();
      *error = db.string() + " is not a grail message base";
      return false;
    }
  }
  const bool creating = version == 0;
  // The version doubles as the index of the first step still to run: a base at version 2 with five
  // steps runs kSteps[2], kSteps[3] and kSteps[4], and a new one starts at kSteps[0].
  for (int i = version; i < schema::kStepCount; ++i) {
    const schema::Step& step = schema::kSteps[i];
    if (!Exec(step.sql) || !Exec(("PRAGMA user_version = " + std::to_string(step.to)).c_str()))
      return fail(creating ? "cannot create the message base" : "cannot upgrade");
  }
  if (!Commit()) return fail(creating ? "cannot create the message base" : "cannot upgrade");
  return true;
}

// On failure the result tests false and the reason is in error_, so callers check it and return
// without setting a message themselves.
Store::Statement Store::Prepare(std::string_view sql) {
  return statements_.Prepare(db_, sql, &error_);
}

bool Store::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    error_ = message ? message : sqlite3_errmsg(db_);
    // The message was allocated by SQLite and has to go back through sqlite3_free, which accepts
    // null.
    sqlite3_free(message);
    return false;
  }
  return true;
}

// Runs a single statement that yields no rows; a row counts as failure here, since anything but
// SQLITE_DONE does.
bool Store::Step(const char* sql) {
  // Kept prepared: a change's transaction costs no parse of its BEGIN and COMMIT.
  Statement st(Prepare(sql));
  if (!st) return false;
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

// Adds SQLite's own text to what was being done. Call it right after the failing step, before
// another call on db_ replaces that text. It always returns false, so a bool method can return its
// result directly.
bool Store::Fail(const char* what) {
  error_ = std::string(what) + ": " + sqlite3_errmsg(db_);
  return false;
}

// Opens the write transaction and saves the in-memory state that Rollback has to bring back.
// Transactions do not nest: a second Begin fails and leaves the first one untouched.
bool Store::Begin() {
  if (in_transaction_) {
    error_ = "a transaction is already open";
    return false;
  }
  // IMMEDIATE takes the write lock now, waiting up to the busy timeout of 10 seconds. A plain
  // BEGIN would take it at the first write, where a read made earlier in the transaction could
  // already be out of date.
  if (!Step("BEGIN IMMEDIATE")) return false;
  in_transaction_ = true;
  // Inside the write transaction the data version has seen every commit before it: when it
  // moved since this store's last transaction, another connection changed the base.
  std::optional<uint32_t> version = DataVersion();
  // An unreadable version counts as a change too, which errs on the side of noticing.
  if (!version || version != version_) ++outside_;
  // Saved after the increment above, so a rollback keeps the note that another connection wrote.
  // Rollback also refreshes version_, so the next Begin would not notice that change again.
  saved_outside_ = outside_;
  saved_recorded_ = recorded_bytes_;
  saved_unwritten_ = unwritten_bytes_;
  saved_size_seen_ = size_seen_;
  return true;
}

// Ends the transaction for good or, when COMMIT fails, rolls it back. Either way no transaction is
// open afterwards, so a caller must not follow a failed Commit with its own cleanup.
bool Store::Commit() {
  if (!in_transaction_) {
    error_ = "no transaction is open";
    return false;
  }
  if (!Step("COMMIT")) {
    std::string why = error_;
    Rollback();
    error_ = why;
    return false;
  }
  in_transaction_ = false;
  // The saved copies are dropped, so the Runs keep the state they reached during the transaction.
  saved_runs_.clear();
  // The store's own commit moves the data version as well. Without this the next Begin would take
  // it for another connection's write.
  version_ = DataVersion();
  return true;
}

// Does nothing when no transaction is open, so cleanup paths may call it freely. It undoes the
// file's changes through SQLite and the in-memory ones by hand.
void Store::Rollback() {
  if (!in_transaction_) return;
  // Step overwrites error_ when it fails, while the caller still wants to report the error that
  // led here.
  std::string keep = error_;
  (void)Step("ROLLBACK");  // a failed rollback is SQLite's own: it rolls back on close
  error_ = keep;
  in_transaction_ = false;
  // Writes the earlier value back through the saved pointer, so a Run used in a transaction has to
  // stay alive until that transaction ends.
  for (auto& [run, before] : saved_runs_) *run = std::move(before);
  saved_runs_.clear();
  outside_ = saved_outside_;
  recorded_bytes_ = saved_recorded_;
  unwritten_bytes_ = saved_unwritten_;
  size_seen_ = saved_size_seen_;
  version_ = DataVersion();
}

// Stores the description cut to its field and returns the new id. The id is given out only after
// the commit succeeded, so a caller never holds one for a row that was not kept.
std::optional<uint32_t> Store::AddConference(std::string_view description) {
  Scope scope(*this);
  if (!scope.ok()) return std::nullopt;
  const std::string fitted = FitField(description, kDescriptionField);
  Statement st(Prepare("INSERT INTO conference(description) VALUES (?1)"));
  if (!st) return std::nullopt;
  BindBytes(st.st, 1, fitted);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot add the conference");
    return std::nullopt;
  }
  auto id = static_cast<uint32_t>(sqlite3_last_insert_rowid(db_));
  if (!scope.Commit()) return std::nullopt;
  return id;
}

// Has three outcomes: true, false, or a Failure when the base could not be read. Callers test the
// Result first and its value second, as Post does.
platform::Result<bool> Store::ConferenceExists(uint32_t id) {
  Statement st(Prepare("SELECT 1 FROM conference WHERE id = ?1"));
  if (!st) return platform::Failure(error_);
  sqlite3_bind_int64(st.st, 1, id);
  const int rc = sqlite3_step(st.st);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail("cannot read the conference");
  return platform::Failure(error_);
}

// Files a message under a subject found by title, creating the subject when there is none. Lookup,
// new subject and message share one transaction, so a failed message does not leave an empty new
// subject committed.
std::optional<uint32_t> Store::Post(uint32_t conference, std::string_view title, uint32_t sent,
                                    std::string_view author, std::string_view recipient,
                                    std::string_view body, uint32_t flags) {
  Scope scope(*this);
  if (!scope.ok()) return std::nullopt;
  const platform::Result<bool> exists = ConferenceExists(conference);
  if (!exists) return std::nullopt;
  if (!*exists) {
    error_ = "no conference " + std::to_string(conference);
    return std::nullopt;
  }
  // The title is cut before the lookup because stored titles are cut too. Comparing an overlong
  // title in full would never match, and each post would start another subject.
  const std::string fitted = FitField(title, kTitleField);
  std::optional<uint32_t> subject;
  {
    // Titles need not be unique within a conference. If subjects 4 and 9 both carry this one, the
    // message goes to 4, the lowest id.
    Statement st(Prepare(
        "SELECT id FROM subject WHERE conference_id = ?1 AND title = ?2 ORDER BY id LIMIT 1"));
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st.st, 1, conference);
    BindBytes(st.st, 2, fitted);
    int rc = sqlite3_step(st.st);
    if (rc == SQLITE_ROW) {
      subject = ColumnU32(st.st, 0);
    } else if (rc != SQLITE_DONE) {
      Fail("cannot look up the subject");
      return std::nullopt;
    }
  }
  if (!subject) subject = InsertSubject(conference, fitted);
  if (!subject) return std::nullopt;
  std::optional<uint32_t> id = InsertMessage(*subject, sent, author, recipient, body, flags);
  if (!id || !scope.Commit()) return std::nullopt;
  return id;
}

// Expects a title already cut by FitField and a transaction already opened by the caller; it does
// neither itself. It adds a row even when the conference has a subject with the same title.
std::optional<uint32_t> Store::InsertSubject(uint32_t conference, std::string_view fitted_title) {
  Statement st(Prepare("INSERT INTO subject(conference_id, title) VALUES (?1, ?2)"));
  if (!st) return std::nullopt;
  sqlite3_bind_int64(st.st, 1, conference);
  BindBytes(st.st, 2, fitted_title);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot add the subject");
    return std::nullopt;
  }
  // The last row id belongs to this connection, so other processes cannot disturb it, but it must
  // be read before the next insert here.
  return static_cast<uint32_t>(sqlite3_last_insert_rowid(db_));
}

// Shared by Post and BulkWriter inside their transactions. Author, recipient and body are passed
// on as given, without the FitField cut that titles get.
std::optional<uint32_t> Store::InsertMessage(uint32_t subject, uint32_t sent,
                                             std::string_view author, std::string_view recipient,
                                             std::string_view body, uint32_t flags) {
  Statement st(
      Prepare("INSERT INTO message(subject_id, sent, author, recipient, body, flags) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  if (!st) return std::nullopt;
  sqlite3_bind_int64(st.st, 1, subject);
  sqlite3_bind_int64(st.st, 2, sent);
  BindBytes(st.st, 3, author);
  BindBytes(st.st, 4, recipient);
  BindBytes(st.st, 5, body);
  sqlite3_bind_int64(st.st, 6, flags);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot add the message");
    return std::nullopt;
  }
  return static_cast<uint32_t>(sqlite3_last_insert_rowid(db_));
}

// Holds one transaction from here until Commit or destruction, which saves a commit per row on
// large loads. If Begin fails, also because the store already has a transaction open, open_ stays
// false and the other methods refuse to work. The store must outlive the writer.
BulkWriter::BulkWriter(Store& store) : store_(store) {
  open_ = store_.Begin();
}

// A writer dropped without Commit undoes all it added. The test on open_ keeps a writer whose
// Begin failed from rolling back a transaction that belongs to someone else.
BulkWriter::~BulkWriter() {
  if (open_) store_.Rollback();
}

std::optional<uint32_t> BulkWriter::AddConference(std::string_view description) {
  if (!open_) return std::nullopt;
  return store_.AddConference(description);
}

// Always makes a new subject, where Post would reuse one with the same title. The caller therefore
// keeps track of the ids it gets back.
std::optional<uint32_t> BulkWriter::AddSubject(uint32_t conference, std::string_view title) {
  if (!open_) return std::nullopt;
  return store_.InsertSubject(conference, FitField(title, kTitleField));
}

// A row that clashes with an existing one on a unique key replaces it instead of failing.
bool BulkWriter::AddOrigin(uint32_t message, uint32_t conference, std::string_view origin) {
  if (!open_) return false;
  Store::Statement st(
      store_.Prepare("INSERT OR REPLACE INTO message_origin(message_id, conference_id, origin) "
                     "VALUES (?1, ?2, ?3)"));
  if (!st) return false;
  sqlite3_bind_int64(st.st, 1, message);
  sqlite3_bind_int64(st.st, 2, conference);
  BindBytes(st.st, 3, origin);
  if (sqlite3_step(st.st) != SQLITE_DONE) return store_.Fail("cannot record the message's origin");
  return true;
}

std::optional<uint32_t> BulkWriter::AddMessage(uint32_t subject, uint32_t sent,
                                               std::string_view author, std::string_view recipient,
                                               std::string_view body, uint32_t flags) {
  if (!open_) return std::nullopt;
  return store_.InsertMessage(subject, sent, author, recipient, body, flags);
}

bool BulkWriter::Commit() {
  if (!open_) return false;
  // Cleared before the attempt, because Store::Commit rolls back by itself on failure and the
  // destructor must not do it again. A writer is used up after this call, whatever the result.
  open_ = false;
  return store_.Commit();
}

// Visits the whole base depth first, in id order. For conference 1 with subject 5 and messages 8
// and 9 the calls are Conference(1), Subject(5), Message(8), Message(9), EndSubject,
// EndConference. A visitor that returns false ends the walk, and the levels still open then get no
// End call.
WalkEnd Store::Walk(BaseVisitor& visitor) {
  const bool own = !in_transaction_;
  // The read transaction shows all three queries the same state of the base, even if another
  // connection commits during the walk. Inside a write transaction that already holds.
  // in_transaction_ stays false here, so a visitor must not call Begin: SQLite refuses a BEGIN
  // within a transaction.
  if (own && !Exec("BEGIN DEFERRED")) return WalkEnd::kFailed;
  WalkEnd end = WalkEnd::kDone;
  {
    // The three statements live in this block so that they are gone before the COMMIT below.
    Statement conferences(Prepare("SELECT id, description FROM conference ORDER BY id"));
    Statement subjects(
        Prepare("SELECT id, title FROM subject WHERE conference_id = ?1 ORDER BY id"));
    Statement messages(
        Prepare("SELECT id, sent, author FROM message WHERE subject_id = ?1 ORDER BY id"));
    int rc = SQLITE_DONE;
    if (!conferences || !subjects || !messages) {
      end = WalkEnd::kFailed;
    } else {
      // Returns true so that it can stand in a condition after a visitor's refusal: it records the
      // stop and lets the break follow.
      auto stop = [&] {
        end = WalkEnd::kStopped;
        return true;
      };
      while (end == WalkEnd::kDone && (rc = sqlite3_step(conferences.st)) == SQLITE_ROW) {
        const uint32_t conference = ColumnU32(conferences.st, 0);
        if (!visitor.Conference(conference, ColumnView(conferences.st, 1)) && stop()) break;
        // SQLite refuses to bind to a statement that has been stepped and not reset, and this one
        // was left at the end of the previous conference's subjects.
        sqlite3_reset(subjects.st);
        sqlite3_bind_int64(subjects.st, 1, conference);
        while ((rc = sqlite3_step(subjects.st)) == SQLITE_ROW) {
          const uint32_t subject = ColumnU32(subjects.st, 0);
          if (!visitor.Subject(subject, ColumnView(subjects.st, 1)) && stop()) break;
          sqlite3_reset(messages.st);
          sqlite3_bind_int64(messages.st, 1, subject);
          while ((rc = sqlite3_step(messages.st)) == SQLITE_ROW) {
            if (!visitor.Message(ColumnU32(messages.st, 0), ColumnU32(messages.st, 1),
                                 ColumnView(messages.st, 2)) &&
                stop())
              break;
          }
          // A break leaves one loop only, so each level asks again why the inner loop ended: end
          // tells of a stop, and rc other than SQLITE_DONE tells of a read error. EndSubject is
          // thus called only after all of the subject's messages were seen.
          if (end != WalkEnd::kDone || rc != SQLITE_DONE) break;
          if (!visitor.EndSubject() && stop()) break;
        }
        if (end != WalkEnd::kDone || rc != SQLITE_DONE) break;
        if (!visitor.EndConference() && stop()) break;
      }
      // All three loops share rc, so a read error at any depth arrives here unchanged. No other
      // call on db_ has come in between, so Fail still finds its message.
      if (end == WalkEnd::kDone && rc != SQLITE_DONE) {
        Fail("cannot read the base");
        end = WalkEnd::kFailed;
      }
    }
  }
  if (own) {
    // Only read in it: a failing end changes nothing, and the walk's own error counts.
    std::string keep = error_;
    (void)Exec("COMMIT");
    error_ = keep;
  }
  return end;
}

// Adds the setting or overwrites its value if the name exists.
bool Store::SetSetting(std::string_view name, std::string_view value) {
  Scope scope(*this);
  if (!scope.ok()) return false;
  Statement st(
      Prepare("INSERT INTO settings(name, value) VALUES (?1, ?2) "
              "ON CONFLICT(name) DO UPDATE SET value = excluded.value"));
  if (!st) return false;
  // The length is passed because a string_view need not end in a zero byte, and SQLITE_TRANSIENT
  // makes SQLite take its own copy.
  sqlite3_bind_text(st.st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  BindBytes(st.st, 2, value);
  if (sqlite3_step(st.st) != SQLITE_DONE) return Fail("cannot store the setting");
  return scope.Commit();
}

// Removing a name that is not set is a success: a DELETE that matches nothing also ends in
// SQLITE_DONE.
bool Store::RemoveSetting(std::string_view name) {
  Scope scope(*this);
  if (!scope.ok()) return false;
  Statement st(Prepare("DELETE FROM settings WHERE name = ?1"));
  if (!st) return false;
  sqlite3_bind_text(st.st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.st) != SQLITE_DONE) return Fail("cannot remove the setting");
  return scope.Commit();
}

// An empty result means either that the name is not set or that reading failed, and *failed tells
// them apart. It starts as true and is cleared only once the query has given a definite answer, so
// the early returns need not touch it.
std::optional<std::string> Store::Setting(std::string_view name, bool* failed) {
  if (failed) *failed = true;
  Statement st(Prepare("SELECT value FROM settings WHERE name = ?1"));
  if (!st) return std::nullopt;
  sqlite3_bind_text(st.st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(st.st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    Fail("cannot read the setting");
    return std::nullopt;
  }
  if (failed) *failed = false;
  if (rc == SQLITE_DONE) return std::nullopt;
  return ColumnBlob(st.st, 0);
}

// Look at *failed before taking an empty result to mean that no password is set; a read error
// gives the same empty result.
std::optional<std::string> Store::PasswordHash(bool* failed) {
  return Setting("password", failed);
}

// SQLite's counter for the content of the main database as this connection sees it. It is of use
// only for comparing with an earlier value, as Begin does; its size means nothing.
std::optional<uint32_t> Store::DataVersion() {
  unsigned int version = 0;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
    return std::nullopt;
  return version;
}

// An empty optional removes the stored hash, which is how PasswordHash then comes to report none.
bool Store::SetPasswordHash(const std::optional<std::string>& hash) {
  return hash ? SetSetting("password", *hash) : RemoveSetting("password");
}

// Calls visit in id order while the query is still running, so when it returns false some rows may
// already have been visited. The description is a view: a visitor that keeps it must copy it, as
// Conferences does.
bool Store::EachConference(
    size_t limit, const std::function<void(uint32_t id, std::string_view description)>& visit) {
  Statement st(Prepare("SELECT id, description FROM conference ORDER BY id LIMIT ?1"));
  if (!st) return false;
  // A limit of 0 gives no rows. The largest size_t becomes -1 in this cast, and SQLite reads a
  // negative LIMIT as no limit.
  sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(limit));
  int rc;
  while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) visit(ColumnU32(st.st, 0), ColumnView(st.st, 1));
  if (rc != SQLITE_DONE) return Fail("cannot read the conferences");
  return true;
}

// An unknown conference gives no rows and still returns true; ConferenceExists is the way to tell
// it from an empty one.
bool Store::EachSubject(uint32_t conference, size_t limit,
                        const std::function<void(uint32_t id, std::string_view title)>& visit) {
  Statement st(
      Prepare("SELECT id, title FROM subject WHERE conference_id = ?1 ORDER BY id LIMIT ?2"));
  if (!st) return false;
  sqlite3_bind_int64(st.st, 1, conference);
  sqlite3_bind_int64(st.st, 2, static_cast<sqlite3_int64>(limit));
  int rc;
  while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) visit(ColumnU32(st.st, 0), ColumnView(st.st, 1));
  if (rc != SQLITE_DONE) return Fail("cannot read the list");
  return true;
}

bool Store::EachMessage(uint32_t subject, size_t limit,
                        const std::function<void(uint32_t id, uint32_t sent)>& visit) {
  Statement st(Prepare("SELECT id, sent FROM message WHERE subject_id = ?1 ORDER BY id LIMIT ?2"));
  if (!st) return false;
  sqlite3_bind_int64(st.st, 1, subject);
  sqlite3_bind_int64(st.st, 2, static_cast<sqlite3_int64>(limit));
  int rc;
  while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) visit(ColumnU32(st.st, 0), ColumnU32(st.st, 1));
  if (rc != SQLITE_DONE) return Fail("cannot read the list");
  return true;
}

// Collects the rows of EachConference. After a read error the rows gathered so far are dropped, so
// a caller never takes a partial list for a whole one.
std::optional<std::vector<ConferenceRow>> Store::Conferences(size_t limit) {
  std::vector<ConferenceRow> rows;
  if (!EachConference(limit, [&](uint32_t id, std::string_view description) {
        rows.push_back({id, std::string(description)});
      }))
    return std::nullopt;
  return rows;
}

// Fills in the id, conference and title only. The message count and the sent times keep their
// defaults; SubjectById is the call that works them out.
std::optional<std::vector<SubjectRow>> Store::Subjects(uint32_t conference, size_t limit) {
  std::vector<SubjectRow> rows;
  if (!EachSubject(conference, limit, [&](uint32_t id, std::string_view title) {
        SubjectRow row;
        row.id = id;
        row.conference_id = conference;
        row.title = std::string(title);
        rows.push_back(std::move(row));
      }))
    return std::nullopt;
  return rows;
}

// Fills in the id, subject and sent time only; the other fields keep their defaults until
// MessageById is asked.
std::optional<std::vector<MessageRow>> Store::Messages(uint32_t subject, size_t limit) {
  std::vector<MessageRow> rows;
  if (!EachMessage(subject, limit, [&](uint32_t id, uint32_t sent) {
        MessageRow row;
        row.id = id;
        row.subject_id = subject;
        row.sent = sent;
        rows.push_back(std::move(row));
      }))
    return std::nullopt;
  return rows;
}

// A Failure means the base could not be read, and an empty optional inside a good Result means
// there is no such subject. The count and times are computed from the messages on each call: with
// messages sent at 100, 300 and 200 the row has 3, 100 and 300.
platform::Result<std::optional<SubjectRow>> Store::SubjectById(uint32_t id) {
  Statement st(
      Prepare("SELECT s.id, s.conference_id, s.title, "
              "(SELECT count(*) FROM message WHERE subject_id = s.id), "
              "ifnull((SELECT min(sent) FROM message WHERE subject_id = s.id), 0), "
              "ifnull((SELECT max(sent) FROM message WHERE subject_id = s.id), 0) "
              "FROM subject s WHERE s.id = ?1"));
  if (!st) return platform::Failure(error_);
  sqlite3_bind_int64(st.st, 1, id);
  const int rc = sqlite3_step(st.st);
  if (rc == SQLITE_DONE) return std::optional<SubjectRow>();
  if (rc != SQLITE_ROW) {
    Fail("cannot read the subject");
    return platform::Failure(error_);
  }
  SubjectRow row;
  row.id = ColumnU32(st.st, 0);
  row.conference_id = ColumnU32(st.st, 1);
  row.title = ColumnBlob(st.st, 2);
  row.message_count = ColumnU32(st.st, 3);
  row.first_sent = ColumnU32(st.st, 4);
  row.last_sent = ColumnU32(st.st, 5);
  return row;
}

// Leaves the body unread and reports its length alone. The conference comes through the subject,
// since a message row holds only subject_id. A missing message is an empty optional, as in
// SubjectById.
platform::Result<std::optional<MessageRow>> Store::MessageById(uint32_t id) {
  Statement st(Prepare(
      "SELECT m.id, m.subject_id, s.conference_id, m.sent, m.flags, m.author, m.recipient, "
      "length(m.body) FROM message m JOIN subject s ON s.id = m.subject_id WHERE m.id = ?1"));
  if (!st) return platform::Failure(error_);
  sqlite3_bind_int64(st.st, 1, id);
  const int rc = sqlite3_step(st.st);
  if (rc == SQLITE_DONE) return std::optional<MessageRow>();
  if (rc != SQLITE_ROW) {
    Fail("cannot read the message");
    return platform::Failure(error_);
  }
  MessageRow row;
  row.id = ColumnU32(st.st, 0);
  row.subject_id = ColumnU32(st.st, 1);
  row.conference_id = ColumnU32(st.st, 2);
  row.sent = ColumnU32(st.st, 3);
  row.flags = ColumnU32(st.st, 4);
  row.author = ColumnBlob(st.st, 5);
  row.recipient = ColumnBlob(st.st, 6);
  row.body_size = ColumnU32(st.st, 7);
  return row;
}

platform::Result<std::optional<uint32_t>> Store::ConferenceOf(uint32_t subject) {
  Statement st(Prepare("SELECT conference_id FROM subject WHERE id = ?1"));
  if (!st) return platform::Failure(error_);
  sqlite3_bind_int64(st.st, 1, subject);
  const int rc = sqlite3_step(st.st);
  if (rc == SQLITE_DONE) return std::optional<uint32_t>();
  if (rc != SQLITE_ROW) {
    Fail("cannot read the subject");
    return platform::Failure(error_);
  }
  return std::optional<uint32_t>(ColumnU32(st.st, 0));
}

// Without a Run the title is simply replaced. With one, the old and new titles go to the journal
// first, in the same transaction, so neither is kept without the other. A title that is the same
// after the cut is not journaled but still gives kDone.
Change Store::RenameSubject(uint32_t subject, std::string_view title, Run* run) {
  Scope scope(*this);
  if (!scope.ok()) return Change::kFailed;
  const std::string fitted = FitField(title, kTitleField);
  if (run) {
    std::string before;
    {
      Statement st(Prepare("SELECT title FROM subject WHERE id = ?1"));
      if (!st) return Change::kFailed;
      sqlite3_bind_int64(st.st, 1, subject);
      int rc = sqlite3_step(st.st);
      if (rc == SQLITE_DONE) return Change::kNotFound;
      if (rc != SQLITE_ROW) {
        Fail("cannot read the subject");
        return Change::kFailed;
      }
      before = ColumnBlob(st.st, 0);
    }
    if (before != fitted) {
      std::optional<uint64_t> journal = Journal(run);
      if (!journal) return Change::kFailed;
      // Journal gives an empty optional on failure and otherwise the number for the row. 0 means
      // that nothing is to be recorded, and the rename goes ahead all the same.
      if (*journal != 0) {
        // The number carries the run in its upper 32 bits, which ?1 >> 32 takes out again:
        // 12884901893 is 3 * 2^32 + 5, so run_id is 3. The other changes build their rows the same
        // way, with kind 1 for a rename, 2 for a move, 3 for a deleted message and 4 for a deleted
        // subject.
        Statement st(
            Prepare("INSERT INTO journal(seq, run_id, kind, target, title_before, title_after) "
                    "VALUES (?1, ?1 >> 32, 1, ?2, ?3, ?4)"));
        if (!st) return Change::kFailed;
        sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(*journal));
        sqlite3_bind_int64(st.st, 2, subject);
        BindBytes(st.st, 3, before);
        BindBytes(st.st, 4, fitted);
        if (sqlite3_step(st.st) != SQLITE_DONE) {
          Fail("cannot journal the new title");
          return Change::kFailed;
        }
        // Reports the row's size as a fixed part plus both titles: titles of 5 and 7 bytes add 12
        // to kJournalRowBytes.
        if (!Journaled(run, Kind::kRename, kJournalRowBytes + before.size() + fitted.size()))
          return Change::kFailed;
      }
    }
  }
  Statement st(Prepare("UPDATE subject SET title = ?2 WHERE id = ?1"));
  if (!st) return Change::kFailed;
  sqlite3_bind_int64(st.st, 1, subject);
  BindBytes(st.st, 2, fitted);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot rename the subject");
    return Change::kFailed;
  }
  // SQLite counts rows matched, not rows that differ, so setting the same title again counts as 1.
  // A count of 0 means the subject does not exist, which is how a call without a Run finds out.
  if (sqlite3_changes(db_) == 0) return Change::kNotFound;
  return scope.Commit() ? Change::kDone : Change::kFailed;
}

// Moves a message to another subject of the same conference; a subject elsewhere gives kRefused.
// Moving it to the subject it is already in writes no journal row and gives kDone.
Change Store::MoveMessage(uint32_t message, uint32_t subject, Run* run) {
  Scope scope(*this);
  if (!scope.ok()) return Change::kFailed;
  // Only where the message and the subject lie: not the rest of their records.
  uint32_t from = 0, from_conference = 0, to_conference = 0;
  {
    Statement st(
        Prepare("SELECT m.subject_id, s.conference_id, (SELECT conference_id FROM subject "
                "WHERE id = ?2) FROM message m JOIN subject s ON s.id = m.subject_id "
                "WHERE m.id = ?1"));
    if (!st) return Change::kFailed;
    sqlite3_bind_int64(st.st, 1, message);
    sqlite3_bind_int64(st.st, 2, subject);
    const int rc = sqlite3_step(st.st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      Fail("cannot read the message");
      return Change::kFailed;
    }
    // No row means the message is missing, and NULL in the third column means the target subject
    // is. That must be tested before the column is read as a number, because SQLite turns NULL
    // into 0.
    if (rc == SQLITE_DONE || sqlite3_column_type(st.st, 2) == SQLITE_NULL) return Change::kNotFound;
    from = ColumnU32(st.st, 0);
    from_conference = ColumnU32(st.st, 1);
    to_conference = ColumnU32(st.st, 2);
  }
  if (from_conference != to_conference) return Change::kRefused;
  if (run && from != subject) {
    std::optional<uint64_t> journal = Journal(run);
    if (!journal) return Change::kFailed;
    if (*journal != 0) {
      Statement st(
          Prepare("INSERT INTO journal(seq, run_id, kind, target, subject_before, subject_after) "
                  "VALUES (?1, ?1 >> 32, 2, ?2, ?3, ?4)"));
      if (!st) return Change::kFailed;
      sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(*journal));
      sqlite3_bind_int64(st.st, 2, message);
      sqlite3_bind_int64(st.st, 3, from);
      sqlite3_bind_int64(st.st, 4, subject);
      if (sqlite3_step(st.st) != SQLITE_DONE) {
        Fail("cannot journal the move");
        return Change::kFailed;
      }
      if (!Journaled(run, Kind::kMove, kJournalRowBytes)) return Change::kFailed;
    }
  }
  Statement st(Prepare("UPDATE message SET subject_id = ?2 WHERE id = ?1"));
  if (!st) return Change::kFailed;
  sqlite3_bind_int64(st.st, 1, message);
  sqlite3_bind_int64(st.st, 2, subject);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot move the message");
    return Change::kFailed;
  }
  // No check of sqlite3_changes is needed: the message was found above, and the write lock held
  // since then keeps others from deleting it.
  return scope.Commit() ? Change::kDone : Change::kFailed;
}

// With a Run, the message is copied to the journal before the DELETE, as there would be nothing
// left to copy afterwards.
Change Store::DeleteMessage(uint32_t message, Run* run) {
  Scope scope(*this);
  if (!scope.ok()) return Change::kFailed;
  if (run) {
    std::optional<uint64_t> journal = Journal(run);
    if (!journal) return Change::kFailed;
    if (*journal != 0) {
      // The whole row, copied inside the base: the body never passes through here, only
      // its size, for the journal's bound.
      uint64_t bytes = 0;
      {
        Statement st(Prepare(
            "SELECT length(author) + length(recipient) + length(body) FROM message WHERE id = ?1"));
        if (!st) return Change::kFailed;
        sqlite3_bind_int64(st.st, 1, message);
        const int rc = sqlite3_step(st.st);
        // The INSERT below copies from a SELECT, which for a missing message would add no row and
        // still succeed, so absence has to be caught here.
        if (rc == SQLITE_DONE) return Change::kNotFound;
        if (rc != SQLITE_ROW) {
          Fail("cannot read the message");
          return Change::kFailed;
        }
        bytes = static_cast<uint64_t>(sqlite3_column_int64(st.st, 0));
      }
      Statement st(
          Prepare("INSERT INTO journal(seq, run_id, kind, target, subject_before, sent, flags, "
                  "author, recipient, body) SELECT ?1, ?1 >> 32, 3, id, subject_id, sent, flags, "
                  "author, recipient, body FROM message WHERE id = ?2"));
      if (!st) return Change::kFailed;
      sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(*journal));
      sqlite3_bind_int64(st.st, 2, message);
      if (sqlite3_step(st.st) != SQLITE_DONE) {
        Fail("cannot journal the deletion");
        return Change::kFailed;
      }
      if (!Journaled(run, Kind::kMessageDelete, kJournalRowBytes + bytes)) return Change::kFailed;
    }
  }
  Statement st(Prepare("DELETE FROM message WHERE id = ?1"));
  if (!st) return Change::kFailed;
  sqlite3_bind_int64(st.st, 1, message);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot delete the message");
    return Change::kFailed;
  }
  // Reached for a missing message when nothing was journaled, since the check above is then
  // skipped.
  if (sqlite3_changes(db_) == 0) return Change::kNotFound;
  return scope.Commit() ? Change::kDone : Change::kFailed;
}

// Deletes a subject only when it has no messages; otherwise the answer is kRefused and the caller
// has to move or delete them first.
Change Store::DeleteSubject(uint32_t subject, Run* run) {
  Scope scope(*this);
  if (!scope.ok()) return Change::kFailed;
  // The title's length is needed for the size given to Journaled; the title itself is copied
  // inside the base.
  uint64_t title_bytes = 0;
  {
    Statement st(Prepare("SELECT length(title) FROM subject WHERE id = ?1"));
    if (!st) return Change::kFailed;
    sqlite3_bind_int64(st.st, 1, subject);
    if (sqlite3_step(st.st) != SQLITE_ROW) return Change::kNotFound;
    title_bytes = static_cast<uint64_t>(sqlite3_column_int64(st.st, 0));
  }
  // The check and the delete run in one write transaction, so a message posted meanwhile
  // either is seen here or waits until the subject is gone and then finds no subject.
  if (run) {
    std::optional<uint64_t> journal = Journal(run);
    if (!journal) return Change::kFailed;
    if (*journal != 0) {
      Statement st(
          Prepare("INSERT INTO journal(seq, run_id, kind, target, conference_id, title_before) "
                  "SELECT ?1, ?1 >> 32, 4, id, conference_id, title FROM subject WHERE id = ?2"));
      if (!st) return Change::kFailed;
      sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(*journal));
      sqlite3_bind_int64(st.st, 2, subject);
      if (sqlite3_step(st.st) != SQLITE_DONE) {
        Fail("cannot journal the deletion");
        return Change::kFailed;
      }
      if (!Journaled(run, Kind::kSubjectDelete, kJournalRowBytes + title_bytes))
        return Change::kFailed;
    }
  }
  // The condition sits in the DELETE itself, so testing for messages and removing the subject are
  // one step. ?1 appears twice but is bound once.
  Statement st(
      Prepare("DELETE FROM subject WHERE id = ?1 AND NOT EXISTS "
              "(SELECT 1 FROM message WHERE subject_id = ?1)"));
  if (!st) return Change::kFailed;
  sqlite3_bind_int64(st.st, 1, subject);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot delete the subject");
    return Change::kFailed;
  }
  // The subject was found earlier in this transaction, so a count of 0 can only mean that it still
  // has messages.
  if (sqlite3_changes(db_) == 0) return Change::kRefused;
  return scope.Commit() ? Change::kDone : Change::kFailed;
}

}  // namespace grail
