#pragma once
// The listeners of a DDE server: a Unix socket for a local service, a TCP port for the shares.
// Both hand over each accepted connection as a raw descriptor, so the server can look at the
// peer and refuse it before anything is built for it.
//
// A failed accept (no descriptors or memory left) never closes a listener: every listener of
// the process stops accepting, says so through NOTE, and they try again every kAcceptRetryMs,
// and say so when they accept again. Connections that arrive meanwhile wait in the system's
// queue. While they accept, the listeners hold kReservedDescriptors in reserve; they give
// them back when they stop, so that the process keeps a few descriptors to go on with (its
// files, its log) while it waits, and they accept again only once the reserve and one
// descriptor more are to be had.

#include <QObject>
#include <QTcpServer>
#include <filesystem>
#include <functional>
#include <string>

class QSocketNotifier;

namespace platform::dde {

inline constexpr int kAcceptRetryMs = 250;
inline constexpr int kReservedDescriptors = 4;

using AcceptFn = std::function<void(int fd)>;
using NoteFn = std::function<void(const std::string& kind, const std::string& text)>;

// The Unix socket of one local service.
class LocalListener : public QObject {
 public:
  LocalListener(AcceptFn accept, NoteFn note, QObject* parent);
  // Stops listening and removes the socket file.
  ~LocalListener() override;

  // Listens on PATH (a stale socket file there must be gone already), mode 0600.
  [[nodiscard]] bool Listen(const std::filesystem::path& path, std::string* error);

  // For the listeners' pause (dde_listen.cpp).
  void Stop(const std::string& why);
  void Go();

 private:
  void OnReadable();

  AcceptFn accept_;
  NoteFn note_;
  int fd_ = -1;
  std::filesystem::path path_;
  QSocketNotifier* notifier_ = nullptr;
};

// The TCP port of the shares.
class TcpListener : public QTcpServer {
 public:
  TcpListener(AcceptFn accept, NoteFn note, QObject* parent);
  ~TcpListener() override;

  // Listens on ADDRESS, PORT (0: any free one); false, see errorString(), when it cannot.
  [[nodiscard]] bool Listen(const QHostAddress& address, quint16 port);

  // For the listeners' pause (dde_listen.cpp).
  void Stop(const std::string& why);
  void Go();

 protected:
  void incomingConnection(qintptr fd) override;

 private:
  AcceptFn accept_;
  NoteFn note_;
};

}  // namespace platform::dde
