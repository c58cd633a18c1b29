#include "grail/password_check.h"

#include <sodium.h>

#include <QTimer>
#include <algorithm>

namespace grail {

namespace {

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
}

PasswordCheck::~PasswordCheck() {
  pool_.clear();
  pool_.waitForDone();
}

void PasswordCheck::Check(const std::string& peer, std::string hash, std::string& password,
                          std::function<bool()> wanted, std::function<void(bool ok)> done) {
  std::shared_ptr<std::string> secret = TakeSecret(password);
  Prune();
  Peer& p = peers_[peer];
  if (!p.busy && p.queue.empty() && p.failures > 0 &&
      Clock::now() - p.last_failure > std::chrono::milliseconds(kForgetAfterMs))
    p = Peer{};
  p.queue.push_back(
      Pending{std::move(hash), std::move(secret), std::move(wanted), std::move(done)});
  Next(peer);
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
    const int doublings = std::min(p.failures - kFreeFailures, 16);
    delay = std::min(kFirstDelayMs << doublings, kMaxDelayMs);
  }
  auto run = [this, peer] {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    Peer& p = it->second;
    while (!p.queue.empty() && !p.queue.front().wanted()) p.queue.pop_front();
    if (p.queue.empty()) {
      p.busy = false;
      return;
    }
    Pending job = std::move(p.queue.front());
    p.queue.pop_front();
    pool_.start([this, peer, hash = std::move(job.hash), secret = std::move(job.secret),
                 done = std::move(job.done)] {
      const bool ok = crypto_pwhash_str_verify(hash.c_str(), secret->data(), secret->size()) == 0;
      QMetaObject::invokeMethod(
          this, [this, peer, ok, done] { Finished(peer, ok, done); }, Qt::QueuedConnection);
    });
  };
  if (delay <= 0)
    run();
  else
    QTimer::singleShot(delay, Qt::PreciseTimer, this, std::move(run));
}

void PasswordCheck::Finished(const std::string& peer, bool ok,
                             const std::function<void(bool ok)>& done) {
  Peer& p = peers_[peer];
  p.busy = false;
  if (ok) {
    p.failures = 0;
  } else {
    ++p.failures;
    p.last_failure = Clock::now();
  }
  done(ok);
  Next(peer);
  auto it = peers_.find(peer);
  if (it != peers_.end() && it->second.failures == 0 && !it->second.busy &&
      it->second.queue.empty())
    peers_.erase(it);
}

void PasswordCheck::Prune() {
  if (peers_.size() < kMaxPeers) return;
  const Clock::time_point now = Clock::now();
  auto idle = [](const Peer& p) { return !p.busy && p.queue.empty(); };
  for (auto it = peers_.begin(); it != peers_.end();) {
    bool quiet = idle(it->second) &&
                 now - it->second.last_failure > std::chrono::milliseconds(kForgetAfterMs);
    it = quiet ? peers_.erase(it) : std::next(it);
  }
  while (peers_.size() >= kMaxPeers) {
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
