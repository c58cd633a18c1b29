#pragma once
// Shared pieces of the fmkeep benchmarks: a TRunHost over a real `grail serve` (one DDE
// conversation, as the program holds) that records every transaction it sends, the replay of
// such a record through the DDE client, demo bases, wall-clock timing and the resident set
// size. floors.h holds the replays beneath the DDE layer.
//
// Boxes are answered OK and counted, beeps and the progress dialog cost nothing: what is
// measured is the model and the runs over the real link.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fmkeep/runs/run_host.h"
#include "tests/grail/grail_client.h"
#include "tests/support/grail_process.h"

namespace fmkbench {

struct Transaction {
  enum Kind { kRequest, kPoke, kExecute };
  Kind kind;
  std::string item;   // request or poke item; the command of an execute
  std::string bytes;  // poke data
};

// Requests asked for at once (TGrailPort::GrailRequestAhead): FIRST, the index in the log of
// the first of them, and COUNT.
struct AheadBatch {
  std::size_t first = 0;
  std::size_t count = 0;
};

class BenchHost : public fmkeep::TRunHost, public fmkeep::TGrailPort, public fmkeep::TUserPort {
 public:
  BenchHost() : TRunHost(model_), model_(*this, *this, program), main(model_.View) {
    model_.OnFailure = [this] { quit_ = true; };
  }

  bool Connect() { return client_.Connect(); }

  // ---- TGrailPort ----
  fmkeep::TGrailReply GrailRequest(std::string_view item) override;
  fmkeep::TGrailResult GrailExecute(std::string_view command) override;
  fmkeep::TGrailResult GrailPoke(std::string_view item, std::string_view bytes) override;
  // As the program's link does (not in the log: the replays ask one at a time).
  void GrailRequestAhead(const std::vector<std::string>& items) override;
  void GrailDropAhead() override { client_.DropAhead(); }

  // ---- TUserPort ----
  int MessageBox(unsigned, const std::string&, unsigned, bool) override {
    ++boxes;
    return 1;
  }
  bool OpenProgress(bool) override {
    if (progress_open_) return false;
    progress_open_ = true;
    return true;
  }
  void ShowProgress(const std::string&, const std::string&, const std::string&) override {}
  void CloseProgress() override { progress_open_ = false; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  bool QuitRequested() const override { return quit_; }
  void EndProgram(int) override { quit_ = true; }

  // Every transaction since the last clear, in the order sent, and the requests among them
  // that were asked for ahead.
  std::vector<Transaction> log;
  std::vector<AheadBatch> ahead_log;
  bool recording = true;
  // Wall time spent inside the three transactions (the link's share of a run).
  std::chrono::nanoseconds link_time{0};
  // Transactions that got no data or were refused.
  std::uint32_t failures = 0;
  int boxes = 0;
  fmkeep::TProgramState program;

 private:
  // Sends one transaction through SEND, adding its time to link_time and its failure to
  // failures.
  template <class Send>
  auto Timed(Send send);

  grailtest::GrailClient client_;
  fmkeep::TModel model_;
  bool progress_open_ = false;
  bool quit_ = false;

 public:
  fmkeep::TViewState& main;  // the model's
};

// Sends LOG (its transactions FIRST up to LAST) again through CLIENT, with no model work
// between the transactions. Returns the number that got no data or were refused.
std::uint32_t Replay(grailtest::GrailClient& client, const std::vector<Transaction>& log);
std::uint32_t Replay(grailtest::GrailClient& client, const std::vector<Transaction>& log,
                     std::size_t first, std::size_t last);

// Counts of a record by kind.
struct TransactionCounts {
  std::size_t requests = 0, pokes = 0, executes = 0;
};
TransactionCounts Count(const std::vector<Transaction>& log);
// "N kind \"item\", ..." by item without its ids: 3 request `message all id==`, ...
std::string CountByItem(const std::vector<Transaction>& log);

// `grail demo` into DB (which must not exist yet). False, after a message on stderr, when it
// failed.
bool MakeDemoBase(const std::filesystem::path& db, const std::vector<std::string>& options);

// `grail serve` on DB, started on the servers' CPU (bench/placement.h).
bool StartGrail(zeltest::GrailProcess& server, const std::filesystem::path& db);

// Copies the base FROM (closed, no WAL left) over TO, removing TO's WAL and shared-memory files.
bool CopyBase(const std::filesystem::path& from, const std::filesystem::path& to);

// The resident set size of this process in bytes.
std::size_t ResidentBytes();

// The median of the times of the iterations.
double Median(std::vector<double> v);

using Clock = std::chrono::steady_clock;
inline double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace fmkbench
