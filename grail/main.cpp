// grail: the BBS message-base server and its admin command line.
//
//   grail <subcommand> [arguments]
//
// Each subcommand is a function taking the arguments after its name and returning the exit
// status (0 success, 1 failure, 2 bad usage). The table below is the one place that names them.

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "grail/commands.h"
#include "grail/demo.h"
#include "grail/dump.h"
#include "grail/import_mbox.h"
#include "grail/journal_commands.h"
#include "grail/tls_init.h"
#include "grail/upkeep_commands.h"
#include "zel_version.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(const QStringList& args);
  const char* summary;
};

const Subcommand kSubcommands[] = {
    {"init", grail::RunInitCommand, "create a message base"},
    {"passwd", grail::RunPasswdCommand,
     "set (from --file or standard input) or --clear the password"},
    {"set", grail::RunSetCommand,
     "set a setting: screendir \"C:\\BBS\\;C:\\FILES\", retention DAYS"},
    {"add-conference", grail::RunAddConferenceCommand, "add a conference, print its id"},
    {"post", grail::RunPostCommand, "post a message, print its id"},
    {"serve", grail::RunServeCommand, "serve the base over DDE until SIGTERM"},
    {"tls-init", grail::RunTlsInitCommand,
     "make the share's TLS certificate, print its fingerprint"},
    {"history", grail::RunHistoryCommand, "list the runs in the journal, newest first"},
    {"undo", grail::RunUndoCommand, "undo a run of the journal: undo RUN, undo --last"},
    {"purge", grail::RunPurgeCommand, "remove the runs older than the retention now"},
    {"compact", grail::RunCompactCommand, "give the free pages back to the file system"},
    {"check", grail::RunCheckCommand, "check that the base is whole; say what is wrong"},
    {"backup", grail::RunBackupCommand, "write a consistent copy of the base: backup FILE"},
    {"import-mbox", grail::RunImportMboxCommand, "import mbox archives (or into --conference ID)"},
    {"demo", grail::RunDemoCommand, "fill a base with demo data"},
    {"dump", grail::RunDumpCommand, "dump a base"},
};

void PrintUsage(FILE* to) {
  std::fprintf(to, "usage: grail <subcommand> [--db FILE] [arguments]\n\nsubcommands:\n");
  for (const Subcommand& s : kSubcommands) std::fprintf(to, "  %-15s %s\n", s.name, s.summary);
  std::fprintf(to,
               "\nFILE defaults to grail.db in the platform home. Each subcommand answers\n"
               "--help; grail --version shows the version. See grail(1).\n");
}

}  // namespace

int main(int argc, char** argv) {
  // One event loop serves every socket of the server: Qt's own dispatcher (a poll and
  // nothing else) costs each turn less than GLib's, and grail needs nothing of GLib. Unless
  // the caller chose, and then only for this process, not for what it starts.
  const bool dispatcher_chosen = qEnvironmentVariableIsSet("QT_NO_GLIB");
  if (!dispatcher_chosen) qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  if (!dispatcher_chosen) qunsetenv("QT_NO_GLIB");
  QCoreApplication::setApplicationName("grail");
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  if (args.isEmpty()) {
    PrintUsage(stderr);
    return 2;
  }
  const QString name = args.takeFirst();
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  if (name == "--version") {
    PrintZelVersion("grail");
    return 0;
  }
  for (const Subcommand& s : kSubcommands) {
    if (name == QLatin1String(s.name)) return s.run(args);
  }
  std::fprintf(stderr, "grail: unknown subcommand '%s'\n", name.toLocal8Bit().constData());
  PrintUsage(stderr);
  return 2;
}
