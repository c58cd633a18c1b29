/*
 * Verifies passwords on a worker thread and decides whose check comes next. Check puts a job in
 * its peer's queue, Next moves the peer to ready_ once its back-off is over, Dispatch hands one
 * ready peer's job to the pool, and Finished, posted back to the owner's thread, records the
 * result and starts the next round. The worker touches only what its job captured, so peers_,
 * ready_ and known_good_ need no lock. The busy flag keeps a peer in ready_ at most once.
 */
#include "grail/password_check.h"

#include <sodium.h>

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace grail {

namespace {

// The deleter does the wiping, and copies of the pointer add no copy of the password. The caller's
// string keeps its length but holds zero bytes.
std::shared_ptr<std::string> TakeSecret(std::string& password) {
  std::shared_ptr<std::string> secret(new std::string(password), [](std::string* s) {
    sodium_memzero(s->data(), s->size());
    delete s;
  });
  sodium_memzero(password.data(), password.size());
  return secret;
}

}  // namespace

PasswordCheck::PasswordCheck() {
  // One at a time: each check takes 64 MiB.
  pool_.setMaxThreadCount(1);
  later_.setSingleShot(true);
  later_.setTimerType(Qt::PreciseTimer);
  connect(&later_, &QTimer::timeout, this, [this] { Dispatch(); });
}

PasswordCheck::~PasswordCheck() {
  // A running job uses this to post its result, so the members must outlive it.
  pool_.clear();
  pool_.waitForDone();
}

void PasswordCheck::Check(const std::string& peer, std::string hash, std::string& password,
                          std::function<bool()> wanted, std::function<void(bool ok)> done) {
  std::shared_ptr<std::string> secret = TakeSecret(password);
  // Must come before the lookup: Prune may erase an idle peer, and p would dangle.
  Prune();
  Peer& p = peers_[peer];
  if (!p.busy && p.queue.empty() && p.failures > 0 &&
      Clock::now() - p.last_failure > std::chrono::milliseconds(kForgetAfterMs))
    p = Peer{};
  p.queue.push_back(
      Pending{std::move(hash), std::move(secret), std::move(wanted), std::move(done)});
  Next(peer);
}

// A peer whose queue empties here may still be busy and in ready_; Dispatch clears that.
void PasswordCheck::DropUnwanted() {
  for (auto& [key, p] : peers_)
    std::erase_if(p.queue, [](const Pending& job) { return !job.wanted(); });
}

void PasswordCheck::Next(const std::string& peer) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  Peer& p = it->second;
  if (p.busy) return;
  // Checks nobody waits for any more (their conversation ended) are dropped unseen.
  while (!p.queue.empty() && !p.queue.front().wanted()) p.queue.pop_front();
  if (p.queue.empty()) return;
  p.busy = true;
  int delay = 0;
  if (p.failures >= kFreeFailures) {
    // 3 failures give 500 ms, 5 give 500 << 2 = 2000, and 9 give 32000, cut to 30000. At most 16
    // doublings keep the shift within int.
    const int doublings = std::min(p.failures - kFreeFailures, 16);
    delay = std::min(kFirstDelayMs << doublings, kMaxDelayMs);
  }
  auto ready = [this, peer] {
    ready_.push_back(peer);
    Dispatch();
  };
  if (delay <= 0)
    ready();
  else
    QTimer::singleShot(delay, Qt::PreciseTimer, this, std::move(ready));
}

PasswordCheck::Rank PasswordCheck::RankOf(const std::string& peer, const Peer& p) const {
  if (peer == kLocalPeer) return Rank::kKnownGood;
  auto good = known_good_.find(peer);
  if (good != known_good_.end() &&
      Clock::now() - good->second < std::chrono::milliseconds(kKnownGoodForMs))
    return Rank::kKnownGood;
  return p.failures == 0 ? Rank::kClean : Rank::kFailing;
}

void PasswordCheck::Dispatch() {
  // Choosing only when the worker is free lets a better rank that arrives meanwhile go first.
  if (working_) return;
  // Peers whose checks were all dropped meanwhile wait no more.
  for (auto it = ready_.begin(); it != ready_.end();) {
    Peer& p = peers_[*it];
    while (!p.queue.empty() && !p.queue.front().wanted()) p.queue.pop_front();
    if (!p.queue.empty()) {
      ++it;
      continue;
    }
    p.busy = false;
    const std::string peer = *it;
    it = ready_.erase(it);
    // A peer with failures is kept, so dropping its checks does not reset its back-off.
    if (p.failures == 0) peers_.erase(peer);
  }
  if (ready_.empty()) return;
  // The first of the best rank that came.
  auto chosen = ready_.end();
  Rank best = Rank::kFailing;
  for (auto it = ready_.begin(); it != ready_.end(); ++it) {
    const Rank rank = RankOf(*it, peers_[*it]);
    if (chosen == ready_.end() || rank < best) {
      chosen = it;
      best = rank;
    }
    if (best == Rank::kKnownGood) break;
  }
  // Known good peers spend no token. With 0.4 tokens at 5 a second, the missing 0.6 takes about
  // 120 ms; the chosen peer stays in ready_ and the choice is made afresh then.
  if (best != Rank::kKnownGood) {
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - refilled_).count();
    tokens_ = std::min(kCheckBurst, tokens_ + seconds * kChecksPerSecond);
    refilled_ = now;
    if (tokens_ < 1) {
      const int ms = static_cast<int>(std::ceil((1 - tokens_) / kChecksPerSecond * 1000));
      if (!later_.isActive()) later_.start(std::max(1, ms));
      return;
    }
    tokens_ -= 1;
  }
  const std::string peer = *chosen;
  ready_.erase(chosen);
  Peer& p = peers_[peer];
  Pending job = std::move(p.queue.front());
  p.queue.pop_front();
  working_ = true;
  pool_.start([this, peer, hash = std::move(job.hash), secret = std::move(job.secret),
               done = std::move(job.done)] {
    // Any non-zero return, an unusable hash included, counts as a wrong password.
    const bool ok = crypto_pwhash_str_verify(hash.c_str(), secret->data(), secret->size()) == 0;
    QMetaObject::invokeMethod(
        this, [this, peer, ok, done] { Finished(peer, ok, done); }, Qt::QueuedConnection);
  });
}

void PasswordCheck::Finished(const std::string& peer, bool ok,
                             const std::function<void(bool ok)>& done) {
  working_ = false;
  {
    Peer& p = peers_[peer];
    p.busy = false;
    if (ok) {
      p.failures = 0;
      known_good_[peer] = Clock::now();
    } else {
      ++p.failures;
      p.last_failure = Clock::now();
      known_good_.erase(peer);
    }
  }
  // The callback may call Check, which can prune peers_, so the state is settled before it and the
  // entry looked up again after.
  done(ok);
  Next(peer);
  auto it = peers_.find(peer);
  if (it != peers_.end() && it->second.failures == 0 && !it->second.busy &&
      it->second.queue.empty())
    peers_.erase(it);
  // Next reaches Dispatch only when this peer has a check ready at once; the other ready peers
  // depend on this call.
  Dispatch();
}

void PasswordCheck::Prune() {
  if (known_good_.size() >= kMaxPeers) {
    auto oldest = known_good_.begin();
    for (auto it = known_good_.begin(); it != known_good_.end(); ++it)
      if (it->second < oldest->second) oldest = it;
    known_good_.erase(oldest);
  }
  if (peers_.size() < kMaxPeers) return;
  const Clock::time_point now = Clock::now();
  auto idle = [](const Peer& p) { return !p.busy && p.queue.empty(); };
  for (auto it = peers_.begin(); it != peers_.end();) {
    bool quiet = idle(it->second) &&
                 now - it->second.last_failure > std::chrono::milliseconds(kForgetAfterMs);
    it = quiet ? peers_.erase(it) : std::next(it);
  }
  while (peers_.size() >= kMaxPeers) {
    // Peers that never failed carry the default time and go first. Busy ones are passed over,
    // since a timer, ready_ or the worker still refers to them.
    auto oldest = peers_.end();
    for (auto it = peers_.begin(); it != peers_.end(); ++it)
      if (idle(it->second) &&
          (oldest == peers_.end() || it->second.last_failure < oldest->second.last_failure))
        oldest = it;
    if (oldest == peers_.end()) break;  // every one has a check under way
    peers_.erase(oldest);
  }
}

}  // namespace grail
