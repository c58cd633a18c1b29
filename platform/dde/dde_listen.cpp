#include "platform/dde/dde_listen.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>

namespace platform::dde {

namespace {

// Room in the system's queue for clients that arrive while the loop is busy.
constexpr int kBacklog = 128;

std::string RetryText() {
  return "; trying again every " + std::to_string(kAcceptRetryMs) + " ms";
}

}  // namespace

LocalListener::LocalListener(AcceptFn accept, NoteFn note, QObject* parent)
    : QObject(parent), accept_(std::move(accept)), note_(std::move(note)) {}

LocalListener::~LocalListener() {
  if (fd_ < 0) return;
  delete notifier_;
  ::close(fd_);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

bool LocalListener::Listen(const std::filesystem::path& path, std::string* error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string name = path.string();
  if (name.size() >= sizeof addr.sun_path) {
    *error = "socket path too long: " + name;
    return false;
  }
  std::memcpy(addr.sun_path, name.c_str(), name.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(name.c_str(), 0600) != 0 || ::listen(fd, kBacklog) != 0) {
    *error = "cannot listen on " + name + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
  retry_ = new QTimer(this);
  retry_->setInterval(kAcceptRetryMs);
  connect(retry_, &QTimer::timeout, this, [this] { OnReadable(); });
  return true;
}

void LocalListener::OnReadable() {
  // A bounded batch, so one busy listener cannot starve the rest of the loop.
  for (int i = 0; i < kBacklog; ++i) {
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      if (paused_) Resume();
      accept_(fd);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (paused_) Resume();
      return;
    }
    return Pause(errno);
  }
}

void LocalListener::Pause(int error) {
  if (paused_) return;
  paused_ = true;
  notifier_->setEnabled(false);
  retry_->start();
  note_("accept-paused " + path_.string(), "cannot accept connections on " + path_.string() + ": " +
                                               std::strerror(error) + RetryText());
}

void LocalListener::Resume() {
  paused_ = false;
  retry_->stop();
  notifier_->setEnabled(true);
  note_("accept-resumed " + path_.string(),
        "accepting connections on " + path_.string() + " again");
}

TcpListener::TcpListener(AcceptFn accept, NoteFn note, QObject* parent)
    : QTcpServer(parent), accept_(std::move(accept)), note_(std::move(note)) {
  retry_ = new QTimer(this);
  retry_->setInterval(kAcceptRetryMs);
  retry_->setSingleShot(true);
  // Qt pauses accepting by itself after a failed accept; take it up again a little later.
  connect(retry_, &QTimer::timeout, this, [this] { resumeAccepting(); });
  connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
    if (!paused_)
      note_("accept-paused tcp", "cannot accept connections on port " +
                                     std::to_string(serverPort()) + ": " +
                                     errorString().toStdString() + RetryText());
    paused_ = true;
    retry_->start();
  });
}

void TcpListener::incomingConnection(qintptr fd) {
  if (paused_) {
    paused_ = false;
    note_("accept-resumed tcp",
          "accepting connections on port " + std::to_string(serverPort()) + " again");
  }
  accept_(static_cast<int>(fd));
}

}  // namespace platform::dde
