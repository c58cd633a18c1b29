// The journal of grail::Store: runs, what their changes replaced, retention, and undo.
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

}  // namespace

std::optional<uint32_t> Store::RetentionOrDefault(bool* failed) {
  std::optional<std::string> value = Setting("retention", failed);
  if (*failed) return std::nullopt;
  if (!value) return kDefaultRetentionDays;
  uint32_t days = 0;
  if (value->empty() || value->size() > 9) {
    *failed = true;
  } else {
    for (char c : *value) {
      if (c < '0' || c > '9') *failed = true;
      days = days * 10 + static_cast<uint32_t>(c - '0');
    }
  }
  if (*failed) {
    error_ = "the retention setting is not a number of days";
    return std::nullopt;
  }
  return days;
}

std::optional<uint32_t> Store::Retention() {
  bool failed = false;
  return RetentionOrDefault(&failed);
}

bool Store::SetRetention(uint32_t days) {
  return SetSetting("retention", std::to_string(days));
}

std::optional<uint64_t> Store::Journal(Run* run, Kind kind) {
  if (!run) return 0;
  if (run->journal == Run::Journal::kUndecided) {
    // A run is journaled whole or not at all: the setting counts from a run's first change.
    bool failed = false;
    std::optional<uint32_t> days = RetentionOrDefault(&failed);
    if (!days) return std::nullopt;
    run->journal = *days > 0 ? Run::Journal::kOn : Run::Journal::kOff;
  }
  if (run->journal == Run::Journal::kOff) return 0;
  const int64_t now = std::time(nullptr);
  const int k = static_cast<int>(kind);
  uint64_t id = run->id;
  auto pending = pending_runs_.end();
  for (auto it = pending_runs_.begin(); it != pending_runs_.end(); ++it)
    if (it->first == run) pending = it;
  if (pending != pending_runs_.end()) id = pending->second;
  if (id != 0) {
    Statement st(
        Prepare("UPDATE run SET renames = renames + (?2 = 1), moves = moves + (?2 = 2), "
                "message_deletes = message_deletes + (?2 = 3), "
                "subject_deletes = subject_deletes + (?2 = 4), "
                "message_restores = message_restores + (?2 = 5), "
                "subject_restores = subject_restores + (?2 = 6), last_change = ?3 "
                "WHERE id = ?1"));
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(id));
    sqlite3_bind_int(st.st, 2, k);
    sqlite3_bind_int64(st.st, 3, now);
    if (sqlite3_step(st.st) != SQLITE_DONE) {
      Fail("cannot journal the change");
      return std::nullopt;
    }
    if (sqlite3_changes(db_) == 1) return id;
    // Pruned while the conversation went on: the rest of it becomes a run of its own.
  }
  Statement st(
      Prepare("INSERT INTO run(peer, started, last_change, undoes, renames, moves, "
              "message_deletes, subject_deletes, message_restores, subject_restores) "
              "VALUES (?1, ?2, ?3, nullif(?4, 0), ?5 = 1, ?5 = 2, ?5 = 3, ?5 = 4, ?5 = 5, "
              "?5 = 6)"));
  if (!st) return std::nullopt;
  sqlite3_bind_text(st.st, 1, run->peer.data(), static_cast<int>(run->peer.size()), SQLITE_STATIC);
  sqlite3_bind_int64(st.st, 2, run->started);
  sqlite3_bind_int64(st.st, 3, now);
  sqlite3_bind_int64(st.st, 4, static_cast<sqlite3_int64>(run->undoes));
  sqlite3_bind_int(st.st, 5, k);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot journal the change");
    return std::nullopt;
  }
  id = static_cast<uint64_t>(sqlite3_last_insert_rowid(db_));
  if (pending != pending_runs_.end())
    pending->second = id;
  else
    pending_runs_.emplace_back(run, id);
  return id;
}

bool Store::EndRun(const Run& run, int64_t now) {
  if (run.id != 0) {
    Statement st(Prepare("UPDATE run SET ended = ?2 WHERE id = ?1"));
    if (!st) return false;
    sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(run.id));
    sqlite3_bind_int64(st.st, 2, now);
    if (sqlite3_step(st.st) != SQLITE_DONE) return Fail("cannot end the run");
  }
  // A conversation that deleted much without the journal leaves many pages free; the run
  // has ended all the same when they stay.
  GiveBackFreePages();
  return true;
}

bool Store::EndOpenRuns() {
  Statement st(Prepare("UPDATE run SET ended = last_change WHERE ended IS NULL"));
  if (!st) return false;
  if (sqlite3_step(st.st) != SQLITE_DONE) return Fail("cannot end the runs");
  return true;
}

std::optional<uint64_t> Store::PruneJournal(int64_t now) {
  Scope scope(*this);
  if (!scope.ok()) return std::nullopt;
  bool failed = false;
  std::optional<uint32_t> days = RetentionOrDefault(&failed);
  if (!days) return std::nullopt;
  // Retention 0 keeps nothing: every run goes, however new.
  const int64_t before = *days == 0 ? INT64_MAX : now - int64_t{*days} * kSecondsPerDay;
  Statement st(Prepare("DELETE FROM run WHERE last_change < ?1"));
  if (!st) return std::nullopt;
  sqlite3_bind_int64(st.st, 1, before);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot prune the journal");
    return std::nullopt;
  }
  const auto removed = static_cast<uint64_t>(sqlite3_changes(db_));
  if (!scope.Commit()) return std::nullopt;
  if (removed > 0) GiveBackFreePages();  // a large purge frees many pages
  return removed;
}

std::optional<std::vector<RunRow>> Store::Runs() {
  Statement st(
      Prepare("SELECT id, peer, started, ended, ifnull(undoes, 0), renames, moves, "
              "message_deletes, subject_deletes, message_restores, subject_restores "
              "FROM run ORDER BY id DESC"));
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
    rows.push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) {
    Fail("cannot read the journal");
    return std::nullopt;
  }
  return rows;
}

Change Store::RestoreMessage(uint64_t journal_seq, Run* run) {
  std::optional<uint64_t> journal = Journal(run, Kind::kMessageRestore);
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
  Statement st(
      Prepare("INSERT INTO journal(run_id, kind, target, subject_before) "
              "SELECT ?1, 5, target, subject_before FROM journal WHERE seq = ?2"));
  if (!st) return Change::kFailed;
  sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(*journal));
  sqlite3_bind_int64(st.st, 2, static_cast<sqlite3_int64>(journal_seq));
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot journal the restored message");
    return Change::kFailed;
  }
  return Change::kDone;
}

Change Store::RestoreSubject(uint32_t subject, uint32_t conference, std::string_view title,
                             Run* run) {
  std::optional<uint64_t> journal = Journal(run, Kind::kSubjectRestore);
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
      Prepare("INSERT INTO journal(run_id, kind, target, conference_id, title_before) "
              "VALUES (?1, 6, ?2, ?3, ?4)"));
  if (!st) return Change::kFailed;
  sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(*journal));
  sqlite3_bind_int64(st.st, 2, subject);
  sqlite3_bind_int64(st.st, 3, conference);
  BindBytes(st.st, 4, title);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    Fail("cannot journal the restored subject");
    return Change::kFailed;
  }
  return Change::kDone;
}

// The newest run after AFTER (other than SKIP) with a change on that subject (its title, its
// existence, a message moved into or out of it, deleted from it or restored into it) or on
// that message; "" when there is none.
std::string Store::LaterRunTouching(uint64_t after, uint64_t skip, bool subject, uint32_t id) {
  Statement st(Prepare(
      subject ? "SELECT max(j.run_id), ifnull(r.undoes, 0) FROM journal j JOIN run r ON "
                "r.id = j.run_id WHERE j.run_id > ?2 AND j.run_id != ?3 AND ((j.target = ?1 "
                "AND j.kind IN (1, 4, 6)) OR (j.kind IN (2, 3, 5) AND (j.subject_before = ?1 "
                "OR j.subject_after = ?1)))"
              : "SELECT max(j.run_id), ifnull(r.undoes, 0) FROM journal j JOIN run r ON "
                "r.id = j.run_id WHERE j.target = ?1 AND j.kind IN (2, 3, 5) AND "
                "j.run_id > ?2 AND j.run_id != ?3"));
  if (!st) return {};
  sqlite3_bind_int64(st.st, 1, id);
  sqlite3_bind_int64(st.st, 2, static_cast<sqlite3_int64>(after));
  sqlite3_bind_int64(st.st, 3, static_cast<sqlite3_int64>(skip));
  if (sqlite3_step(st.st) != SQLITE_ROW || sqlite3_column_type(st.st, 0) == SQLITE_NULL) return {};
  const auto later = static_cast<uint64_t>(sqlite3_column_int64(st.st, 0));
  const auto undoes = static_cast<uint64_t>(sqlite3_column_int64(st.st, 1));
  if (undoes == after)
    return "run " + std::to_string(after) + " is undone already (by run " + std::to_string(later) +
           ")";
  return "run " + std::to_string(later) + " changed " + (subject ? "subject " : "message ") +
         std::to_string(id) + " since; undo run " + std::to_string(later) + " first";
}

UndoResult Store::Undo(uint64_t which, Run& as,
                       const std::function<void(size_t done, size_t total)>& progress) {
  UndoResult result;
  if (!Begin()) {
    result.message = error_;
    return result;
  }
  bool found = false;
  auto give_up = [&](std::string why) {
    Rollback();
    UndoResult r;
    r.undone = found ? which : 0;
    r.message = std::move(why) + "; nothing was changed";
    return r;
  };
  auto failed = [&]() { return give_up("the base failed: " + error_); };
  {
    Statement st(Prepare(which == 0 ? "SELECT max(id) FROM run WHERE ?1 = 0"
                                    : "SELECT id FROM run WHERE id = ?1"));
    if (!st) return failed();
    sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(which));
    const int rc = sqlite3_step(st.st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed();
    if (rc == SQLITE_DONE || sqlite3_column_type(st.st, 0) == SQLITE_NULL)
      return give_up(which == 0 ? std::string("the journal holds no run")
                                : "the journal holds no run " + std::to_string(which) +
                                      " (see grail history)");
    which = static_cast<uint64_t>(sqlite3_column_int64(st.st, 0));
    found = true;
  }
  as.undoes = which;

  struct Entry {
    uint64_t seq;
    Kind kind;
    uint32_t target, subject_before, subject_after, conference;
    std::string title_before, title_after;
  };
  std::vector<Entry> entries;
  {
    Statement st(
        Prepare("SELECT seq, kind, target, ifnull(subject_before, 0), ifnull(subject_after, 0), "
                "ifnull(conference_id, 0), title_before, title_after FROM journal "
                "WHERE run_id = ?1 ORDER BY seq DESC"));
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
  auto own_run = [&]() -> uint64_t {
    for (auto& [run, id] : pending_runs_)
      if (run == &as) return id;
    return 0;
  };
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
        if (now != e.title_after) return changed(true, e.target);
        c = RenameSubject(e.target, e.title_before, &as);
        break;
      }
      case Kind::kMove: {
        std::optional<uint32_t> now = subject_of(e.target, &ok);
        if (!ok) return failed();
        if (now != e.subject_after) return changed(false, e.target);
        if (!title_of(e.subject_before, &ok))
          return ok ? changed(true, e.subject_before) : failed();
        c = MoveMessage(e.target, e.subject_before, &as);
        break;
      }
      case Kind::kMessageDelete: {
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
        if (!ConferenceExists(e.conference))
          return give_up("conference " + std::to_string(e.conference) + " of subject " +
                         std::to_string(e.target) + " is gone");
        c = RestoreSubject(e.target, e.conference, e.title_before, &as);
        break;
      }
      case Kind::kMessageRestore: {
        std::optional<uint32_t> now = subject_of(e.target, &ok);
        if (!ok) return failed();
        if (now != e.subject_before) return changed(false, e.target);
        c = DeleteMessage(e.target, &as);
        break;
      }
      case Kind::kSubjectRestore: {
        std::optional<std::string> now = title_of(e.target, &ok);
        if (!ok) return failed();
        if (now != e.title_before) return changed(true, e.target);
        c = DeleteSubject(e.target, &as);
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
    if (progress && done % kProgressEvery == 0) progress(done, entries.size());
  }
  const uint64_t run = own_run();
  if (run != 0) {
    Statement st(Prepare("UPDATE run SET ended = ?2 WHERE id = ?1"));
    if (!st) return failed();
    sqlite3_bind_int64(st.st, 1, static_cast<sqlite3_int64>(run));
    sqlite3_bind_int64(st.st, 2, std::time(nullptr));
    if (sqlite3_step(st.st) != SQLITE_DONE) return failed();
  }
  if (!Commit()) {
    UndoResult r;
    r.undone = which;
    r.message = "cannot commit the undo: " + error_ + "; nothing was changed";
    return r;
  }
  result.ok = true;
  result.undone = which;
  result.run = as.id;
  result.changes = done;
  return result;
}

}  // namespace grail
