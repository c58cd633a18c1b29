#pragma once
// A DDE service GRAIL/GRAIL of the test's own over a small base in memory, for what the real
// server never does: it lists a conference's subjects in the order the test gives (Grail
// lists them by ascending id). Requests, pokes and executes follow grail/README.md: the
// record layouts, a poke of the wrong length or into another conference refused, a subject
// that still holds messages not deleted.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dde/dde_server.h"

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

 private:
  std::optional<std::string> Request(const std::string& item) const;
  bool Poke(const std::string& item, const std::string& data);
  bool Execute(const std::string& command);
  Subject* FindSubject(std::uint32_t id);

  platform::dde::DdeServer server_;
};

}  // namespace runstest
