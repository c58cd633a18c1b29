#pragma once
// What a record of fmkeep's transactions costs without fmkeep and without the DDE layer:
//   - grail over a plain socket: the same frames, prepared beforehand, written to grail's own
//     socket and the replies read whole, by a client with no DDE library;
//   - the socket floor: the same frames to a server process that answers each with grail's
//     reply bytes, recorded beforehand, and does nothing else;
//   - the SQL in process: the base opened with SQLite directly and, per transaction, the
//     statements grail runs for it (its store's SQL, same pragmas, one transaction per
//     change), with neither framing nor replies.
// The socket floor plus the SQL is the floor a request cannot go below.

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/floor.h"
#include "bench/fmkeep/bench_host.h"

namespace fmkbench {

// Byte strings kept back to back in one buffer (a million frames cost no million
// allocations).
class Packed {
 public:
  void Add(std::string_view bytes) {
    bytes_ += bytes;
    ends_.push_back(bytes_.size());
  }
  std::size_t Count() const { return ends_.size(); }
  std::size_t Bytes() const { return bytes_.size(); }
  std::string_view operator[](std::size_t i) const { return Span(i, i + 1); }
  // Elements FIRST up to LAST, one after the other.
  std::string_view Span(std::size_t first, std::size_t last) const {
    const std::size_t begin = first == 0 ? 0 : ends_[first - 1];
    return std::string_view(bytes_).substr(begin, ends_[last - 1] - begin);
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

// The frames of LOG as the DDE client sends them to grail, with transaction ids 1, 2, ...
Packed Frames(const std::vector<Transaction>& log);

// A conversation with the local grail over its Unix socket, spoken with prepared frames.
class PlainGrail {
 public:
  // Connects to GRAIL/GRAIL of the current platform home. False with a message on stderr.
  bool Connect();
  // Sends every frame and reads its reply, keeping the replies in *KEPT when given. Returns
  // the number of transactions refused (NACK); -1 when the link broke or a reply was not of
  // the kind asked for.
  long Replay(const Packed& frames, Packed* kept = nullptr) {
    return Replay(frames, 0, frames.Count(), kept);
  }
  // The same for the frames FIRST up to LAST.
  long Replay(const Packed& frames, std::size_t first, std::size_t last, Packed* kept = nullptr);

 private:
  std::unique_ptr<benchfloor::Link> link_;
};

// A server process that answers the i-th frame it reads with REPLIES[i], from the first again
// after the last, over a Unix socket in DIR.
class SocketFloor {
 public:
  ~SocketFloor();
  // With GATHER, the server answers the frames of one read in one write.
  bool Start(const std::filesystem::path& dir, const Packed& replies, bool gather = false);
  // Sends every frame (those FIRST up to LAST) and reads its reply. False when the link broke.
  bool Replay(const Packed& frames) { return Replay(frames, 0, frames.Count()); }
  bool Replay(const Packed& frames, std::size_t first, std::size_t last);
  // The same, but the frames of each of AHEAD (in order; those of FIRST up to LAST of them) go
  // in one write, and then their replies are read.
  bool ReplayAhead(const Packed& frames, const std::vector<AheadBatch>& ahead, std::size_t first,
                   std::size_t last);

 private:
  pid_t pid_ = -1;
  std::unique_ptr<benchfloor::Link> link_;
};

// The statements grail runs for each transaction, run on the base directly.
class SqlFloor {
 public:
  ~SqlFloor();
  // Opens DB as grail's store does (WAL, foreign keys, synchronous NORMAL, busy time-out)
  // and prepares the statements; with JOURNAL the journal's SQL runs with the changes, as
  // grail's does (else as grail's with retention 0). False with a message on stderr.
  bool Open(const std::filesystem::path& db, bool journal = true);
  // Parses LOG into operations (untimed). False, with a message, on a transaction grail would
  // not understand.
  bool Prepare(const std::vector<Transaction>& log);
  // Runs the prepared operations (those FIRST up to LAST). Returns the number grail would have
  // refused; -1 when the database failed.
  long Run() { return Run(0, ops_.size()); }
  long Run(std::size_t first, std::size_t last);
  // A sum over the columns read, so that no read can be left out.
  std::uint64_t Checksum() const { return checksum_; }

 private:
  enum Kind : std::uint8_t {
    kReadScreenDir,
    kReadConferences,
    kReadSubjects,
    kReadMessages,
    kReadSubject,
    kReadMessage,
    kPokeSubject,
    kPokeMessage,
    kExecDeleteMessage,
    kExecDeleteSubject,
    kExecPassword,
  };
  struct Op {
    Kind kind;
    std::uint32_t a = 0, b = 0;  // the ids the transaction names
    std::string title;           // a renamed subject's title
  };
  bool Step(sqlite3_stmt* st, std::int64_t a, std::int64_t b = -1);
  long RunOne(const Op& op);
  std::int64_t ReadRows(sqlite3_stmt* st);

  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
  std::vector<Op> ops_;
  std::uint64_t checksum_ = 0;
  std::int64_t run_ = 0;      // the journal's run of the floor's changes, once made (-1: off)
  std::int64_t changes_ = 0;  // journaled in that run
  bool journal_ = true;
};

}  // namespace fmkbench
