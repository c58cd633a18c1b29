// The client side of the DDE layer: instances, string and data handles, formats,
// conversations and transactions.
//
// Two rules shape this file. The socket read handlers only decode frames and record results:
// a stream does not call its read handler again while that runs (dde_stream.h), so a callback
// that waited there for its next reply would stall. And every wait is a nested event
// loop that skips user input and gives up as soon as the application is quitting.

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/dde/dde.h"
#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_runtime.h"
#include "platform/dde/dde_server.h"
#include "platform/dde/dde_stream.h"
#include "platform/dde/dde_tls.h"

namespace platform {

namespace {

using dde::wire::Message;
using dde::wire::Type;

constexpr int kConnectTimeoutMs = 10000;
// How long a closing conversation gives its last frames to leave.
constexpr int kGoodbyeWaitMs = 200;
// Room for each read: a whole 64 KB reply with its head comes in one.
constexpr std::size_t kReadChunk = 65536 + 512;
// How long a synchronous transaction waits on its socket alone before it runs the event loop.
constexpr int kDirectWaitMs = 2;
// A local server whose queue of new connections is full is asked again this often.
constexpr int kConnectRetryMs = 5;
constexpr UINT kFirstRegisteredFormat = 0xC000;

std::uint32_t NextHandle() {
  static std::uint32_t next = 0;
  if (++next == 0) ++next;
  return next;
}

// ---- formats ---------------------------------------------------------------------------

std::map<UINT, std::string>& FormatNames() {
  static std::map<UINT, std::string> names;
  return names;
}

std::string FormatWireName(UINT fmt) {
  if (fmt == CF_TEXT) return dde::kTextFormatName;
  auto it = FormatNames().find(fmt);
  return it == FormatNames().end() ? std::string() : it->second;
}

UINT FormatFromWire(const std::string& name) {
  if (dde::SameName(name, dde::kTextFormatName)) return CF_TEXT;
  return RegisterClipboardFormat(name.c_str());
}

// ---- string handles --------------------------------------------------------------------

struct StringEntry {
  std::string text;
  std::map<DWORD, int> refs;  // per instance
};

struct StringTable {
  std::map<HSZ, StringEntry> entries;
  std::map<std::string, HSZ> by_folded;
};

StringTable& Strings() {
  static StringTable table;
  return table;
}

HSZ AddString(DWORD inst, const std::string& text) {
  StringTable& t = Strings();
  std::string folded = dde::FoldName(text);
  auto it = t.by_folded.find(folded);
  HSZ h;
  if (it == t.by_folded.end()) {
    h = NextHandle();
    t.by_folded[folded] = h;
    t.entries[h].text = text;
  } else {
    h = it->second;
  }
  ++t.entries[h].refs[inst];
  return h;
}

bool ReleaseString(DWORD inst, HSZ h, bool all_refs) {
  StringTable& t = Strings();
  auto it = t.entries.find(h);
  if (it == t.entries.end()) return false;
  auto ref = it->second.refs.find(inst);
  if (ref == it->second.refs.end()) return false;
  if (all_refs || --ref->second <= 0) it->second.refs.erase(ref);
  if (it->second.refs.empty()) {
    t.by_folded.erase(dde::FoldName(it->second.text));
    t.entries.erase(it);
  }
  return true;
}

const std::string* StringText(HSZ h) {
  auto it = Strings().entries.find(h);
  return it == Strings().entries.end() ? nullptr : &it->second.text;
}

// ---- data handles ----------------------------------------------------------------------

struct DataEntry {
  std::string bytes;
  UINT fmt = 0;
  DWORD inst = 0;
};

std::map<HDDEDATA, DataEntry>& DataTable() {
  static std::map<HDDEDATA, DataEntry> table;
  return table;
}

HDDEDATA NewData(DWORD inst, std::string bytes, UINT fmt) {
  HDDEDATA h = NextHandle();
  DataTable()[h] = DataEntry{std::move(bytes), fmt, inst};
  return h;
}

// ---- waiting ---------------------------------------------------------------------------

// What a wait is parked on; whoever completes it quits the loop.
struct Waiter {
  QEventLoop* loop = nullptr;
  void Wake() {
    if (loop) loop->quit();
  }
};

enum class WaitResult { kDone, kTimeout, kQuit };

// Set once a wait ended because the application is quitting: from then on every wait runs the
// event loop (which returns at once while the quit stands).
bool& QuitSeen() {
  static bool seen = false;
  return seen;
}

template <typename Done>
WaitResult Wait(Waiter& waiter, Done done, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (!done()) {
    if (deadline.hasExpired()) return WaitResult::kTimeout;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool timer_fired = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      timer_fired = true;
      loop.quit();
    });
    timer.start(std::max<qint64>(1, deadline.remainingTime()));
    waiter.loop = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiter.loop = nullptr;
    if (done()) break;
    // Neither our reply nor our timer: the application is quitting (QCoreApplication::exit
    // ends every nested loop, and later ones return at once).
    if (!timer_fired) {
      QuitSeen() = true;
      return WaitResult::kQuit;
    }
  }
  return WaitResult::kDone;
}

// ---- conversations ---------------------------------------------------------------------

struct Pending {
  UINT type = 0;
  bool async = false;
  std::string item;
  UINT fmt = 0;
  bool done = false;
  bool ack = false;
  bool has_data = false;
  std::string data;
  UINT data_fmt = 0;
  UINT error = DMLERR_NO_ERROR;  // set when the conversation failed under it
  Waiter waiter;
};

struct Notice {
  Notice(UINT t, HCONV c) : type(t), conv(c) {}
  UINT type = 0;
  UINT fmt = 0;
  HCONV conv = 0;
  std::string topic;
  std::string item;
  bool has_data = false;
  std::string data;
  DWORD data1 = 0;
  DWORD data2 = 0;
};

void Queue(DWORD inst, Notice notice);

class Conversation : public QObject {
 public:
  enum class State { kConnecting, kConnected, kRefused, kDead };

  Conversation(DWORD inst, HCONV id, std::string service, std::string topic)
      : inst_(inst), id_(id), service_(std::move(service)), topic_(std::move(topic)) {
    ++dde::ClientsInProcess();
  }
  ~Conversation() override { --dde::ClientsInProcess(); }

  DWORD inst() const { return inst_; }
  HCONV id() const { return id_; }
  State state() const { return state_; }
  const std::string& topic() const { return topic_; }
  Waiter& connect_waiter() { return connect_waiter_; }
  dde::Stream* stream() const { return stream_; }
  std::map<std::uint32_t, std::shared_ptr<Pending>>& pending() { return pending_; }

  // Requests sent ahead (DdeRequestAhead), in the order sent.
  struct Ahead {
    std::uint32_t txid = 0;
    std::shared_ptr<Pending> pending;
  };
  std::deque<Ahead>& ahead() { return ahead_; }
  // The first request ahead when it asked for ITEM in FMT, taken off the queue; otherwise
  // none, and every request ahead is dropped.
  std::optional<Ahead> TakeAhead(const std::string* item, UINT fmt) {
    if (ahead_.empty()) return std::nullopt;
    Ahead& first = ahead_.front();
    if (item && dde::SameName(*item, first.pending->item) && fmt == first.pending->fmt) {
      Ahead taken = std::move(first);
      ahead_.pop_front();
      return taken;
    }
    DropAhead();
    return std::nullopt;
  }
  // Their replies, when they come, find no transaction and are ignored.
  void DropAhead() {
    for (const Ahead& a : ahead_) pending_.erase(a.txid);
    ahead_.clear();
  }

  std::uint32_t NextTxid() {
    if (++next_txid_ == 0) ++next_txid_;
    return next_txid_;
  }

  // Starts the connection; the answer arrives as a state change.
  void Start(const std::string& wire_service, const std::string& wire_topic) {
    hello_ = dde::wire::Encode(dde::wire::MakeConnect(wire_service, wire_topic));
    std::string host;
    if (dde::ParseNetworkService(service_, &host)) {
      // Qt resolves the host and connects; the connected socket is then ours.
      auto* tcp = new QTcpSocket(this);
      connect(tcp, &QTcpSocket::connected, this, [this, tcp, host] {
        const int fd = ::fcntl(static_cast<int>(tcp->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        const bool loopback = tcp->peerAddress().isLoopback();
        tcp->disconnect(this);
        tcp->abort();
        tcp->deleteLater();
        if (fd < 0) return PartnerEnded();
        if (!dde::ClientUsesTls(host, loopback)) return Attach(fd);
        std::string error;
        std::unique_ptr<dde::TlsSession> tls = dde::TlsSession::ForClient(fd, host, &error);
        if (!tls) {
          ::close(fd);
          dde::SetTlsRefusal({dde::TlsRefusal::Kind::kHandshake, host, {}, error});
          return PartnerEnded();
        }
        Attach(fd, std::move(tls));
      });
      connect(tcp, &QTcpSocket::errorOccurred, this, [this, tcp] {
        tcp->disconnect(this);
        tcp->deleteLater();
        PartnerEnded();
      });
      // Host names are not case sensitive; the resolver's special names may be.
      tcp->connectToHost(QString::fromLatin1(dde::FoldName(host).c_str()), dde::NetworkPort());
      return;
    }
    std::string error;
    auto path = dde::LocalSocketPath(service_, false, &error);
    if (!path) {
      state_ = State::kRefused;
      return;
    }
    local_path_ = path->string();
    ConnectLocal();
  }

  bool Send(std::string_view head, std::string_view data = {}) {
    if (!stream_ || head.empty()) return false;
    return stream_->Send(head, data);
  }

  // Ends the conversation from our side. SEND_TERMINATE tells the partner.
  void Close(bool send_terminate, UINT pending_error) {
    if (state_ == State::kConnected && send_terminate)
      Send(dde::wire::Encode(dde::wire::MakeTerminate()));
    state_ = State::kDead;
    ahead_.clear();
    FailPending(pending_error);
    connect_waiter_.Wake();
    if (stream_) stream_->Close(kGoodbyeWaitMs);
  }

 private:
  void ConnectLocal() {
    if (state_ != State::kConnecting) return;
    const int fd = dde::ConnectUnixSocket(local_path_);
    if (fd >= 0) return Attach(fd);
    if (errno == EAGAIN) {
      QTimer::singleShot(kConnectRetryMs, this, [this] { ConnectLocal(); });
      return;
    }
    state_ = State::kRefused;
    connect_waiter_.Wake();
  }

  void Attach(int fd, std::unique_ptr<dde::TlsSession> tls = nullptr) {
    stream_ = new dde::Stream(fd, this);
    stream_->UseWaitingReads(kReadChunk);
    stream_->on_readable = [this] { OnReadable(); };
    stream_->on_broken = [this] { PartnerEnded(); };
    if (!tls) {
      plain_network_ = dde::ParseNetworkService(service_, &host_);
      if (state_ == State::kConnecting) Send(hello_);
      return;
    }
    // The hello goes only once the server is known to be the one trusted.
    stream_->StartTls(std::move(tls), [this](dde::TlsSession::Step step) {
      if (step == dde::TlsSession::Step::kDone) {
        if (state_ == State::kConnecting) Send(hello_);
        return;
      }
      dde::SetTlsRefusal(stream_->tls()->refusal());
      PartnerEnded();
    });
  }

  // Decodes and records only; notices go to the queue.
  void OnReadable() {
    dde::Stream::Read read = dde::Stream::Read::kMore;
    while (read == dde::Stream::Read::kMore) {
      read = stream_->ReadSome(kReadChunk);
      if (state_ == State::kDead || state_ == State::kRefused) return;
      dde::wire::Decoder& decoder = stream_->decoder();
      Message msg;
      std::string error;
      while (state_ == State::kConnecting || state_ == State::kConnected) {
        auto status = decoder.Next(&msg, &error);
        if (status == dde::wire::Decoder::Status::kNeedMore) break;
        if (status == dde::wire::Decoder::Status::kError) return ProtocolError();
        Handle(msg);
      }
    }
    // The partner closed (a cut frame or a plain close): it is gone either way.
    if (read == dde::Stream::Read::kEnd) PartnerEnded();
  }

  void Handle(Message& msg) {
    if (state_ == State::kConnecting) {
      if (msg.type == Type::kConnectAck && msg.version == dde::wire::kProtocolVersion) {
        state_ = State::kConnected;
        connect_waiter_.Wake();
      } else if (msg.type == Type::kConnectRefused) {
        if (plain_network_)
          dde::SetTlsRefusal({dde::TlsRefusal::Kind::kPlainRefused,
                              host_,
                              {},
                              host_ + " refused the plain conversation. A server that requires "
                                      "TLS refuses plain clients: pin its certificate in "
                                      "[NetDDE.Trust] (the fingerprint 'grail tls-init' "
                                      "printed there) or set [NetDDE] TLS=required."});
        Close(false, DMLERR_NO_CONV_ESTABLISHED);
        state_ = State::kRefused;
      } else {
        ProtocolError();
      }
      return;
    }
    switch (msg.type) {
      case Type::kData:
      case Type::kAck:
      case Type::kNack:
        return Reply(msg);
      case Type::kAdviseData: {
        Notice n(XTYP_ADVDATA, id_);
        n.fmt = FormatFromWire(msg.format);
        n.topic = topic_;
        n.item = msg.item;
        n.has_data = true;
        n.data = std::move(msg.data);
        Queue(inst_, std::move(n));
        return;
      }
      case Type::kTerminate:
        return PartnerEnded();
      default:
        return ProtocolError();
    }
  }

  void Reply(Message& msg) {
    auto it = pending_.find(msg.txid);
    if (it == pending_.end()) return;  // late answer to a transaction that timed out
    std::shared_ptr<Pending> p = it->second;
    pending_.erase(it);
    p->done = true;
    p->ack = msg.type != Type::kNack;
    if (msg.type == Type::kData && p->type == XTYP_REQUEST) {
      p->has_data = true;
      p->data = std::move(msg.data);
      p->data_fmt = FormatFromWire(msg.format);
    }
    if (!p->async) return p->waiter.Wake();
    Notice n(XTYP_XACT_COMPLETE, id_);
    n.fmt = p->has_data ? p->data_fmt : p->fmt;
    n.topic = topic_;
    n.item = p->item;
    n.has_data = p->has_data;
    n.data = std::move(p->data);
    n.data1 = msg.txid;
    n.data2 = p->ack ? DDE_FACK : 0;
    Queue(inst_, std::move(n));
  }

  void FailPending(UINT error) {
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [txid, p] : pending) {
      p->done = true;
      p->error = error;
      p->waiter.Wake();
    }
  }

  void PartnerEnded() {
    if (state_ == State::kConnecting) {
      Close(false, DMLERR_NO_CONV_ESTABLISHED);
      state_ = State::kRefused;
    } else if (state_ == State::kConnected) {
      Close(false, DMLERR_SERVER_DIED);
      Queue(inst_, Notice(XTYP_DISCONNECT, id_));
    }
  }

  void ProtocolError() {
    if (state_ == State::kConnecting) {
      Close(false, DMLERR_NO_CONV_ESTABLISHED);
      state_ = State::kRefused;
    } else if (state_ == State::kConnected) {
      Close(false, DMLERR_SYS_ERROR);
      Notice n(XTYP_ERROR, id_);
      n.data1 = DMLERR_SYS_ERROR;
      Queue(inst_, std::move(n));
    }
  }

  DWORD inst_;
  HCONV id_;
  std::string service_;
  std::string topic_;
  State state_ = State::kConnecting;
  dde::Stream* stream_ = nullptr;
  std::string local_path_;
  std::string hello_;
  bool plain_network_ = false;  // network DDE without TLS
  std::string host_;
  std::uint32_t next_txid_ = 0;
  std::map<std::uint32_t, std::shared_ptr<Pending>> pending_;
  std::deque<Ahead> ahead_;
  Waiter connect_waiter_;
};

// ---- instances -------------------------------------------------------------------------

struct Instance {
  DWORD id = 0;
  PFNCALLBACK callback;
  UINT last_error = DMLERR_NO_ERROR;
  std::map<HCONV, Conversation*> convs;
  std::deque<Notice> queue;
  bool in_callback = false;
  bool ending = false;  // uninitialised from inside its callback
};

std::map<DWORD, std::unique_ptr<Instance>>& Instances() {
  static std::map<DWORD, std::unique_ptr<Instance>> instances;
  return instances;
}

Instance* FindInstance(DWORD id) {
  auto it = Instances().find(id);
  if (it == Instances().end() || it->second->ending) return nullptr;
  return it->second.get();
}

std::map<HCONV, Conversation*>& ConvIndex() {
  static std::map<HCONV, Conversation*> index;
  return index;
}

Conversation* FindConv(HCONV id) {
  auto it = ConvIndex().find(id);
  return it == ConvIndex().end() ? nullptr : it->second;
}

void Fail(Instance* in, UINT error) {
  if (in) in->last_error = error;
}

// Forgets a conversation that is already closed.
void DropConversation(Conversation* c) {
  ConvIndex().erase(c->id());
  if (Instance* in = FindInstance(c->inst())) in->convs.erase(c->id());
  c->deleteLater();
}

void Dispatch(DWORD id);

void Queue(DWORD inst, Notice notice) {
  Instance* in = FindInstance(inst);
  if (!in) return;
  in->queue.push_back(std::move(notice));
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [inst] { Dispatch(inst); }, Qt::QueuedConnection);
}

void Deliver(DWORD id, Notice& n) {
  Instance* in = FindInstance(id);
  HSZ topic = n.topic.empty() ? 0 : AddString(id, n.topic);
  HSZ item = n.item.empty() ? 0 : AddString(id, n.item);
  HDDEDATA data = n.has_data ? NewData(id, std::move(n.data), n.fmt) : 0;
  PFNCALLBACK callback = in->callback;  // the instance may end inside the callback
  callback(n.type, n.fmt, n.conv, topic, item, data, n.data1, n.data2);
  if (data) DataTable().erase(data);
  if (topic) ReleaseString(id, topic, false);
  if (item) ReleaseString(id, item, false);
  if (n.type == XTYP_DISCONNECT || n.type == XTYP_ERROR) {
    if (Conversation* c = FindConv(n.conv); c && c->inst() == id) DropConversation(c);
  }
}

// Runs the queued notices of an instance, one at a time: a nested loop inside a callback may
// come back here, and then leaves the rest to the outer run.
void Dispatch(DWORD id) {
  Instance* in = FindInstance(id);
  if (!in || in->in_callback) return;
  in->in_callback = true;
  while (true) {
    in = FindInstance(id);
    if (!in || in->queue.empty()) break;
    Notice n = std::move(in->queue.front());
    in->queue.pop_front();
    Deliver(id, n);
  }
  auto it = Instances().find(id);
  if (it == Instances().end()) return;
  it->second->in_callback = false;
  if (it->second->ending) Instances().erase(it);
}

}  // namespace

// ---- public API ------------------------------------------------------------------------

UINT DdeInitialize(DWORD* id_inst, PFNCALLBACK callback, DWORD af_cmd, DWORD reserved) {
  (void)af_cmd;
  (void)reserved;
  if (!id_inst || *id_inst != 0 || !callback) return DMLERR_INVALIDPARAMETER;
  if (!QCoreApplication::instance()) return DMLERR_DLL_USAGE;
  auto in = std::make_unique<Instance>();
  in->id = NextHandle();
  in->callback = std::move(callback);
  *id_inst = in->id;
  Instances()[in->id] = std::move(in);
  return DMLERR_NO_ERROR;
}

bool DdeUninitialize(DWORD id_inst) {
  Instance* in = FindInstance(id_inst);
  if (!in) return false;
  auto convs = in->convs;
  for (auto& [id, c] : convs) {
    c->Close(true, DMLERR_DLL_NOT_INITIALIZED);
    DropConversation(c);
  }
  in->queue.clear();
  for (auto it = DataTable().begin(); it != DataTable().end();)
    it = it->second.inst == id_inst ? DataTable().erase(it) : std::next(it);
  std::vector<HSZ> strings;
  for (auto& [h, e] : Strings().entries)
    if (e.refs.count(id_inst)) strings.push_back(h);
  for (HSZ h : strings) ReleaseString(id_inst, h, true);
  if (in->in_callback)
    in->ending = true;
  else
    Instances().erase(id_inst);
  return true;
}

UINT DdeGetLastError(DWORD id_inst) {
  Instance* in = FindInstance(id_inst);
  if (!in) return DMLERR_DLL_NOT_INITIALIZED;
  UINT e = in->last_error;
  in->last_error = DMLERR_NO_ERROR;
  return e;
}

void DdeDeliverNotices(DWORD id_inst) {
  Dispatch(id_inst);
}

HSZ DdeCreateStringHandle(DWORD id_inst, const char* text, int code_page) {
  Instance* in = FindInstance(id_inst);
  if (!in) return 0;
  if (!text || (code_page != 0 && code_page != CP_WINANSI) || std::strlen(text) > 255) {
    Fail(in, DMLERR_INVALIDPARAMETER);
    return 0;
  }
  return AddString(id_inst, text);
}

bool DdeKeepStringHandle(DWORD id_inst, HSZ hsz) {
  Instance* in = FindInstance(id_inst);
  const std::string* text = StringText(hsz);
  if (!in || !text) return false;
  AddString(id_inst, *text);
  return true;
}

bool DdeFreeStringHandle(DWORD id_inst, HSZ hsz) {
  if (!FindInstance(id_inst)) return false;
  return ReleaseString(id_inst, hsz, false);
}

DWORD DdeQueryString(DWORD id_inst, HSZ hsz, char* buf, DWORD max_chars, int code_page) {
  (void)code_page;
  const std::string* text = StringText(hsz);
  if (!FindInstance(id_inst) || !text) return 0;
  if (!buf) return static_cast<DWORD>(text->size());
  if (max_chars == 0) return 0;
  std::size_t n = std::min<std::size_t>(text->size(), max_chars - 1);
  std::memcpy(buf, text->data(), n);
  buf[n] = '\0';
  return static_cast<DWORD>(n);
}

int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2) {
  if (hsz1 == hsz2) return 0;
  const std::string* a = StringText(hsz1);
  const std::string* b = StringText(hsz2);
  if (!a) return -1;
  if (!b) return 1;
  int c = dde::FoldName(*a).compare(dde::FoldName(*b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

UINT RegisterClipboardFormat(const char* name) {
  if (!name || !*name || std::strlen(name) > 255) return 0;
  for (auto& [fmt, known] : FormatNames())
    if (dde::SameName(known, name)) return fmt;
  UINT fmt = kFirstRegisteredFormat + static_cast<UINT>(FormatNames().size());
  if (fmt > 0xFFFF) return 0;
  FormatNames()[fmt] = name;
  return fmt;
}

int GetClipboardFormatName(UINT fmt, char* buf, int max_chars) {
  auto it = FormatNames().find(fmt);
  if (it == FormatNames().end() || !buf || max_chars <= 0) return 0;
  std::size_t n = std::min<std::size_t>(it->second.size(), std::size_t(max_chars) - 1);
  std::memcpy(buf, it->second.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

HCONV DdeConnect(DWORD id_inst, HSZ service, HSZ topic, const CONVCONTEXT* context) {
  (void)context;
  Instance* in = FindInstance(id_inst);
  if (!in) return 0;
  const std::string* service_text = StringText(service);
  const std::string* topic_text = StringText(topic);
  if (!service_text || !topic_text || service_text->empty()) {
    Fail(in, DMLERR_INVALIDPARAMETER);
    return 0;
  }
  std::string host;
  bool network = dde::ParseNetworkService(*service_text, &host);
  // On first contact with a host whose certificate is not known the program may ask its user
  // (dde_tls.h); a yes makes the connection again, now trusting that certificate.
  for (int attempt = 0; attempt < 2; ++attempt) {
    dde::SetTlsRefusal({});
    HCONV id = NextHandle();
    auto* c = new Conversation(id_inst, id, *service_text, *topic_text);
    in->convs[id] = c;
    ConvIndex()[id] = c;
    // Over the network the topic names a share; the listener maps it to a service and topic.
    c->Start(network ? "NDDE$" : *service_text, *topic_text);
    WaitResult r = Wait(
        c->connect_waiter(), [c] { return c->state() != Conversation::State::kConnecting; },
        kConnectTimeoutMs);
    in = FindInstance(id_inst);
    if (r == WaitResult::kDone && c->state() == Conversation::State::kConnected && in) return id;
    if (FindConv(id) == c) {
      c->Close(true, DMLERR_NO_CONV_ESTABLISHED);
      DropConversation(c);
    }
    const dde::TlsRefusal refusal = dde::LastTlsRefusal();
    if (refusal.kind != dde::TlsRefusal::Kind::kNone)
      qWarning("network DDE: %s", refusal.text.c_str());
    const dde::TrustPrompt& prompt = dde::CurrentTrustPrompt();
    if (!in || attempt > 0 || refusal.kind != dde::TlsRefusal::Kind::kUnknownHost || !prompt ||
        r != WaitResult::kDone)
      break;
    const dde::TrustAnswer answer = prompt(refusal.host, refusal.fingerprint);
    in = FindInstance(id_inst);
    if (!in || answer == dde::TrustAnswer::kCancel) break;
    std::string error;
    if (answer == dde::TrustAnswer::kAlways &&
        !dde::SavePin(refusal.host, refusal.fingerprint, &error)) {
      dde::SetTlsRefusal(
          {dde::TlsRefusal::Kind::kUnknownHost, refusal.host, refusal.fingerprint, error});
      break;
    }
    dde::TrustOnce(refusal.host, refusal.fingerprint);
  }
  Fail(in, DMLERR_NO_CONV_ESTABLISHED);
  return 0;
}

bool DdeDisconnect(HCONV conv) {
  Conversation* c = FindConv(conv);
  if (!c) return false;
  if (Instance* in = FindInstance(c->inst())) {
    // The program ended it: notices still queued for it are void.
    std::erase_if(in->queue, [conv](const Notice& n) { return n.conv == conv; });
  }
  c->Close(true, DMLERR_NO_CONV_ESTABLISHED);
  DropConversation(c);
  return true;
}

namespace {

// A reply that comes within a moment is taken from the conversation's socket alone, without a
// turn of the event loop (whose wake-ups cost more system calls than the reply itself); only
// while nothing else could need the loop: no server in this process (its answer may have to
// come from here), no notice waiting, no quit seen. The event loop then waits for the rest.
void DirectWait(HCONV conv, const std::shared_ptr<Pending>& p, int budget_ms) {
  if (dde::ServersInProcess() != 0 || QuitSeen() || budget_ms <= 0) return;
  const QDeadlineTimer budget(budget_ms);
  while (!p->done) {
    Conversation* c = FindConv(conv);
    Instance* in = c ? FindInstance(c->inst()) : nullptr;
    if (!in || !in->queue.empty() || !c->stream()) return;
    const qint64 left = budget.remainingTime();
    if (left <= 0 || !c->stream()->ServeReadableNow(static_cast<int>(left))) return;
  }
}

// The wait of a synchronous transaction for its reply (TXID, P), sent now or ahead.
HDDEDATA AwaitReply(HCONV conv, DWORD inst, UINT type, DWORD timeout, std::uint32_t txid,
                    std::shared_ptr<Pending> p, DWORD* result);

}  // namespace

HDDEDATA DdeClientTransaction(const void* data, DWORD size, HCONV conv, HSZ item, UINT fmt,
                              UINT type, DWORD timeout, DWORD* result) {
  if (result) *result = 0;
  Conversation* c = FindConv(conv);
  if (!c) return 0;
  DWORD inst = c->inst();
  Instance* in = FindInstance(inst);
  if (!in) return 0;
  if (c->state() != Conversation::State::kConnected) {
    Fail(in, DMLERR_NO_CONV_ESTABLISHED);
    return 0;
  }
  if (timeout == 0 || (size > 0 && !data)) {
    Fail(in, DMLERR_INVALIDPARAMETER);
    return 0;
  }
  // A request asked ahead is answered already, or soon: it is not asked again.
  const bool sync_request = type == XTYP_REQUEST && timeout != TIMEOUT_ASYNC;
  if (std::optional<Conversation::Ahead> ahead =
          c->TakeAhead(sync_request ? StringText(item) : nullptr, fmt)) {
    return AwaitReply(conv, inst, type, timeout, ahead->txid, std::move(ahead->pending), result);
  }
  auto p = std::make_shared<Pending>();
  p->type = type;
  p->fmt = fmt;
  p->async = timeout == TIMEOUT_ASYNC;
  Message msg;
  std::string_view payload;  // sent from where it lies
  if (type == XTYP_REQUEST || type == XTYP_POKE) {
    const std::string* item_text = StringText(item);
    std::string fmt_name = FormatWireName(fmt);
    if (!item_text || fmt_name.empty()) {
      Fail(in, DMLERR_INVALIDPARAMETER);
      return 0;
    }
    p->item = *item_text;
    msg.type = type == XTYP_REQUEST ? Type::kRequest : Type::kPoke;
    msg.item = *item_text;
    msg.format = std::move(fmt_name);
    if (type == XTYP_POKE && size > 0) payload = {static_cast<const char*>(data), size};
  } else if (type == XTYP_EXECUTE) {
    msg.type = Type::kExecute;
    if (size > 0) payload = {static_cast<const char*>(data), size};
  } else {
    Fail(in, DMLERR_INVALIDPARAMETER);
    return 0;
  }
  std::uint32_t txid = c->NextTxid();
  msg.txid = txid;
  const std::string head = dde::wire::EncodeHead(msg, payload.size());
  if (head.empty()) {  // over the frame limit
    Fail(in, DMLERR_MEMORY_ERROR);
    return 0;
  }
  c->pending()[txid] = p;
  if (!c->Send(head, payload)) {
    if (Conversation* still = FindConv(conv)) still->pending().erase(txid);
    if ((in = FindInstance(inst))) Fail(in, DMLERR_POSTMSG_FAILED);
    return 0;
  }
  if (p->async) {
    if (result) *result = txid;
    return 1;
  }
  return AwaitReply(conv, inst, type, timeout, txid, std::move(p), result);
}

namespace {

HDDEDATA AwaitReply(HCONV conv, DWORD inst, UINT type, DWORD timeout, std::uint32_t txid,
                    std::shared_ptr<Pending> p, DWORD* result) {
  const int timeout_ms = static_cast<int>(std::min<DWORD>(timeout, 0x7FFFFFFF));
  const QDeadlineTimer deadline(timeout_ms);
  DirectWait(conv, p, std::min(timeout_ms, kDirectWaitMs));
  WaitResult r = Wait(
      p->waiter, [&p] { return p->done; }, static_cast<int>(deadline.remainingTime()));
  if (Conversation* still = FindConv(conv)) still->pending().erase(txid);
  Instance* in = FindInstance(inst);
  if (!in) return 0;
  if (r == WaitResult::kTimeout) {
    Fail(in, type == XTYP_REQUEST
                 ? DMLERR_DATAACKTIMEOUT
                 : (type == XTYP_POKE ? DMLERR_POKEACKTIMEOUT : DMLERR_EXECACKTIMEOUT));
    return 0;
  }
  if (r == WaitResult::kQuit) {
    Fail(in, DMLERR_SYS_ERROR);
    return 0;
  }
  if (p->error != DMLERR_NO_ERROR) {
    Fail(in, p->error);
    return 0;
  }
  if (!p->ack) {
    Fail(in, DMLERR_NOTPROCESSED);
    return 0;
  }
  if (result) *result = DDE_FACK;
  if (type == XTYP_REQUEST) return NewData(inst, std::move(p->data), p->data_fmt);
  return 1;
}

}  // namespace

std::size_t DdeRequestAhead(HCONV conv, const std::vector<std::string>& items, UINT fmt) {
  Conversation* c = FindConv(conv);
  if (!c || items.empty() || c->state() != Conversation::State::kConnected) return 0;
  const std::string fmt_name = FormatWireName(fmt);
  if (fmt_name.empty()) return 0;
  std::string frames;
  std::vector<Conversation::Ahead> sent;
  sent.reserve(items.size());
  for (const std::string& item : items) {
    Message msg;
    msg.type = Type::kRequest;
    msg.txid = c->NextTxid();
    msg.item = item;
    msg.format = fmt_name;
    const std::string head = dde::wire::EncodeHead(msg, 0);
    if (head.empty()) break;  // an item over the frame limit, and those after it
    auto p = std::make_shared<Pending>();
    p->type = XTYP_REQUEST;
    p->fmt = fmt;
    p->item = item;
    frames += head;
    sent.push_back({msg.txid, std::move(p)});
  }
  if (sent.empty()) return 0;
  for (const Conversation::Ahead& a : sent) c->pending()[a.txid] = a.pending;
  if (!c->Send(frames)) {
    if (Conversation* still = FindConv(conv))
      for (const Conversation::Ahead& a : sent) still->pending().erase(a.txid);
    return 0;
  }
  Conversation* still = FindConv(conv);
  if (!still) return 0;
  for (Conversation::Ahead& a : sent) still->ahead().push_back(std::move(a));
  return sent.size();
}

void DdeDropAhead(HCONV conv) {
  if (Conversation* c = FindConv(conv)) c->DropAhead();
}

DWORD DdeGetData(HDDEDATA data, void* dst, DWORD max, DWORD offset) {
  auto it = DataTable().find(data);
  if (it == DataTable().end()) return 0;
  const std::string& bytes = it->second.bytes;
  if (offset >= bytes.size()) return 0;
  std::size_t n = bytes.size() - offset;
  if (!dst) return static_cast<DWORD>(n);
  n = std::min<std::size_t>(n, max);
  std::memcpy(dst, bytes.data() + offset, n);
  return static_cast<DWORD>(n);
}

DWORD DdeGetDataSize(HDDEDATA data) {
  auto it = DataTable().find(data);
  return it == DataTable().end() ? 0 : static_cast<DWORD>(it->second.bytes.size());
}

const BYTE* DdeAccessData(HDDEDATA data, DWORD* size) {
  auto it = DataTable().find(data);
  if (size) *size = it == DataTable().end() ? 0 : static_cast<DWORD>(it->second.bytes.size());
  if (it == DataTable().end()) return nullptr;
  return reinterpret_cast<const BYTE*>(it->second.bytes.data());
}

bool DdeUnaccessData(HDDEDATA data) {
  return DataTable().count(data) > 0;
}

bool DdeFreeDataHandle(HDDEDATA data) {
  return DataTable().erase(data) > 0;
}

}  // namespace platform
