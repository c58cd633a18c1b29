#include "platform/ui/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/home/platform_home.h"

namespace platform::ui {

namespace fs = std::filesystem;

namespace {

constexpr const char kRaise[] = "raise\n";

std::string SafeName(std::string_view name) {
  std::string out;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_';
    out.push_back(ok ? c : '_');
  }
  return out.empty() ? "program" : out;
}

bool MakePrivateDir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return false;
  return ::chmod(dir.c_str(), 0700) == 0;
}

// A socket path must fit sockaddr_un; a deep home gets a short private directory instead,
// named after the home so that every process of that home finds the same one.
fs::path ChooseSocketPath(const fs::path& run_dir, const std::string& name) {
  fs::path near = run_dir / (name + ".sock");
  if (near.native().size() < sizeof(sockaddr_un{}.sun_path) - 1) return near;
  std::uint32_t hash = 2166136261u;
  for (char c : run_dir.native()) hash = (hash ^ std::uint8_t(c)) * 16777619u;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path("/tmp");
  fs::path dir = base / ("zel-" + std::to_string(::getuid()));
  // A directory that is not ours and private (someone else made it first) is not used: the
  // long path then simply fails to listen, and the lock alone keeps the one instance.
  if (!MakePrivateDir(dir)) return near;
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%08x-", hash);
  return dir / (prefix + name.substr(0, 40) + ".sock");
}

}  // namespace

SingleInstance::SingleInstance(std::string_view name, QObject* parent) : QObject(parent) {
  const std::string safe = SafeName(name);
  const fs::path run_dir = platform::PlatformHome() / "run";
  MakePrivateDir(run_dir);
  lock_path_ = run_dir / (safe + ".lock");
  socket_path_ = ChooseSocketPath(run_dir, safe);
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();  // removes the socket file
  // The lock file stays: removing it would let a starting process lock a file that is gone.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

SingleInstance::Claim SingleInstance::Acquire(bool ask_to_raise) {
  if (lock_fd_ >= 0) return Claim::kFirst;
  int fd = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "single instance: cannot open %s\n", lock_path_.c_str());
    return Claim::kFailed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    if (ask_to_raise) AskToRaise();
    return Claim::kAnotherRuns;
  }
  lock_fd_ = fd;
  // The pid is only for people looking at the file.
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    ssize_t written = ::write(fd, pid.data(), pid.size());
    (void)written;
  }
  if (!Listen())
    std::fprintf(stderr, "single instance: cannot listen on %s\n", socket_path_.c_str());
  return Claim::kFirst;
}

bool SingleInstance::Listen() {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Holding the lock means any socket left there belongs to an instance that is gone.
  QLocalServer::removeServer(QString::fromStdString(socket_path_.string()));
  if (!server_->listen(QString::fromStdString(socket_path_.string()))) return false;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (peer->readAll().contains("raise"))
          QMetaObject::invokeMethod(this, &SingleInstance::RaiseRequested, Qt::QueuedConnection);
      });
    }
  });
  return true;
}

bool SingleInstance::AskToRaise() {
  // The first instance may hold the lock and not listen yet: try for about two seconds.
  for (int attempt = 0; attempt < 20; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socket_path_.string()));
    if (socket.waitForConnected(100)) {
      socket.write(kRaise, sizeof kRaise - 1);
      bool sent = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return sent;
    }
    QThread::msleep(100);
  }
  return false;
}

bool RaiseMainWindow(QWidget* window) {
  if (!window || !window->isVisible()) return false;
  // Clearing only the minimised bit brings a maximised window back maximised.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->raise();
  window->activateWindow();
  return true;
}

}  // namespace platform::ui
