/*
 * Plays Program Manager through the handlers of a DDE server. They read the public members at each
 * call, so a test can change the reply or the refusal text at any time. Start makes the service
 * reachable.
 */
#include "tests/setup/core/scripted_progman.h"

namespace setuptest {

// The handlers hold this, so the object must keep its address. server_ is declared last and is
// therefore destroyed before the members its handlers use.
ScriptedProgman::ScriptedProgman()
    : server_({.connect = {},
               .disconnect = {},
               .request = [this](const platform::dde::ConversationInfo&, const std::string& item,
                                 const std::string&) -> std::optional<std::string> {
                 ++requests;
                 if (!platform::dde::SameName(item, "Groups")) return std::nullopt;
                 return groups_reply;
               },
               .poke = {},
               .execute =
                   [this](const platform::dde::ConversationInfo&, const std::string& command) {
                     executes.push_back(command);
                     return refuse.empty() || command.find(refuse) == std::string::npos;
                   },
               .execute_async = {},
               .request_async = {},
               .log = {}}) {}

bool ScriptedProgman::Start() {
  return server_.RegisterService("PROGMAN", {"PROGMAN"});
}

}  // namespace setuptest
