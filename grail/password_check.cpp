#include "grail/password_check.h"

#include <sodium.h>

#include <QTimer>
#include <algorithm>
#include <memory>

namespace grail {

namespace {

// The secret in one place that is wiped when the last user lets go of it.
using Secret = std::shared_ptr<std::string>;

Secret TakeSecret(std::string& password) {
  Secret secret(new std::string(password), [](std::string* s) {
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
  Secret secret = TakeSecret(password);
  const Clock::time_point now = Clock::now();
  Prune();
  Peer& p = peers_[peer];
  if (p.failures > 0 && now - p.last_failure > std::chrono::milliseconds(kForgetAfterMs) &&
      now >= p.next_turn)
    p = Peer{};
  Clock::time_point start = now;
  if (p.failures >= kFreeFailures) {
    const int doublings = std::min(p.failures - kFreeFailures, 16);
    const int delay = std::min(kFirstDelayMs << doublings, kMaxDelayMs);
    start = std::max(now, p.next_turn) + std::chrono::milliseconds(delay);
    p.next_turn = start;
  }
  auto run = [this, peer, hash = std::move(hash), secret, wanted = std::move(wanted),
              done = std::move(done)] {
    if (!wanted()) return;
    pool_.start([this, peer, hash, secret, done] {
      const bool ok = crypto_pwhash_str_verify(hash.c_str(), secret->data(), secret->size()) == 0;
      QMetaObject::invokeMethod(
          this,
          [this, peer, ok, done] {
            Finished(peer, ok);
            done(ok);
          },
          Qt::QueuedConnection);
    });
  };
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(start - now).count();
  if (wait <= 0)
    run();
  else
    QTimer::singleShot(static_cast<int>(wait), Qt::PreciseTimer, this, std::move(run));
}

void PasswordCheck::Finished(const std::string& peer, bool ok) {
  if (ok) {
    peers_.erase(peer);
    return;
  }
  Peer& p = peers_[peer];
  ++p.failures;
  p.last_failure = Clock::now();
}

void PasswordCheck::Prune() {
  if (peers_.size() < kMaxPeers) return;
  const Clock::time_point now = Clock::now();
  for (auto it = peers_.begin(); it != peers_.end();) {
    bool quiet = now - it->second.last_failure > std::chrono::milliseconds(kForgetAfterMs) &&
                 now >= it->second.next_turn;
    it = quiet ? peers_.erase(it) : std::next(it);
  }
  while (peers_.size() >= kMaxPeers) {
    auto oldest = std::min_element(peers_.begin(), peers_.end(), [](const auto& a, const auto& b) {
      return a.second.last_failure < b.second.last_failure;
    });
    peers_.erase(oldest);
  }
}

}  // namespace grail
