/*
 * Runs requests on worker threads, each looping over its own epoll set with its own store
 * connection and password gate. Ask and Lend queue a job through Give, which wakes the chosen
 * worker by eventfd; that worker's Run passes the job to Take, which answers it and either sends
 * the result or queues it back to the pool's thread. A job with a lease can leave its conversation
 * in the worker's lent map, and Run then serves it straight from socket events. The mutex guards
 * the job queue and the stop flag, the counters are atomic, and lent belongs to the worker's
 * thread until it is joined.
 */
#include "grail/readers.h"

#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "grail/reply.h"
#include "platform/dde/dde_lease.h"
#include "platform/dde/dde_server.h"

namespace grail {

bool Gate::Read(bool force, std::string* error) {
  std::optional<uint32_t> version = store_.DataVersion();
  // A missing version must not count as a match: two empty optionals compare equal, so without
  // this test a failed version query could keep an old hash in use.
  if (!force && known_ && version && version_ == version) return true;
  bool failed = false;
  std::optional<std::string> hash = store_.PasswordHash(&failed);
  if (failed) {
    if (error) *error = store_.LastError();
    // From here Admits refuses everyone, until a later read succeeds.
    known_ = false;
    return false;
  }
  known_ = true;
  hash_ = std::move(hash);
  version_ = store_.DataVersion();  // as of that read
  return true;
}

bool Gate::Admits(const Admission& a) const {
  if (!known_) return false;
  if (!hash_) return true;
  return a.admitted && a.under == *hash_;
}

std::optional<std::string> Gate::Ask(const Admission& a, const Item& item, std::string* error) {
  if (!AdmitsToAsk(a, error)) return std::nullopt;
  Reply answer = Answer(store_, item);
  if (!answer) {
    if (error) *error = answer.error();
    return std::nullopt;
  }
  // The password may have changed while the answer was being read. With the version unchanged this
  // costs no password read; otherwise the admission is judged on the new hash and a refused answer
  // is dropped, with the error left empty.
  if (!Read(false, error) || !Admits(a)) return std::nullopt;
  return std::move(*answer);
}

int ReaderPool::DefaultThreads() {
  // The processors this process may run on (taskset, a cgroup's cpuset), not all the machine
  // has: readers on the serving thread's one processor never run beside it, and each request
  // handed to them costs two wake-ups and a recv more than answering it there.
  int n = static_cast<int>(std::thread::hardware_concurrency());
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) n = CPU_COUNT(&allowed);
  // Zero also covers an unknown processor count when the affinity call fails. Otherwise 2 gives 2,
  // 6 gives 6 and 32 gives 8.
  if (n <= 1) return 0;
  return std::clamp(n, 2, 8);
}

ReaderPool::ReaderPool(const std::filesystem::path& db, int threads, Log log)
    : log_(std::move(log)) {
  for (int i = 0; i < threads; ++i) {
    auto w = std::make_unique<Worker>();
    std::string error;
    w->store = Store::Open(db, &error);
    if (!w->store) {
      error_ = error;
      break;
    }
    w->gate = std::make_unique<Gate>(*w->store);
    w->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    w->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;  // the wake-up; conversations count from 1
    if (w->epoll < 0 || w->wake < 0 || ::epoll_ctl(w->epoll, EPOLL_CTL_ADD, w->wake, &ev) != 0) {
      error_ = std::string("cannot make a reader's event loop: ") + std::strerror(errno);
      // The half-made worker is kept so that the clean-up below closes whichever descriptor was
      // opened.
      workers_.push_back(std::move(w));
      break;
    }
    workers_.push_back(std::move(w));
  }
  if (!error_.empty()) {
    for (auto& w : workers_) {
      if (w->epoll >= 0) ::close(w->epoll);
      if (w->wake >= 0) ::close(w->wake);
    }
    workers_.clear();
    return;
  }
  // Threads start only once every worker is complete, so the failure path above has none to join.
  for (auto& w : workers_) w->thread = std::thread([this, worker = w.get()] { Run(*worker); });
}

ReaderPool::~ReaderPool() {
  // All workers are told to stop before the first join, so their last requests finish side by
  // side. Jobs still queued are dropped without their done being called.
  for (auto& w : workers_) {
    {
      std::lock_guard lock(w->mutex);
      w->stopping = true;
      w->jobs.clear();
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(w->wake, &one, sizeof one);
  }
  for (auto& w : workers_) {
    if (w->thread.joinable()) w->thread.join();
    for (auto& [key, lent] : w->lent) lent.lease->End();
    ::close(w->epoll);
    ::close(w->wake);
  }
  // home_ goes with the pool, and with it every answer not yet delivered.
}

// Needs at least one worker. The loads are read without a lock, so the choice is a good guess, not
// exact; on a tie the earlier worker wins: loads 3, 1, 1 pick the second.
void ReaderPool::Give(Job job) {
  // To the worker with the least to do.
  Worker* to = workers_.front().get();
  for (auto& w : workers_)
    if (w->load.load(std::memory_order_relaxed) < to->load.load(std::memory_order_relaxed))
      to = w.get();
  // Counted before the job is queued, so the worker cannot take the count down first.
  in_flight_.fetch_add(1, std::memory_order_relaxed);
  to->load.fetch_add(1, std::memory_order_relaxed);
  bool first = false;
  {
    std::lock_guard lock(to->mutex);
    first = to->jobs.empty();
    to->jobs.push_back(std::move(job));
  }
  // The worker empties the whole queue at once, so a job already waiting means that whoever queued
  // the first one writes the wake-up.
  if (!first) return;  // told already
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(to->wake, &one, sizeof one);
}

void ReaderPool::Ask(Admission a, Item item, Done done, SendNow send_now) {
  Give(Job{std::move(a), item, std::move(done), std::move(send_now), nullptr});
}

void ReaderPool::Lend(Admission a, Item item, Done done,
                      std::shared_ptr<platform::dde::Lease> lease) {
  Give(Job{std::move(a), item, std::move(done), {}, std::move(lease)});
}

std::optional<std::string> ReaderPool::Answer(Worker& w, const Admission& a, const Item& item) {
  std::string error;
  std::optional<std::string> answer = w.gate->Ask(a, item, &error);
  if (!error.empty() && log_) log_("database: " + error);
  return answer;
}

void ReaderPool::Take(Worker& w, Job job) {
  std::optional<std::string> answer = Answer(w, job.admission, job.item);
  bool sent = false;
  if (job.lease) {
    sent = job.lease->Answer(answer);
    const uint64_t key = w.next_key++;
    if (sent && job.lease->Watch(w.epoll, key)) {
      w.lent.emplace(key, Lent{std::move(job.lease), std::move(job.admission)});
      // The conversation's own unit of load; the job's unit comes off below, so a worker with just
      // this job goes from 1 to 2 and back to 1.
      w.load.fetch_add(1, std::memory_order_relaxed);
      leases_.fetch_add(1, std::memory_order_relaxed);
    }
  } else {
    sent = job.send_now && job.send_now(answer);
  }
  in_flight_.fetch_sub(1, std::memory_order_relaxed);
  w.load.fetch_sub(1, std::memory_order_relaxed);
  if (sent) return;
  QMetaObject::invokeMethod(
      &home_,
      [done = std::move(job.done), answer = std::move(answer)]() mutable {
        done(std::move(answer));
      },
      Qt::QueuedConnection);
}

void ReaderPool::Sweep(Worker& w) {
  for (auto it = w.lent.begin(); it != w.lent.end();) {
    if (!it->second.lease->Ended()) {
      ++it;
      continue;
    }
    it = w.lent.erase(it);
    w.load.fetch_sub(1, std::memory_order_relaxed);
    leases_.fetch_sub(1, std::memory_order_relaxed);
  }
}

void ReaderPool::Run(Worker& w) {
  constexpr int kEvents = 64;
  constexpr auto kSweepEvery = std::chrono::seconds(1);
  epoll_event events[kEvents];
  auto swept = std::chrono::steady_clock::now();
  for (;;) {
    // Now and then a look for conversations the serving thread took back, which send
    // nothing here any more.
    const int n = ::epoll_wait(w.epoll, events, kEvents, w.lent.empty() ? -1 : 1000);
    // An interrupted wait leaves n at -1, so the event loop below runs zero times and the wait
    // starts again.
    if (n < 0 && errno != EINTR) {
      if (log_) log_(std::string("reader: cannot wait: ") + std::strerror(errno));
      return;
    }
    // Judged by the clock and not by the wait timing out, since a busy worker may never time out.
    if (const auto now = std::chrono::steady_clock::now(); now - swept >= kSweepEvery) {
      Sweep(w);
      swept = now;
    }
    for (int i = 0; i < n; ++i) {
      const uint64_t key = events[i].data.u64;
      if (key == 0) {
        uint64_t count = 0;
        // Reading resets the eventfd to zero and has to come before the swap. The other way round,
        // it could swallow the wake-up of a job queued just after the swap, which would then sit
        // unnoticed.
        [[maybe_unused]] ssize_t r = ::read(w.wake, &count, sizeof count);
        std::deque<Job> jobs;
        {
          std::lock_guard lock(w.mutex);
          // Conversations still held stay in lent; the destructor ends their leases after the
          // join.
          if (w.stopping) return;
          jobs.swap(w.jobs);
        }
        Sweep(w);
        for (Job& job : jobs) Take(w, std::move(job));
        continue;
      }
      auto it = w.lent.find(key);
      // Keys only count up and are not reused, so a stale event cannot reach another conversation.
      if (it == w.lent.end()) continue;  // ended earlier in this round
      Lent& lent = it->second;
      const bool on = lent.lease->Serve([&](const std::string& item, const std::string& format) {
        const std::optional<Item> parsed = ParseRequest(item, format);
        if (!parsed) return std::optional<std::string>();
        return Answer(w, lent.admission, *parsed);
      });
      if (on) continue;
      w.lent.erase(it);
      w.load.fetch_sub(1, std::memory_order_relaxed);
      leases_.fetch_sub(1, std::memory_order_relaxed);
    }
  }
}

}  // namespace grail
