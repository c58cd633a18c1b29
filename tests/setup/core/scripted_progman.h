#pragma once
// A DDE service PROGMAN/PROGMAN of the test's own: it answers "Groups" with the reply the test
// gives (or refuses it) and keeps every execute it gets, so a test sees exactly what the
// installer sent.

#include <optional>
#include <string>
#include <vector>

#include "platform/dde/dde_server.h"

namespace setuptest {

class ScriptedProgman {
 public:
  ScriptedProgman();
  // Serves PROGMAN/PROGMAN on the current platform home.
  bool Start();
  // Ends every conversation, as a Program Manager that closes.
  void DisconnectAll() { server_.DisconnectAll(); }

  std::optional<std::string> groups_reply = std::string();  // nullopt: refuse the request
  std::vector<std::string> executes;                        // as received
  std::string refuse;  // an execute that holds this text is refused (kept all the same)
  int requests = 0;

 private:
  platform::dde::DdeServer server_;
};

}  // namespace setuptest
