#pragma once
// The listeners of a DDE server: a Unix socket for a local service, a TCP port for the shares.
// Both hand over each accepted connection as a raw descriptor, so the server can look at the
// peer and refuse it before anything is built for it.
//
// A failed accept (no descriptors or memory left) never closes a listener: it stops accepting,
// says so through NOTE, tries again every kAcceptRetryMs, and says so when it accepts again.
// Connections that arrive meanwhile wait in the system's queue.

#include <QObject>
#include <QTcpServer>
#include <filesystem>
#include <functional>
#include <string>

class QHostAddress;
class QSocketNotifier;
class QTimer;

namespace platform::dde {

inline constexpr int kAcceptRetryMs = 250;

using AcceptFn = std::function<void(int fd)>;
using NoteFn = std::function<void(const std::string& kind, const std::string& text)>;

// The Unix socket of one local service.
class LocalListener : public QObject {
 public:
  LocalListener(AcceptFn accept, NoteFn note, QObject* parent);
  // Stops listening and removes the socket file.
  ~LocalListener() override;

  // Listens on PATH (a stale socket file there must be gone already), mode 0600.
  bool Listen(const std::filesystem::path& path, std::string* error);

 private:
  void OnReadable();
  void Pause(int error);
  void Resume();

  AcceptFn accept_;
  NoteFn note_;
  int fd_ = -1;
  std::filesystem::path path_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* retry_ = nullptr;
  bool paused_ = false;
};

// The TCP port of the shares.
class TcpListener : public QTcpServer {
 public:
  TcpListener(AcceptFn accept, NoteFn note, QObject* parent);

 protected:
  void incomingConnection(qintptr fd) override;

 private:
  AcceptFn accept_;
  NoteFn note_;
  QTimer* retry_ = nullptr;
  bool paused_ = false;
};

}  // namespace platform::dde
