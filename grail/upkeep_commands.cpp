/*
 * Runs the compact, check and backup commands: each sets up a parser, lets one shared helper read
 * the options and count the arguments, does its work on the base and prints the outcome. A status
 * from that helper ends the command at once, before the base is touched. Compact opens the store
 * itself and works through it, while check and backup hand the path on and get a report back.
 * Results go to standard output; compact's progress goes to standard error, so the two can be
 * redirected apart.
 */
#include "grail/upkeep_commands.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <cstdio>
#include <memory>

#include "grail/backup.h"
#include "grail/check.h"
#include "grail/db_option.h"

namespace grail {

namespace {

// "43921408 bytes (41.9 MB)"
std::string Size(uint64_t bytes) {
  // 64 bytes hold the longest case: 20 digits for the largest 64-bit count and 16 characters for
  // its megabytes make 48 with the fixed text, plus the terminator. A megabyte is 10^6 bytes here,
  // so 1500000 gives "1500000 bytes (1.5 MB)".
  char text[64];
  std::snprintf(text, sizeof text, "%llu bytes (%.1f MB)", static_cast<unsigned long long>(bytes),
                static_cast<double>(bytes) / 1e6);
  return text;
}

// Parses a command that takes --db and POSITIONALS positional arguments.
std::optional<int> Parse(QCommandLineParser& parser, const char* name, const QStringList& args,
                         int positionals) {
  parser.addHelpOption();
  parser.addOption(DbOption());
  // A value means stop and return it as the exit status; nullopt at the end means the command may
  // go on.
  if (std::optional<int> status = ParseWithHelp(parser, name, args)) return status;
  const QStringList rest = parser.positionalArguments();
  // Names the first argument too many: with none allowed and "a b" given, index 0 is "a".
  if (rest.size() > positionals)
    return CommandUsage(name, "unexpected argument '" + Local(rest.value(positionals)) + "'");
  // Reached only by a command that wants an argument, which here is backup alone; hence the
  // wording.
  if (rest.size() < positionals)
    return CommandUsage(name, "name the file of the copy (see --help)");
  return std::nullopt;
}

}  // namespace

int RunCompactCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Gives the base's free pages back to the file system, also while grail serve serves "
      "it: in short steps that keep its clients waiting a moment at most (a base made before "
      "grail kept the page map is rebuilt once instead, while changes wait).");
  if (std::optional<int> status = Parse(parser, "compact", args, 0)) return *status;
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(DbPath(parser), &error);
  if (!store) return CommandFailed("compact", error);
  // Without a terminal on standard error no progress is drawn, which keeps the control sequences
  // out of a log file.
  const bool progress = ::isatty(STDERR_FILENO) == 1;
  bool shown = false;
  const CompactResult r = store->Compact([&](uint64_t done, uint64_t total) {
    if (!progress || total == 0) return;
    // Goes back to the first column and erases the line before writing, so each count replaces the
    // one before; shown records that a line is left to erase after the work.
    std::fprintf(stderr, "\r\033[Kgiving pages back: %llu of %llu",
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total));
    shown = true;
  });
  if (shown) std::fprintf(stderr, "\r\033[K");
  if (!r.ok) return CommandFailed("compact", r.error + "; the base is as it was");
  const std::string db = store->Path().string();
  std::printf("%s: %s before, %s after; %llu free pages given back%s\n", db.c_str(),
              Size(r.bytes_before).c_str(), Size(r.bytes_after).c_str(),
              static_cast<unsigned long long>(r.pages_given),
              r.rebuilt ? " (the base was rebuilt once: from now on it gives pages back step by "
                          "step, also by itself after large purges)"
                        : "");
  // Not a failure: the command still ends with status 0.
  if (!r.wal_emptied)
    std::printf("%s: readers kept the write-ahead log busy; it is written back later\n",
                db.c_str());
  return 0;
}

int RunCheckCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Checks that the base is whole: SQLite's integrity and foreign-key checks and grail's "
      "own rules. Prints what is wrong; exit status 0 when whole, 1 otherwise. Reads only; "
      "may run while grail serve serves the base.");
  if (std::optional<int> status = Parse(parser, "check", args, 0)) return *status;
  const std::filesystem::path db = DbPath(parser);
  const CheckReport report = CheckBase(db);
  // A check that could not run is reported apart from one that ran and found something, since an
  // empty list of problems would otherwise read as a whole base.
  if (!report.ran) return CommandFailed("check", report.error);
  for (const std::string& note : report.notes) std::printf("note: %s\n", note.c_str());
  for (const std::string& problem : report.problems) std::printf("%s\n", problem.c_str());
  // Notes and problems are printed either way; Whole() alone picks the exit status.
  if (!report.Whole()) {
    std::printf("%s is not whole: %zu %s\n", db.c_str(), report.problems.size(),
                report.problems.size() == 1 ? "finding" : "findings");
    return 1;
  }
  std::printf("%s is whole: %llu conferences, %llu subjects, %llu messages, %llu runs\n",
              db.c_str(), static_cast<unsigned long long>(report.conferences),
              static_cast<unsigned long long>(report.subjects),
              static_cast<unsigned long long>(report.messages),
              static_cast<unsigned long long>(report.runs));
  return 0;
}

int RunBackupCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Writes a consistent copy of the base to TARGET, also while grail serve serves it "
      "(the base as one commit left it; mode 0600; written beside TARGET and renamed into "
      "place).");
  parser.addPositionalArgument("TARGET", "The file of the copy (replaced when it exists).");
  if (std::optional<int> status = Parse(parser, "backup", args, 1)) return *status;
  const std::filesystem::path db = DbPath(parser);
  // first() needs a list that is not empty, which the count of exactly one argument demanded above
  // ensures.
  const std::filesystem::path target = Local(parser.positionalArguments().first());
  const BackupResult r = BackupBase(db, target);
  if (!r.ok) return CommandFailed("backup", r.error + "; nothing was written");
  std::printf("%s: copied to %s, %s\n", db.c_str(), target.c_str(), Size(r.bytes).c_str());
  return 0;
}

}  // namespace grail
