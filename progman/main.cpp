// progman: the program-group shell. Serves PROGMAN over DDE and keeps the groups and items
// its clients make as desktop menu entries of the user.
//
//   progman                      serve until SIGTERM
//   progman remove-group NAME    remove a group (progman not running)

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "progman/commands.h"
#include "zel_version.h"

namespace {

// TO is stdout when help was asked for and stderr after a wrong argument, so the output of a
// failed call stays free of usage text.
void PrintUsage(FILE* to) {
  std::fprintf(to,
               "usage: progman                    serve service and topic PROGMAN over DDE\n"
               "                                  until SIGTERM (or Ctrl+C)\n"
               "       progman remove-group NAME  remove a group, its items and menu files\n"
               "                                  (while no progman runs)\n"
               "       progman --help|--version\n"
               "\n"
               "Clients execute [CreateGroup(name)], [ShowGroup(name,1)] and\n"
               "[AddItem(cmdline[,title])] and request \"Groups\" (text). Groups become\n"
               "submenus and items menu entries under $XDG_DATA_HOME/applications,\n"
               "$XDG_DATA_HOME/desktop-directories and\n"
               "$XDG_CONFIG_HOME/menus/applications-merged (defaults ~/.local/share and\n"
               "~/.config); the groups are kept in $XDG_DATA_HOME/zel-progman/groups.json\n"
               "and its journal groups.log.\n"
               "A command line's DOS path is mapped through the drive table of the platform\n"
               "home ($PLATFORM_HOME, see `drives`). See progman(1).\n");
}

}  // namespace

// Only the first argument chooses what runs, and each choice returns its own exit status.
int main(int argc, char** argv) {
  // The application object must exist before arguments() is called, which reads the command line
  // through it.
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("progman");
  QStringList args = QCoreApplication::arguments();
  // Drops the program's own name, so an empty list means a plain start.
  args.removeFirst();
  if (!args.isEmpty()) {
    const QString& first = args.first();
    if (first == "--help" || first == "-h" || first == "help") {
      PrintUsage(stdout);
      return 0;
    }
    if (first == "--version") {
      PrintZelVersion("progman");
      return 0;
    }
    if (first == "remove-group") {
      // The reference first points into args and must not be read after this. RunRemoveGroup gets
      // only what follows the word remove-group.
      args.removeFirst();
      return progman::RunRemoveGroup(args);
    }
    std::fprintf(stderr, "progman: unknown argument '%s'\n", first.toLocal8Bit().constData());
    PrintUsage(stderr);
    // Status 2 sets a wrong call apart from the 0 of help and version.
    return 2;
  }
  // The list is empty here, as every branch for a non-empty one has returned.
  return progman::RunServe(args);
}
