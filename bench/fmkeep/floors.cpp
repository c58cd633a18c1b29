#include "bench/fmkeep/floors.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <type_traits>

#include "bench/placement.h"
#include "grail/item.h"
#include "grail/reply.h"
#include "platform/dde/dde_runtime.h"
#include "protocol/grail/records.h"

namespace fmkbench {

namespace {

constexpr const char* kFormat = "Grail";

// As the store binds a text: a BLOB of its bytes, never NULL.
int BindBytes(sqlite3_stmt* s, int index, std::string_view bytes) {
  return sqlite3_bind_blob(s, index, bytes.empty() ? "" : bytes.data(),
                           static_cast<int>(bytes.size()), SQLITE_STATIC);
}

// grail's store, statement for statement (grail/store.cpp).
enum Statement {
  kBegin,
  kCommit,
  kRollback,
  kScreenDir,
  kConferences,
  kSubjects,
  kMessages,
  kSubjectById,
  kMessageById,
  kConferenceOf,
  kTitleOf,
  kMoveLookup,
  kRename,
  kMove,
  kDeleteMessage,
  kSubjectExists,
  kMessageSize,
  kDeleteSubject,
  kPassword,
  // The journal's (grail/journal.cpp, grail/store.cpp): the run, then each change's row.
  kRetention,
  kJournalMaxMb,
  kJournalSize,
  kRunInsert,
  kJournalRename,
  kJournalMove,
  kJournalDeleteMessage,
  kJournalDeleteSubject,
  kStatements
};

const char* const kSql[kStatements] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT value FROM settings WHERE name = 'screendir'",
    "SELECT id, description FROM conference ORDER BY id LIMIT ?1",
    "SELECT id, title FROM subject WHERE conference_id = ?1 ORDER BY id LIMIT ?2",
    "SELECT id, sent FROM message WHERE subject_id = ?1 ORDER BY id LIMIT ?2",
    "SELECT s.id, s.conference_id, s.title, "
    "(SELECT count(*) FROM message WHERE subject_id = s.id), "
    "ifnull((SELECT min(sent) FROM message WHERE subject_id = s.id), 0), "
    "ifnull((SELECT max(sent) FROM message WHERE subject_id = s.id), 0) "
    "FROM subject s WHERE s.id = ?1",
    "SELECT m.id, m.subject_id, s.conference_id, m.sent, m.flags, m.author, m.recipient, "
    "length(m.body) FROM message m JOIN subject s ON s.id = m.subject_id WHERE m.id = ?1",
    "SELECT conference_id FROM subject WHERE id = ?1",
    "SELECT title FROM subject WHERE id = ?1",
    "SELECT m.subject_id, s.conference_id, (SELECT conference_id FROM subject "
    "WHERE id = ?2) FROM message m JOIN subject s ON s.id = m.subject_id "
    "WHERE m.id = ?1",
    "UPDATE subject SET title = ?2 WHERE id = ?1",
    "UPDATE message SET subject_id = ?2 WHERE id = ?1",
    "DELETE FROM message WHERE id = ?1",
    "SELECT length(title) FROM subject WHERE id = ?1",
    "SELECT length(author) + length(recipient) + length(body) FROM message WHERE id = ?1",
    "DELETE FROM subject WHERE id = ?1 AND NOT EXISTS "
    "(SELECT 1 FROM message WHERE subject_id = ?1)",
    "SELECT value FROM settings WHERE name = 'password'",
    "SELECT value FROM settings WHERE name = 'retention'",
    "SELECT value FROM settings WHERE name = 'journal-max-mb'",
    "SELECT ifnull(sum(bytes), 0) FROM run",
    "INSERT INTO run(peer, started, last_change, undoes) VALUES (?1, ?2, ?3, nullif(?4, 0))",
    "INSERT INTO journal(seq, run_id, kind, target, title_before, title_after) "
    "VALUES (?1, ?1 >> 32, 1, ?2, ?3, ?4)",
    "INSERT INTO journal(seq, run_id, kind, target, subject_before, subject_after) "
    "VALUES (?1, ?1 >> 32, 2, ?2, ?3, ?4)",
    "INSERT INTO journal(seq, run_id, kind, target, subject_before, sent, flags, "
    "author, recipient, body) SELECT ?1, ?1 >> 32, 3, id, subject_id, sent, flags, "
    "author, recipient, body FROM message WHERE id = ?2",
    "INSERT INTO journal(seq, run_id, kind, target, conference_id, title_before) "
    "SELECT ?1, ?1 >> 32, 4, id, conference_id, title FROM subject WHERE id = ?2",
};

}  // namespace

Packed Frames(const std::vector<Transaction>& log) {
  Packed frames;
  std::uint32_t txid = 0;
  for (const Transaction& t : log) {
    switch (t.kind) {
      case Transaction::kRequest:
        frames.Add(benchfloor::RequestFrame(++txid, t.item, kFormat));
        break;
      case Transaction::kPoke:
        frames.Add(benchfloor::PokeFrame(++txid, t.item, kFormat, t.bytes));
        break;
      case Transaction::kExecute:
        // CF_TEXT with its terminating zero, as fmkeep sends commands.
        frames.Add(
            benchfloor::ExecuteFrame(++txid, std::string(t.item.c_str(), t.item.size() + 1)));
        break;
    }
  }
  return frames;
}

bool PlainGrail::Connect() {
  std::string error;
  const auto path = platform::dde::LocalSocketPath("GRAIL", false, &error);
  if (!path) {
    std::fprintf(stderr, "no socket for GRAIL: %s\n", error.c_str());
    return false;
  }
  link_ = std::make_unique<benchfloor::Link>(benchfloor::ConnectUnix(path->string()));
  if (!link_->Open() || !link_->RoundTrip(benchfloor::ConnectFrame("GRAIL", "GRAIL")) ||
      benchfloor::FrameType(link_->Reply()) != benchfloor::kConnectAck) {
    std::fprintf(stderr, "grail did not take a plain conversation at %s\n", path->c_str());
    return false;
  }
  return true;
}

long PlainGrail::Replay(const Packed& frames, std::size_t first, std::size_t last, Packed* kept) {
  long refused = 0;
  for (std::size_t i = first; i < last; ++i) {
    const std::string_view frame = frames[i];
    if (!link_->RoundTrip(frame)) return -1;
    const std::uint8_t type = benchfloor::FrameType(link_->Reply());
    const std::uint8_t expected =
        benchfloor::FrameType(frame) == 0x10 ? benchfloor::kData : benchfloor::kAck;
    if (type == benchfloor::kNack)
      ++refused;
    else if (type != expected)
      return -1;
    if (kept) kept->Add(link_->Reply());
  }
  return refused;
}

SocketFloor::~SocketFloor() {
  link_.reset();
  benchfloor::Stop(pid_);
}

bool SocketFloor::Start(const std::filesystem::path& dir, const Packed& replies, bool gather) {
  const std::string path = (dir / (gather ? "floor-ahead.sock" : "floor.sock")).string();
  const int listen_fd = benchfloor::ListenUnix(path);
  if (listen_fd < 0 || replies.Count() == 0) return false;
  std::size_t next = 0;
  {
    const benchplace::ServerSide server;
    pid_ = benchfloor::ServeFrames(
        listen_fd,
        [&replies, next](std::string_view) mutable {
          const std::string_view reply = replies[next];
          next = (next + 1) % replies.Count();
          return reply;
        },
        gather);
  }
  ::close(listen_fd);
  link_ = std::make_unique<benchfloor::Link>(benchfloor::ConnectUnix(path));
  return pid_ > 0 && link_->Open();
}

bool SocketFloor::Replay(const Packed& frames, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i)
    if (!link_->RoundTrip(frames[i])) return false;
  return true;
}

bool SocketFloor::ReplayAhead(const Packed& frames, const std::vector<AheadBatch>& ahead,
                              std::size_t first, std::size_t last) {
  auto batch = std::partition_point(ahead.begin(), ahead.end(), [first](const AheadBatch& b) {
    return b.first + b.count <= first;
  });
  for (std::size_t i = first; i < last;) {
    while (batch != ahead.end() && batch->first + batch->count <= i) ++batch;
    if (batch == ahead.end() || batch->first > i) {
      if (!link_->RoundTrip(frames[i++])) return false;
      continue;
    }
    // What of the batch falls in this stretch.
    const std::size_t end = std::min(last, batch->first + batch->count);
    if (!link_->RoundTrips(frames.Span(i, end), end - i)) return false;
    i = end;
  }
  return true;
}

SqlFloor::~SqlFloor() {
  for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
  if (db_) sqlite3_close_v2(db_);
}

bool SqlFloor::Open(const std::filesystem::path& db, bool journal) {
  journal_ = journal;
  if (sqlite3_open_v2(db.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s: %s\n", db.c_str(), sqlite3_errmsg(db_));
    return false;
  }
  sqlite3_busy_timeout(db_, 10000);
  for (const char* pragma :
       {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON", "PRAGMA synchronous=NORMAL"}) {
    if (sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", pragma, sqlite3_errmsg(db_));
      return false;
    }
  }
  for (const char* sql : kSql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "cannot prepare %s: %s\n", sql, sqlite3_errmsg(db_));
      return false;
    }
    statements_.push_back(st);
  }
  return true;
}

bool SqlFloor::Prepare(const std::vector<Transaction>& log) {
  ops_.clear();
  ops_.reserve(log.size());
  for (const Transaction& t : log) {
    Op op{};
    if (t.kind == Transaction::kRequest) {
      const std::optional<grail::Item> item = grail::ParseItem(t.item);
      if (!item) {
        std::fprintf(stderr, "grail knows no item \"%s\"\n", t.item.c_str());
        return false;
      }
      static constexpr Kind kKinds[] = {kReadScreenDir, kReadConferences, kReadSubjects,
                                        kReadMessages,  kReadSubject,     kReadMessage};
      op.kind = kKinds[static_cast<int>(item->kind)];
      op.a = item->key;
    } else if (t.kind == Transaction::kPoke) {
      const std::optional<grail::PokeKind> kind = grail::ParsePokeItem(t.item);
      const auto subject = grail_format::ReadSubjectPoke(t.bytes);
      const auto message = grail_format::ReadMessagePoke(t.bytes);
      if (kind == grail::PokeKind::kSubject && subject) {
        op.kind = kPokeSubject;
        op.a = subject->id;
        op.b = subject->conference_id;
        op.title = std::string(subject->title);
      } else if (kind == grail::PokeKind::kMessage && message) {
        op.kind = kPokeMessage;
        op.a = message->id;
        op.b = message->subject_id;
      } else {
        std::fprintf(stderr, "grail would refuse the poke \"%s\"\n", t.item.c_str());
        return false;
      }
    } else {
      const std::optional<grail::Command> command =
          grail::ParseCommand(std::string(t.item.c_str(), t.item.size() + 1));
      if (!command) {
        std::fprintf(stderr, "grail knows no command \"%s\"\n", t.item.c_str());
        return false;
      }
      op.kind = command->kind == grail::CommandKind::kPassword        ? kExecPassword
                : command->kind == grail::CommandKind::kDeleteMessage ? kExecDeleteMessage
                                                                      : kExecDeleteSubject;
      op.a = command->id;
    }
    ops_.push_back(std::move(op));
  }
  return true;
}

// Binds A (and B when not -1) to ?1 (and ?2) of ST, resets it and steps it once: true when a
// row came (or the statement ran to its end); the caller reads and resets.
bool SqlFloor::Step(sqlite3_stmt* st, std::int64_t a, std::int64_t b) {
  sqlite3_reset(st);
  if (a >= 0) sqlite3_bind_int64(st, 1, a);
  if (b >= 0) sqlite3_bind_int64(st, 2, b);
  const int rc = sqlite3_step(st);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Steps ST to its end, adding every column to the checksum; the row count, -1 on failure.
std::int64_t SqlFloor::ReadRows(sqlite3_stmt* st) {
  std::int64_t rows = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      if (sqlite3_column_type(st, c) == SQLITE_INTEGER)
        checksum_ += static_cast<std::uint64_t>(sqlite3_column_int64(st, c));
      else
        checksum_ += static_cast<std::uint64_t>(sqlite3_column_bytes(st, c));
    }
  }
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? rows : -1;
}

// 0 done, 1 refused, -1 failed.
long SqlFloor::RunOne(const Op& op) {
  sqlite3_stmt* const* s = statements_.data();
  auto read = [&](Statement which, std::int64_t a, std::int64_t b = -1) -> std::int64_t {
    sqlite3_stmt* st = s[which];
    sqlite3_reset(st);
    if (a >= 0) sqlite3_bind_int64(st, 1, a);
    if (b >= 0) sqlite3_bind_int64(st, 2, b);
    return ReadRows(st);
  };
  // The journal's run of the changes, as the store makes it: its record at the run's first
  // change, after the retention setting is read (and the journal's size, for its bound); the
  // counts are the store's, in memory. Journal off: the retention is read once, and that is
  // all. The caller then writes the change's row.
  bool run_made = false;
  auto start_run = [&]() -> bool {
    if (run_ != 0) return true;
    if (!Step(s[kRetention], -1)) return false;
    sqlite3_reset(s[kRetention]);
    if (!journal_) {
      run_ = -1;
      return true;
    }
    for (Statement read : {kJournalMaxMb, kJournalSize}) {
      if (!Step(s[read], -1)) return false;
      sqlite3_reset(s[read]);
    }
    const std::int64_t now = std::time(nullptr);
    sqlite3_stmt* st = s[kRunInsert];
    sqlite3_reset(st);
    static constexpr std::string_view kPeer = "the SQL floor";
    sqlite3_bind_text(st, 1, kPeer.data(), static_cast<int>(kPeer.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, now);
    sqlite3_bind_int64(st, 3, now);
    sqlite3_bind_int64(st, 4, 0);
    if (sqlite3_step(st) != SQLITE_DONE) return false;
    run_ = sqlite3_last_insert_rowid(db_);
    changes_ = 0;
    run_made = true;
    return true;
  };
  // Steps the journal statement WHICH with the row's seq (the run's id times 2^32 plus the
  // change's number in it) and A, then B and C as given: SQLITE_DONE, else the error. Journal
  // off: SQLITE_DONE.
  bool row_written = false;
  auto journal_row = [&](Statement which, std::int64_t a, auto... rest) -> int {
    if (!journal_) return SQLITE_DONE;
    sqlite3_stmt* st = s[which];
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, run_ << 32 | (changes_ + 1));
    sqlite3_bind_int64(st, 2, a);
    [[maybe_unused]] int index = 3;
    (
        [&](const auto& value) {
          if constexpr (std::is_integral_v<std::decay_t<decltype(value)>>)
            sqlite3_bind_int64(st, index++, value);
          else
            BindBytes(st, index++, value);
        }(rest),
        ...);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    row_written = rc == SQLITE_DONE;
    return rc;
  };
  auto journaled = [](int rc) { return rc == SQLITE_DONE; };
  // A change: its checks and itself in one write transaction, as the store runs it.
  auto change = [&](auto body) -> long {
    if (!Step(s[kBegin], -1)) return -1;
    const long result = body();
    if (!Step(result == 0 ? s[kCommit] : s[kRollback], -1)) return -1;
    if (result != 0 && run_made) run_ = 0;  // the record went with the change
    if (result == 0 && row_written) ++changes_;
    return result;
  };
  std::int64_t rows = 0;
  switch (op.kind) {
    case kReadScreenDir:
      rows = read(kScreenDir, -1);
      return rows < 0 ? -1 : 0;
    case kReadConferences:
      rows = read(kConferences, grail::kMaxConferences);
      return rows < 0 ? -1 : 0;
    case kReadSubjects:
      rows = read(kSubjects, op.a, grail::kMaxSubjects);
      return rows < 0 ? -1 : 0;
    case kReadMessages:
      rows = read(kMessages, op.a, grail::kMaxMessages);
      return rows < 0 ? -1 : 0;
    case kReadSubject:
      rows = read(kSubjectById, op.a);
      return rows < 0 ? -1 : rows == 0;
    case kReadMessage:
      rows = read(kMessageById, op.a);
      return rows < 0 ? -1 : rows == 0;
    case kPokeSubject:
      return change([&]() -> long {
        sqlite3_stmt* st = s[kConferenceOf];
        if (!Step(st, op.a)) return -1;
        const bool same = sqlite3_data_count(st) > 0 && sqlite3_column_int64(st, 0) == op.b;
        sqlite3_reset(st);
        if (!same) return 1;
        sqlite3_stmt* title = s[kTitleOf];
        if (!Step(title, op.a)) return -1;
        const bool found = sqlite3_data_count(title) > 0;
        const std::string before =
            found ? std::string(static_cast<const char*>(sqlite3_column_blob(title, 0)),
                                static_cast<std::size_t>(sqlite3_column_bytes(title, 0)))
                  : std::string();
        sqlite3_reset(title);
        if (!found) return 1;
        if (before != op.title &&
            !(start_run() && journaled(journal_row(kJournalRename, op.a, std::string_view(before),
                                                   std::string_view(op.title)))))
          return -1;
        sqlite3_stmt* up = s[kRename];
        sqlite3_reset(up);
        sqlite3_bind_int64(up, 1, op.a);
        BindBytes(up, 2, op.title);
        if (sqlite3_step(up) != SQLITE_DONE) return -1;
        return sqlite3_changes(db_) == 0 ? 1 : 0;
      });
    case kPokeMessage:
      return change([&]() -> long {
        sqlite3_stmt* m = s[kMoveLookup];
        if (!Step(m, op.a, op.b)) return -1;
        const bool found = sqlite3_data_count(m) > 0 && sqlite3_column_type(m, 2) != SQLITE_NULL;
        const std::int64_t subject_before = found ? sqlite3_column_int64(m, 0) : -1;
        const bool same = found && sqlite3_column_int64(m, 1) == sqlite3_column_int64(m, 2);
        sqlite3_reset(m);
        if (!same) return 1;
        if (subject_before != op.b &&
            !(start_run() && journaled(journal_row(kJournalMove, op.a, subject_before,
                                                   static_cast<std::int64_t>(op.b)))))
          return -1;
        if (!Step(s[kMove], op.a, op.b)) return -1;
        return 0;
      });
    case kExecDeleteMessage:
      return change([&]() -> long {
        if (!start_run()) return -1;
        if (journal_) {
          // Its size, for the journal's bound, and whether it is there.
          sqlite3_stmt* size = s[kMessageSize];
          if (!Step(size, op.a)) return -1;
          const bool found = sqlite3_data_count(size) > 0;
          if (found) checksum_ += static_cast<std::uint64_t>(sqlite3_column_int64(size, 0));
          sqlite3_reset(size);
          if (!found) return 1;
        }
        if (!journaled(journal_row(kJournalDeleteMessage, op.a))) return -1;
        if (!Step(s[kDeleteMessage], op.a)) return -1;
        return sqlite3_changes(db_) == 0 ? 1 : 0;
      });
    case kExecDeleteSubject:
      return change([&]() -> long {
        sqlite3_stmt* st = s[kSubjectExists];
        if (!Step(st, op.a)) return -1;
        const bool found = sqlite3_data_count(st) > 0;
        sqlite3_reset(st);
        if (!found) return 1;
        if (!start_run() || !journaled(journal_row(kJournalDeleteSubject, op.a))) return -1;
        if (!Step(s[kDeleteSubject], op.a)) return -1;
        return sqlite3_changes(db_) == 0 ? 1 : 0;
      });
    case kExecPassword:
      rows = read(kPassword, -1);
      return rows < 0 ? -1 : 0;
  }
  return -1;
}

long SqlFloor::Run(std::size_t first, std::size_t last) {
  long refused = 0;
  for (std::size_t i = first; i < last; ++i) {
    const long r = RunOne(ops_[i]);
    if (r < 0) {
      std::fprintf(stderr, "database: %s\n", sqlite3_errmsg(db_));
      return -1;
    }
    refused += r;
  }
  for (sqlite3_stmt* st : statements_) sqlite3_reset(st);
  return refused;
}

}  // namespace fmkbench
