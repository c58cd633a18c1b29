// grail serve: the message base over DDE, service GRAIL, topic GRAIL, and optionally the
// network share GRAIL$.
#include <sodium.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "grail/commands.h"
#include "grail/db_option.h"
#include "grail/item.h"
#include "grail/password_check.h"
#include "grail/readers.h"
#include "grail/reply.h"
#include "grail/store.h"
#include "platform/dde/dde_lease.h"
#include "platform/dde/dde_server.h"
#include "platform/dde/dde_tls.h"
#include "platform/home/platform_home.h"
#include "platform/log/journal_line.h"
#include "protocol/grail/items.h"

namespace grail {

namespace {

using platform::dde::ConversationInfo;
using platform::dde::ConvId;

constexpr const char* kService = "GRAIL";
constexpr const char* kTopic = "GRAIL";
constexpr const char* kShare = "GRAIL$";

using platform::log::Priority;

void LogLine(Priority priority, const char* format, va_list args) {
  char line[1024];
  std::vsnprintf(line, sizeof line, format, args);
  platform::log::WriteLine(priority, std::string("grail: ") + line);
}

// One line, written at once: the readers log from their own threads. Under systemd the
// journal files it by PRIORITY (a report unless told).
void Log(Priority priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(Priority priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogLine(priority, format, args);
  va_end(args);
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogLine(Priority::kInfo, format, args);
  va_end(args);
}

// Tells a service manager that started grail with Type=notify (systemd's grail.service) how
// the server stands: "READY=1" once clients can connect, "STOPPING=1" when it ends. One
// datagram to the socket named by $NOTIFY_SOCKET, a path or "@" for the abstract namespace.
// Without the variable nothing is sent; a manager that does not listen is no failure of ours.
void NotifyServiceManager(const char* state) {
  const char* name = std::getenv("NOTIFY_SOCKET");
  if (!name || (name[0] != '/' && name[0] != '@')) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::strlen(name);
  if (length >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, name, length);
  if (name[0] == '@') address.sun_path[0] = '\0';
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
  if (::sendto(fd, state, std::strlen(state), MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&address), size) < 0)
    Log(Priority::kError, "cannot tell the service manager %s: %s", state, std::strerror(errno));
  ::close(fd);
}

const char* Outcome(Change c) {
  switch (c) {
    case Change::kDone:
      return "done";
    case Change::kNotFound:
      return "refused (no such record)";
    case Change::kRefused:
      return "refused";
    case Change::kFailed:
      return "failed";
  }
  return "failed";
}

// The kinds of change a conversation makes, as its last line counts them.
enum class ChangeKind { kDeleteMessage, kDeleteSubject, kRenameSubject, kMoveMessage };
constexpr int kChangeKinds = 4;

// ": 120 messages deleted, 1 subject renamed" for the changes DONE (by ChangeKind); empty for
// none.
std::string ChangesDone(const uint64_t (&done)[kChangeKinds]) {
  static const char* const kWhat[kChangeKinds][2] = {{"message deleted", "messages deleted"},
                                                     {"subject deleted", "subjects deleted"},
                                                     {"subject renamed", "subjects renamed"},
                                                     {"message moved", "messages moved"}};
  std::string text;
  for (int k = 0; k < kChangeKinds; ++k) {
    if (done[k] == 0) continue;
    text += text.empty() ? ": " : ", ";
    text += std::to_string(done[k]) + " " + kWhat[k][done[k] == 1 ? 0 : 1];
  }
  return text;
}

// Where the network share listens: [ADDR][:PORT], IPv6 addresses in brackets when a port
// follows.
struct Listen {
  std::string address;
  uint16_t port = 0;
};

std::optional<Listen> ParseListen(const std::string& text) {
  Listen out;
  std::string port;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return std::nullopt;
    out.address = text.substr(1, close - 1);
    std::string rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else if (text.find(':') != text.rfind(':')) {
    out.address = text;  // a bare IPv6 address
  } else if (size_t colon = text.find(':'); colon != std::string::npos) {
    out.address = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (port.empty()) return std::nullopt;
  } else {
    out.address = text;
  }
  if (!port.empty()) {
    std::optional<uint32_t> n = ParseId(port);
    if (!n || *n == 0 || *n > 65535) return std::nullopt;
    out.port = static_cast<uint16_t>(*n);
  }
  return out;
}

// True when ADDRESS (as given to --network; empty: loopback) lets other computers in. One that
// is no address at all is left to the share's own error.
bool ReachesOtherComputers(const std::string& address) {
  QHostAddress host;
  return !address.empty() && host.setAddress(QString::fromStdString(address)) && !host.isLoopback();
}

class GrailServer {
 public:
  // Wrong passwords a conversation may send; the last one ends it.
  static constexpr int kMaxWrongPasswords = 3;
  // Refusals logged per conversation; the rest are counted in the line that ends it.
  static constexpr int kLoggedRefusals = 5;
  // A conversation asks alone when no other one asked within this time.
  static constexpr int kAloneMs = 5;
  // The time a network conversation has to be admitted (--admission-timeout).
  static constexpr int kDefaultAdmissionTimeoutMs = 30000;

  // READERS answers the requests on its threads; without it they are answered here.
  GrailServer(std::unique_ptr<Store> store, std::unique_ptr<ReaderPool> readers)
      : store_(std::move(store)), gate_(*store_), readers_(std::move(readers)) {}

  void SetServer(platform::dde::DdeServer* server) { server_ = server; }
  void SetAdmissionTimeout(std::chrono::milliseconds timeout) { admission_timeout_ = timeout; }
  bool EndOpenRuns() { return store_->EndOpenRuns(); }

  platform::dde::ServerHandlers Handlers() {
    platform::dde::ServerHandlers h;
    h.connect = [this](const ConversationInfo& c) { return OnConnect(c); };
    h.disconnect = [this](const ConversationInfo& c) { OnDisconnect(c); };
    h.request_async = [this](const ConversationInfo& c, const std::string& item,
                             const std::string& format,
                             platform::dde::ServerHandlers::RequestReply reply) {
      OnRequest(c, item, format, std::move(reply));
    };
    h.poke = [this](const ConversationInfo& c, const std::string& item, const std::string& format,
                    const std::string& data) { return OnPoke(c, item, format, data); };
    h.execute_async = [this](const ConversationInfo& c, const std::string& command,
                             platform::dde::ServerHandlers::ExecuteReply reply) {
      OnExecute(c, command, std::move(reply));
    };
    h.log = [](const std::string& text) { Log("%s", text.c_str()); };
    return h;
  }

 private:
  struct Conversation {
    Admission admission;
    int wrong_passwords = 0;
    int refusals = 0;
    Run run;                         // its changes in the journal
    uint64_t cut_told = UINT64_MAX;  // the run whose cut was logged
    // The changes done, by kind, for the line that ends it: one line per change would cost
    // a write per change (a large run makes hundreds of thousands); the journal has each.
    uint64_t done[kChangeKinds] = {};
  };

  bool OnConnect(const ConversationInfo& c) {
    Conversation& conversation = conversations_[c.id];
    conversation = Conversation{};
    conversation.run.peer = c.peer + (c.network ? " through share " + c.share : "") +
                            ", conversation " + std::to_string(c.id);
    conversation.run.started = std::time(nullptr);
    Log("conversation %u opened from %s%s%s%s", c.id, c.peer.c_str(),
        c.network ? " through share " : "", c.network ? c.share.c_str() : "",
        c.tls ? " over TLS" : "");
    if (c.network) {
      // A network conversation holds a place among the few the network has: one that is not
      // let in (by the password) soon is ended, so that idle ones cannot shut others out.
      const ConvId id = c.id;
      QTimer::singleShot(admission_timeout_, &timers_, [this, id] { EndIfNotAdmitted(id); });
    }
    return true;
  }

  void EndIfNotAdmitted(ConvId id) {
    auto it = conversations_.find(id);
    if (it == conversations_.end() || !server_) return;
    std::string error;
    if (ReadGate(false) && gate_.AdmitsToAsk(it->second.admission, &error)) return;
    if (!error.empty()) Log(Priority::kError, "database: %s", error.c_str());
    Log("conversation %u: ended: not admitted within %lld s", id,
        static_cast<long long>(admission_timeout_.count() / 1000));
    server_->Disconnect(id);
  }

  void OnDisconnect(const ConversationInfo& c) {
    auto it = conversations_.find(c.id);
    int untold = 0;
    std::string changes;
    if (it != conversations_.end()) {
      if (!store_->EndRun(it->second.run, std::time(nullptr)))
        Log(Priority::kError, "database: %s", store_->LastError().c_str());
      untold = it->second.refusals - kLoggedRefusals;
      changes = ChangesDone(it->second.done);
      conversations_.erase(it);
      checks_.DropUnwanted();  // its password, if one waits for the worker
    }
    if (untold > 0)
      Log("conversation %u ended%s (%d more refusals not logged)", c.id, changes.c_str(), untold);
    else
      Log("conversation %u ended%s", c.id, changes.c_str());
  }

  // The journal run of conversation ID; null (nothing journaled) for one that is not open.
  Run* RunOf(ConvId id) {
    auto it = conversations_.find(id);
    return it == conversations_.end() ? nullptr : &it->second.run;
  }

  // Logs it once when the journal of conversation ID's run was cut: it is journaled no
  // further.
  void TellCut(ConvId id) {
    auto it = conversations_.find(id);
    if (it == conversations_.end()) return;
    const Run& run = it->second.run;
    if (run.cut.empty() || it->second.cut_told == run.id) return;
    it->second.cut_told = run.id;
    Log(Priority::kWarning,
        "journal: conversation %u: run %llu is journaled no further (%s); it cannot be undone", id,
        static_cast<unsigned long long>(run.id), run.cut.c_str());
  }

  // Logs a refusal of conversation ID, the first few of each conversation; true when logged.
  bool Refused(ConvId id, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    auto it = conversations_.find(id);
    if (it != conversations_.end() && ++it->second.refusals > kLoggedRefusals) return false;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Log(Priority::kWarning, "conversation %u: %s", id, line);
    if (it != conversations_.end() && it->second.refusals == kLoggedRefusals)
      Log("conversation %u: further refusals are counted when it ends", id);
    return true;
  }

  // What conversation ID sent of the password.
  Admission AdmissionOf(ConvId id) const {
    auto it = conversations_.find(id);
    return it == conversations_.end() ? Admission{} : it->second.admission;
  }

  // The writer's gate (see Gate::Read), failures logged.
  bool ReadGate(bool force) {
    std::string error;
    if (gate_.Read(force, &error)) return true;
    Log(Priority::kError, "database: %s", error.c_str());
    return false;
  }

  // Admission for a change, inside the transaction that will make it (opened here, BEGIN
  // IMMEDIATE, so that the password it is judged on cannot change before the change is
  // made). True with the transaction open; FinishChange ends it. What the journal keeps of
  // the change is written in the same transaction, by this one writer.
  bool AdmittedToChange(ConvId id) {
    if (!store_->Begin()) {
      Log(Priority::kError, "database: %s", store_->LastError().c_str());
      return false;
    }
    std::string error;
    if (ReadGate(false) && gate_.AdmitsToAsk(AdmissionOf(id), &error)) return true;
    if (!error.empty()) Log(Priority::kError, "database: %s", error.c_str());
    store_->Rollback();
    return false;
  }

  Change FinishChange(Change result) {
    if (result == Change::kDone) {
      if (!store_->Commit()) return Change::kFailed;
    } else {
      store_->Rollback();
    }
    return result;
  }

  // True when conversation ID asks alone: no other one sent a frame within kAloneMs (the
  // DDE server keeps who did) and no reader is busy.
  bool AsksAlone(ConvId id) const {
    return readers_->Idle() && server_ &&
           std::chrono::steady_clock::now() - server_->OtherAsked(id) >
               std::chrono::milliseconds(kAloneMs);
  }

  // A request is answered by a reader, on its own connection, while this thread reads on (the
  // reader writes the answer to the client itself when it can, and keeps a plain conversation
  // to answer its next requests from its own event loop);
  // the request of a conversation that asks alone is answered here at once (the same answer
  // on the writer's connection, without two threads handing it on). The conversation waits
  // for the answer, so what it sent of the password is the same until then.
  void OnRequest(const ConversationInfo& c, const std::string& item, const std::string& format,
                 const platform::dde::ServerHandlers::RequestReply& reply) {
    const std::optional<Item> parsed = ParseRequest(item, format);
    if (!parsed) return reply(std::nullopt);
    if (readers_ && !AsksAlone(c.id)) {
      // The reader keeps the conversation for its next requests too, reading its socket
      // itself; what else it sends comes back here.
      if (std::shared_ptr<platform::dde::Lease> lease = reply.Lend())
        return readers_->Lend(AdmissionOf(c.id), *parsed, reply, std::move(lease));
      return readers_->Ask(
          AdmissionOf(c.id), *parsed, reply,
          [reply](const std::optional<std::string>& answer) { return reply.SendNow(answer); });
    }
    std::string error;
    std::optional<std::string> answer = gate_.Ask(AdmissionOf(c.id), *parsed, &error);
    if (!error.empty()) Log(Priority::kError, "database: %s", error.c_str());
    reply(std::move(answer));
  }

  // The outcome of a change of KIND: one done is counted for the conversation's last line, a
  // failing base is logged as an error with the database's words, the others as refusals.
  void Changed(ConvId id, ChangeKind kind, Change result, const char* what, const char* why = "") {
    if (result == Change::kDone) {
      if (auto it = conversations_.find(id); it != conversations_.end())
        ++it->second.done[static_cast<int>(kind)];
      return;
    }
    if (result == Change::kFailed) {
      Log(Priority::kError, "conversation %u: %s: failed; database: %s", id, what,
          store_->LastError().c_str());
      return;
    }
    Refused(id, "%s: %s%s", what, Outcome(result), why);
  }

  bool OnPoke(const ConversationInfo& c, const std::string& item, const std::string& format,
              const std::string& data) {
    if (!platform::dde::SameName(format, grail_format::kFormatName)) return false;
    std::optional<PokeKind> kind = ParsePokeItem(item);
    if (!kind || !AdmittedToChange(c.id)) return false;
    Change result = FinishChange(ApplyPoke(*store_, *kind, data, RunOf(c.id)));
    TellCut(c.id);
    auto id = [&](size_t at) {
      if (data.size() < at + 4) return 0u;
      auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[at + i])); };
      return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
    };
    char what[96];
    if (*kind == PokeKind::kSubject)
      std::snprintf(what, sizeof what, "rename subject %u", id(0));
    else
      std::snprintf(what, sizeof what, "move message %u to subject %u", id(0), id(4));
    Changed(c.id,
            *kind == PokeKind::kSubject ? ChangeKind::kRenameSubject : ChangeKind::kMoveMessage,
            result, what);
    return result == Change::kDone;
  }

  void OnExecute(const ConversationInfo& c, const std::string& text,
                 platform::dde::ServerHandlers::ExecuteReply reply) {
    // The layer has taken the terminating zero off; ParseCommand wants the CF_TEXT bytes.
    std::string data;
    data.reserve(text.size() + 1);
    data.append(text).push_back('\0');
    std::optional<Command> command = ParseCommand(data);
    sodium_memzero(data.data(), data.size());
    if (!command) {
      Refused(c.id, "unknown command refused");
      return reply(false);
    }
    if (command->kind == CommandKind::kPassword) return CheckPassword(c, command->password, reply);
    if (!AdmittedToChange(c.id)) {
      Refused(c.id, "command refused (no password given)");
      return reply(false);
    }
    Change result;
    char what[64];
    if (command->kind == CommandKind::kDeleteMessage) {
      result = FinishChange(store_->DeleteMessage(command->id, RunOf(c.id)));
      std::snprintf(what, sizeof what, "delete message %u", command->id);
      Changed(c.id, ChangeKind::kDeleteMessage, result, what);
    } else {
      result = FinishChange(store_->DeleteSubject(command->id, RunOf(c.id)));
      std::snprintf(what, sizeof what, "delete subject %u", command->id);
      Changed(c.id, ChangeKind::kDeleteSubject, result, what,
              result == Change::kRefused ? " (it holds messages)" : "");
    }
    TellCut(c.id);
    reply(result == Change::kDone);
  }

  // Answers the password command of C through REPLY once the worker has checked it.
  void CheckPassword(const ConversationInfo& c, std::string& password,
                     const platform::dde::ServerHandlers::ExecuteReply& reply) {
    const bool read = ReadGate(true);
    if (!read || !gate_.hash()) {
      sodium_memzero(password.data(), password.size());
      // No password set: nothing to check. A base that cannot say admits nobody.
      return PasswordResult(c.id, read, {}, reply);
    }
    const ConvId id = c.id;
    std::string hash = *gate_.hash();
    checks_.Check(
        platform::dde::AddressGroup(c.address), hash, password,
        [this, id] { return conversations_.count(id) > 0; },
        [this, id, hash, reply](bool ok) { PasswordResult(id, ok, hash, reply); });
  }

  // HASH: what the password was checked against; the admission holds while it is the one
  // stored.
  void PasswordResult(ConvId id, bool ok, const std::string& hash,
                      const platform::dde::ServerHandlers::ExecuteReply& reply) {
    auto it = conversations_.find(id);
    if (it == conversations_.end()) return;
    it->second.admission = ok ? Admission{true, hash} : Admission{};
    if (ok) {
      Log("conversation %u: password accepted", id);
      return reply(true);
    }
    const int wrong = ++it->second.wrong_passwords;
    Refused(id, "password refused");
    reply(false);
    if (wrong >= kMaxWrongPasswords && server_) {
      Log(Priority::kWarning, "conversation %u: ended after %d wrong passwords", id, wrong);
      server_->Disconnect(id);
    }
  }

  std::unique_ptr<Store> store_;
  platform::dde::DdeServer* server_ = nullptr;
  std::map<ConvId, Conversation> conversations_;
  Gate gate_;  // on the writer's connection
  std::unique_ptr<ReaderPool> readers_;
  PasswordCheck checks_;
  std::chrono::milliseconds admission_timeout_{kDefaultAdmissionTimeoutMs};
  QObject timers_;  // the admission timers go with the server
};

}  // namespace

int RunServeCommand(const QStringList& args) {
  // --network takes an optional value, which QCommandLineParser cannot express: take it here.
  QStringList rest;
  std::optional<std::string> network;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--network") {
      network = "";
      if (i + 1 < args.size() && !args[i + 1].startsWith("-")) network = args[++i].toStdString();
    } else if (a.startsWith("--network=")) {
      network = a.mid(10).toStdString();
    } else {
      rest << a;
    }
  }
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Serves the message base over DDE (service GRAIL, topic GRAIL) in the foreground until "
      "SIGTERM, SIGINT or SIGHUP.");
  parser.addHelpOption();
  parser.addOption(DbOption());
  QCommandLineOption allow_no_password(QStringList{"allow-no-password"},
                                       "serve the network without a password set");
  parser.addOption(allow_no_password);
  QCommandLineOption admission_timeout(
      QStringList{"admission-timeout"},
      "End a network conversation not admitted by the password within SECONDS (default 30).",
      "SECONDS");
  parser.addOption(admission_timeout);
  QCommandLineOption allow_plain(QStringList{"allow-plain"},
                                 "serve a network address other than loopback with plain "
                                 "clients let in ([NetDDE] TLS=off or optional)");
  parser.addOption(allow_plain);
  // Taken above; here only for the help text.
  parser.addOption(QCommandLineOption(
      "network",
      "Also publish the share GRAIL$ over network DDE, on loopback and the platform's port "
      "unless ADDR or PORT say otherwise.",
      "[ADDR][:PORT]"));
  if (std::optional<int> status = ParseWithHelp(parser, "serve", rest)) return *status;
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr,
                 "usage: grail serve [--db FILE] [--network [ADDR][:PORT]] "
                 "[--allow-no-password] [--allow-plain] [--admission-timeout SECONDS]\n");
    return 2;
  }
  std::chrono::milliseconds admission{GrailServer::kDefaultAdmissionTimeoutMs};
  if (parser.isSet(admission_timeout)) {
    std::optional<uint32_t> seconds = ParseId(parser.value(admission_timeout).toStdString());
    if (!seconds || *seconds == 0 || *seconds > 86400) {
      std::fprintf(stderr, "grail serve: --admission-timeout takes seconds from 1 to 86400\n");
      return 2;
    }
    admission = std::chrono::seconds(*seconds);
  }
  std::optional<Listen> listen;
  if (network) {
    listen = ParseListen(*network);
    if (!listen) {
      std::fprintf(stderr, "grail serve: --network takes [ADDR][:PORT], e.g. 0.0.0.0:%u\n",
                   platform::dde::kDefaultNetworkPort);
      return 2;
    }
  }
  if (sodium_init() < 0) {
    std::fprintf(stderr, "grail serve: libsodium cannot start\n");
    return 1;
  }
  // The readers run side by side: no count of SQLite's memory, which takes a lock of the
  // whole process at every allocation. Before SQLite starts, so before the base is opened.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(DbPath(parser), &error);
  if (!store) {
    std::fprintf(stderr, "grail serve: %s\n", error.c_str());
    return 1;
  }
  const std::string db = store->Path().string();
  // Every message and the password hash are in there: the owner's alone.
  if (!store->MakePrivate()) Log(Priority::kWarning, "warning: %s", store->LastError().c_str());
  bool open_share = false;  // the network reaches the share and no password guards it
  if (listen && ReachesOtherComputers(listen->address)) {
    bool failed = false;
    bool has_password = store->PasswordHash(&failed).has_value();
    if (failed) {
      std::fprintf(stderr, "grail serve: %s\n", store->LastError().c_str());
      return 1;
    }
    if (!has_password && !parser.isSet(allow_no_password)) {
      std::fprintf(stderr,
                   "grail serve: no password is set, so every computer that reaches %s could "
                   "read and change the base.\nSet one with 'grail passwd' first, or give "
                   "--allow-no-password if that is meant.\n",
                   listen->address.c_str());
      return 1;
    }
    open_share = !has_password;
    const platform::dde::TlsSettings tls = platform::dde::ReadTlsSettings();
    if (tls.mode_valid &&
        platform::dde::ServerTlsMode(tls.mode, listen->address) !=
            platform::dde::TlsMode::kRequired &&
        !parser.isSet(allow_plain)) {
      std::fprintf(stderr,
                   "grail serve: [NetDDE] TLS=%s in %s lets plain clients in on %s: the "
                   "password and every message would cross the network in the clear.\nSet "
                   "TLS=required (or remove the line: auto requires TLS there), or give "
                   "--allow-plain if that is meant.\n",
                   tls.mode_text.c_str(), platform::PlatformSettingsFile().c_str(),
                   listen->address.c_str());
      return 1;
    }
  }
  // The journal keeps what the retention says: pruned now and once a day while serving.
  auto prune = [store = store.get()] {
    std::optional<uint64_t> removed = store->PruneJournal(std::time(nullptr));
    if (!removed)
      Log(Priority::kError, "journal: cannot prune: %s", store->LastError().c_str());
    else if (*removed > 0)
      Log("journal: %llu run%s older than the retention removed",
          static_cast<unsigned long long>(*removed), *removed == 1 ? "" : "s");
  };
  QTimer daily;
  daily.setTimerType(Qt::VeryCoarseTimer);
  QObject::connect(&daily, &QTimer::timeout, prune);
  daily.start(std::chrono::hours(24));

  // Requests are answered on reader threads, each with its own connection to the base, when
  // the process may run on more than one processor; ZEL_GRAIL_READERS=0 answers them on this
  // thread (the serial server), N sets their number.
  int threads = ReaderPool::DefaultThreads();
  if (const char* env = std::getenv("ZEL_GRAIL_READERS"); env && *env) {
    std::optional<uint32_t> n = ParseId(env);
    if (std::string(env) == "0") n = 0;
    if (!n || *n > 64) {
      std::fprintf(stderr, "grail serve: ZEL_GRAIL_READERS takes a number from 0 to 64\n");
      return 2;
    }
    threads = static_cast<int>(*n);
  }
  // Each reader holds a few descriptors (the base, its -wal): they take at most a quarter of
  // what the process may open, so that the conversations keep the rest.
  if (struct rlimit limit{};
      ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    threads = std::min<int>(threads, static_cast<int>(limit.rlim_cur / 4 / 3));
  std::unique_ptr<ReaderPool> readers;
  if (threads > 0) {
    readers = std::make_unique<ReaderPool>(
        store->Path(), threads, [](const std::string& line) { Log("%s", line.c_str()); });
    if (!readers->ok()) {
      std::fprintf(stderr, "grail serve: %s\n", readers->error().c_str());
      return 1;
    }
  }
  GrailServer grail(std::move(store), std::move(readers));
  grail.SetAdmissionTimeout(admission);
  // The serving thread has nothing else to do while one client asks alone: it waits for the
  // next request on that client's socket.
  platform::dde::ServerLimits limits;
  limits.wait_on_lone_client = true;
  platform::dde::DdeServer server(grail.Handlers(), limits);
  grail.SetServer(&server);
  if (!server.RegisterService(kService, {kTopic})) {
    std::fprintf(stderr, "grail serve: cannot serve %s: %s\n", kService,
                 server.LastError().c_str());
    return 1;
  }
  if (listen) {
    if (!server.PublishShare(kShare, kService, kTopic, listen->address, listen->port)) {
      std::fprintf(stderr, "grail serve: cannot publish share %s: %s\n", kShare,
                   server.LastError().c_str());
      if (server.LastError().find("TLS") != std::string::npos)
        std::fprintf(stderr,
                     "Make the certificate with 'grail tls-init' (it prints the fingerprint "
                     "the clients pin), or see grail(1), \"Opening the share to the "
                     "network\".\n");
      return 1;
    }
  }
  // Runs of conversations a previous server did not see to their end end at their last change.
  if (!grail.EndOpenRuns()) Log(Priority::kError, "journal: cannot end the open runs");
  prune();
  if (!platform::dde::QuitOnTerminationSignals()) {
    std::fprintf(stderr, "grail serve: cannot watch for SIGTERM\n");
    return 1;
  }
  if (threads > 0)
    Log("requests answered on %d reader thread%s", threads, threads == 1 ? "" : "s");
  else
    Log("requests answered on the serving thread");
  if (listen)
    Log("serving %s on service %s, topic %s, share %s on %s port %u", db.c_str(), kService, kTopic,
        kShare, listen->address.empty() ? "loopback" : listen->address.c_str(),
        server.ListeningPort());
  else
    Log("serving %s on service %s, topic %s", db.c_str(), kService, kTopic);
  if (listen)
    Log("share %s: TLS %s%s%s", kShare, server.ShareTlsMode().c_str(),
        server.ShareFingerprint().empty() ? "" : ", certificate ",
        server.ShareFingerprint().c_str());
  if (open_share)
    Log(Priority::kWarning,
        "warning: no password is set: every peer that reaches %s port %u may read and change "
        "the base",
        listen->address.c_str(), server.ListeningPort());
  NotifyServiceManager("READY=1");
  int rc = QCoreApplication::exec();
  NotifyServiceManager("STOPPING=1");
  server.DisconnectAll();
  Log("stopped");
  return rc;
}

}  // namespace grail
