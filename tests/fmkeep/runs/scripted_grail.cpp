/*
 * Plays Grail from lists held in memory, so a test can make it refuse, hang up or break the
 * protocol at a chosen moment. Transactions come through the DDE runtime after Start, or over a
 * plain local socket after StartRaw, and both ways use the same Request, Poke and Execute. These
 * work on the lists that AddConference fills, and Dump shows the outcome. Counters of received
 * transactions pick the one at which a hang-up or breach happens.
 */
#include "tests/fmkeep/runs/scripted_grail.h"

#include <QLocalSocket>
#include <QTimer>
#include <algorithm>

#include "platform/dde/dde_runtime.h"
#include "tests/grail/grail_client.h"

namespace runstest {

namespace {

using grailtest::Field;
using grailtest::U32;
using grailtest::U32At;

// The number after PREFIX in ITEM, or false.
bool NumberAfter(const std::string& item, const std::string& prefix, std::uint32_t& n) {
  // A missing number or a non-digit is refused and leaves n as it was: "subject all id==12" gives
  // 12, "subject all id==1x" gives false.
  if (item.rfind(prefix, 0) != 0 || item.size() == prefix.size()) return false;
  const std::string digits = item.substr(prefix.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  n = static_cast<std::uint32_t>(std::stoul(digits));
  return true;
}

}  // namespace

ScriptedGrail::ScriptedGrail()
    : server_(
          {.connect = {},
           .disconnect = {},
           .request =
               [this](const platform::dde::ConversationInfo& conv, const std::string& item,
                      const std::string&) {
                 const bool author = item.rfind("message all id==", 0) == 0;
                 // The counter is compared before it goes up, so 0 picks the first author request
                 // and 2 the third. The && keeps other items from being counted.
                 const bool hang_up =
                     author && author_requests_received++ == hang_up_after_author_request;
                 std::optional<std::string> reply = Request(item);
                 // The timer fires once control is back in the event loop, after the reply was
                 // returned. The id is copied because conv is only a reference.
                 if (hang_up)
                   QTimer::singleShot(0, [this, id = conv.id] { server_.Disconnect(id); });
                 return reply;
               },
           .poke = [this](const platform::dde::ConversationInfo&, const std::string& item,
                          const std::string&, const std::string& data) { return Poke(item, data); },
           .execute =
               [this](const platform::dde::ConversationInfo& conv, const std::string& command) {
                 const bool hang_up = executes_received++ == hang_up_after_execute;
                 const bool done = Execute(command);
                 // After the answer has gone: between this transaction and the next.
                 if (hang_up)
                   QTimer::singleShot(0, [this, id = conv.id] { server_.Disconnect(id); });
                 return done;
               },
           .execute_async = {},
           .request_async = {},
           .log = {}}) {}

bool ScriptedGrail::Start() {
  return server_.RegisterService("GRAIL", {"GRAIL"});
}

void ScriptedGrail::HangUp() {
  server_.DisconnectAll();
}

bool ScriptedGrail::StartRaw() {
  std::string error;
  const auto path = platform::dde::LocalSocketPath("GRAIL", true, &error);
  if (!path) return false;
  const QString name = QString::fromStdString(path->string());
  // A socket file left by an earlier process would make listen fail.
  QLocalServer::removeServer(name);
  raw_ = std::make_unique<QLocalServer>();
  if (!raw_->listen(name)) return false;
  QObject::connect(raw_.get(), &QLocalServer::newConnection, [this] {
    while (QLocalSocket* socket = raw_->nextPendingConnection()) {
      // Each connection has its own decoder, since a frame may arrive in pieces over several
      // reads. The lambda's shared_ptr keeps it alive between them.
      auto decoder = std::make_shared<platform::dde::wire::Decoder>();
      QObject::connect(socket, &QLocalSocket::readyRead, socket,
                       [this, socket, decoder] { ServeRaw(*socket, *decoder); });
    }
  });
  return true;
}

void ScriptedGrail::ServeRaw(QLocalSocket& socket, platform::dde::wire::Decoder& decoder) {
  namespace wire = platform::dde::wire;
  const QByteArray bytes = socket.readAll();
  decoder.Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  wire::Message msg;
  std::string error;
  // One read can bring several frames or part of one, so this answers until no complete message is
  // left.
  while (decoder.Next(&msg, &error) == wire::Decoder::Status::kMessage) {
    std::string reply;
    switch (msg.type) {
      case wire::Type::kConnect:
        reply = wire::Encode(wire::MakeConnectAck());
        break;
      case wire::Type::kRequest: {
        const std::optional<std::string> data = Request(msg.item);
        reply = wire::Encode(data ? wire::MakeData(msg.txid, msg.format, *data)
                                  : wire::MakeNack(msg.txid));
        break;
      }
      case wire::Type::kPoke:
        reply = wire::Encode(Poke(msg.item, msg.data) ? wire::MakeAck(msg.txid)
                                                      : wire::MakeNack(msg.txid));
        break;
      case wire::Type::kExecute: {
        // The break leaves the switch, so the false frame is still written, but Execute isn't
        // reached and the lists stay unchanged.
        if (executes_received++ == breach_at_execute) {
          reply = std::string(4, '\0');  // a frame that says it holds nothing
          break;
        }
        // One closing NUL is taken off, because Execute wants ']' as the last character.
        std::string command = msg.data;
        if (!command.empty() && command.back() == '\0') command.pop_back();
        reply = wire::Encode(Execute(command) ? wire::MakeAck(msg.txid) : wire::MakeNack(msg.txid));
        break;
      }
      default:
        socket.disconnectFromServer();
        return;
    }
    socket.write(reply.data(), static_cast<qint64>(reply.size()));
  }
}

// Subjects keep the given order, which Request also lists them in, while messages are sorted by id
// over all conferences. Each subject gets one message with its own id: order {3, 1} lists subjects
// 3, 1 and puts message 1 before 3. Ids must be unique over all conferences, as lookups by id take
// the first match.
void ScriptedGrail::AddConference(std::uint32_t id, const std::string& description,
                                  const std::vector<std::uint32_t>& order, const std::string& title,
                                  std::uint32_t sent) {
  conferences.emplace_back(id, description);
  for (std::uint32_t s : order) {
    subjects.push_back({s, id, title});
    messages.push_back({s, s, sent});
  }
  std::sort(messages.begin(), messages.end(),
            [](const Message& a, const Message& b) { return a.id < b.id; });
}

ScriptedGrail::Subject* ScriptedGrail::FindSubject(std::uint32_t id) {
  for (Subject& s : subjects)
    if (s.id == id) return &s;
  return nullptr;
}

// Lists begin with a row count, so an unknown conference gives a count of 0, not a refusal. The
// "all" items return one record without a count and refuse an unknown id.
std::optional<std::string> ScriptedGrail::Request(const std::string& item) const {
  std::uint32_t n = 0;
  std::string out;
  std::uint32_t count = 0;
  if (item == "conference id,description") {
    if (refuse_conference_list) return std::nullopt;
    for (const auto& [id, description] : conferences) {
      out += U32(id) + Field(description, 61);
      ++count;
    }
  } else if (NumberAfter(item, "subject id,title confid==", n)) {
    for (const Subject& s : subjects) {
      if (s.conference != n) continue;
      out += U32(s.id) + Field(s.title, 41);
      ++count;
    }
  } else if (NumberAfter(item, "message id,sent subjectid==", n)) {
    for (const Message& m : messages) {
      if (m.subject != n) continue;
      out += U32(m.id) + U32(m.sent);
      ++count;
    }
  } else if (NumberAfter(item, "subject all id==", n)) {
    for (const Subject& s : subjects) {
      if (s.id != n) continue;
      std::uint32_t held = 0;
      for (const Message& m : messages) held += m.subject == s.id;
      // The parts add up to 4 + 4 + 41 + 3 + 4 + 8 = 64 bytes, the size Poke demands of a subject
      // record.
      return U32(s.id) + U32(s.conference) + Field(s.title, 41) + std::string(3, '\0') + U32(held) +
             std::string(8, '\0');
    }
    return std::nullopt;
  } else if (NumberAfter(item, "message all id==", n)) {
    for (const Message& m : messages) {
      if (m.id != n) continue;
      std::uint32_t conference = 0;
      for (const Subject& s : subjects)
        if (s.id == m.subject) conference = s.conference;
      return U32(m.id) + U32(m.subject) + U32(conference) + U32(m.sent) + U32(0) +
             Field("Test", 36) + Field("All", 36) + U32(1);
    }
    return std::nullopt;
  } else {
    return std::nullopt;
  }
  return U32(count) + out;
}

bool ScriptedGrail::Poke(const std::string& item, const std::string& data) {
  if (item == "subject") {
    if (data.size() != 64) return false;
    Subject* s = FindSubject(U32At(data, 0));
    const std::string field = data.substr(8, 41);
    // Id and conference must agree with the stored subject, so a rename can't move it. The title
    // needs a NUL within its 41 bytes, which leaves at most 40 for text.
    if (!s || s->conference != U32At(data, 4) || field.find('\0') == std::string::npos)
      return false;
    s->title = field.substr(0, field.find('\0'));
    return true;
  }
  if (item == "message") {
    if (data.size() != 96) return false;
    for (Message& m : messages) {
      if (m.id != U32At(data, 0)) continue;
      // Poking a message only moves it, to the subject at offset 4 and within the same conference;
      // its other fields are ignored.
      const Subject* from = FindSubject(m.subject);
      const Subject* to = FindSubject(U32At(data, 4));
      if (!from || !to || from->conference != to->conference) return false;
      m.subject = to->id;
      return true;
    }
  }
  return false;
}

bool ScriptedGrail::Execute(const std::string& command) {
  std::uint32_t n = 0;
  std::string inner = command;
  if (inner.size() < 2 || inner.front() != '[' || inner.back() != ']') return false;
  inner = inner.substr(1, inner.size() - 2);
  // For "[delete(message,12)]" inner is "delete(message,12)", and without its last character
  // NumberAfter reads 12. For "[]" inner is empty, size() - 1 wraps to npos, substr gives an empty
  // string, and the failed match keeps back() from being called.
  if (NumberAfter(inner.substr(0, inner.size() - 1), "delete(message,", n) && inner.back() == ')') {
    const auto it =
        std::find_if(messages.begin(), messages.end(), [n](const Message& m) { return m.id == n; });
    if (it == messages.end() || refused_deletes.count(n)) return false;
    messages.erase(it);
    return true;
  }
  if (NumberAfter(inner.substr(0, inner.size() - 1), "delete(subject,", n) && inner.back() == ')') {
    // A subject goes only when it holds no messages, so these must be moved or deleted first.
    for (const Message& m : messages)
      if (m.subject == n) return false;
    const auto it =
        std::find_if(subjects.begin(), subjects.end(), [n](const Subject& s) { return s.id == n; });
    if (it == subjects.end()) return false;
    subjects.erase(it);
    return true;
  }
  return false;
}

// The line format is that of RunsTest::Dump. Sorting works on a copy, because the order in
// subjects is the one Request lists. Messages need no sort here, since AddConference leaves them
// ordered by id.
std::string ScriptedGrail::Dump() const {
  std::vector<Subject> by_id = subjects;
  std::sort(by_id.begin(), by_id.end(), [](const Subject& a, const Subject& b) {
    return a.conference != b.conference ? a.conference < b.conference : a.id < b.id;
  });
  std::string out;
  for (const Subject& s : by_id) {
    out += std::to_string(s.conference) + "/" + std::to_string(s.id) + " '" + s.title + "'";
    for (const Message& m : messages)
      if (m.subject == s.id) out += " " + std::to_string(m.id);
    out += "\n";
  }
  return out;
}

}  // namespace runstest
