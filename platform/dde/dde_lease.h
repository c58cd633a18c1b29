#pragma once
// A live conversation of a DdeServer lent to another thread (ServerHandlers::RequestReply::
// Lend): that thread reads the socket, answers the requests in it and writes the answers
// itself, while the server's thread leaves the socket alone. So a program that answers on
// several threads serves the reads of many clients without its server's thread on their path.
//
// Only requests stay with the borrower. Anything else the client sends (a poke, an execute,
// its end, part of a frame, a bad frame), an answer the socket does not take at once, or the
// server wanting the conversation back (it ends it, or writes to it) ends the lease: the
// conversation goes back to the server's thread with what was read and not handled, and with
// what of an answer is still to go out first, as if it had never left. So a change is always
// made on the server's thread, after every request the client sent before it was answered, and
// the client's next request is read only after the change's answer went out.
//
// One lock keeps the socket to one thread at a time: the borrower holds it while it reads and
// answers; the server's thread takes it to take the conversation back, and so waits at most
// for the answer being made.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class QObject;

namespace platform::dde {

class Lease {
 public:
  // The answer to a request for ITEM in FORMAT: the data, or none to refuse.
  using AnswerFn =
      std::function<std::optional<std::string>(const std::string& item, const std::string& format)>;

  // The server's side: FD is the conversation's socket, TXID and FORMAT the request the lease
  // begins with. When the borrower ends the lease, BACK is called (from the borrower's thread,
  // under the lease's lock) to tell the server's thread, which then calls Recall.
  Lease(int fd, std::uint32_t txid, std::string format, std::function<void()> back);
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  // The borrower's side, from one thread.
  //
  // Writes the answer DATA (none: the refusal) to the request the lease began with. False
  // when the lease ended before (the server took the conversation back): nothing was written,
  // and the answer goes through the request's reply as usual.
  [[nodiscard]] bool Answer(const std::optional<std::string>& data);
  // Has EPOLL (an epoll descriptor of the borrower) watch the socket for reading, level
  // triggered, with KEY as the event's data; the lease takes it out again when it ends, before
  // the socket can close. False when the lease has ended.
  [[nodiscard]] bool Watch(int epoll, std::uint64_t key);
  // Reads what the socket holds and answers each whole request in it through ANSWER. True
  // while the lease goes on; false once it has ended (now or before): the conversation is the
  // server's again and the borrower forgets it.
  [[nodiscard]] bool Serve(const AnswerFn& answer);
  // Gives the conversation back (the borrower stops).
  void End();
  bool Ended();

  // The server's side: ends the lease (waiting while the borrower answers a request) and
  // takes what it holds. After it the borrower never touches the socket again.
  struct Back {
    bool answered = false;  // the first request was answered (else its reply is still due)
    std::string read;       // bytes read from the client and not handled
    std::string unsent;     // of an answer, what the socket did not take
  };
  Back Recall();

 private:
  // Under the lock.
  void EndLocked(bool tell);
  bool Send(std::uint32_t txid, const std::string& format, const std::optional<std::string>& data);

  std::mutex mutex_;
  const int fd_;
  const std::uint32_t txid_;
  const std::string format_;
  std::function<void()> back_;
  bool ended_ = false;
  bool answered_ = false;
  int epoll_ = -1;  // watching, until it ends
  std::string read_;
  std::string unsent_;
};

}  // namespace platform::dde
