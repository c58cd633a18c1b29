#pragma once
// Password checks of grail serve, off the event loop: each Argon2id check takes tens of
// milliseconds and 64 MiB, so they run one at a time on a worker thread while the loop serves
// everyone else.
//
// A peer is what the checks count by: "local" for this machine's clients, otherwise the
// network peer's address group (an IPv4 address, an IPv6 /64; see
// platform::dde::AddressGroup).
//
// The checks of one peer take turns: a peer has at most one check waiting for the worker or
// running, the rest wait in its own queue. A peer that keeps failing is slowed down: after
// kFreeFailures wrong passwords each of its further checks waits kFirstDelayMs, doubled with
// every failure up to kMaxDelayMs. The right password clears its failures; a peer without a
// failure for kForgetAfterMs is forgotten.
//
// Over all peers, the worker takes the known good ones first: this machine's clients and the
// peers whose last check (within kKnownGoodForMs) was right. The others, however many
// addresses they come from, are checked kChecksPerSecond at most (kCheckBurst after a quiet
// time), those without failures before those with; past that they wait. So a flood of wrong
// passwords from many addresses neither gets more guesses nor keeps a known client waiting
// for more than the one check under way.
//
// A check whose conversation ended (WANTED false) is dropped unseen when its turn comes, or
// at once by DropUnwanted.
//
// Threading: every function and every callback runs on the thread that made the checker.

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace grail {

class PasswordCheck : public QObject {
 public:
  static constexpr int kFreeFailures = 3;
  static constexpr int kFirstDelayMs = 500;
  static constexpr int kMaxDelayMs = 30000;
  static constexpr int kForgetAfterMs = 15 * 60 * 1000;
  // Peers remembered at most (and known good ones); the longest quiet go first.
  static constexpr std::size_t kMaxPeers = 4096;
  static constexpr double kChecksPerSecond = 5;
  static constexpr double kCheckBurst = 10;
  static constexpr int kKnownGoodForMs = 24 * 60 * 60 * 1000;
  static constexpr const char* kLocalPeer = "local";

  PasswordCheck();
  // Waits for a check that is running; answers nobody.
  ~PasswordCheck() override;

  // Checks PASSWORD (wiped here) against HASH for PEER. When its turn comes and WANTED is still
  // true, the check runs and DONE gets the result; otherwise nothing is called.
  void Check(const std::string& peer, std::string hash, std::string& password,
             std::function<bool()> wanted, std::function<void(bool ok)> done);
  // Drops now the queued checks nobody waits for any more (their secrets are wiped).
  void DropUnwanted();

 private:
  using Clock = std::chrono::steady_clock;
  struct Pending {
    std::string hash;
    std::shared_ptr<std::string> secret;  // wiped when the last holder lets go
    std::function<bool()> wanted;
    std::function<void(bool ok)> done;
  };
  struct Peer {
    int failures = 0;
    Clock::time_point last_failure{};
    bool busy = false;  // a check of this peer waits for its time, the worker, or runs
    std::deque<Pending> queue;
  };
  // The order in which waiting peers get the worker.
  enum class Rank { kKnownGood, kClean, kFailing };

  // Starts the next check of PEER when none is under way: after its back-off it waits for
  // the worker.
  void Next(const std::string& peer);
  // Gives the worker the next check, when it is free, as the ranks and the rate allow.
  void Dispatch();
  void Finished(const std::string& peer, bool ok, const std::function<void(bool ok)>& done);
  Rank RankOf(const std::string& peer, const Peer& p) const;
  void Prune();

  QThreadPool pool_;
  std::map<std::string, Peer> peers_;
  std::deque<std::string> ready_;  // peers whose check waits for the worker, first come first
  std::map<std::string, Clock::time_point> known_good_;  // the last right password, when
  bool working_ = false;                                 // the worker has a check
  double tokens_ = kCheckBurst;  // checks of peers not known good that may start now
  Clock::time_point refilled_ = Clock::now();
  QTimer later_;  // Dispatch again once the rate lets the next check start
};

}  // namespace grail
