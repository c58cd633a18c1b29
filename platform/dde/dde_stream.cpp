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
#include <cerrno>
#include <cstring>

namespace platform::dde {

void PrepareSocket(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int fd_flags = ::fcntl(fd, F_GETFD);
  if (fd_flags >= 0 && !(fd_flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, fd_flags | FD_CLOEXEC);
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
      (addr.ss_family == AF_INET || addr.ss_family == AF_INET6)) {
    // A request is one small write answered by the peer: it must leave at once.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
}

int ConnectUnixSocket(const std::string& path) {
  sockaddr_un addr{};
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
    errno = saved;
    return -1;
  }
  return fd;
}

Stream::Stream(int fd, std::size_t read_chunk, QObject* parent)
    : QObject(parent), fd_(fd), read_chunk_(read_chunk) {
  PrepareSocket(fd_);
  read_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(read_notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
  write_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
  write_notifier_->setEnabled(false);
  connect(write_notifier_, &QSocketNotifier::activated, this, [this] { OnWritable(); });
}

Stream::~Stream() {
  Close(0);
}

bool Stream::Send(std::string_view head, std::string_view data) {
  if (fd_ < 0 || ended_) return false;
  if (Unsent() == 0) {
    out_.clear();
    out_offset_ = 0;
    iovec iov[2] = {{const_cast<char*>(head.data()), head.size()},
                    {const_cast<char*>(data.data()), data.size()}};
    const std::size_t total = head.size() + data.size();
    std::size_t done = 0;
    while (done < total) {
      iovec* first = iov;
      int count = 2;
      if (done >= head.size()) {
        first = iov + 1;
        count = 1;
        iov[1].iov_base = const_cast<char*>(data.data()) + (done - head.size());
        iov[1].iov_len = data.size() - (done - head.size());
      } else {
        iov[0].iov_base = const_cast<char*>(head.data()) + done;
        iov[0].iov_len = head.size() - done;
      }
      msghdr msg{};
      msg.msg_iov = first;
      msg.msg_iovlen = static_cast<std::size_t>(count);
      const ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      Broken();
      return false;
    }
    if (done == total) return true;
    // The rest waits for room in the socket.
    if (done < head.size()) {
      out_.append(head.substr(done));
      out_.append(data);
    } else {
      out_.append(data.substr(done - head.size()));
    }
    write_notifier_->setEnabled(true);
    return true;
  }
  out_.append(head);
  out_.append(data);
  return true;
}

bool Stream::WriteOut() {
  while (Unsent() > 0) {
    const ssize_t n =
        ::send(fd_, out_.data() + out_offset_, out_.size() - out_offset_, MSG_NOSIGNAL);
    if (n > 0) {
      out_offset_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
  out_.clear();
  out_offset_ = 0;
  return true;
}

void Stream::OnWritable() {
  if (fd_ < 0) return;
  if (!WriteOut()) return Broken();
  if (Unsent() == 0) write_notifier_->setEnabled(false);
}

void Stream::SetReading(bool on) {
  reading_ = on;
  if (read_notifier_ && !ended_) read_notifier_->setEnabled(on);
}

void Stream::ReadNow() {
  if (fd_ >= 0 && reading_ && !ended_) OnReadable();
}

void Stream::OnReadable() {
  if (fd_ < 0 || in_callback_ || ended_) return;
  bool got = false;
  while (true) {
    std::size_t room = 0;
    char* at = decoder_.Space(read_chunk_, &room);
    const ssize_t n = ::read(fd_, at, room);
    if (n > 0) {
      decoder_.Commit(static_cast<std::size_t>(n));
      got = true;
      // A full read may have left more behind; a short one took all there was.
      if (static_cast<std::size_t>(n) == room) continue;
      break;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // End of stream, or a failed socket: told once the bytes before it are taken.
    ended_ = true;
    read_notifier_->setEnabled(false);
    write_notifier_->setEnabled(false);
    break;
  }
  QPointer guard(this);
  in_callback_ = true;
  if (got && on_bytes) on_bytes();
  if (!guard) return;
  in_callback_ = false;
  if (ended_ && fd_ >= 0) TellClosed();
}

void Stream::TellClosed() {
  if (told_) return;
  told_ = true;
  if (on_closed) on_closed();
}

void Stream::Broken() {
  ended_ = true;
  read_notifier_->setEnabled(false);
  write_notifier_->setEnabled(false);
  if (!in_callback_) TellClosed();  // else the read handler tells when it is done
}

void Stream::Close(int wait_ms) {
  if (fd_ < 0) return;
  if (Unsent() > 0 && wait_ms > 0 && !ended_) {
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
  ended_ = told_ = true;
  out_.clear();
  out_offset_ = 0;
}

}  // namespace platform::dde
