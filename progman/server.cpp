// progman serving: service and topic PROGMAN, item "Groups", the group commands as executes.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "platform/dde/dde_server.h"
#include "platform/home/platform_home.h"
#include "progman/command.h"
#include "progman/commands.h"
#include "progman/menu_files.h"
#include "progman/shell.h"

namespace progman {

namespace {

using platform::dde::ConversationInfo;

constexpr const char* kService = "PROGMAN";
constexpr const char* kTopic = "PROGMAN";
constexpr const char* kGroupsItem = "Groups";

// The lambdas keep a reference to the shell, so it must outlive the server that holds them;
// RunServe declares the shell first, and it is therefore destroyed after the server.
platform::dde::ServerHandlers Handlers(Shell& shell) {
  platform::dde::ServerHandlers h;
  h.connect = [](const ConversationInfo& c) {
    Log("conversation " + std::to_string(c.id) + " opened");
    return true;
  };
  // Forgets the conversation's current group, so a later one given the same id has to create or
  // show a group before it can add items.
  h.disconnect = [&shell](const ConversationInfo& c) {
    shell.EndConversation(c.id);
    Log("conversation " + std::to_string(c.id) + " ended");
  };
  h.request = [&shell](const ConversationInfo& c, const std::string& item,
                       const std::string& format) -> std::optional<std::string> {
    if (!platform::dde::SameName(item, kGroupsItem) ||
        !platform::dde::SameName(format, platform::dde::kTextFormatName)) {
      Log("conversation " + std::to_string(c.id) + ": request for \"" + Printable(item) +
          "\" in format \"" + Printable(format) + "\" refused");
      return std::nullopt;
    }
    return shell.groups().GroupsReply();
  };
  h.execute = [&shell](const ConversationInfo& c, const std::string& command) {
    // Execute logs the reason for a refusal itself, so only its result is passed on.
    return shell.Execute(c.id, command);
  };
  return h;
}

}  // namespace

void Log(const std::string& line) {
  std::fprintf(stderr, "progman: %s\n", line.c_str());
  std::fflush(stderr);
}

int RunServe(const QStringList& args) {
  if (!args.isEmpty()) {
    std::fprintf(stderr, "usage: progman (see progman --help)\n");
    return 2;
  }
  MenuDirs dirs = MenuDirsFromEnvironment();
  std::string error;
  // Taken before the state is read and held until serving ends: the shell works from its own copy
  // of the groups and writes the files from it, so a change made by remove-group meanwhile could
  // be overwritten.
  int lock = TakeLock(dirs, &error);
  if (lock < 0) {
    Log(error);
    return 1;
  }
  std::optional<GroupList> groups = LoadState(dirs, &error);
  // A missing state file gives an empty list, but a damaged one stops the start: the first change
  // writes the state file whole and would replace what is left of it.
  if (!groups) {
    Log(error + "; move it away to start without groups");
    ::close(lock);
    return 1;
  }
  Shell shell(dirs, std::move(*groups), platform::PlatformHome(), &Log);
  platform::dde::DdeServer server(Handlers(shell));
  if (!server.RegisterService(kService, {kTopic})) {
    Log(std::string("cannot serve ") + kService + ": " + server.LastError());
    ::close(lock);
    return 1;
  }
  if (!platform::dde::QuitOnTerminationSignals()) {
    Log("cannot watch for SIGTERM");
    ::close(lock);
    return 1;
  }
  Log(std::string("serving service ") + kService + ", topic " + kTopic + ", " +
      std::to_string(shell.groups().groups.size()) + " groups; entries in " +
      dirs.applications.string() + ", menus in " + dirs.menus.string());
  int rc = QCoreApplication::exec();
  // Done while the shell that the handlers refer to still stands and the lock is still held.
  server.DisconnectAll();
  ::close(lock);
  Log("stopped");
  return rc;
}

}  // namespace progman
