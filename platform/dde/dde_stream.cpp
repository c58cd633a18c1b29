/*
 * Carries framed bytes over one socket, plain or through TLS. The read notifier leads through
 * OnReadable to the owner's on_readable, which pulls bytes into decoder_ with ReadSome. Sends go
 * straight to the socket; what it does not take stays in out_ and leaves through OnWritable.
 * Answers may also be held in out_ to go out together. A failed socket is told to the owner either
 * by a read returning kEnd or by on_broken.
 */
#include "platform/dde/dde_stream.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform::dde {

void PrepareSocket(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int fd_flags = ::fcntl(fd, F_GETFD);
  if (fd_flags >= 0 && !(fd_flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, fd_flags | FD_CLOEXEC);
  // The address family tells TCP from Unix sockets; TCP_NODELAY means nothing to the latter.
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
      (addr.ss_family == AF_INET || addr.ss_family == AF_INET6)) {
    // A request is one small write answered by the peer: it must leave at once.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
}

// Gathers both parts in one sendmsg, so they need no joining copy. Returns how many bytes of head
// plus data were taken; fewer than the total with broken unset means the socket is full and the
// caller must keep the rest.
std::size_t SendHeadAndData(int fd, std::string_view head, std::string_view data, bool* broken) {
  *broken = false;
  const std::size_t total = head.size() + data.size();
  std::size_t done = 0;
  while (done < total) {
    iovec iov[2];
    int count = 0;
    if (done < head.size()) {
      iov[count++] = {const_cast<char*>(head.data()) + done, head.size() - done};
      if (!data.empty()) iov[count++] = {const_cast<char*>(data.data()), data.size()};
    } else {
      const std::size_t at = done - head.size();
      iov[count++] = {const_cast<char*>(data.data()) + at, data.size() - at};
    }
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = static_cast<std::size_t>(count);
    const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    *broken = true;
    break;
  }
  return done;
}

void AppendUnsent(std::string& out, std::string_view head, std::string_view data,
                  std::size_t done) {
  // DONE counts across both parts: with a head of 12 bytes and DONE 30, the data goes on from its
  // byte 18.
  if (done < head.size()) {
    out.append(head.substr(done));
    out.append(data);
  } else {
    out.append(data.substr(done - head.size()));
  }
}

int ConnectUnixSocket(const std::string& path) {
  sockaddr_un addr{};
  // The path must leave room for its terminating zero, which the copy below includes.
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int saved = errno;
    ::close(fd);
    // close may overwrite errno, and the caller needs the reason connect failed.
    errno = saved;
    return -1;
  }
  return fd;
}

Stream::Stream(int fd, QObject* parent) : QObject(parent), fd_(fd) {
  PrepareSocket(fd_);
  read_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(read_notifier_, &QSocketNotifier::activated, this, [this] { OnNotified(); });
  write_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
  write_notifier_->setEnabled(false);
  connect(write_notifier_, &QSocketNotifier::activated, this, [this] { OnWritable(); });
}

Stream::~Stream() {
  Close(0);
}

bool Stream::SendAnswer(std::string_view head, std::string_view data) {
  if (fd_ < 0 || broken_ || closing_) return false;
  // An answer is held only while another whole frame is already decoded, so that several answers
  // share one write. It is not held behind bytes already waiting for the write notifier, nor when
  // the total would pass kMostHeld.
  if (hold_sends_ && !securing_ && (held_ || Unsent() == 0) && decoder_.HasWholeFrame() &&
      Unsent() + head.size() + data.size() <= kMostHeld) {
    if (!held_) {
      out_.clear();
      out_offset_ = 0;
      held_ = true;
    }
    out_.append(head);
    out_.append(data);
    return true;
  }
  return Send(head, data);
}

bool Stream::Send(std::string_view head, std::string_view data) {
  if (fd_ < 0 || broken_ || closing_) return false;
  // Held answers were queued first, so this message joins them and all go out in order.
  if (held_) {
    out_.append(head);
    out_.append(data);
    return WriteHeld();
  }
  // Writing directly here would overtake the queued bytes, or put plain bytes into the middle of a
  // TLS handshake.
  if (Unsent() > 0 || securing_) {
    out_.append(head);
    out_.append(data);
    return true;
  }
  out_.clear();
  out_offset_ = 0;
  bool broken = false;
  const std::size_t done =
      tls_ ? tls_->Send(head, data, &broken) : SendHeadAndData(fd_, head, data, &broken);
  if (broken) {
    Broken();
    return false;
  }
  if (done == head.size() + data.size()) return true;
  // The rest waits for room in the socket.
  AppendUnsent(out_, head, data, done);
  write_notifier_->setEnabled(true);
  return true;
}

// Sends from out_offset_ on. True means the socket lives, even if it is full and bytes remain;
// false means it failed.
bool Stream::WriteOut() {
  while (Unsent() > 0) {
    const ssize_t n = tls_ ? tls_->SendSome(out_.data() + out_offset_, out_.size() - out_offset_)
                           : ::send(fd_, out_.data() + out_offset_, out_.size() - out_offset_,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      out_offset_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
  out_.clear();
  // Room for a few answers at a time is kept, not that of a large one.
  if (out_.capacity() > kMostHeld) out_.shrink_to_fit();
  out_offset_ = 0;
  return true;
}

bool Stream::WriteHeld() {
  if (!held_) return true;
  // Held bytes have no write notifier armed for them. From here on they count as ordinary unsent
  // bytes, so the notifier is enabled below if some remain.
  held_ = false;
  if (!WriteOut()) {
    Broken();
    return false;
  }
  // The rest waits for room in the socket.
  if (Unsent() > 0) write_notifier_->setEnabled(true);
  return true;
}

void Stream::HoldSends(bool on) {
  hold_sends_ = on;
  // Turning holding off releases what was kept, as no later send may come to push it out.
  if (!on && fd_ >= 0 && !broken_) (void)WriteHeld();
}

void Stream::OnWritable() {
  if (fd_ < 0) return;
  if (securing_) return DriveTls();
  const std::size_t before = Unsent();
  if (!WriteOut()) {
    if (closing_) return Close(0);
    return Broken();
  }
  if (Unsent() == 0) {
    write_notifier_->setEnabled(false);
    if (closing_) return Close(0);
  }
  // Told only when bytes really left, and as the last step, since the owner may act on the stream
  // in the callback.
  if (!closing_ && Unsent() < before && on_written) on_written();
}

void Stream::SetReading(bool on) {
  // The wish is kept even when the notifier cannot be changed now; ServeReadableNow obeys it too.
  reading_ = on;
  if (read_notifier_ && !broken_ && !closing_ && !securing_) read_notifier_->setEnabled(on);
}

Stream::Read Stream::ReadSome(std::size_t max, bool whole_frame) {
  if (waited_) {
    // Read already by ServeReadableNow, just before on_readable.
    const Read read = *waited_;
    waited_.reset();
    return read;
  }
  return ReadInto(max, whole_frame, MSG_DONTWAIT);
}

Stream::Read Stream::ReadInto(std::size_t max, bool whole_frame, int flags) {
  if (fd_ < 0 || broken_) {
    // The kEnd returned here tells the owner, so OnReadable must not report the same break again
    // through on_broken.
    broken_untold_ = false;
    return Read::kEnd;
  }
  if (securing_) return Read::kNothing;
  while (true) {
    std::size_t room = 0;
    char* at = decoder_.Space(max, &room, whole_frame);
    if (!whole_frame) room = std::min(room, max);
    const ssize_t n = tls_ ? tls_->Recv(at, room, flags) : ::recv(fd_, at, room, flags);
    if (n > 0) {
      decoder_.Commit(static_cast<std::size_t>(n));
      // A read that fills the room may have left more behind; a shorter one has emptied the socket
      // for now. With room for 4096 bytes, 4096 gives kMore and 300 gives kAll, which saves the
      // owner a further read.
      return static_cast<std::size_t>(n) == room ? Read::kMore : Read::kAll;
    }
    if (n < 0 && errno == EINTR) continue;
    // A waiting read whose SO_RCVTIMEO runs out ends here as well.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::kNothing;
    // End of stream, or a failed socket: told to the owner by this very result.
    broken_ = true;
    broken_untold_ = false;
    read_notifier_->setEnabled(false);
    write_notifier_->setEnabled(false);
    return Read::kEnd;
  }
}

// Makes the descriptor blocking so that a read can wait by itself. Ordinary reads and plain sends
// still do not wait, because they pass MSG_DONTWAIT on each call.
void Stream::UseWaitingReads(std::size_t max) {
  if (fd_ < 0) return;
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return;
  waiting_read_max_ = max;
}

// Waits up to TIMEOUT for input and serves it without a turn of the event loop. False when nothing
// came or the stream is in no state to read, which includes a call from inside on_readable.
bool Stream::ServeReadableNow(std::chrono::microseconds timeout) {
  if (fd_ < 0 || broken_ || closing_ || in_readable_ || !reading_ || securing_ ||
      timeout.count() <= 0)
    return false;
  if (waiting_read_max_ > 0) {
    // A blocking socket: one read that waits, rather than a poll and then the read.
    if (timeout != receive_timeout_) {
      // The option is set only when the timeout changes, sparing a system call per read. 2500
      // microseconds become 0 seconds and 2500 microseconds.
      const auto us = timeout.count();
      timeval tv{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
      if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return false;
      receive_timeout_ = timeout;
    }
    const Read read = ReadInto(waiting_read_max_, true, 0);
    if (read == Read::kNothing) return false;
    waited_ = read;
  } else {
    pollfd p{fd_, POLLIN, 0};
    // Rounded up, since 200 microseconds cut down to 0 ms would make poll return without waiting.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    if (::poll(&p, 1, static_cast<int>(ms)) <= 0) return false;
  }
  OnReadable();
  waited_.reset();
  return true;
}

void Stream::LingerAfterReads(std::chrono::microseconds linger, std::chrono::microseconds budget,
                              std::function<bool()> may_linger) {
  linger_ = linger;
  linger_budget_ = budget;
  may_linger_ = std::move(may_linger);
}

// After the notified read, keeps serving input that follows within linger_ each time. It stops at
// the first quiet wait, when may_linger_ says no, or when linger_budget_ is used up, so the event
// loop gets its turn.
void Stream::OnNotified() {
  if (securing_) return DriveTls();
  QPointer guard(this);
  OnReadable();
  if (!guard || linger_.count() <= 0 || waiting_read_max_ == 0 || !may_linger_) return;
  const auto end = std::chrono::steady_clock::now() + linger_budget_;
  while (guard && may_linger_() && std::chrono::steady_clock::now() < end) {
    if (!ServeReadableNow(linger_)) return;
  }
}

std::atomic<int>& ServersInProcess() {
  static std::atomic<int> count{0};
  return count;
}

std::atomic<int>& ClientsInProcess() {
  static std::atomic<int> count{0};
  return count;
}

void Stream::OnReadable() {
  // A waiting read that met the end has it in waited_: the owner must still be told.
  if (fd_ < 0 || in_readable_ || (broken_ && !waited_) || closing_) return;
  // The owner may delete the stream in its callback; no member may be touched after that.
  QPointer guard(this);
  in_readable_ = true;
  if (on_readable) on_readable();
  if (!guard) return;
  in_readable_ = false;
  // A write in there found the socket broken and the owner read no further to see it.
  if (broken_untold_ && fd_ >= 0 && !closing_) {
    broken_untold_ = false;
    // A copy: the owner may close the stream in there, which clears the callbacks.
    if (std::function<void()> told = on_broken) told();
  }
}

// Inside on_readable the news is put off: the owner may still meet it as kEnd from its next read,
// and otherwise OnReadable tells it afterwards.
void Stream::Broken() {
  broken_ = true;
  read_notifier_->setEnabled(false);
  write_notifier_->setEnabled(false);
  if (in_readable_) {
    broken_untold_ = true;
    return;
  }
  if (std::function<void()> told = on_broken) told();
}

Stream::Look Stream::LookAtSocket() const {
  if (fd_ < 0 || broken_) return Look::kClosed;
  pollfd p{fd_, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) <= 0) return Look::kNothing;
  // A hangup outranks unread bytes: a peer that sent something and then closed is reported as
  // kClosed.
  if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return Look::kClosed;
  return (p.revents & POLLIN) ? Look::kBytes : Look::kNothing;
}

void Stream::Close(int wait_ms) {
  if (fd_ < 0) return;
  held_ = false;  // kept answers are unsent bytes as any other
  if (Unsent() > 0 && wait_ms > 0 && !broken_) {
    QDeadlineTimer deadline(wait_ms);
    while (Unsent() > 0 && !deadline.hasExpired()) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0) break;
      if (!WriteOut()) break;
    }
  }
  // Perhaps inside a notifier's own signal: they go when control is back in the loop.
  for (QSocketNotifier* n : {read_notifier_, write_notifier_}) {
    n->setEnabled(false);
    n->deleteLater();
  }
  read_notifier_ = write_notifier_ = nullptr;
  ::close(fd_);
  fd_ = -1;
  broken_ = true;
  out_.clear();
  out_offset_ = 0;
  if (closing_) deleteLater();
}

void Stream::CloseSoon(int wait_ms, QObject* keeper) {
  if (fd_ < 0 || closing_) return;
  on_readable = on_broken = on_written = nullptr;
  if (!broken_) WriteHeld();
  // Set before Close, which deletes the stream only when this flag is on; until then OnWritable
  // closes as soon as the last byte has left.
  closing_ = true;
  setParent(keeper);
  read_notifier_->setEnabled(false);
  if (Unsent() == 0 || broken_) return Close(0);
  QTimer::singleShot(wait_ms, this, [this] { Close(0); });
}

}  // namespace platform::dde
