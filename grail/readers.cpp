#include "grail/readers.h"

#include <sched.h>

#include <QMetaObject>
#include <algorithm>

#include "grail/reply.h"

namespace grail {

bool Gate::Read(bool force, std::string* error) {
  std::optional<uint32_t> version = store_.DataVersion();
  if (!force && known_ && version && version_ == version) return true;
  bool failed = false;
  std::optional<std::string> hash = store_.PasswordHash(&failed);
  if (failed) {
    if (error) *error = store_.LastError();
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
    workers_.push_back(std::move(w));
  }
  if (!error_.empty()) {
    workers_.clear();
    return;
  }
  for (auto& w : workers_) w->thread = std::thread([this, worker = w.get()] { Run(*worker); });
}

ReaderPool::~ReaderPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  for (auto& w : workers_)
    if (w->thread.joinable()) w->thread.join();
  // home_ goes with the pool, and with it every answer not yet delivered.
}

void ReaderPool::Ask(Admission a, Item item, Done done, SendNow send_now) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{std::move(a), item, std::move(done), std::move(send_now)});
    in_flight_.fetch_add(1, std::memory_order_relaxed);
  }
  wake_.notify_one();
}

void ReaderPool::Run(Worker& w) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    std::string error;
    std::optional<std::string> answer = w.gate->Ask(job.admission, job.item, &error);
    if (!error.empty() && log_) log_("database: " + error);
    const bool sent = job.send_now && job.send_now(answer);
    in_flight_.fetch_sub(1, std::memory_order_relaxed);
    if (sent) continue;
    QMetaObject::invokeMethod(
        &home_,
        [done = std::move(job.done), answer = std::move(answer)]() mutable {
          done(std::move(answer));
        },
        Qt::QueuedConnection);
  }
}

}  // namespace grail
