#pragma once
// A DDE service GRAIL/GRAIL of the test's own over a small base in memory, for what the real
// server never does: it lists a conference's subjects in the order the test gives (Grail
// lists them by ascending id). Requests, pokes and executes follow grail/README.md: the
// record layouts, a poke of the wrong length or into another conference refused, a subject
// that still holds messages not deleted. For the failure paths it can refuse deletions (as a
// full disk does), end the conversation after a given execute or author request, or, served
// through a socket of its own (StartRaw), answer an execute with a frame that breaks the wire
// protocol.

#include <QLocalServer>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_server.h"

class QLocalSocket;

namespace runstest {

class ScriptedGrail {
 public:
  struct Subject {
    std::uint32_t id, conference;
    std::string title;
  };
  struct Message {
    std::uint32_t id, subject, sent;
  };

  ScriptedGrail();
  // Serves GRAIL/GRAIL on the current platform home.
  bool Start();
  // The same through a socket that speaks the wire protocol itself (platform/dde/README.md),
  // so that it can break it (breach_at_execute).
  bool StartRaw();
  // Ends every conversation, as a server that shuts down.
  void HangUp();

  // One conference with SUBJECTS, listed in this order; each gets one message of the same
  // id, sent at SENT.
  void AddConference(std::uint32_t id, const std::string& description,
                     const std::vector<std::uint32_t>& subjects_in_reply_order,
                     const std::string& title, std::uint32_t sent);

  // As RunsTest::Dump: one line per subject by ascending id, "conference/subject 'title' ids".
  std::string Dump() const;

  std::vector<std::pair<std::uint32_t, std::string>> conferences;
  std::vector<Subject> subjects;  // in reply order
  std::vector<Message> messages;  // by ascending id

  // Misbehaviour. Executes are numbered from 0 as they arrive.
  std::set<std::uint32_t> refused_deletes;  // "[delete(message,N)]" refused, the rest done
  bool refuse_conference_list = false;
  int hang_up_after_execute = -1;  // carried out and acknowledged, then the conversation ends
  int breach_at_execute = -1;      // StartRaw: answered with a frame of length 0, not done
  int executes_received = 0;
  // "message all id==N" requests (the authors of a preview), numbered from 0: answered, then
  // the conversation ends.
  int hang_up_after_author_request = -1;
  int author_requests_received = 0;

 private:
  std::optional<std::string> Request(const std::string& item) const;
  bool Poke(const std::string& item, const std::string& data);
  bool Execute(const std::string& command);
  Subject* FindSubject(std::uint32_t id);
  void ServeRaw(QLocalSocket& socket, platform::dde::wire::Decoder& decoder);

  platform::dde::DdeServer server_;
  std::unique_ptr<QLocalServer> raw_;
};

}  // namespace runstest
