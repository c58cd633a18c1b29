#include "platform/dde/dde_server.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_lease.h"
#include "platform/dde/dde_listen.h"
#include "platform/dde/dde_runtime.h"
#include "platform/dde/dde_stream.h"
#include "platform/dde/dde_tls.h"

namespace platform::dde {

namespace {

using wire::Message;
using wire::Type;

// A client that connects and never says hello is dropped after this.
constexpr int kHelloTimeoutMs = 10000;
// Bytes taken from a socket at a time: a conversation that is not being read leaves the rest
// in the system, not in this process.
constexpr std::size_t kReadChunk = 16 * 1024;
// See ServerLimits::wait_on_lone_client: how long one wait for the next request lasts (the
// kernel rounds it up to its clock tick), and how long the waits go on before the event loop
// has a turn.
constexpr std::chrono::microseconds kLoneClientWait{1000};
constexpr std::chrono::microseconds kLoneClientBudget{2000};
// A conversation asks alone beside other open ones while they are quiet (see IsLone), at most
// this many, and none of them asked within kOthersQuiet: one that asks again after that waits
// one such wait at most, as a new connection does.
constexpr std::size_t kLoneBesideAtMost = 8;
constexpr std::chrono::milliseconds kOthersQuiet{200};
// How long the last frames of a conversation that ends have to leave.
constexpr int kGoodbyeWaitMs = 200;
// The quiet time between two lines of one kind in the log (see ServerHandlers::log).
constexpr int kNoteWindowMs = 60000;

ConvId NextConvId() {
  static ConvId next = 0;
  if (++next == 0) ++next;
  return next;
}

std::set<DdeServer::Impl*>& LiveServers() {
  static std::set<DdeServer::Impl*> servers;
  return servers;
}

// The user id of a local peer; none when the system cannot tell.
std::optional<uid_t> PeerUid(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
  return cred.uid;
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
    LocalListener* listener = nullptr;
  };
  struct Share {
    std::string share;
    std::string service;
    std::string topic;
  };
  // What the connections of one peer hold, or of all (connections: the network ones).
  struct Use {
    int connections = 0;
    std::size_t held = 0;
  };
  struct Tally {
    bool open = false;  // a line of this kind was told within the window
    int untold = 0;
    std::string last;
  };

  Impl(ServerHandlers h, ServerLimits l) : handlers(std::move(h)), limits(l) {
    LiveServers().insert(this);
  }
  ~Impl() override;

  void Accept(int fd, bool network, const std::string& service);
  // Ends the lent conversations of peer KEY (of all, with an empty KEY) whose client has
  // gone: their borrower tells it through the event loop, which a new connection of that
  // peer over a limit must not wait for.
  void EndGoneLent(const std::string& key);
  void EndAll(bool notify);
  // Tells the program's log, a kind at a time (see ServerHandlers::log).
  void Note(const std::string& kind, const std::string& text);
  // Whether a conversation of peer KEY may read more into a partial frame.
  bool MayGrow(const std::string& key) const {
    return total.held <= limits.held_bytes && Peer(key).held <= limits.held_bytes_per_peer;
  }
  Use Peer(const std::string& key) const {
    auto it = peers.find(key);
    return it == peers.end() ? Use{} : it->second;
  }
  // Adds DELTA held bytes to KEY's and the total; when bytes were given back, the
  // conversations that wait for room read again.
  void AddHeld(const std::string& key, std::ptrdiff_t delta);
  void Forget(ServerConnection* c, const std::string& key, bool network);
  // Conversation ID took a frame of its client (see ServerConnection::IsLone, OtherAsked).
  void Asked(ConvId id, std::chrono::steady_clock::time_point now) {
    if (id != last_asker) {
      other_asked = last_asked;
      last_asker = id;
    }
    last_asked = now;
  }

  ServerHandlers handlers;
  ServerLimits limits;
  std::map<std::string, Service> services;  // by folded name
  std::map<std::string, Share> shares;      // by folded share name
  TcpListener* tcp = nullptr;
  std::set<ServerConnection*> connections;   // every open connection
  std::map<ConvId, ServerConnection*> live;  // accepted conversations
  std::map<std::string, Use> peers;          // by peer key
  Use total;
  std::set<ServerConnection*> waiting_for_room;
  std::map<std::string, Tally> tallies;
  bool ending_all = false;
  std::string last_error;
  TlsMode tls_mode = TlsMode::kOff;       // of the shares' port
  std::shared_ptr<ServerTlsContext> tls;  // its certificate; none: plain only
  // Who took the last frame and when, and when another connection last did (Asked).
  ConvId last_asker = 0;
  std::chrono::steady_clock::time_point last_asked{};
  std::chrono::steady_clock::time_point other_asked{};
};

// Where the answer of the request a conversation awaits may be written from another thread
// (RequestReply::SendNow). One rule keeps the conversation's bytes in order: while the outlet
// is open (fd set), only the thread that holds its lock and finds it open may write to the
// socket, and the server's thread closes it (under the lock) before it writes anything
// itself, before the socket closes and before the conversation goes. The server's thread
// opens it when it hands a request over with nothing unsent; a direct write closes it and
// leaves ANSWERED (and what the socket did not take) for the server's thread to take up.
struct ReplyOutlet {
  std::mutex mutex;
  int fd = -1;                    // open: the socket, nothing else writes to it
  std::uint32_t txid = 0;         // of the request awaited
  bool answered = false;          // the answer went out from another thread
  std::string rest;               // of it, what the socket did not take
  bool parked = false;            // the server's thread holds the conversation back until told
  QObject* connection = nullptr;  // told through its event loop; alive while fd is set
  std::function<void()> wake;     // tells it (on its thread)

  static ServerHandlers::RequestReply Make(std::function<void(std::optional<std::string>)> reply,
                                           std::shared_ptr<ReplyOutlet> outlet, std::uint32_t txid,
                                           std::string format,
                                           std::function<std::shared_ptr<Lease>()> lend) {
    ServerHandlers::RequestReply r(std::move(reply));
    r.lend_ = std::move(lend);
    r.outlet_ = std::move(outlet);
    r.txid_ = txid;
    r.format_ = std::move(format);
    return r;
  }
  static bool SendNow(const ServerHandlers::RequestReply& r,
                      const std::optional<std::string>& data);
};

class ServerConnection : public QObject {
 public:
  enum class State { kHello, kLive, kDead };

  ServerConnection(DdeServer::Impl* server, int fd, bool network, std::string service,
                   std::string peer, std::string address, std::string key)
      : server_(server),
        stream_(new Stream(fd, this)),
        local_service_(std::move(service)),
        key_(std::move(key)) {
    info_.network = network;
    info_.peer = std::move(peer);
    info_.address = std::move(address);
    stream_->on_readable = [this] {
      may_read_ = true;
      Pump();
    };
    stream_->on_written = [this] { OnBytesWritten(); };
    stream_->on_broken = [this] { Drain(); };
    if (server_->limits.wait_on_lone_client) {
      stream_->UseWaitingReads(kReadChunk);
      stream_->LingerAfterReads(kLoneClientWait, kLoneClientBudget, [this] { return IsLone(); });
    }
    QTimer::singleShot(kHelloTimeoutMs, this, [this] {
      if (state_ == State::kHello) End(false, false);
    });
    frame_timer_.setSingleShot(true);
    connect(&frame_timer_, &QTimer::timeout, this, [this] { OnFrameTimeout(); });
    outlet_->connection = this;
    outlet_->wake = [this] {
      may_read_ = read_after_answer_;
      Pump();
    };
    if (network && server_->tls) StartTls();
    // Bytes may have come with the connection.
    PumpLater();
  }
  ~ServerConnection() override {
    TakeBack();
    TakeOutlet(Outlet::kClose);
  }

  const ConversationInfo& info() const { return info_; }
  State state() const { return state_; }
  const std::string& key() const { return key_; }
  // Lent (see LendFrom), and its client has closed the connection.
  bool LentAndGone() const {
    return state_ == State::kLive && lent_ && stream_->LookAtSocket() == Stream::Look::kClosed;
  }

  // Writes a frame: HEAD, then DATA from where it lies. Out now, not when the read handler
  // returns (the next handler may take long); what the socket cannot take yet is kept. The
  // ANSWER to a request may wait for those of the requests the client sent behind it, within
  // this turn over its frames (Stream::HoldSends).
  bool Send(std::string_view head, std::string_view data = {}, bool answer = false) {
    if (state_ == State::kDead || head.empty()) return false;
    TakeBack();  // the borrower writes no more
    if (awaiting_ && TakeOutlet(Outlet::kClose) && !pumping_) PumpLater();
    bool ok = answer ? stream_->SendAnswer(head, data) : stream_->Send(head, data);
    if (!pumping_) Account();
    return ok;
  }

  // Ends the connection; SEND_TERMINATE tells a live client, NOTIFY tells the handler.
  void End(bool send_terminate, bool notify) {
    if (state_ == State::kDead) return;
    TakeBack();
    TakeOutlet(Outlet::kClose);
    bool was_live = state_ == State::kLive;
    if (send_terminate && was_live) Send(wire::Encode(wire::MakeTerminate()));
    state_ = State::kDead;
    frame_timer_.stop();
    server_->AddHeld(key_, -static_cast<std::ptrdiff_t>(held_));
    held_ = 0;
    server_->Forget(this, key_, info_.network);
    if (was_live) server_->live.erase(info_.id);
    // At the end of the program the last frames are waited for; otherwise nobody waits.
    if (server_->ending_all)
      stream_->Close(kGoodbyeWaitMs);
    else
      stream_->CloseSoon(kGoodbyeWaitMs, server_);
    deleteLater();
    if (notify && was_live && server_->handlers.disconnect) server_->handlers.disconnect(info_);
  }

  // The answer of an execute handed to execute_async.
  void Answered(std::uint32_t txid, bool ok) {
    if (state_ != State::kLive || !awaiting_ || txid != awaiting_txid_) return;
    awaiting_ = false;
    Send(wire::Encode(ok ? wire::MakeAck(txid) : wire::MakeNack(txid)));
    if (!pumping_) PumpLater();
  }

  // The answer of a request handed to request_async.
  void AnsweredData(std::uint32_t txid, const std::string& format,
                    const std::optional<std::string>& data) {
    if (state_ != State::kLive || !awaiting_ || txid != awaiting_txid_) return;
    if (TakeOutlet(Outlet::kClose)) return;  // it went from the other thread already
    awaiting_ = false;
    SendData(txid, format, data);
    if (!pumping_) {
      // A client that sends ahead has its next frame there already: take it now rather than
      // on a later turn of the event loop. One that waits for each answer has sent nothing
      // yet; its socket's notifier tells when it does, for a read less per request.
      may_read_ = read_after_answer_;
      Pump();
    }
  }

  // There is room again (see DdeServer::Impl::AddHeld).
  void PumpLater() {
    QMetaObject::invokeMethod(
        this,
        [this] {
          may_read_ = true;
          Pump();
        },
        Qt::QueuedConnection);
  }

 private:
  // TLS on a network connection (dde_tls.h): the handshake counts against the limits from
  // the accept on, and has handshake_timeout_ms to end.
  void StartTls() {
    stream_->StartTls(TlsSession::ForServer(server_->tls, stream_->fd()),
                      [this](TlsSession::Step step) { Secured(step); });
    QTimer::singleShot(server_->limits.handshake_timeout_ms, this, [this] {
      if (state_ == State::kDead || !stream_->Securing()) return;
      server_->Note("tls-timeout", "closed the connection of " + info_.peer +
                                       ": its TLS handshake did not end in " +
                                       std::to_string(server_->limits.handshake_timeout_ms) +
                                       " ms");
      End(false, false);
    });
  }

  void Secured(TlsSession::Step step) {
    if (state_ == State::kDead) return;
    if (step == TlsSession::Step::kFailed) {
      server_->Note("tls-failed",
                    "closed the connection of " + info_.peer + ": " + stream_->tls()->error());
      return End(false, false);
    }
    if (step == TlsSession::Step::kPlain && server_->tls_mode == TlsMode::kRequired) {
      server_->Note("tls-plain", "refused a plain conversation of " + info_.peer +
                                     ": TLS is required on this port");
      return Refuse();
    }
    info_.tls = step == TlsSession::Step::kDone;
    may_read_ = true;
    Pump();
  }

  void Drain() {
    draining_ = true;
    Pump();
    End(false, true);  // a cut frame or a plain close: the client is gone either way
  }

  // Takes the frames of this conversation one at a time while nothing holds it back: an
  // execute still to be answered, too many answers not yet sent, or no room for a partial
  // frame to grow. While held back the socket is not watched, so its bytes wait there.
  void Pump() {
    if (state_ == State::kDead || pumping_) return;
    pumping_ = true;
    // Answers to frames the client sent ahead go out together (Stream::HoldSends), at the
    // latest when this turn ends.
    stream_->HoldSends(true);
    bool held_back = false;
    bool ended = false;
    for (;;) {
      if (state_ == State::kDead) break;
      if (lent_) {
        held_back = true;  // the borrower reads the socket
        break;
      }
      if (awaiting_) {
        // The socket stays watched while the answer is awaited: a client that waits for it
        // sends nothing meanwhile, and turning the watch off and on again costs the event
        // loop a wake-up each time. Only bytes that come meanwhile (or are here already)
        // stop it, so that they do not wake the loop again and again; this client sends
        // ahead.
        if (may_read_) {
          // The socket stirred. A client that has gone will never read the answer: its slot
          // (and what is queued for it, such as a password check) is freed now, not when the
          // answer comes. A wake-up for bytes a waiting read took already is no reason to
          // stop watching (the end, when it comes, would go unseen).
          const Stream::Look look = stream_->LookAtSocket();
          if (look == Stream::Look::kClosed) {
            ended = true;
            break;
          }
          if (look == Stream::Look::kNothing) may_read_ = false;
        }
        const bool hold = may_read_ || decoder_.Pending() > 0;
        if (TakeOutlet(hold ? Outlet::kPark : Outlet::kKeep))
          continue;  // answered from another thread
        if (hold) {
          held_back = true;
          read_after_answer_ = true;
        }
        break;
      }
      if (!draining_ && stream_->Unsent() > server_->limits.unsent_bytes) {
        output_full_ = true;
        held_back = true;
        break;
      }
      Message msg;
      std::string error;
      auto status = decoder_.Next(&msg, &error);
      if (status == wire::Decoder::Status::kError) {
        End(false, true);
        break;
      }
      if (status == wire::Decoder::Status::kMessage) {
        ++frames_;
        server_->Asked(info_.id, std::chrono::steady_clock::now());
        if (state_ == State::kHello)
          Hello(msg);
        else
          Handle(msg);
        continue;
      }
      if (decoder_.Pending() > 0 && !server_->MayGrow(key_)) {
        server_->waiting_for_room.insert(this);
        held_back = true;
        break;
      }
      // A short read took all there was: the socket tells when more comes.
      if (!may_read_ || draining_) break;
      const Stream::Read read = stream_->ReadSome(kReadChunk, false);
      may_read_ = read == Stream::Read::kMore;
      if (read == Stream::Read::kNothing) read_after_answer_ = false;
      if (read == Stream::Read::kEnd) {
        // A cut frame or a plain close: the client is gone either way, once the frames it
        // sent before are answered.
        ended = draining_ = true;
      }
      Account();
    }
    pumping_ = false;
    stream_->HoldSends(false);
    if (state_ == State::kDead) return;
    if (ended) return End(false, true);
    stream_->SetReading(!held_back);
    Account();
    // Only a frame the client is sending counts against the time-out, not one that waits
    // for us.
    bool partial = decoder_.Pending() > 0 && !awaiting_ && !output_full_;
    if (!partial) {
      frame_timer_.stop();
    } else if (!frame_timer_.isActive() || frames_ != frames_at_timer_) {
      frames_at_timer_ = frames_;
      frame_timer_.start(server_->limits.frame_timeout_ms);
    }
  }

  // Whether to wait on this socket alone for the next request (see
  // ServerLimits::wait_on_lone_client): only while this conversation is the one that asks of
  // the one server in this process, with no client here whose request could have to come
  // from this thread, and only between whole requests, when nothing is awaited or unsent.
  // Other connections may be open when they are quiet: live, none asked within kOthersQuiet,
  // nothing of theirs in part, unsent, awaited or lent (a few of them at most, as each is
  // looked at).
  bool IsLone() const {
    if (!IsQuiet() || draining_ || ServersInProcess() != 1 || ClientsInProcess() != 0) return false;
    if (server_->connections.size() == 1) return true;
    if (server_->connections.size() > kLoneBesideAtMost + 1 || server_->last_asker != info_.id ||
        std::chrono::steady_clock::now() - server_->other_asked < kOthersQuiet)
      return false;
    for (const ServerConnection* c : server_->connections)
      if (c != this && (!c->IsQuiet() || c->draining_)) return false;
    return true;
  }
  // Live, between whole requests, with nothing awaited, lent or unsent.
  bool IsQuiet() const {
    return state_ == State::kLive && !lent_ && !awaiting_ && !output_full_ &&
           stream_->Unsent() == 0 && decoder_.Pending() == 0;
  }

  void OnBytesWritten() {
    if (state_ == State::kDead) return;
    Account();
    if (output_full_ && stream_->Unsent() <= server_->limits.unsent_bytes / 2) {
      output_full_ = false;
      may_read_ = true;
      Pump();
    }
  }

  void OnFrameTimeout() {
    if (state_ == State::kDead) return;
    server_->Note("frame-timeout",
                  "ended the conversation of " + info_.peer + ": a frame stayed incomplete for " +
                      std::to_string(server_->limits.frame_timeout_ms / 1000) + " s");
    End(false, true);
  }

  // Brings what this connection holds up to date in its peer's and the server's sums.
  void Account() {
    if (state_ == State::kDead) return;
    std::size_t now = decoder_.Held() + stream_->Unsent();
    if (now == held_) return;
    std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(now) - static_cast<std::ptrdiff_t>(held_);
    held_ = now;
    server_->AddHeld(key_, delta);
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

  // The answer to request TXID: DATA, or a refusal. A reply that cannot go in one frame is
  // refused rather than cut.
  void SendData(std::uint32_t txid, const std::string& format,
                const std::optional<std::string>& data) {
    const wire::AnswerFrame frame = wire::EncodeAnswer(txid, format, data);
    Send(frame.head, frame.body, true);
  }

  // What TakeOutlet does with an outlet through which nothing was answered yet.
  enum class Outlet {
    kClose,  // closes it: this thread is about to write
    kKeep,   // leaves it open
    kPark,   // leaves it open, and an answer through it is to tell this thread (see parked)
  };
  // True when the awaited answer went out through the outlet (see ReplyOutlet), which is then
  // closed: the conversation waits no more, and what the socket did not take of it goes
  // first. Otherwise the outlet is left as WHAT says.
  bool TakeOutlet(Outlet what) {
    std::string rest;
    {
      std::lock_guard lock(outlet_->mutex);
      if (!outlet_->answered) {
        if (what == Outlet::kClose || state_ == State::kDead)
          outlet_->fd = -1;
        else if (what == Outlet::kPark && outlet_->fd >= 0)
          outlet_->parked = true;
        return false;
      }
      outlet_->answered = outlet_->parked = false;
      outlet_->fd = -1;
      rest = std::move(outlet_->rest);
      outlet_->rest.clear();
    }
    awaiting_ = false;
    if (!rest.empty()) Send(rest);
    return true;
  }

  // Lends the conversation from request TXID on (RequestReply::Lend): only a plain one with
  // nothing unsent or read ahead, whose request TXID is the one awaited.
  std::shared_ptr<Lease> LendFrom(std::uint32_t txid, const std::string& format) {
    if (state_ != State::kLive || lent_ || !awaiting_ || awaiting_txid_ != txid || draining_ ||
        output_full_ || stream_->tls() || stream_->Securing() || stream_->Unsent() > 0 ||
        decoder_.Pending() > 0 || !stream_->IsOpen())
      return nullptr;
    {
      std::lock_guard lock(outlet_->mutex);
      if (outlet_->answered) return nullptr;  // answered already from another thread
      outlet_->fd = -1;
    }
    lent_ = std::make_shared<Lease>(stream_->fd(), txid, format, [this] {
      // From the borrower's thread; the connection takes the lease back (TakeBack) before
      // it goes, and this is not called after.
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (!lent_ || state_ == State::kDead) return;
            TakeBack();
            Pump();
          },
          Qt::QueuedConnection);
    });
    awaiting_ = false;
    may_read_ = false;
    frame_timer_.stop();
    stream_->SetReading(false);
    return lent_;
  }

  // The conversation is this thread's again (see Lease): what the socket did not take of an
  // answer goes out first, what was read and not handled is read on from, and a first
  // request the borrower did not answer is awaited as any other.
  void TakeBack() {
    if (!lent_) return;
    Lease::Back back = lent_->Recall();
    lent_.reset();
    if (!back.answered) awaiting_ = true;
    // False only for a closed or broken stream, which reports that as its end.
    if (!back.unsent.empty()) (void)stream_->Send(back.unsent);
    if (!back.read.empty()) decoder_.Feed(back.read);
    may_read_ = true;
    if (state_ == State::kLive) stream_->SetReading(true);
    if (!pumping_) Account();
  }

  void Refuse() {
    Send(wire::Encode(wire::MakeConnectRefused()));
    End(false, false);
  }

  void Handle(Message& msg) {
    const ServerHandlers& h = server_->handlers;
    switch (msg.type) {
      case Type::kRequest: {
        if (h.request_async) {
          awaiting_ = true;
          awaiting_txid_ = msg.txid;
          QPointer<ServerConnection> self(this);
          std::uint32_t txid = msg.txid;
          ServerHandlers::RequestReply reply = ReplyOutlet::Make(
              [self, txid, format = msg.format](std::optional<std::string> data) {
                if (self) self->AnsweredData(txid, format, data);
              },
              outlet_, txid, msg.format,
              [self, txid, format = msg.format]() -> std::shared_ptr<Lease> {
                return self ? self->LendFrom(txid, format) : nullptr;
              });
          // Another thread may write the answer to a plain socket; TLS has one writer.
          if (stream_->Unsent() == 0 && !draining_ && !stream_->tls()) {
            std::lock_guard lock(outlet_->mutex);
            outlet_->fd = stream_->fd();
            outlet_->txid = txid;
            outlet_->answered = outlet_->parked = false;
            outlet_->rest.clear();
          }
          h.request_async(info_, msg.item, msg.format, std::move(reply));
          return;
        }
        std::optional<std::string> data;
        if (h.request) data = h.request(info_, msg.item, msg.format);
        if (state_ != State::kLive) return;
        SendData(msg.txid, msg.format, data);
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
        if (h.execute_async) {
          awaiting_ = true;
          awaiting_txid_ = msg.txid;
          QPointer<ServerConnection> self(this);
          std::uint32_t txid = msg.txid;
          h.execute_async(info_, msg.data, [self, txid](bool accepted) {
            if (self) self->Answered(txid, accepted);
          });
          return;
        }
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
  Stream* stream_;
  std::string local_service_;
  std::string key_;  // the peer, for the limits
  ConversationInfo info_;
  State state_ = State::kHello;
  wire::Decoder& decoder_ = stream_->decoder();
  QTimer frame_timer_;
  std::uint64_t frames_ = 0;
  std::uint64_t frames_at_timer_ = 0;
  std::size_t held_ = 0;
  bool pumping_ = false;
  bool may_read_ = true;           // the socket may hold bytes not read yet
  bool read_after_answer_ = true;  // the client sent ahead: read on after an async answer
  bool draining_ = false;
  bool output_full_ = false;
  bool awaiting_ = false;
  std::uint32_t awaiting_txid_ = 0;
  std::shared_ptr<ReplyOutlet> outlet_ = std::make_shared<ReplyOutlet>();
  std::shared_ptr<Lease> lent_;  // the borrower reads and answers; this thread leaves the socket
};

bool ReplyOutlet::SendNow(const ServerHandlers::RequestReply& r,
                          const std::optional<std::string>& data) {
  ReplyOutlet* o = r.outlet_.get();
  if (!o) return false;
  // The frame SendData writes.
  const wire::AnswerFrame frame = wire::EncodeAnswer(r.txid_, r.format_, data);
  const std::string& head = frame.head;
  const std::string_view body = frame.body;
  std::lock_guard lock(o->mutex);
  if (o->fd < 0 || o->txid != r.txid_ || o->answered) return false;
  const std::size_t total = head.size() + body.size();
  bool broken = false;  // no room, or broken: the server's thread finds out
  const std::size_t done = SendHeadAndData(o->fd, head, body, &broken);
  if (done == 0) {
    o->fd = -1;  // the server's thread writes it, as any other
    return false;
  }
  o->fd = -1;
  o->answered = true;
  if (done < total) {
    o->rest.clear();
    AppendUnsent(o->rest, head, body, done);
  }
  // Held back, or with bytes still to go: the server's thread takes it up now. Otherwise it
  // does when the client sends again.
  if (o->parked || done < total)
    QMetaObject::invokeMethod(o->connection, o->wake, Qt::QueuedConnection);
  return true;
}

DdeServer::Impl::~Impl() {
  LiveServers().erase(this);
  ending_all = true;
  EndAll(false);
  for (auto& [name, svc] : services) delete svc.listener;  // closes, removes the socket file
}

void DdeServer::Impl::Accept(int fd, bool network, const std::string& service) {
  std::string peer, address, key;
  if (network) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ::close(fd);
      return;
    }
    QHostAddress host(reinterpret_cast<sockaddr*>(&addr));
    quint16 port = addr.ss_family == AF_INET6
                       ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                       : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    address = host.toString().toStdString();
    peer = address + ":" + std::to_string(port);
    key = "address " + AddressGroup(address);
  } else {
    // Local clients must be this user: the runtime directory keeps others out, and this
    // keeps out whatever got past it.
    std::optional<uid_t> uid = PeerUid(fd);
    if (!uid || *uid != ::geteuid()) {
      ::close(fd);
      return;
    }
    peer = address = "local";
    key = "user " + std::to_string(*uid);
  }
  // A lent conversation whose client has gone still counts until its borrower tells: over a
  // limit, such ones of the peer (of all, over the network's) make room first.
  const auto over_all = [&] { return network && total.connections >= limits.conversations; };
  if (over_all())
    EndGoneLent(std::string());
  else if (Peer(key).connections >= limits.conversations_per_peer)
    EndGoneLent(key);
  const Use use = Peer(key);
  std::string over, kind;
  if (over_all()) {
    over = std::to_string(limits.conversations) + " network conversations in all";
    kind = "refused all";
  } else if (use.connections >= limits.conversations_per_peer) {
    over = std::to_string(limits.conversations_per_peer) + " conversations of this peer";
    kind = "refused peer";
  } else if (use.held > limits.held_bytes_per_peer) {
    over = std::to_string(limits.held_bytes_per_peer) + " bytes held for this peer";
    kind = "refused held";
  }
  if (!over.empty()) {
    const std::string refused = wire::Encode(wire::MakeConnectRefused());
    [[maybe_unused]] ssize_t n =
        ::send(fd, refused.data(), refused.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(fd);
    Note(kind, "refused a conversation of " + peer + ": over " + over);
    return;
  }
  if (network) ++total.connections;
  ++peers[key].connections;
  connections.insert(new ServerConnection(this, fd, network, service, peer, address, key));
}

void DdeServer::Impl::EndGoneLent(const std::string& key) {
  std::vector<ServerConnection*> gone;
  for (ServerConnection* c : connections)
    if ((key.empty() || c->key() == key) && c->LentAndGone()) gone.push_back(c);
  for (ServerConnection* c : gone) c->End(false, true);
}

void DdeServer::Impl::AddHeld(const std::string& key, std::ptrdiff_t delta) {
  if (delta == 0) return;
  Use& use = peers[key];
  use.held = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(use.held) + delta);
  total.held = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(total.held) + delta);
  if (delta < 0 && !waiting_for_room.empty()) {
    auto waiting = std::move(waiting_for_room);
    waiting_for_room.clear();
    for (ServerConnection* c : waiting) c->PumpLater();
  }
}

void DdeServer::Impl::Forget(ServerConnection* c, const std::string& key, bool network) {
  connections.erase(c);
  waiting_for_room.erase(c);
  if (network) --total.connections;
  auto it = peers.find(key);
  if (it != peers.end() && --it->second.connections <= 0 && it->second.held == 0) peers.erase(it);
}

void DdeServer::Impl::Note(const std::string& kind, const std::string& text) {
  if (!handlers.log) return;
  Tally& t = tallies[kind];
  if (t.open) {
    ++t.untold;
    t.last = text;
    return;
  }
  handlers.log(text);
  t.open = true;
  QTimer::singleShot(kNoteWindowMs, this, [this, kind] {
    Tally& t = tallies[kind];
    if (t.untold > 0 && handlers.log)
      handlers.log(t.last + " (and " + std::to_string(t.untold) +
                   " more like it in the last minute)");
    tallies.erase(kind);
  });
}

void DdeServer::Impl::EndAll(bool notify) {
  auto all = connections;
  for (ServerConnection* c : all) c->End(true, notify);
}

DdeServer::DdeServer(ServerHandlers handlers, ServerLimits limits)
    : impl_(std::make_unique<Impl>(std::move(handlers), limits)) {
  ++ServersInProcess();
}

DdeServer::~DdeServer() {
  --ServersInProcess();
}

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
  std::string name = service;
  auto* listener = new LocalListener(
      [&s, name](int fd) { s.Accept(fd, false, name); },
      [&s](const std::string& kind, const std::string& text) { s.Note(kind, text); }, &s);
  if (!listener->Listen(*path, &error)) {
    s.last_error = error;
    delete listener;
    return false;
  }
  s.services[key] = Impl::Service{service, topics, listener};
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
    auto* tcp = new TcpListener(
        [&s](int fd) { s.Accept(fd, true, {}); },
        [&s](const std::string& kind, const std::string& text) { s.Note(kind, text); }, &s);
    const TlsSettings tls = ReadTlsSettings();
    if (!tls.mode_valid) {
      s.last_error = "[NetDDE] TLS=" + tls.mode_text + " is none of auto, required, optional, off";
      delete tcp;
      return false;
    }
    s.tls_mode = ServerTlsMode(tls.mode, address);
    if (s.tls_mode != TlsMode::kOff) {
      std::string tls_error;
      s.tls = ServerTlsContext::Load(tls.certificate, tls.key, &tls_error);
      if (!s.tls && s.tls_mode == TlsMode::kRequired) {
        s.last_error = "TLS is required on this port, but " + tls_error;
        delete tcp;
        return false;
      }
      // Optional without a certificate: plain clients only.
      if (!s.tls) s.tls_mode = TlsMode::kOff;
    }
    std::uint16_t p = port ? port : NetworkPort();
    if (!tcp->Listen(addr, p)) {
      s.last_error =
          "cannot listen on port " + std::to_string(p) + ": " + tcp->errorString().toStdString();
      delete tcp;
      return false;
    }
    s.tcp = tcp;
  }
  s.shares[FoldName(share)] = Impl::Share{share, svc->second.name, mapped_topic};
  return true;
}

std::uint16_t DdeServer::ListeningPort() const {
  return impl_->tcp ? impl_->tcp->serverPort() : 0;
}

std::string AddressGroup(const std::string& address) {
  QHostAddress host;
  if (!host.setAddress(QString::fromStdString(address))) return address;
  bool v4 = false;
  const quint32 ipv4 = host.toIPv4Address(&v4);
  if (v4) return QHostAddress(ipv4).toString().toStdString();
  if (host.protocol() != QAbstractSocket::IPv6Protocol) return address;
  Q_IPV6ADDR bytes = host.toIPv6Address();
  for (int i = 8; i < 16; ++i) bytes[i] = 0;
  return QHostAddress(bytes).toString().toStdString() + "/64";
}

std::string DdeServer::ShareTlsMode() const {
  return TlsModeName(impl_->tls_mode);
}

std::string DdeServer::ShareFingerprint() const {
  return impl_->tls ? impl_->tls->fingerprint() : std::string();
}

void ServerHandlers::RequestReply::operator()(std::optional<std::string> data) const {
  if (reply_) reply_(std::move(data));
}

bool ServerHandlers::RequestReply::SendNow(const std::optional<std::string>& data) const {
  return ReplyOutlet::SendNow(*this, data);
}

std::shared_ptr<Lease> ServerHandlers::RequestReply::Lend() const {
  return lend_ ? lend_() : nullptr;
}

bool DdeServer::SendAdviseData(ConvId conv, const std::string& item, const std::string& format,
                               const std::string& data) {
  auto it = impl_->live.find(conv);
  if (it == impl_->live.end()) return false;
  return it->second->Send(wire::EncodeHead(wire::MakeAdviseData(item, format, {}), data.size()),
                          data);
}

std::chrono::steady_clock::time_point DdeServer::OtherAsked(ConvId conv) const {
  return impl_->last_asker == conv ? impl_->other_asked : impl_->last_asked;
}

bool DdeServer::Disconnect(ConvId conv) {
  auto it = impl_->live.find(conv);
  if (it == impl_->live.end()) return false;
  it->second->End(true, true);
  return true;
}

void DdeServer::DisconnectAll() {
  impl_->ending_all = true;
  impl_->EndAll(true);
  impl_->ending_all = false;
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
    for (DdeServer::Impl* s : servers) {
      s->ending_all = true;
      s->EndAll(true);
      s->ending_all = false;
    }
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
