#pragma once
// grail::Store: the message base of the grail server, one SQLite file.
//
// The file is opened in WAL mode with foreign keys on and a busy time-out, so a running
// `grail serve` and admin commands may use one base at once, and a crash at any moment leaves
// the last committed state. Every statement is a prepared statement; every changing operation
// below runs in one transaction of its own unless the caller has one open (Begin/Commit).
//
// The tables, their indexes and the version steps are in grail/schema.cpp, the one place that
// states them; Open() makes a new base from them and brings a base of an earlier version up to
// date in place.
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
// Only this class writes the base: single changes through the operations below, many new
// records at once through a BulkWriter.

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grail/statement_cache.h"
#include "platform/result/result.h"
#include "protocol/grail/records.h"

namespace grail {

// Field widths of the replies, terminator included: the stored texts fit them.
using grail_format::kDescriptionField;
using grail_format::kTitleField;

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

// One series of changes kept together in the journal: a client's conversation, or one undo.
// The caller keeps it for as long as the series lasts (also across the transaction a change
// runs in), hands it to every change and ends it with EndRun. The store makes the run's record
// at its first journaled change, in that change's transaction; its counts are kept here and
// written to the record when the run ends (a run cut short by a crash is counted from its
// journal rows when the next server starts).
//
// A run is journaled whole or not at all. When its journal is cut (the retention set to 0
// while it lasts, or the journal's bound reached), it is journaled no further, `cut` says why
// and undo refuses it. When an undo ends it while its conversation goes on, its next change
// starts a new run.
struct Run {
  std::string peer;     // who, for the history ("local, conversation 7")
  int64_t started = 0;  // Unix time
  uint64_t undoes = 0;  // for an undo: the run it reverts
  uint64_t id = 0;      // its record; 0 until its first journaled change
  enum class Journal { kUndecided, kOn, kOff } journal = Journal::kUndecided;
  std::string cut;  // why its journal was cut; empty while it is whole

  // Not yet in the record: the changes by kind (renames, moves, message deletes, subject
  // deletes, message restores, subject restores), the bytes its journal rows hold, the time
  // of its last change.
  std::array<uint64_t, 6> counts{};
  uint64_t bytes = 0;
  int64_t last_change = 0;
  int64_t noted = 0;  // when the record last heard of last_change
  uint64_t seen = 0;  // the store's count of outside changes when the record was last read
};

// A run as the history shows it.
struct RunRow {
  uint64_t id = 0;
  std::string peer;
  int64_t started = 0;
  std::optional<int64_t> ended;  // none while the conversation lasts
  uint64_t undoes = 0;           // 0: not an undo
  uint64_t renames = 0, moves = 0, message_deletes = 0, subject_deletes = 0;
  uint64_t message_restores = 0, subject_restores = 0;
  uint64_t bytes = 0;  // what its journal rows hold (written when it ends)
  std::string cut;     // why its journal was cut; empty while it is whole
};

// Days the journal keeps a run after its last change, unless the 'retention' setting says
// otherwise; 0 keeps no journal at all.
inline constexpr uint32_t kDefaultRetentionDays = 30;
// The journal's size bound in MiB unless the 'journal-max-mb' setting says otherwise, and the
// largest that setting may be.
inline constexpr uint32_t kDefaultJournalMaxMb = 1024;
inline constexpr uint32_t kMaxJournalMaxMb = 1048576;

struct UndoResult {
  bool ok = false;
  std::string message;  // why not, for the user
  uint64_t undone = 0;  // the run that was undone
  uint64_t run = 0;     // the undo's own run (0 when the journal is off)
  size_t changes = 0;
  std::string cut;  // when the undo's own journal was cut: why (it cannot be undone)
};

struct CompactResult {
  bool ok = false;
  std::string error;          // why not, when not ok
  uint64_t bytes_before = 0;  // the base file's size
  uint64_t bytes_after = 0;
  uint64_t pages_given = 0;  // free pages given back
  uint64_t origins_removed = 0;
  bool rebuilt = false;      // the base was rebuilt (it did not keep the page map)
  bool wal_emptied = false;  // the write-ahead log was written back and emptied too
};

// Outcome of a changing operation on one record.
enum class Change {
  kDone,
  kNotFound,  // an id named does not exist
  kRefused,   // the change is not allowed (other conference, subject still holds messages)
  kFailed,    // the database failed; LastError() says why
};

// What Store::Walk hands over, record by record. Texts are 1252 bytes, valid only during the
// call. Each returns false to stop the walk.
class BaseVisitor {
 public:
  virtual ~BaseVisitor() = default;
  [[nodiscard]] virtual bool Conference(uint32_t id, std::string_view description) = 0;
  [[nodiscard]] virtual bool Subject(uint32_t id, std::string_view title) = 0;
  [[nodiscard]] virtual bool Message(uint32_t id, uint32_t sent, std::string_view author) = 0;
  [[nodiscard]] virtual bool EndSubject() = 0;
  [[nodiscard]] virtual bool EndConference() = 0;
};

enum class WalkEnd {
  kDone,
  kStopped,  // the visitor said stop
  kFailed,   // the database failed; LastError() says why
};

class Store {
 public:
  // Opens or creates the base at `db`; a new file gets the schema and mode 0600 (SQLite gives
  // its -wal and -shm files the mode of the base), a base of an earlier layout version is
  // upgraded in place (in one transaction), and one of a later version is refused and left
  // untouched. On failure returns null and, when `error` is given, a message for the user.
  static std::unique_ptr<Store> Open(const std::filesystem::path& db, std::string* error);
  // Makes the base and its -wal, -shm and -journal files, those that are there, readable and
  // writable by their owner only (0600). False, with LastError(), when one cannot be changed.
  [[nodiscard]] bool MakePrivate();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The message of the last failure.
  const std::string& LastError() const { return error_; }

  // An explicit transaction (BEGIN IMMEDIATE). Nested calls are not supported; while one is
  // open the operations below join it instead of opening their own.
  [[nodiscard]] bool Begin();
  [[nodiscard]] bool Commit();
  void Rollback();
  [[nodiscard]] bool InTransaction() const { return in_transaction_; }

  // Adds a conference; returns its id.
  [[nodiscard]] std::optional<uint32_t> AddConference(std::string_view description);

  // Posts a message into the subject of exactly `title` (after cutting to 40 bytes) in
  // `conference`, making that subject when there is none (the lowest id wins when there are
  // several). Returns the message id; none when the conference does not exist or on failure.
  [[nodiscard]] std::optional<uint32_t> Post(uint32_t conference, std::string_view title,
                                             uint32_t sent, std::string_view author,
                                             std::string_view recipient, std::string_view body,
                                             uint32_t flags = 0);

  [[nodiscard]] bool SetSetting(std::string_view name, std::string_view value);
  [[nodiscard]] bool RemoveSetting(std::string_view name);
  // The value; none when it is not set, or when reading fails (then *FAILED, if given, is set
  // true, else false), so a caller can tell "not set" from "cannot tell".
  [[nodiscard]] std::optional<std::string> Setting(std::string_view name, bool* failed = nullptr);

  // The stored password hash (crypto_pwhash_str form); none when no password is set or, with
  // *FAILED set true, when it cannot be read.
  [[nodiscard]] std::optional<std::string> PasswordHash(bool* failed = nullptr);
  // Stores `hash` (nullopt removes the password).
  [[nodiscard]] bool SetPasswordHash(const std::optional<std::string>& hash);

  // A number that changes whenever the base changed (through this store or any other
  // connection), as seen by the transaction running or the last one: equal numbers before and
  // after some work mean the base did not change in between. Asks nothing of the file. None
  // when SQLite cannot tell: take it as changed.
  [[nodiscard]] std::optional<uint32_t> DataVersion();

  // Reading, ascending by id, at most `limit` rows; none when the database fails (see
  // LastError()), so a failure never looks like an empty list.
  [[nodiscard]] std::optional<std::vector<ConferenceRow>> Conferences(size_t limit);
  // No counts filled.
  [[nodiscard]] std::optional<std::vector<SubjectRow>> Subjects(uint32_t conference, size_t limit);
  // Id, subject and sent only.
  [[nodiscard]] std::optional<std::vector<MessageRow>> Messages(uint32_t subject, size_t limit);

  // The same lists row by row, nothing kept: VISIT gets each row as it is read (its texts
  // valid during the call). False when the database fails; rows visited before then count for
  // nothing.
  [[nodiscard]] bool EachConference(
      size_t limit, const std::function<void(uint32_t id, std::string_view description)>& visit);
  [[nodiscard]] bool EachSubject(
      uint32_t conference, size_t limit,
      const std::function<void(uint32_t id, std::string_view title)>& visit);
  [[nodiscard]] bool EachMessage(uint32_t subject, size_t limit,
                                 const std::function<void(uint32_t id, uint32_t sent)>& visit);
  // Look-ups by id: none when there is no such row, an error (also in LastError()) when the
  // database fails, so a failing base never reads as a missing record.
  platform::Result<bool> ConferenceExists(uint32_t id);
  // Every conference, each followed by its subjects, each followed by its messages, all in
  // ascending id order, inside one read transaction (unless one is open): a writer meanwhile
  // cannot tear the picture, and in WAL mode it is not kept waiting. Constant memory.
  WalkEnd Walk(BaseVisitor& visitor);
  // With count and first/last sent.
  platform::Result<std::optional<SubjectRow>> SubjectById(uint32_t id);
  platform::Result<std::optional<MessageRow>> MessageById(uint32_t id);
  // The conference a subject lies in; none when there is no such subject.
  platform::Result<std::optional<uint32_t>> ConferenceOf(uint32_t subject);

  // Changes; each in its own transaction unless one is open. With a RUN, and the journal on
  // (see Retention()), the change records in the same transaction what it replaced: the old
  // title, the old subject, the whole deleted row. A change that changes nothing (a title
  // set to itself, a move to where the message is) is not journaled.
  Change RenameSubject(uint32_t subject, std::string_view title, Run* run = nullptr);
  // Moves a message into `subject`; refused unless that subject is in the same conference.
  Change MoveMessage(uint32_t message, uint32_t subject, Run* run = nullptr);
  Change DeleteMessage(uint32_t message, Run* run = nullptr);
  // Refused while the subject still holds messages.
  Change DeleteSubject(uint32_t subject, Run* run = nullptr);

  // The journal. Retention in days ('retention' setting; kDefaultRetentionDays when unset,
  // 0: no journal); none when it cannot be read.
  [[nodiscard]] std::optional<uint32_t> Retention();
  [[nodiscard]] bool SetRetention(uint32_t days);
  // The size bound in MiB ('journal-max-mb' setting; kDefaultJournalMaxMb when unset). Past
  // it the oldest ended runs are removed; a run that still does not fit is cut (journaled no
  // further). The size is what the journal rows hold: their texts and a few dozen bytes each.
  [[nodiscard]] std::optional<uint32_t> JournalMaxMb();
  [[nodiscard]] bool SetJournalMaxMb(uint32_t mb);
  // Removes the oldest ended runs until the journal fits its bound; the number removed, none
  // on failure.
  [[nodiscard]] std::optional<uint64_t> TrimJournal();
  // Ends RUN (when it made a record at all): stamps its end and writes its counts. A record
  // that an undo ended meanwhile is left as that undo wrote it.
  [[nodiscard]] bool EndRun(const Run& run, int64_t now);
  // Ends every run that has no end (their server stopped without ending them): at its last
  // change as the record knows it (noted at least every kNoteSeconds), counted from its
  // journal rows.
  [[nodiscard]] bool EndOpenRuns();
  // Removes the ended runs whose last change lies more than the retention before NOW. With
  // retention 0 it removes every ended run and cuts the runs still open (*CUT, when given,
  // gets their number): their rows go, and they are journaled no further. The number of runs
  // removed, none on failure.
  [[nodiscard]] std::optional<uint64_t> PruneJournal(int64_t now, uint64_t* cut = nullptr);
  // The runs, newest first.
  [[nodiscard]] std::optional<std::vector<RunRow>> Runs();
  // Reverts run WHICH (0: the newest ended run; an open run only when named) in one
  // transaction, itself journaled as run AS: deleted subjects and messages come back with
  // their ids and contents, moved messages go back, titles return, newest change first. Each
  // row must still be as the run left it; when it is not (a later run changed it, or a change
  // outside the journal), nothing is changed and the message names the later run. A run whose
  // journal was cut is refused. The undo ends every run still open (their next changes start
  // new runs), so that every run is wholly before or wholly after it. PROGRESS, when given,
  // hears (done, total) now and then.
  UndoResult Undo(uint64_t which, Run& as,
                  const std::function<void(size_t done, size_t total)>& progress = {});

  // How often a run's record hears of its last change while the run lasts.
  static constexpr int64_t kNoteSeconds = 60;

  // Imports (import_origin.cpp). The conferences described exactly DESCRIPTION (1252 bytes,
  // cut as stored), ascending; none on failure.
  [[nodiscard]] std::optional<std::vector<uint32_t>> ConferencesDescribed(
      std::string_view description);
  // The origins recorded for the messages CONFERENCE holds now (a Message-ID or a digest).
  [[nodiscard]] bool EachOrigin(uint32_t conference,
                                const std::function<void(std::string_view origin)>& visit);
  // The messages of CONFERENCE that have no recorded origin (imported before origins were
  // kept, or posted), with their subject's title.
  [[nodiscard]] bool EachMessageWithoutOrigin(
      uint32_t conference,
      const std::function<void(uint32_t id, std::string_view title, uint32_t sent,
                               std::string_view author, std::string_view recipient,
                               std::string_view body)>& visit);

  // Upkeep (compact.cpp). Gives the base's free pages back to the file system. A base that
  // keeps the page map (auto_vacuum incremental; every base made new) does it in short
  // steps of its own transactions, so a server's changes wait a moment at most between them;
  // any other base is rebuilt once (VACUUM, which makes it keep the map from then on) while
  // changes wait, readers going on. Either way a crash at any point leaves the base whole.
  // Also removes the origins of messages that can no longer come back. PROGRESS, when given,
  // hears (pages given back, pages to give) now and then.
  CompactResult Compact(const std::function<void(uint64_t done, uint64_t total)>& progress = {});
  // Gives the free pages back when they are many (a large purge or deletion did it) and the
  // base keeps the page map; does nothing otherwise. False on failure.
  [[nodiscard]] bool GiveBackFreePages();

 private:
  Store() = default;
  friend class BulkWriter;
  // Runs `PRAGMA NAME` and reads its number; none on failure.
  [[nodiscard]] std::optional<int64_t> PragmaNumber(const char* name);
  [[nodiscard]] bool IncrementalVacuum(uint64_t pages);
  // The server asks the same few things again and again: each statement is compiled once
  // and kept, found by its text (see statement_cache.h), and reset when its scope ends.
  using Statement = StatementCache::Lease;
  // Brings the base from its version to schema::kVersion in one transaction.
  [[nodiscard]] bool Upgrade(const std::filesystem::path& db, std::string* error);
  Statement Prepare(std::string_view sql);
  [[nodiscard]] std::optional<uint32_t> InsertSubject(uint32_t conference,
                                                      std::string_view fitted_title);
  [[nodiscard]] std::optional<uint32_t> InsertMessage(uint32_t subject, uint32_t sent,
                                                      std::string_view author,
                                                      std::string_view recipient,
                                                      std::string_view body, uint32_t flags);
  [[nodiscard]] bool Exec(const char* sql);
  // Runs one statement of no rows, kept prepared.
  [[nodiscard]] bool Step(const char* sql);
  bool Fail(const char* what);  // sets the error; always false
  // The journal's side of a change (journal.cpp).
  enum class Kind {
    kRename = 1,
    kMove,
    kMessageDelete,
    kSubjectDelete,
    kMessageRestore,
    kSubjectRestore
  };
  // The seq of the journal row of RUN's next change (see GRAIL_ROWS_OF), its record made when
  // it has none; 0 when RUN is null or not journaled (the journal off for it, or cut); none on
  // failure. The caller then writes the
  // change's row and hands its kind and bytes to Journaled(), which counts it, or, when the
  // journal would pass its bound, makes room or cuts RUN (its rows, this one's too, go).
  // False on failure.
  [[nodiscard]] std::optional<uint64_t> Journal(Run* run);
  [[nodiscard]] bool Journaled(Run* run, Kind kind, uint64_t bytes);
  [[nodiscard]] std::optional<uint32_t> RetentionOrDefault(bool* failed);
  [[nodiscard]] std::optional<uint32_t> JournalMaxMbOrDefault(bool* failed);
  // Keeps RUN as it is for a rollback of the open transaction.
  void Save(Run* run);
  // RUN's record as another connection (or an undo, a prune of this one) may have left it:
  // ended (the next change starts a new run), cut, or gone.
  [[nodiscard]] bool LookAtRecord(Run* run);
  // Makes room for a change of RUN under the bound: removes the oldest ended runs, then cuts
  // RUN when it still does not fit. False on failure.
  [[nodiscard]] bool MakeRoom(Run* run);
  [[nodiscard]] bool ReadJournalSize();
  [[nodiscard]] bool RemoveOldestEndedRun(bool* none);
  // Removes the journal rows of run RUN; with RemoveRun its record too.
  [[nodiscard]] bool DeleteRows(uint64_t run);
  [[nodiscard]] bool RemoveRun(uint64_t run);
  [[nodiscard]] bool CutRun(Run* run, const std::string& why);
  [[nodiscard]] bool WriteEnd(const Run& run, int64_t now);
  Change RestoreMessage(uint64_t journal_seq, Run* run);
  Change RestoreSubject(uint32_t subject, uint32_t conference, std::string_view title, Run* run);
  std::string LaterRunTouching(uint64_t after, uint64_t skip, bool subject, uint32_t id);

  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
  std::string error_;
  bool in_transaction_ = false;
  // Outside changes seen: each time the data version moved under this store (another
  // connection committed), and each time this store changed run records behind their Run
  // (a prune that cut, an undo that ended runs). A run reads its record again when this
  // moved since it last did.
  uint64_t outside_ = 0;
  std::optional<uint32_t> version_;  // the data version after this store's last transaction
  // The journal's size as this store reckons it: the records' bytes as last read (while
  // outside_ was size_seen_), and the bytes of runs of this store not yet in their records.
  // bound_ is the bound in bytes, read with them.
  uint64_t recorded_bytes_ = 0, unwritten_bytes_ = 0, bound_ = 0;
  uint64_t size_seen_ = UINT64_MAX;
  // What a rollback of the open transaction gives back: the runs it touched as they were,
  // and the reckoning above.
  std::vector<std::pair<Run*, Run>> saved_runs_;
  uint64_t saved_outside_ = 0, saved_recorded_ = 0, saved_unwritten_ = 0, saved_size_seen_ = 0;
  StatementCache statements_;
};

// Adds many records in one write transaction, as an import or demo data do: others see none
// of them before Commit(), and a writer that ends without Commit() leaves nothing behind.
// Texts are 1252 bytes; descriptions and titles are cut as the store cuts them. While the
// writer is open, the store's own operations join its transaction.
class BulkWriter {
 public:
  // Begins the transaction; ok() tells whether it could.
  explicit BulkWriter(Store& store);
  ~BulkWriter();  // rolls back unless committed
  BulkWriter(const BulkWriter&) = delete;
  BulkWriter& operator=(const BulkWriter&) = delete;

  [[nodiscard]] bool ok() const { return open_; }
  // The message of the last failure.
  const std::string& LastError() const { return store_.LastError(); }

  // Each returns the new record's id; none on failure (a conference or subject that does not
  // exist, a database error). A failure leaves the transaction open for a Commit() of what
  // was added before, or for the rollback of it all.
  [[nodiscard]] std::optional<uint32_t> AddConference(std::string_view description);
  // Always a new subject, even when the conference has one of that title.
  [[nodiscard]] std::optional<uint32_t> AddSubject(uint32_t conference, std::string_view title);
  [[nodiscard]] std::optional<uint32_t> AddMessage(uint32_t subject, uint32_t sent,
                                                   std::string_view author,
                                                   std::string_view recipient,
                                                   std::string_view body, uint32_t flags = 0);
  // Records where MESSAGE, imported into CONFERENCE, came from (see import_origin.cpp).
  [[nodiscard]] bool AddOrigin(uint32_t message, uint32_t conference, std::string_view origin);
  [[nodiscard]] bool Commit();

 private:
  Store& store_;
  bool open_ = false;
};

// Cuts a text to a fixed field of `field` bytes (terminator included) and at its first zero.
std::string FitField(std::string_view text, size_t field);

}  // namespace grail
