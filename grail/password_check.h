#pragma once
// Password checks of grail serve, off the event loop: each Argon2id check takes tens of
// milliseconds and 64 MiB, so they run one at a time on a worker thread while the loop serves
// everyone else.
//
// The checks of one peer take turns: a peer has at most one check waiting for the worker or
// running, the rest wait in its own queue. So a peer that sends many passwords at once, from
// many conversations, holds another peer's check up by one check at most. A peer that keeps
// failing is slowed down: after kFreeFailures wrong passwords each of its further checks
// waits kFirstDelayMs, doubled with every failure up to kMaxDelayMs. The right password clears
// its failures; a peer without a failure for kForgetAfterMs is forgotten.
//
// Threading: every function and every callback runs on the thread that made the checker.

#include <QObject>
#include <QThreadPool>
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
  // Peers remembered at most; the longest quiet go first.
  static constexpr std::size_t kMaxPeers = 4096;

  PasswordCheck();
  // Waits for a check that is running; answers nobody.
  ~PasswordCheck() override;

  // Checks PASSWORD (wiped here) against HASH for PEER. When its turn comes and WANTED is still
  // true, the check runs and DONE gets the result; otherwise nothing is called.
  void Check(const std::string& peer, std::string hash, std::string& password,
             std::function<bool()> wanted, std::function<void(bool ok)> done);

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
  // Starts the next check of PEER when none is under way.
  void Next(const std::string& peer);
  void Finished(const std::string& peer, bool ok, const std::function<void(bool ok)>& done);
  void Prune();

  QThreadPool pool_;
  std::map<std::string, Peer> peers_;
};

}  // namespace grail
