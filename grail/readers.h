#pragma once
// The readers of grail serve: requests answered on worker threads, each with a connection of
// its own to the base (WAL: readers see the last commit and never wait for the writer or each
// other), while the event loop's thread makes every change.
//
// Each worker is an event loop of its own (epoll). A conversation handed to it with a lease
// (platform/dde/dde_lease.h) stays with it: the worker reads the conversation's socket,
// answers its requests and writes the answers, with the serving thread off their path, until
// the client sends anything else (a change, its end) and the lease goes back. A request handed
// over alone (a TLS conversation) is answered and sent from the worker as well. A conversation
// has one request at a time answered (the DDE layer holds its next messages back until the
// answer is in, and a lease answers in turn), so its answers keep their order; requests of
// different conversations run side by side. Answers not written from the worker come back on
// the thread that made the pool.
#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "grail/item.h"
#include "grail/store.h"

namespace platform::dde {
class Lease;
}

namespace grail {

// What a conversation sent of the password: admitted under the stored hash it was checked
// against.
struct Admission {
  bool admitted = false;
  std::string under;
};

// One connection to the base and the password as it last read it there.
class Gate {
 public:
  explicit Gate(Store& store) : store_(store) {}

  // Reads the password of the base again when the base changed since it was read last (the
  // data version of the connection's latest transaction says so without asking the file), or
  // with FORCE. False when it cannot be read; a base that cannot tell whether it has a
  // password admits nobody. *ERROR, if given, gets the database's message.
  [[nodiscard]] bool Read(bool force, std::string* error = nullptr);
  // With a password set, only a conversation that sent it, this one and not one stored
  // before, may go on. Judged on the password as last read.
  bool Admits(const Admission& a) const;
  // Admission for a request: one the password as last read refuses gets a fresh look (the
  // password may have been cleared); one it admits is answered without asking the base about
  // its password.
  [[nodiscard]] bool AdmitsToAsk(const Admission& a, std::string* error = nullptr) {
    return Admits(a) || (Read(true, error) && Admits(a));
  }
  // The answer to ITEM for a conversation admitted as A; none when it is refused or there is
  // no data. One read transaction; a password set or changed meanwhile shows in its data
  // version, and then the admission is judged again before anything read goes out.
  [[nodiscard]] std::optional<std::string> Ask(const Admission& a, const Item& item,
                                               std::string* error);

  const std::optional<std::string>& hash() const { return hash_; }

 private:
  Store& store_;
  bool known_ = false;  // read, and nothing failed since
  std::optional<std::string> hash_;
  std::optional<uint32_t> version_;
};

class ReaderPool {
 public:
  using Done = std::function<void(std::optional<std::string> answer)>;
  // Sends the answer from the worker's thread; false: it did not, DONE gets it.
  using SendNow = std::function<bool(const std::optional<std::string>& answer)>;
  using Log = std::function<void(const std::string& line)>;

  // Opens THREADS connections to DB, one per worker. LOG gets a database failure of a worker
  // (from that worker's thread).
  ReaderPool(const std::filesystem::path& db, int threads, Log log);
  // Waits for the requests under way; answers nobody after, and gives every lease back.
  ~ReaderPool();
  ReaderPool(const ReaderPool&) = delete;
  ReaderPool& operator=(const ReaderPool&) = delete;

  // False (see error) when a connection or a worker's event loop could not be made.
  [[nodiscard]] bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int size() const { return static_cast<int>(workers_.size()); }
  // No request waits for a worker or runs, and no worker holds a conversation.
  bool Idle() const {
    return in_flight_.load(std::memory_order_relaxed) == 0 &&
           leases_.load(std::memory_order_relaxed) == 0;
  }

  // Answers ITEM for a conversation admitted as A on a worker, which gives the answer (none:
  // refused) to SEND_NOW; when that does not send it, DONE gets it on this thread, through its
  // event loop.
  void Ask(Admission a, Item item, Done done, SendNow send_now = {});
  // The same for a request whose conversation came with LEASE: the worker answers it through
  // the lease (DONE only when the lease ended before), then answers the conversation's next
  // requests on its own until the lease ends. A stays the conversation's admission
  // meanwhile: what changes it (the password command) ends the lease.
  void Lend(Admission a, Item item, Done done, std::shared_ptr<platform::dde::Lease> lease);

  // Worker threads for this process: one per processor it may run on, at least 2, at most 8;
  // none when it may run on one processor only.
  static int DefaultThreads();

 private:
  struct Job {
    Admission admission;
    Item item;
    Done done;
    SendNow send_now;
    std::shared_ptr<platform::dde::Lease> lease;
  };
  struct Lent {
    std::shared_ptr<platform::dde::Lease> lease;
    Admission admission;
  };
  struct Worker {
    std::unique_ptr<Store> store;
    std::unique_ptr<Gate> gate;
    std::thread thread;
    int epoll = -1;
    int wake = -1;  // an eventfd in epoll: jobs wait, or the pool stops
    std::mutex mutex;
    std::deque<Job> jobs;
    bool stopping = false;
    std::atomic<int> load{0};  // jobs waiting and conversations held
    // On the worker's thread: the conversations it holds, by the key of their epoll events.
    std::map<uint64_t, Lent> lent;
    uint64_t next_key = 1;
  };
  void Give(Job job);
  void Run(Worker& w);
  void Take(Worker& w, Job job);
  // Drops the conversations whose lease ended (taken back by the serving thread).
  void Sweep(Worker& w);
  std::optional<std::string> Answer(Worker& w, const Admission& a, const Item& item);

  Log log_;
  std::string error_;
  QObject home_;  // on the pool's thread: answers are delivered through it
  std::atomic<int> in_flight_{0};
  std::atomic<int> leases_{0};
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace grail
