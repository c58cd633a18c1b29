#include "platform/dde/dde_lease.h"

#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string_view>

#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_stream.h"

namespace platform::dde {

namespace {

using wire::Type;

// Bytes read at a time, and at most before the requests read are answered: a client that
// sends ahead cannot make a borrower hold more than this of it.
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::size_t kMostRead = 4 * kReadChunk;

}  // namespace

Lease::Lease(int fd, std::uint32_t txid, std::string format, std::function<void()> back)
    : fd_(fd), txid_(txid), format_(std::move(format)), back_(std::move(back)) {}

bool Lease::Send(std::uint32_t txid, const std::string& format,
                 const std::optional<std::string>& data) {
  // The frame the server's thread writes.
  const wire::AnswerFrame frame = wire::EncodeAnswer(txid, format, data);
  bool broken = false;  // the server's thread finds out when it reads
  const std::size_t done = SendHeadAndData(fd_, frame.head, frame.body, &broken);
  if (done == frame.head.size() + frame.body.size()) return true;
  AppendUnsent(unsent_, frame.head, frame.body, done);
  return false;
}

bool Lease::Answer(const std::optional<std::string>& data) {
  std::lock_guard lock(mutex_);
  if (ended_ || answered_) return false;
  answered_ = true;
  if (!Send(txid_, format_, data)) EndLocked(true);
  return true;
}

bool Lease::Watch(int epoll, std::uint64_t key) {
  std::lock_guard lock(mutex_);
  if (ended_ || epoll_ >= 0) return false;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.u64 = key;
  if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd_, &ev) != 0) {
    EndLocked(true);
    return false;
  }
  epoll_ = epoll;
  return true;
}

bool Lease::Serve(const AnswerFn& answer) {
  std::lock_guard lock(mutex_);
  if (ended_) return false;
  bool end = false;  // the end of the stream, or a failed socket
  char chunk[kReadChunk];
  while (read_.size() < kMostRead) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      read_.append(chunk, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < kReadChunk) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    end = true;
    break;
  }
  // Whole requests, one after the other; the first thing that is not one stays for the
  // server's thread, with everything after it.
  std::size_t at = 0;
  bool sent = true;
  while (sent && read_.size() - at >= 5) {
    const std::uint32_t length = wire::FrameLength(read_.data() + at);
    if (length == 0 || length > wire::kMaxFrameLength || read_.size() - at - 4 < length) break;
    if (static_cast<Type>(read_[at + 4]) != Type::kRequest) break;
    wire::Message msg;
    std::string error;
    if (!wire::DecodeBody(std::string_view(read_).substr(at + 4, length), &msg, &error)) break;
    at += 4 + length;
    sent = Send(msg.txid, msg.format, answer(msg.item, msg.format));
  }
  read_.erase(0, at);
  if (end || !sent || !read_.empty()) {
    EndLocked(true);
    return false;
  }
  return true;
}

void Lease::End() {
  std::lock_guard lock(mutex_);
  if (!ended_) EndLocked(true);
}

bool Lease::Ended() {
  std::lock_guard lock(mutex_);
  return ended_;
}

Lease::Back Lease::Recall() {
  std::lock_guard lock(mutex_);
  if (!ended_) EndLocked(false);
  Back back;
  back.answered = answered_;
  back.read = std::move(read_);
  back.unsent = std::move(unsent_);
  read_.clear();
  unsent_.clear();
  return back;
}

void Lease::EndLocked(bool tell) {
  ended_ = true;
  if (epoll_ >= 0) {
    // Now, while the socket is surely this conversation's: once the server's thread has it
    // back it may close it, and its number may come again for another.
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd_, nullptr);
    epoll_ = -1;
  }
  if (tell && back_) back_();
  back_ = nullptr;
}

}  // namespace platform::dde
