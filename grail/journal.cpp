// The journal of grail::Store: runs, what their changes replaced, retention, and undo.
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "grail/store.h"
#include "grail/store_sql.h"

namespace grail {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Undo reports its progress after so many changes.
constexpr size_t kProgressEvery = 1000;

// A number setting of at most nine digits; none, with *FAILED, when it is something else.
std::optional<uint32_t> ParseCount(const std::optional<std::string>& value, uint32_t otherwise,
                                   bool* failed) {
  // A setting that was never stored gives the default, while an empty one is an error.
  if (!value) return otherwise;
  uint32_t n = 0;
  // Nine digits give at most 999999999, which fits 32 bits. The loop still runs over a longer
  // value, but its sum is then dropped.
  if (value->empty() || value->size() > 9) *failed = true;
  for (char c : *value) {
    if (c < '0' || c > '9') *failed = true;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  if (*failed) return std::nullopt;
  return n;
}

// The counts and the bytes of a run, from its journal rows.
#define GRAIL_RECOUNT                                                                       \
  "(renames, moves, message_deletes, subject_deletes, message_restores, subject_restores, " \
  "bytes) = (SELECT ifnull(sum(kind = 1), 0), ifnull(sum(kind = 2), 0), "                   \
  "ifnull(sum(kind = 3), 0), ifnull(sum(kind = 4), 0), ifnull(sum(kind = 5), 0), "          \
  "ifnull(sum(kind = 6), 0), ifnull(sum(" GRAIL_JOURNAL_ROW_BYTES_SQL                       \
  "), 0) FROM journal "                                                                     \
  "WHERE " GRAIL_ROWS_OF("run.id") ")"

}  // namespace

// FAILED must come in as false, because ParseCount sets it only to true. When Setting itself
// fails, the return comes before the text about a malformed number is set, so the two errors are
// not mixed up.
std::optional<uint32_t> Store::RetentionOrDefault(bool* failed) {
  std::optional<std::string> value = Setting("retention", failed);
  if (*failed) return std::nullopt;
  std::optional<uint32_t> days = ParseCount(value, kDefaultRetentionDays, failed);
  if (*failed) error_ = "the retention setting is not a number of days";
  return days;
}

std::optional<uint32_t> Store::Retention() {
  bool failed = false;
  return RetentionOrDefault(&failed);
}

bool Store::SetRetention(uint32_t days) {
  return SetSetting("retention", std::to_string(days));
}

// Works like RetentionOrDefault: no stored value gives the default, a malformed one gives an error
// and no value.
std::optional<uint32_t> Store::JournalMaxMbOrDefault(bool* failed) {
  std::optional<std::string> value = Setting("journal-max-mb", failed);
  if (*failed) return std::nullopt;
  std::optional<uint32_t> mb = ParseCount(value, kDefaultJournalMaxMb, failed);
  if (*failed) error_ = "the journal-max-mb setting is not a number of MiB";
  return mb;
}

std::optional<uint32_t> Store::JournalMaxMb() {
  bool failed = false;
  return JournalMaxMbOrDefault(&failed);
}

bool Store::SetJournalMaxMb(uint32_t mb) {
  return SetSetting("journal-max-mb", std::to_string(mb));
}

// Keeps a copy of the run as it was before the transaction first touched it. Later calls in the
// same transaction leave that copy alone, so it must be taken before any field changes; Journal
// does so first of all.
void Store::Save(Run* run) {
  if (!in_transaction_) return;
  for (const auto& [saved, before] : saved_runs_)
    if (saved == run) return;
  saved_runs_.emplace_back(run, *run);
}

// Brings a run in memory in line with its record after something other than its own changes may
// have altered that record. `outside_` goes up at each such event and `seen` is its value at the
// last look, so Journal reads the record again only when the two differ.
bool Store::LookAtRecord(Run* run) {
  run->seen = outside_;
  // A run without an id has no record yet, so there is nothing to compare.
  if (run->id == 0) return true;
  Statement st(Prepare("SELECT ended IS NOT NULL, cut FROM run WHERE id = ?1"));
  if (!st) return false;
  sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(run->id));
  const int rc = sqlite3_step(st.st);
  // Both a row and no row are answers here; only another code is an error.
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail("cannot read the run");
  // What the record holds of this run is counted there now (or gone with it).
  auto forget_bytes = [&] {
    unwritten_bytes_ -= std::min(unwritten_bytes_, run->bytes);
    run->bytes = 0;
  };
  if (rc == SQLITE_DONE) {
    // Gone: what is left of the run would be no whole run.
    forget_bytes();
    // With the journal off and no id, later changes of this run go through unjournaled, and no new
    // record is started for it.
    run->id = 0;
    run->journal = Run::Journal::kOff;
    run->cut = "its record was removed";
  } else if (sqlite3_column_int(st.st, 0) != 0) {
    // An undo ended it: what follows is a run of its own.
    forget_bytes();
    // Id 0 and kUndecided make Journal read the retention again and insert a new record at the
    // next change. The counts must go back to zero too, since the sequence numbers of the new
    // record are reckoned from them.
    run->id = 0;
    run->journal = Run::Journal::kUndecided;
    run->cut.clear();
    run->counts = {};
    run->started = std::time(nullptr);
    run->last_change = run->noted = 0;
  } else if (sqlite3_column_type(st.st, 1) != SQLITE_NULL && run->cut.empty()) {
    // The record was cut by someone else. The id stays, as the record is still there to be ended,
    // but no more rows are written.
    forget_bytes();
    run->journal = Run::Journal::kOff;
    run->cut = ColumnBlob(st.st, 1);
  }
  return true;
}

// Reads the bound and the sum of the bytes in the run records. Bytes of runs still open are not in
// that sum until their end is written; `unwritten_bytes_` stands for those of this store.
bool Store::ReadJournalSize() {
  bool failed = false;
  std::optional<uint32_t> mb = JournalMaxMbOrDefault(&failed);
  if (!mb) return false;
  Statement st(Prepare("SELECT ifnull(sum(bytes), 0) FROM run"));
  if (!st) return false;
  if (sqlite3_step(st.st) != SQLITE_ROW) return Fail("cannot read the journal's size");
  recorded_bytes_ = static_cast<uint64_t>(sqlite3_column_int64(st.st, 0));
  // MiB to bytes: 64 becomes 67108864. The widening to 64 bits comes before the shift, since 4096
  // MiB would already overflow 32 bits.
  bound_ = uint64_t{*mb} << 20;
  size_seen_ = outside_;
  return true;
}

// Removes one run for MakeRoom or TrimJournal, the ended run with the lowest id. NONE tells them
// that no ended run is left, which is not an error; open runs are not candidates.
bool Store::RemoveOldestEndedRun(bool* none) {
  uint64_t id = 0, bytes = 0;
  {
    Statement st(Prepare("SELECT id, bytes FROM run WHERE ended IS NOT NULL ORDER BY id LIMIT 1"));
    if (!st) return false;
    const int rc = sqlite3_step(st.st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail("cannot read the journal");
    *none = rc == SQLITE_DONE;
    if (*none) return true;
    id = static_cast<uint64_t>(sqlite3_column_int64(st.st, 0));
    bytes = static_cast<uint64_t>(sqlite3_column_int64(st.st, 1));
  }
  if (!RemoveRun(id)) return false;
  // Keeps the cached sum in step without reading it again. The min stops the unsigned value from
  // wrapping when the cache holds less than the record said.
  recorded_bytes_ -= std::min(recorded_bytes_, bytes);
  return true;
}

bool Store::DeleteRows(uint64_t run) {
  Statement st(Prepare("DELETE FROM journal WHERE " GRAIL_ROWS_OF("?1")));
  if (!st) return false;
  sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(run));
  if (sqlite3_step(st.st) != SQLITE_DONE) return Fail("cannot remove a run's journal rows");
  return true;
}

// Takes away the rows and the record. Callers with more than one run to remove, such as
// PruneJournal, do it inside one transaction.
bool Store::RemoveRun(uint64_t run) {
  if (!DeleteRows(run)) return false;
  Statement st(Prepare("DELETE FROM run WHERE id = ?1"));
  if (!st) return false;
  sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(run));
  if (sqlite3_step(st.st) != SQLITE_DONE) return Fail("cannot remove a run from the journal");
  return true;
}

// Gives up the journal of a run that goes on. The counts are written from memory because its rows,
// from which they could be counted later, are deleted here. The record itself stays with the
// reason in `cut`, so that Undo can refuse the run and say why.
bool Store::CutRun(Run* run, const std::string& why) {
  {
    Statement st(
        Prepare("UPDATE run SET cut = ?2, renames = ?3, moves = ?4, message_deletes = ?5, "
                "subject_deletes = ?6, message_restores = ?7, subject_restores = ?8, "
                "bytes = 0, last_change = max(last_change, ?9) WHERE id = ?1"));
    if (!st) return false;
    sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(run->id));
    BindBytes(st.st, 2, why);
    for (int i = 0; i < 6; ++i)
      sqlite3_bind_int64(st.st, 3 + i, static_cast<sqlite3_int64>(run->counts[i]));
    sqlite3_bind_int64(st.st, 9, run->last_change);
    if (sqlite3_step(st.st) != SQLITE_DONE) return Fail("cannot cut the run");
  }
  if (!DeleteRows(run->id)) return false;
  // The rows are gone, so their bytes no longer count against the bound; without this MakeRoom
  // would go on making room for them.
  unwritten_bytes_ -= std::min(unwritten_bytes_, run->bytes);
  run->bytes = 0;
  run->journal = Run::Journal::kOff;
  run->cut = why;
  return true;
}

// Brings the journal back under its bound after a change has added bytes. Ended runs go first,
// oldest first; only when none is left and it still does not fit does RUN lose its own journal.
// With a bound of 1048576 and 1100000 bytes held, removing an ended run of 60000 leaves 1040000,
// and RUN stays whole.
bool Store::MakeRoom(Run* run) {
  if (size_seen_ != outside_ && !ReadJournalSize()) return false;
  if (recorded_bytes_ + unwritten_bytes_ <= bound_) return true;
  // The records may say less than this store reckoned: look again before removing anything.
  if (!ReadJournalSize()) return false;
  bool none = false;
  while (recorded_bytes_ + unwritten_bytes_ > bound_ && !none)
    if (!RemoveOldestEndedRun(&none)) return false;
  // `none` is set only while the sum is still above the bound, so a false value here means that it
  // fits.
  if (!none) return true;
  return CutRun(run, "the journal reached its bound of " + std::to_string(bound_ >> 20) +
                         " MiB (grail set journal-max-mb)");
}

// Applies the bound outside any change and returns how many runs went. Unlike MakeRoom it cuts no
// run: when only open runs are left, the journal may stay above its bound.
std::optional<uint64_t> Store::TrimJournal() {
  Scope scope(*this);
  if (!scope.ok() || !ReadJournalSize()) return std::nullopt;
  uint64_t removed = 0;
  bool none = false;
  while (recorded_bytes_ + unwritten_bytes_ > bound_ && !none) {
    if (!RemoveOldestEndedRun(&none)) return std::nullopt;
    if (!none) ++removed;
  }
  if (!scope.Commit()) return std::nullopt;
  return removed;
}

// To be called before a change is made. It returns the sequence number for the change's journal
// row, 0 when the change is not to be journaled, and no value on failure. After writing the row
// the caller must call Journaled: only that raises the counts, and without it the next change
// would get the same number.
std::optional<uint64_t> Store::Journal(Run* run) {
  if (!run) return 0;
  Save(run);
  // Must come before the test for kUndecided, because the look can turn an ended run back into an
  // undecided one.
  if (run->seen != outside_ && !LookAtRecord(run)) return std::nullopt;
  if (run->journal == Run::Journal::kUndecided) {
    // A run is journaled whole or not at all: the setting counts from a run's first change.
    bool failed = false;
    std::optional<uint32_t> days = RetentionOrDefault(&failed);
    if (!days) return std::nullopt;
    run->journal = *days > 0 ? Run::Journal::kOn : Run::Journal::kOff;
  }
  if (run->journal == Run::Journal::kOff) return 0;
  const int64_t now = std::time(nullptr);
  // The record is made at the first journaled change, so a conversation that changes nothing
  // leaves no run behind. An `undoes` of 0 is stored as NULL.
  if (run->id == 0) {
    Statement st(
        Prepare("INSERT INTO run(peer, started, last_change, undoes) "
                "VALUES (?1, ?2, ?3, nullif(?4, 0))"));
    if (!st) return std::nullopt;
    sqlite3_bind_text(st.st, 1, run->peer.data(), static_cast<int>(run->peer.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int64(st.st, 2, run->started);
    sqlite3_bind_int64(st.st, 3, now);
    sqlite3_bind_int64(st.st, 4, static_cast<sqlite3_int64>(run->undoes));
    if (sqlite3_step(st.st) != SQLITE_DONE) {
      Fail("cannot journal the change");
      return std::nullopt;
    }
    run->id = static_cast<uint64_t>(sqlite3_last_insert_rowid(db_));
    run->noted = now;
  } else if (now - run->noted >= kNoteSeconds) {
    // Now and then, so that a run cut short by a crash ends near its last change.
    Statement st(Prepare("UPDATE run SET last_change = ?2 WHERE id = ?1"));
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(run->id));
    sqlite3_bind_int64(st.st, 2, now);
    if (sqlite3_step(st.st) != SQLITE_DONE) {
      Fail("cannot journal the change");
      return std::nullopt;
    }
    run->noted = now;
  }
  uint64_t changes = 0;
  for (uint64_t n : run->counts) changes += n;
  // The run id fills the upper 32 bits and the number of the change, from 1, the lower ones. Run 3
  // with three changes counted gives 3 * 4294967296 + 4 = 12884901892. So all numbers of a later
  // run are greater than those of an earlier one, and a real number is never 0.
  return run->id << 32 | (changes + 1);
}

// To be called once the journal row is written, with the bytes it takes. They are added to the run
// and to `unwritten_bytes_` before MakeRoom, so that the check covers the new row as well.
bool Store::Journaled(Run* run, Kind kind, uint64_t bytes) {
  run->bytes += bytes;
  unwritten_bytes_ += bytes;
  if (!MakeRoom(run)) return false;
  // A cut is no failure: the change itself stands, and only its journal row is gone. CutRun has
  // already written the counts, so this change is not added to them.
  if (run->journal == Run::Journal::kOff) return true;  // cut: it would not fit
  // Kinds are numbered from 1, so a rename (1) goes into counts[0]. The statements that bind the
  // six counts rely on this order.
  ++run->counts[static_cast<size_t>(kind) - 1];
  run->last_change = std::time(nullptr);
  return true;
}

// Writes the final counts and bytes of a run. The condition on `ended` leaves a record alone that
// an undo or EndOpenRuns has ended already, whose counts were then taken from its rows.
bool Store::WriteEnd(const Run& run, int64_t now) {
  Statement st(
      Prepare("UPDATE run SET ended = ?2, last_change = max(last_change, ?3), renames = ?4, "
              "moves = ?5, message_deletes = ?6, subject_deletes = ?7, message_restores = ?8, "
              "subject_restores = ?9, bytes = ?10 WHERE id = ?1 AND ended IS NULL"));
  if (!st) return false;
  sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(run.id));
  sqlite3_bind_int64(st.st, 2, now);
  sqlite3_bind_int64(st.st, 3, run.last_change);
  for (int i = 0; i < 6; ++i)
    sqlite3_bind_int64(st.st, 4 + i, static_cast<sqlite3_int64>(run.counts[i]));
  sqlite3_bind_int64(st.st, 10, static_cast<sqlite3_int64>(run.bytes));
  if (sqlite3_step(st.st) != SQLITE_DONE) return Fail("cannot end the run");
  // Its bytes are in the record now (or, when an undo ended it, were counted there then).
  unwritten_bytes_ -= std::min(unwritten_bytes_, run.bytes);
  // The bytes join the recorded sum only when this call ended the run; otherwise the record had
  // them before, and they would count twice.
  if (sqlite3_changes(db_) == 1) recorded_bytes_ += run.bytes;
  return true;
}

bool Store::EndRun(const Run& run, int64_t now) {
  // Id 0 means that nothing of the run was journaled, so there is no record to end.
  if (run.id != 0) {
    Scope scope(*this);
    if (!scope.ok()) return false;
    if (!WriteEnd(run, now) || !scope.Commit()) return false;
  }
  // A conversation that deleted much without the journal leaves many pages free; the run
  // has ended all the same when they stay.
  // Upkeep only: pages not given back now are given back after a later change.
  (void)GiveBackFreePages();
  return true;
}

// Ends the runs that nobody ended, at the time of their last noted change and not at the present
// time. The recount must come first: it picks the runs by their missing end, which the second
// update fills in.
bool Store::EndOpenRuns() {
  Scope scope(*this);
  if (!scope.ok()) return false;
  // A run whose journal was cut keeps the counts written at the cut.
  if (!Exec("UPDATE run SET " GRAIL_RECOUNT " WHERE ended IS NULL AND cut IS NULL") ||
      !Exec("UPDATE run SET ended = last_change WHERE ended IS NULL"))
    return Fail("cannot end the runs");
  // Makes runs held in memory look at their records again, and the cached journal size be read
  // anew.
  ++outside_;
  return scope.Commit();
}

// Removes ended runs that are older than the retention and returns their number. With retention 0
// it also cuts the open runs and puts their number into CUT, which may be null.
std::optional<uint64_t> Store::PruneJournal(int64_t now, uint64_t* cut) {
  Scope scope(*this);
  if (!scope.ok()) return std::nullopt;
  bool failed = false;
  std::optional<uint32_t> days = RetentionOrDefault(&failed);
  if (!days) return std::nullopt;
  // Retention 0 keeps nothing: every ended run goes, however new. A run still open is never
  // cut by age: it is whole until it ends.
  const int64_t before = *days == 0 ? INT64_MAX : now - int64_t{*days} * kSecondsPerDay;
  // For 30 days and a present time of 1700000000 the limit is 1700000000 - 2592000 = 1697408000. A
  // run whose last change was at exactly that second stays.
  uint64_t removed = 0, cut_now = 0;
  {
    // The ids are gathered first and the runs removed afterwards, so no row is deleted from a
    // table that a select is still walking.
    std::vector<uint64_t> ids;
    {
      Statement st(Prepare("SELECT id FROM run WHERE ended IS NOT NULL AND last_change < ?1"));
      if (!st) return std::nullopt;
      sqlite3_bind_int64(st.st, 1, before);
      int rc;
      while ((rc = sqlite3_step(st.st)) == SQLITE_ROW)
        ids.push_back(static_cast<uint64_t>(sqlite3_column_int64(st.st, 0)));
      if (rc != SQLITE_DONE) {
        Fail("cannot prune the journal");
        return std::nullopt;
      }
    }
    for (uint64_t id : ids)
      if (!RemoveRun(id)) return std::nullopt;
    removed = ids.size();
  }
  if (*days == 0) {
    // The journal is off: the open runs are cut, counted from their rows before those go.
    Statement st(Prepare("UPDATE run SET " GRAIL_RECOUNT
                         ", bytes = 0, cut = 'the retention was set to 0' "
                         "WHERE ended IS NULL AND cut IS NULL"));
    // The recount sets `bytes` as well, but of two assignments to one column SQLite keeps the
    // rightmost, so the 0 must stand after it.
    if (!st) return std::nullopt;
    if (sqlite3_step(st.st) != SQLITE_DONE) {
      Fail("cannot prune the journal");
      return std::nullopt;
    }
    cut_now = static_cast<uint64_t>(sqlite3_changes(db_));
    if (cut_now > 0) {
      // This also finds open runs that were cut earlier. Deleting their rows once more does no
      // harm, as they have none.
      Statement cut_runs(Prepare("SELECT id FROM run WHERE ended IS NULL AND cut IS NOT NULL"));
      if (!cut_runs) return std::nullopt;
      std::vector<uint64_t> ids;
      int rc;
      while ((rc = sqlite3_step(cut_runs.st)) == SQLITE_ROW)
        ids.push_back(static_cast<uint64_t>(sqlite3_column_int64(cut_runs.st, 0)));
      if (rc != SQLITE_DONE) {
        Fail("cannot prune the journal");
        return std::nullopt;
      }
      for (uint64_t id : ids)
        if (!DeleteRows(id)) return std::nullopt;
      ++outside_;  // this store's own runs among them read their records again
    }
  }
  if (!scope.Commit()) return std::nullopt;
  // Set only after the commit, so the caller's number is left alone when the pruning fails.
  if (cut) *cut = cut_now;
  if (removed > 0) (void)GiveBackFreePages();  // a large purge frees many pages; upkeep only
  return removed;
}

// Lists the runs, newest first. A run still open has no end in its record, so `ended` keeps its
// initial value.
std::optional<std::vector<RunRow>> Store::Runs() {
  Statement st(
      Prepare("SELECT id, peer, started, ended, ifnull(undoes, 0), renames, moves, "
              "message_deletes, subject_deletes, message_restores, subject_restores, bytes, "
              "cut FROM run ORDER BY id DESC"));
  if (!st) return std::nullopt;
  std::vector<RunRow> rows;
  int rc;
  while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) {
    RunRow r;
    auto u64 = [&](int col) { return static_cast<uint64_t>(sqlite3_column_int64(st.st, col)); };
    r.id = u64(0);
    r.peer = ColumnBlob(st.st, 1);
    r.started = sqlite3_column_int64(st.st, 2);
    if (sqlite3_column_type(st.st, 3) != SQLITE_NULL) r.ended = sqlite3_column_int64(st.st, 3);
    r.undoes = u64(4);
    r.renames = u64(5);
    r.moves = u64(6);
    r.message_deletes = u64(7);
    r.subject_deletes = u64(8);
    r.message_restores = u64(9);
    r.subject_restores = u64(10);
    r.bytes = u64(11);
    r.cut = ColumnBlob(st.st, 12);
    rows.push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) {
    Fail("cannot read the journal");
    return std::nullopt;
  }
  return rows;
}

// Undoes a message delete by copying the columns of the journal row JOURNAL_SEQ back into the
// message table, under the old id and in the old subject. The restore is journaled in the run of
// the undo, so that it can be undone in turn.
Change Store::RestoreMessage(uint64_t journal_seq, Run* run) {
  std::optional<uint64_t> journal = Journal(run);
  if (!journal) return Change::kFailed;
  {
    Statement st(
        Prepare("INSERT INTO message(id, subject_id, sent, author, recipient, body, flags) "
                "SELECT target, subject_before, sent, author, recipient, body, flags "
                "FROM journal WHERE seq = ?1"));
    if (!st) return Change::kFailed;
    sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(journal_seq));
    if (sqlite3_step(st.st) != SQLITE_DONE) {
      Fail("cannot restore the message");
      return Change::kFailed;
    }
  }
  if (*journal == 0) return Change::kDone;
  // The run id is taken back out of the upper half of the sequence number. The row holds only the
  // message and its subject, not the text: undoing a restore is a delete, for which Undo needs no
  // more.
  Statement st(
      Prepare("INSERT INTO journal(seq, run_id, kind, target, subject_before) "
              "SELECT ?1, ?1 >> 32, 5, target, subject_before FROM journal WHERE seq = ?2"));
  if (!st) return Change::kFailed;
  sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(*journal));
  sqlite3_bind_int64(st.st, 2, static_cast<sqlite3_int64>(journal_seq));
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot journal the restored message");
    return Change::kFailed;
  }
  if (!Journaled(run, Kind::kMessageRestore, kJournalRowBytes)) return Change::kFailed;
  return Change::kDone;
}

// The counterpart of RestoreMessage for a subject, with the same order: Journal, the change, the
// journal row, Journaled. It brings back only the subject row; its messages have journal entries
// of their own.
Change Store::RestoreSubject(uint32_t subject, uint32_t conference, std::string_view title,
                             Run* run) {
  std::optional<uint64_t> journal = Journal(run);
  if (!journal) return Change::kFailed;
  {
    Statement st(Prepare("INSERT INTO subject(id, conference_id, title) VALUES (?1, ?2, ?3)"));
    if (!st) return Change::kFailed;
    sqlite3_bind_int64(st.st, 1, subject);
    sqlite3_bind_int64(st.st, 2, conference);
    BindBytes(st.st, 3, title);
    if (sqlite3_step(st.st) != SQLITE_DONE) {
      Fail("cannot restore the subject");
      return Change::kFailed;
    }
  }
  if (*journal == 0) return Change::kDone;
  Statement st(
      Prepare("INSERT INTO journal(seq, run_id, kind, target, conference_id, title_before) "
              "VALUES (?1, ?1 >> 32, 6, ?2, ?3, ?4)"));
  if (!st) return Change::kFailed;
  sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(*journal));
  sqlite3_bind_int64(st.st, 2, subject);
  sqlite3_bind_int64(st.st, 3, conference);
  BindBytes(st.st, 4, title);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot journal the restored subject");
    return Change::kFailed;
  }
  // The title is kept in this row, so it counts too: a title of 11 bytes costs kJournalRowBytes +
  // 11. Undo later compares it with the title the subject then has.
  if (!Journaled(run, Kind::kSubjectRestore, kJournalRowBytes + title.size()))
    return Change::kFailed;
  return Change::kDone;
}

// The newest run after AFTER (other than SKIP) with a change on that subject (its title, its
// existence, a message moved into or out of it, deleted from it or restored into it) or on
// that message; "" when there is none.
std::string Store::LaterRunTouching(uint64_t after, uint64_t skip, bool subject, uint32_t id) {
  // The bound on `seq` picks the later runs: after run 3 they start at 4 * 4294967296. With max(),
  // SQLite takes the bare column `undoes` from the row that holds the maximum, so both values
  // belong to the same run.
  Statement st(Prepare(
      subject ? "SELECT max(j.run_id), ifnull(r.undoes, 0) FROM journal j JOIN run r ON "
                "r.id = j.run_id WHERE j.seq >= (?2 + 1) * 4294967296 AND j.run_id != ?3 AND "
                "((j.target = ?1 "
                "AND j.kind IN (1, 4, 6)) OR (j.kind IN (2, 3, 5) AND (j.subject_before = ?1 "
                "OR j.subject_after = ?1)))"
              : "SELECT max(j.run_id), ifnull(r.undoes, 0) FROM journal j JOIN run r ON "
                "r.id = j.run_id WHERE j.seq >= (?2 + 1) * 4294967296 AND j.target = ?1 AND "
                "j.kind IN (2, 3, 5) AND j.run_id != ?3"));
  if (!st) return {};
  sqlite3_bind_int64(st.st, 1, id);
  sqlite3_bind_int64(st.st, 2, static_cast<sqlite3_int64>(after));
  sqlite3_bind_int64(st.st, 3, static_cast<sqlite3_int64>(skip));
  const int rc = sqlite3_step(st.st);
  // An aggregate gives a row even when nothing matches, with NULL in it, so that must be tested as
  // well.
  if (rc != SQLITE_ROW || sqlite3_column_type(st.st, 0) == SQLITE_NULL) {
    // None that the journal holds: a later run whose journal was cut may have done it.
    Statement cut(Prepare("SELECT max(id) FROM run WHERE id > ?1 AND cut IS NOT NULL"));
    if (cut) sqlite3_bind_int64(cut.st, 1, static_cast<sqlite3_int64>(after));
    if (!cut || sqlite3_step(cut.st) != SQLITE_ROW || sqlite3_column_type(cut.st, 0) == SQLITE_NULL)
      return {};
    const std::string later = std::to_string(sqlite3_column_int64(cut.st, 0));
    return std::string(subject ? "subject " : "message ") + std::to_string(id) +
           " is no longer as run " + std::to_string(after) + " left it; run " + later +
           ", whose journal was cut, may have changed it since";
  }
  const auto later = static_cast<uint64_t>(sqlite3_column_int64(st.st, 0));
  const auto undoes = static_cast<uint64_t>(sqlite3_column_int64(st.st, 1));
  // When run 7 has undone run 5, a second undo of 5 finds run 7 here with `undoes` 5, and the
  // answer is that 5 is undone already, not that 7 must be undone first.
  if (undoes == after)
    return "run " + std::to_string(after) + " is undone already (by run " + std::to_string(later) +
           ")";
  return "run " + std::to_string(later) + " changed " + (subject ? "subject " : "message ") +
         std::to_string(id) + " since; undo run " + std::to_string(later) + " first";
}

// Undoes a whole run, or with WHICH 0 the newest ended one, in a single transaction. The entries
// are taken newest first; each must find its row just as the run left it, then gets the opposite
// change, journaled under AS. The first one that does not fit rolls everything back, with a
// message that names the run in the way if one is found.
UndoResult Store::Undo(uint64_t which, Run& as,
                       const std::function<void(size_t done, size_t total)>& progress) {
  UndoResult result;
  if (!Begin()) {
    result.message = error_;
    return result;
  }
  bool found = false;
  // Until the run has been found, `undone` stays 0, so a caller can tell an unknown run from one
  // that could not be undone.
  auto give_up = [&](std::string why) {
    Rollback();
    UndoResult r;
    r.undone = found ? which : 0;
    r.message = std::move(why) + "; nothing was changed";
    return r;
  };
  // The text is put together before give_up rolls back, so it carries the error that stopped the
  // undo.
  auto failed = [&]() { return give_up("the base failed: " + error_); };
  {
    // --last: the newest run that has ended; a run still open only when named.
    Statement st(Prepare(which == 0 ? "SELECT id, cut FROM run WHERE ?1 = 0 AND ended IS NOT "
                                      "NULL ORDER BY id DESC LIMIT 1"
                                    : "SELECT id, cut FROM run WHERE id = ?1"));
    if (!st) return failed();
    // Both queries have the one parameter, so the same bind serves either.
    sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(which));
    const int rc = sqlite3_step(st.st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed();
    if (rc == SQLITE_DONE && which != 0)
      return give_up("the journal holds no run " + std::to_string(which) + " (see grail history)");
    if (rc == SQLITE_DONE) {
      Statement open(Prepare("SELECT max(id) FROM run"));
      if (!open || sqlite3_step(open.st) != SQLITE_ROW) return failed();
      if (sqlite3_column_type(open.st, 0) == SQLITE_NULL)
        return give_up("the journal holds no run");
      return give_up("the journal holds no ended run (run " +
                     std::to_string(sqlite3_column_int64(open.st, 0)) +
                     " is still open: name it to undo it)");
    }
    which = static_cast<uint64_t>(sqlite3_column_int64(st.st, 0));
    found = true;
    // The rows of a cut run are deleted, so there is nothing to undo it from.
    if (sqlite3_column_type(st.st, 1) != SQLITE_NULL)
      return give_up("its journal was cut (" + ColumnBlob(st.st, 1) + ")");
  }
  // Must be set before the first change, because Journal writes it only when it inserts the record
  // of AS. LaterRunTouching reads it there to recognize a run that is undone already.
  as.undoes = which;
  // Every run still open ends here, counted from its rows: what its conversation changes
  // next is a run of its own, after this undo.
  const int64_t now = std::time(nullptr);
  {
    Statement st(Prepare("UPDATE run SET " GRAIL_RECOUNT " WHERE ended IS NULL AND cut IS NULL"));
    Statement end(Prepare("UPDATE run SET ended = max(last_change, ?1) WHERE ended IS NULL"));
    if (!st || !end) return failed();
    sqlite3_bind_int64(end.st, 1, now);
    // The recount has to run before the end is set, since both look for runs without an end. This
    // order also makes sqlite3_changes below report the runs that were ended.
    if (sqlite3_step(st.st) != SQLITE_DONE || sqlite3_step(end.st) != SQLITE_DONE) return failed();
    if (sqlite3_changes(db_) > 0) ++outside_;  // this store's own among them look again
  }

  struct Entry {
    uint64_t seq;
    Kind kind;
    uint32_t target, subject_before, subject_after, conference;
    std::string title_before, title_after;
  };
  // All entries are read before the first change, as the undo writes its own rows into the same
  // table. Descending order matters: after renames from A to B and from B to C, the title must go
  // back from C to B before the check for B can hold.
  std::vector<Entry> entries;
  {
    Statement st(
        Prepare("SELECT seq, kind, target, ifnull(subject_before, 0), ifnull(subject_after, 0), "
                "ifnull(conference_id, 0), title_before, title_after FROM journal "
                "WHERE " GRAIL_ROWS_OF("?1") " ORDER BY seq DESC"));
    if (!st) return failed();
    sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(which));
    int rc;
    while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) {
      entries.push_back({static_cast<uint64_t>(sqlite3_column_int64(st.st, 0)),
                         static_cast<Kind>(sqlite3_column_int(st.st, 1)), ColumnU32(st.st, 2),
                         ColumnU32(st.st, 3), ColumnU32(st.st, 4), ColumnU32(st.st, 5),
                         ColumnBlob(st.st, 6), ColumnBlob(st.st, 7)});
    }
    if (rc != SQLITE_DONE) return failed();
  }

  // The state of one row now: whether it exists, and its subject or title.
  auto subject_of = [&](uint32_t message, bool* ok) -> std::optional<uint32_t> {
    // No value with OK true means that there is no such message; with OK false the base failed.
    // The callers must look at OK to tell them apart. title_of works the same way.
    Statement st(Prepare("SELECT subject_id FROM message WHERE id = ?1"));
    *ok = static_cast<bool>(st);
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st.st, 1, message);
    const int rc = sqlite3_step(st.st);
    *ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (rc != SQLITE_ROW) return std::nullopt;
    return ColumnU32(st.st, 0);
  };
  auto title_of = [&](uint32_t subject, bool* ok) -> std::optional<std::string> {
    Statement st(Prepare("SELECT title FROM subject WHERE id = ?1"));
    *ok = static_cast<bool>(st);
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st.st, 1, subject);
    const int rc = sqlite3_step(st.st);
    *ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (rc != SQLITE_ROW) return std::nullopt;
    return ColumnBlob(st.st, 0);
  };
  // Read at each call, because the id is 0 until the first undone change is journaled. It keeps
  // the undo's own changes from being named as the later run.
  auto own_run = [&]() -> uint64_t { return as.id; };
  auto changed = [&](bool subject, uint32_t id) {
    std::string later = LaterRunTouching(which, own_run(), subject, id);
    if (later.empty())
      later = std::string(subject ? "subject " : "message ") + std::to_string(id) +
              " is no longer as run " + std::to_string(which) +
              " left it (changed outside the journal)";
    return give_up(later);
  };

  size_t done = 0;
  for (const Entry& e : entries) {
    bool ok = true;
    Change c = Change::kFailed;
    switch (e.kind) {
      case Kind::kRename: {
        std::optional<std::string> now = title_of(e.target, &ok);
        if (!ok) return failed();
        // A subject that is gone has no title and so differs as well.
        if (now != e.title_after) return changed(true, e.target);
        c = RenameSubject(e.target, e.title_before, &as);
        break;
      }
      case Kind::kMove: {
        std::optional<uint32_t> now = subject_of(e.target, &ok);
        if (!ok) return failed();
        if (now != e.subject_after) return changed(false, e.target);
        // The old subject must still be there to take the message back. OK tells a missing subject
        // from a failed query.
        if (!title_of(e.subject_before, &ok))
          return ok ? changed(true, e.subject_before) : failed();
        c = MoveMessage(e.target, e.subject_before, &as);
        break;
      }
      case Kind::kMessageDelete: {
        // A message that exists again must not be restored over; its id is taken.
        if (subject_of(e.target, &ok)) return changed(false, e.target);
        if (!ok) return failed();
        if (!title_of(e.subject_before, &ok))
          return ok ? changed(true, e.subject_before) : failed();
        c = RestoreMessage(e.seq, &as);
        break;
      }
      case Kind::kSubjectDelete: {
        if (title_of(e.target, &ok)) return changed(true, e.target);
        if (!ok) return failed();
        const platform::Result<bool> there = ConferenceExists(e.conference);
        if (!there) return failed();
        if (!*there)
          return give_up("conference " + std::to_string(e.conference) + " of subject " +
                         std::to_string(e.target) + " is gone");
        c = RestoreSubject(e.target, e.conference, e.title_before, &as);
        break;
      }
      case Kind::kMessageRestore: {
        std::optional<uint32_t> now = subject_of(e.target, &ok);
        if (!ok) return failed();
        if (now != e.subject_before) return changed(false, e.target);
        // The opposite of a restore is a delete, and it goes through the ordinary method, so the
        // message is journaled again under AS.
        c = DeleteMessage(e.target, &as);
        break;
      }
      case Kind::kSubjectRestore: {
        std::optional<std::string> now = title_of(e.target, &ok);
        if (!ok) return failed();
        if (now != e.title_before) return changed(true, e.target);
        c = DeleteSubject(e.target, &as);
        // A refused delete gets its own text: either a later run is found that touched the
        // subject, or the messages in it came by posting, for which the journal has no kind.
        if (c == Change::kRefused) {
          std::string later = LaterRunTouching(which, own_run(), true, e.target);
          return give_up(later.empty()
                             ? "subject " + std::to_string(e.target) +
                                   " holds messages posted since run " + std::to_string(which)
                             : later);
        }
        break;
      }
    }
    if (c != Change::kDone) return c == Change::kFailed ? failed() : changed(true, e.target);
    ++done;
    // Called at 1000, 2000 and so on, not at the end: 2500 changes give two calls.
    if (progress && done % kProgressEvery == 0) progress(done, entries.size());
  }
  // The end is written inside the same transaction, so the undo appears as an ended run together
  // with its changes or not at all. The id is 0 when nothing was journaled.
  if (as.id != 0 && !WriteEnd(as, std::time(nullptr))) return failed();
  if (!Commit()) {
    UndoResult r;
    r.undone = which;
    r.message = "cannot commit the undo: " + error_ + "; nothing was changed";
    return r;
  }
  result.ok = true;
  result.undone = which;
  // 0 tells the caller that this undo cannot be undone, because it was not journaled or its
  // journal was cut; `cut` then holds the reason for a cut.
  result.run = as.cut.empty() ? as.id : 0;
  result.cut = as.cut;
  result.changes = done;
  return result;
}

}  // namespace grail
