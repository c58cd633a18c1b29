#include "platform/dde/dde_listen.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <set>

namespace platform::dde {

namespace {

// Room in the system's queue for clients that arrive while the loop is busy.
constexpr int kBacklog = 128;

// Every listener of the process, and the reserve they hold while they accept.
struct Listeners {
  std::set<LocalListener*> local;
  std::set<TcpListener*> tcp;
  int reserve[kReservedDescriptors] = {-1, -1, -1, -1};
  bool stopped = false;
  QPointer<QTimer> retry;  // goes with the application object
};

Listeners& All() {
  static Listeners all;
  return all;
}

void GiveBackReserve() {
  for (int& fd : All().reserve) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// Takes the reserve and sees one descriptor more to be had; false (holding nothing) when not.
bool TakeReserve() {
  for (int& fd : All().reserve) {
    if (fd < 0) fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      GiveBackReserve();
      return false;
    }
  }
  int spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (spare < 0) {
    GiveBackReserve();
    return false;
  }
  ::close(spare);
  return true;
}

void GoAll() {
  Listeners& all = All();
  if (!all.stopped || !TakeReserve()) return;
  all.stopped = false;
  all.retry->stop();
  auto local = all.local;
  auto tcp = all.tcp;
  // A listener that meets a full table again at once stops them all again.
  for (LocalListener* l : local)
    if (!all.stopped) l->Go();
  for (TcpListener* t : tcp)
    if (!all.stopped) t->Go();
}

// A listener joins: it accepts, or waits with the others while they are stopped.
bool Join() {
  Listeners& all = All();
  if (!all.stopped) TakeReserve();
  return !all.stopped;
}

// The last listener gone, the reserve and the pause go with it.
void Leave() {
  Listeners& all = All();
  if (!all.local.empty() || !all.tcp.empty()) return;
  GiveBackReserve();
  all.stopped = false;
  if (all.retry) all.retry->stop();
}

// Accepting failed for WHY: every listener stops, the reserve goes back to the process.
void StopAll(const std::string& why) {
  Listeners& all = All();
  if (all.stopped) return;
  GiveBackReserve();
  all.stopped = true;
  if (!all.retry && QCoreApplication::instance()) {
    all.retry = new QTimer(QCoreApplication::instance());
    all.retry->setInterval(kAcceptRetryMs);
    QObject::connect(all.retry, &QTimer::timeout, [] { GoAll(); });
  }
  if (all.retry) all.retry->start();
  const std::string text = why + "; trying again every " + std::to_string(kAcceptRetryMs) + " ms";
  for (LocalListener* l : all.local) l->Stop(text);
  for (TcpListener* t : all.tcp) t->Stop(text);
}

}  // namespace

LocalListener::LocalListener(AcceptFn accept, NoteFn note, QObject* parent)
    : QObject(parent), accept_(std::move(accept)), note_(std::move(note)) {}

LocalListener::~LocalListener() {
  All().local.erase(this);
  Leave();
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
  All().local.insert(this);
  if (!Join()) notifier_->setEnabled(false);
  return true;
}

void LocalListener::OnReadable() {
  // A bounded batch, so one busy listener cannot starve the rest of the loop.
  for (int i = 0; i < kBacklog && !All().stopped; ++i) {
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      accept_(fd);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    return StopAll(std::strerror(errno));
  }
}

void LocalListener::Stop(const std::string& why) {
  notifier_->setEnabled(false);
  note_("accept-paused " + path_.string(),
        "cannot accept connections on " + path_.string() + ": " + why);
}

void LocalListener::Go() {
  notifier_->setEnabled(true);
  note_("accept-resumed " + path_.string(),
        "accepting connections on " + path_.string() + " again");
  OnReadable();
}

TcpListener::TcpListener(AcceptFn accept, NoteFn note, QObject* parent)
    : QTcpServer(parent), accept_(std::move(accept)), note_(std::move(note)) {
  // Qt pauses this listener by itself after a failed accept; the others follow.
  connect(this, &QTcpServer::acceptError, this,
          [this](QAbstractSocket::SocketError) { StopAll(errorString().toStdString()); });
}

bool TcpListener::Listen(const QHostAddress& address, quint16 port) {
  if (!listen(address, port)) return false;
  All().tcp.insert(this);
  if (!Join()) pauseAccepting();
  return true;
}

TcpListener::~TcpListener() {
  All().tcp.erase(this);
  Leave();
}

void TcpListener::Stop(const std::string& why) {
  pauseAccepting();
  note_("accept-paused tcp",
        "cannot accept connections on port " + std::to_string(serverPort()) + ": " + why);
}

void TcpListener::Go() {
  resumeAccepting();
  note_("accept-resumed tcp",
        "accepting connections on port " + std::to_string(serverPort()) + " again");
}

void TcpListener::incomingConnection(qintptr fd) {
  accept_(static_cast<int>(fd));
}

}  // namespace platform::dde
