// progman remove-group NAME: the group, its items and its menu files go.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/home/platform_home.h"
#include "progman/commands.h"
#include "progman/menu_files.h"
#include "progman/shell.h"

namespace progman {

int RunRemoveGroup(const QStringList& args) {
  if (args.size() != 1 || args[0].isEmpty()) {
    std::fprintf(stderr, "usage: progman remove-group NAME\n");
    return 2;
  }
  MenuDirs dirs = MenuDirsFromEnvironment();
  std::string error;
  int lock = TakeLock(dirs, &error);
  if (lock < 0) {
    Log(error + ": stop it first");
    return 1;
  }
  std::optional<GroupList> groups = LoadState(dirs, &error);
  if (!groups) {
    Log(error);
    ::close(lock);
    return 1;
  }
  // Names are kept in code page 1252; the command line is UTF-8.
  const std::string name = platform::Utf8ToCp1252(args[0].toStdString());
  Shell shell(dirs, std::move(*groups), platform::PlatformHome(), &Log);
  bool ok = shell.RemoveGroup(name);
  ::close(lock);
  if (ok) Log("group \"" + args[0].toStdString() + "\" removed");
  return ok ? 0 : 1;
}

}  // namespace progman
