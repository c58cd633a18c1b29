#include "platform/dde/dde_server.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_runtime.h"
#include "platform/dde/dde_socket.h"

namespace platform::dde {

namespace {

using wire::Message;
using wire::Type;

// A client that connects and never says hello is dropped after this.
constexpr int kHelloTimeoutMs = 10000;

ConvId NextConvId() {
  static ConvId next = 0;
  if (++next == 0) ++next;
  return next;
}

std::set<DdeServer::Impl*>& LiveServers() {
  static std::set<DdeServer::Impl*> servers;
  return servers;
}

// Local clients must be this user: the runtime directory keeps others out, and this keeps
// out whatever got past it.
bool PeerIsThisUser(qintptr fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

const std::string* FindTopic(const std::vector<std::string>& topics, const std::string& topic) {
  for (const std::string& t : topics)
    if (SameName(t, topic)) return &t;
  return nullptr;
}

}  // namespace

class ServerConnection;

class DdeServer::Impl : public QObject {
 public:
  struct Service {
    std::string name;
    std::vector<std::string> topics;
    QLocalServer* listener = nullptr;
    std::filesystem::path path;
  };
  struct Share {
    std::string share;
    std::string service;
    std::string topic;
  };

  explicit Impl(ServerHandlers h) : handlers(std::move(h)) { LiveServers().insert(this); }
  ~Impl() override;

  void Accept(QIODevice* dev, bool network, const std::string& service, std::string peer);
  void EndAll(bool notify);

  ServerHandlers handlers;
  std::map<std::string, Service> services;  // by folded name
  std::map<std::string, Share> shares;      // by folded share name
  QTcpServer* tcp = nullptr;
  std::set<ServerConnection*> connections;   // every open connection
  std::map<ConvId, ServerConnection*> live;  // accepted conversations
  std::string last_error;
};

class ServerConnection : public QObject {
 public:
  enum class State { kHello, kLive, kDead };

  ServerConnection(DdeServer::Impl* server, QIODevice* dev, bool network, std::string service,
                   std::string peer)
      : server_(server), dev_(dev), local_service_(std::move(service)) {
    dev_->setParent(this);
    info_.network = network;
    info_.peer = std::move(peer);
    connect(dev_, &QIODevice::readyRead, this, [this] { OnReadyRead(); });
    if (auto* local = qobject_cast<QLocalSocket*>(dev_))
      connect(local, &QLocalSocket::disconnected, this, [this] { Drain(); });
    else if (auto* tcp = qobject_cast<QTcpSocket*>(dev_))
      connect(tcp, &QTcpSocket::disconnected, this, [this] { Drain(); });
    QTimer::singleShot(kHelloTimeoutMs, this, [this] {
      if (state_ == State::kHello) End(false, false);
    });
    // Bytes may have come with the connection.
    QMetaObject::invokeMethod(
        this, [this] { OnReadyRead(); }, Qt::QueuedConnection);
  }

  const ConversationInfo& info() const { return info_; }
  State state() const { return state_; }

  bool Send(const std::string& frame) {
    if (state_ == State::kDead || frame.empty()) return false;
    bool ok = dev_->write(frame.data(), static_cast<qint64>(frame.size())) ==
              static_cast<qint64>(frame.size());
    // Out now, not when the read handler returns: the next handler may take long.
    FlushSocket(dev_);
    return ok;
  }

  // Ends the connection; SEND_TERMINATE tells a live client, NOTIFY tells the handler.
  void End(bool send_terminate, bool notify) {
    if (state_ == State::kDead) return;
    bool was_live = state_ == State::kLive;
    if (send_terminate && was_live) Send(wire::Encode(wire::MakeTerminate()));
    state_ = State::kDead;
    dev_->disconnect(this);
    AbortSocket(dev_);
    server_->connections.erase(this);
    if (was_live) server_->live.erase(info_.id);
    deleteLater();
    if (notify && was_live && server_->handlers.disconnect) server_->handlers.disconnect(info_);
  }

 private:
  void Drain() {
    OnReadyRead();
    End(false, true);  // a cut frame or a plain close: the client is gone either way
  }

  void OnReadyRead() {
    if (state_ == State::kDead) return;
    QByteArray bytes = dev_->readAll();
    decoder_.Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    Message msg;
    std::string error;
    while (state_ != State::kDead) {
      auto status = decoder_.Next(&msg, &error);
      if (status == wire::Decoder::Status::kNeedMore) return;
      if (status == wire::Decoder::Status::kError) return End(false, true);
      if (state_ == State::kHello)
        Hello(msg);
      else
        Handle(msg);
    }
  }

  void Hello(const Message& msg) {
    if (msg.type != Type::kConnect) return End(false, false);
    if (msg.version != wire::kProtocolVersion) return Refuse();
    if (info_.network) {
      auto share = server_->shares.find(FoldName(msg.topic));
      if (share == server_->shares.end()) return Refuse();
      info_.share = share->second.share;
      info_.service = share->second.service;
      info_.topic = share->second.topic;
      if (!server_->services.count(FoldName(info_.service))) return Refuse();
    } else {
      auto svc = server_->services.find(FoldName(local_service_));
      if (!SameName(msg.service, local_service_) || svc == server_->services.end()) return Refuse();
      info_.service = svc->second.name;
      if (svc->second.topics.empty()) {
        info_.topic = msg.topic;
      } else if (const std::string* t = FindTopic(svc->second.topics, msg.topic)) {
        info_.topic = *t;
      } else {
        return Refuse();
      }
    }
    info_.id = NextConvId();
    bool ok = !server_->handlers.connect || server_->handlers.connect(info_);
    if (state_ == State::kDead) return;
    if (!ok) return Refuse();
    state_ = State::kLive;
    server_->live[info_.id] = this;
    Send(wire::Encode(wire::MakeConnectAck()));
  }

  void Refuse() {
    Send(wire::Encode(wire::MakeConnectRefused()));
    End(false, false);
  }

  void Handle(Message& msg) {
    const ServerHandlers& h = server_->handlers;
    switch (msg.type) {
      case Type::kRequest: {
        std::optional<std::string> data;
        if (h.request) data = h.request(info_, msg.item, msg.format);
        if (state_ != State::kLive) return;
        // A reply that cannot go in one frame is refused rather than cut.
        if (data && data->size() <= wire::MaxDataSize(Type::kData, 0, msg.format.size())) {
          Send(wire::Encode(wire::MakeData(msg.txid, msg.format, std::move(*data))));
        } else {
          Send(wire::Encode(wire::MakeNack(msg.txid)));
        }
        return;
      }
      case Type::kPoke: {
        bool ok = h.poke && h.poke(info_, msg.item, msg.format, msg.data);
        if (state_ != State::kLive) return;
        Send(wire::Encode(ok ? wire::MakeAck(msg.txid) : wire::MakeNack(msg.txid)));
        return;
      }
      case Type::kExecute: {
        if (!msg.data.empty() && msg.data.back() == '\0') msg.data.pop_back();
        bool ok = h.execute && h.execute(info_, msg.data);
        if (state_ != State::kLive) return;
        Send(wire::Encode(ok ? wire::MakeAck(msg.txid) : wire::MakeNack(msg.txid)));
        return;
      }
      case Type::kTerminate:
        return End(false, true);
      default:  // a server's message, or a second hello: not a client we understand
        return End(false, true);
    }
  }

  DdeServer::Impl* server_;
  QIODevice* dev_;
  std::string local_service_;
  ConversationInfo info_;
  State state_ = State::kHello;
  wire::Decoder decoder_;
};

DdeServer::Impl::~Impl() {
  LiveServers().erase(this);
  EndAll(false);
  for (auto& [name, svc] : services) {
    svc.listener->close();
    std::error_code ec;
    std::filesystem::remove(svc.path, ec);
  }
}

void DdeServer::Impl::Accept(QIODevice* dev, bool network, const std::string& service,
                             std::string peer) {
  connections.insert(new ServerConnection(this, dev, network, service, std::move(peer)));
}

void DdeServer::Impl::EndAll(bool notify) {
  auto all = connections;
  for (ServerConnection* c : all) c->End(true, notify);
}

DdeServer::DdeServer(ServerHandlers handlers)
    : impl_(std::make_unique<Impl>(std::move(handlers))) {}

DdeServer::~DdeServer() = default;

bool DdeServer::RegisterService(const std::string& service,
                                const std::vector<std::string>& topics) {
  Impl& s = *impl_;
  if (service.empty() || service.size() > wire::kMaxNameLength) {
    s.last_error = "bad service name";
    return false;
  }
  for (const std::string& t : topics) {
    if (t.size() > wire::kMaxNameLength) {
      s.last_error = "bad topic name";
      return false;
    }
  }
  std::string key = FoldName(service);
  if (auto it = s.services.find(key); it != s.services.end()) {
    it->second.topics = topics;
    return true;
  }
  std::string error;
  auto path = LocalSocketPath(service, true, &error);
  if (!path) {
    s.last_error = error;
    return false;
  }
  QString qpath = QString::fromStdString(path->string());
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(*path, ec))) {
    QLocalSocket probe;
    probe.connectToServer(qpath);
    if (probe.waitForConnected(500)) {
      probe.abort();
      s.last_error = "service " + service + " is already served";
      return false;
    }
    QLocalServer::removeServer(qpath);  // left by a server that died
  }
  auto* listener = new QLocalServer(&s);
  if (!listener->listen(qpath)) {
    s.last_error =
        "cannot listen on " + path->string() + ": " + listener->errorString().toStdString();
    delete listener;
    return false;
  }
  ::chmod(path->c_str(), 0600);
  std::string name = service;
  QObject::connect(listener, &QLocalServer::newConnection, &s, [&s, listener, name] {
    while (QLocalSocket* sock = listener->nextPendingConnection()) {
      if (!PeerIsThisUser(sock->socketDescriptor())) {
        sock->abort();
        sock->deleteLater();
        continue;
      }
      s.Accept(sock, false, name, "local");
    }
  });
  s.services[key] = Impl::Service{service, topics, listener, *path};
  return true;
}

bool DdeServer::PublishShare(const std::string& share, const std::string& service,
                             const std::string& topic, const std::string& address,
                             std::uint16_t port) {
  Impl& s = *impl_;
  if (share.empty() || share.size() > wire::kMaxNameLength) {
    s.last_error = "bad share name";
    return false;
  }
  auto svc = s.services.find(FoldName(service));
  if (svc == s.services.end()) {
    s.last_error = "service " + service + " is not registered";
    return false;
  }
  std::string mapped_topic = topic;
  if (!svc->second.topics.empty()) {
    const std::string* t = FindTopic(svc->second.topics, topic);
    if (!t) {
      s.last_error = "topic " + topic + " is not served";
      return false;
    }
    mapped_topic = *t;
  }
  if (!s.tcp) {
    QHostAddress addr(QHostAddress::LocalHost);
    if (!address.empty() && !addr.setAddress(QString::fromStdString(address))) {
      s.last_error = "bad address " + address;
      return false;
    }
    auto* tcp = new QTcpServer(&s);
    std::uint16_t p = port ? port : NetworkPort();
    if (!tcp->listen(addr, p)) {
      s.last_error =
          "cannot listen on port " + std::to_string(p) + ": " + tcp->errorString().toStdString();
      delete tcp;
      return false;
    }
    QObject::connect(tcp, &QTcpServer::newConnection, &s, [&s, tcp] {
      while (QTcpSocket* sock = tcp->nextPendingConnection()) {
        std::string peer =
            sock->peerAddress().toString().toStdString() + ":" + std::to_string(sock->peerPort());
        s.Accept(sock, true, {}, peer);
      }
    });
    s.tcp = tcp;
  }
  s.shares[FoldName(share)] = Impl::Share{share, svc->second.name, mapped_topic};
  return true;
}

std::uint16_t DdeServer::ListeningPort() const {
  return impl_->tcp ? impl_->tcp->serverPort() : 0;
}

bool DdeServer::SendAdviseData(ConvId conv, const std::string& item, const std::string& format,
                               const std::string& data) {
  auto it = impl_->live.find(conv);
  if (it == impl_->live.end()) return false;
  return it->second->Send(wire::Encode(wire::MakeAdviseData(item, format, data)));
}

bool DdeServer::Disconnect(ConvId conv) {
  auto it = impl_->live.find(conv);
  if (it == impl_->live.end()) return false;
  it->second->End(true, true);
  return true;
}

void DdeServer::DisconnectAll() {
  impl_->EndAll(true);
}

std::vector<ConversationInfo> DdeServer::Conversations() const {
  std::vector<ConversationInfo> out;
  for (auto& [id, c] : impl_->live) out.push_back(c->info());
  return out;
}

const std::string& DdeServer::LastError() const {
  return impl_->last_error;
}

namespace {

int g_signal_pipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signal_pipe[0], &byte, 1);
  errno = saved;
}

}  // namespace

bool QuitOnTerminationSignals() {
  if (g_signal_pipe[0] >= 0) return true;
  if (!QCoreApplication::instance()) return false;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_pipe) != 0) return false;
  auto* notifier =
      new QSocketNotifier(g_signal_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char buf[16];
    [[maybe_unused]] ssize_t n = ::read(g_signal_pipe[1], buf, sizeof buf);
    auto servers = LiveServers();
    for (DdeServer::Impl* s : servers) s->EndAll(true);
    QCoreApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  return true;
}

}  // namespace platform::dde
