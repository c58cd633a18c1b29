// grail serve: the message base over DDE, service GRAIL, topic GRAIL, and optionally the
// network share GRAIL$.
#include <sodium.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "grail/commands.h"
#include "grail/db_option.h"
#include "grail/item.h"
#include "grail/reply.h"
#include "grail/store.h"
#include "platform/dde/dde_server.h"

namespace grail {

namespace {

using platform::dde::ConversationInfo;
using platform::dde::ConvId;

constexpr const char* kService = "GRAIL";
constexpr const char* kTopic = "GRAIL";
constexpr const char* kShare = "GRAIL$";
constexpr const char* kFormat = "Grail";

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  std::fputs("grail: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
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

class GrailServer {
 public:
  explicit GrailServer(std::unique_ptr<Store> store) : store_(std::move(store)) {}

  bool EndOpenRuns() { return store_->EndOpenRuns(); }

  platform::dde::ServerHandlers Handlers() {
    platform::dde::ServerHandlers h;
    h.connect = [this](const ConversationInfo& c) { return OnConnect(c); };
    h.disconnect = [this](const ConversationInfo& c) { OnDisconnect(c); };
    h.request = [this](const ConversationInfo& c, const std::string& item,
                       const std::string& format) { return OnRequest(c, item, format); };
    h.poke = [this](const ConversationInfo& c, const std::string& item, const std::string& format,
                    const std::string& data) { return OnPoke(c, item, format, data); };
    h.execute = [this](const ConversationInfo& c, const std::string& command) {
      return OnExecute(c, command);
    };
    return h;
  }

 private:
  bool OnConnect(const ConversationInfo& c) {
    open_[c.id] = false;
    Run& run = runs_[c.id];
    run.peer = c.peer + (c.network ? " through share " + c.share : "") + ", conversation " +
               std::to_string(c.id);
    run.started = std::time(nullptr);
    Log("conversation %u opened from %s%s%s", c.id, c.peer.c_str(),
        c.network ? " through share " : "", c.network ? c.share.c_str() : "");
    return true;
  }

  void OnDisconnect(const ConversationInfo& c) {
    open_.erase(c.id);
    if (auto run = runs_.find(c.id); run != runs_.end()) {
      if (!store_->EndRun(run->second, std::time(nullptr)))
        Log("database: %s", store_->LastError().c_str());
      runs_.erase(run);
    }
    Log("conversation %u ended", c.id);
  }

  // With a password set, only a conversation that sent it may go on.
  bool Admitted(ConvId id) {
    auto it = open_.find(id);
    if (it != open_.end() && it->second) return true;
    // A base that cannot tell whether it has a password admits nobody.
    bool failed = false;
    bool has_password = store_->PasswordHash(&failed).has_value();
    if (failed) Log("database: %s", store_->LastError().c_str());
    return !failed && !has_password;
  }

  std::optional<std::string> OnRequest(const ConversationInfo& c, const std::string& item,
                                       const std::string& format) {
    if (!platform::dde::SameName(format, kFormat) || !Admitted(c.id)) return std::nullopt;
    std::optional<Item> parsed = ParseItem(item);
    if (!parsed) return std::nullopt;
    return Answer(*store_, *parsed);
  }

  bool OnPoke(const ConversationInfo& c, const std::string& item, const std::string& format,
              const std::string& data) {
    if (!platform::dde::SameName(format, kFormat) || !Admitted(c.id)) return false;
    std::optional<PokeKind> kind = ParsePokeItem(item);
    if (!kind) return false;
    Change result = ApplyPoke(*store_, *kind, data, &runs_[c.id]);
    auto id = [&](size_t at) {
      if (data.size() < at + 4) return 0u;
      auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[at + i])); };
      return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
    };
    if (*kind == PokeKind::kSubject)
      Log("conversation %u: rename subject %u: %s", c.id, id(0), Outcome(result));
    else
      Log("conversation %u: move message %u to subject %u: %s", c.id, id(0), id(4),
          Outcome(result));
    if (result == Change::kFailed) Log("database: %s", store_->LastError().c_str());
    return result == Change::kDone;
  }

  bool OnExecute(const ConversationInfo& c, const std::string& text) {
    // The layer has taken the terminating zero off; ParseCommand wants the CF_TEXT bytes.
    std::string data = text;
    data.push_back('\0');
    std::optional<Command> command = ParseCommand(data);
    sodium_memzero(data.data(), data.size());
    if (!command) {
      Log("conversation %u: unknown command refused", c.id);
      return false;
    }
    if (command->kind == CommandKind::kPassword) {
      bool ok = CheckPassword(command->password);
      sodium_memzero(command->password.data(), command->password.size());
      open_[c.id] = ok;
      Log("conversation %u: password %s", c.id, ok ? "accepted" : "refused");
      return ok;
    }
    if (!Admitted(c.id)) {
      Log("conversation %u: command refused (no password given)", c.id);
      return false;
    }
    Change result;
    if (command->kind == CommandKind::kDeleteMessage) {
      result = store_->DeleteMessage(command->id, &runs_[c.id]);
      Log("conversation %u: delete message %u: %s", c.id, command->id, Outcome(result));
    } else {
      result = store_->DeleteSubject(command->id, &runs_[c.id]);
      Log("conversation %u: delete subject %u: %s%s", c.id, command->id, Outcome(result),
          result == Change::kRefused ? " (it holds messages)" : "");
    }
    if (result == Change::kFailed) Log("database: %s", store_->LastError().c_str());
    return result == Change::kDone;
  }

  bool CheckPassword(const std::string& password) {
    bool failed = false;
    std::optional<std::string> hash = store_->PasswordHash(&failed);
    if (failed) return false;
    if (!hash) return true;  // no password set: nothing to check
    return crypto_pwhash_str_verify(hash->c_str(), password.data(), password.size()) == 0;
  }

  std::unique_ptr<Store> store_;
  std::map<ConvId, bool> open_;  // conversation -> password given
  std::map<ConvId, Run> runs_;   // conversation -> its changes in the journal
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
  parser.addOption(DbOption());
  if (!parser.parse(QStringList{"grail serve"} + rest)) {
    std::fprintf(stderr, "grail serve: %s\n", parser.errorText().toLocal8Bit().constData());
    return 2;
  }
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "usage: grail serve [--db FILE] [--network [ADDR][:PORT]]\n");
    return 2;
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
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(DbPath(parser), &error);
  if (!store) {
    std::fprintf(stderr, "grail serve: %s\n", error.c_str());
    return 1;
  }
  const std::string db = store->Path().string();
  // The journal keeps what the retention says: pruned now and once a day while serving.
  auto prune = [store = store.get()] {
    std::optional<uint64_t> removed = store->PruneJournal(std::time(nullptr));
    if (!removed)
      Log("journal: cannot prune: %s", store->LastError().c_str());
    else if (*removed > 0)
      Log("journal: %llu run%s older than the retention removed",
          static_cast<unsigned long long>(*removed), *removed == 1 ? "" : "s");
  };
  prune();
  QTimer daily;
  daily.setTimerType(Qt::VeryCoarseTimer);
  QObject::connect(&daily, &QTimer::timeout, prune);
  daily.start(std::chrono::hours(24));

  GrailServer grail(std::move(store));
  platform::dde::DdeServer server(grail.Handlers());
  if (!server.RegisterService(kService, {kTopic})) {
    std::fprintf(stderr, "grail serve: cannot serve %s: %s\n", kService,
                 server.LastError().c_str());
    return 1;
  }
  if (listen) {
    if (!server.PublishShare(kShare, kService, kTopic, listen->address, listen->port)) {
      std::fprintf(stderr, "grail serve: cannot publish share %s: %s\n", kShare,
                   server.LastError().c_str());
      return 1;
    }
  }
  // Runs of conversations a previous server did not see to their end end at their last change.
  if (!grail.EndOpenRuns()) Log("journal: cannot end the open runs");
  if (!platform::dde::QuitOnTerminationSignals()) {
    std::fprintf(stderr, "grail serve: cannot watch for SIGTERM\n");
    return 1;
  }
  if (listen)
    Log("serving %s on service %s, topic %s, share %s on %s port %u", db.c_str(), kService, kTopic,
        kShare, listen->address.empty() ? "loopback" : listen->address.c_str(),
        server.ListeningPort());
  else
    Log("serving %s on service %s, topic %s", db.c_str(), kService, kTopic);
  int rc = QCoreApplication::exec();
  server.DisconnectAll();
  Log("stopped");
  return rc;
}

}  // namespace grail
