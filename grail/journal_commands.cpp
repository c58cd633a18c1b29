/*
 * Turns command-line arguments into calls on the journal kept in a Store, and the answers into
 * printed text and an exit status. The commands check their arguments before calling OpenExisting,
 * end a failure through CommandFailed and wrong usage through CommandUsage, and let the store go
 * with its unique_ptr. Results go to stdout, while undo draws its progress on stderr. The two
 * history formatters only build strings from rows already read, so they need no store.
 */
#include "grail/journal_commands.h"

#include <pwd.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QDateTime>
#include <QTimeZone>
#include <cstdio>
#include <ctime>
#include <memory>

#include "grail/db_option.h"
#include "platform/codepage/codepage.h"

namespace grail {

namespace {

// Local time, as the sysop reads the clock.
std::string LocalTime(int64_t t) {
  // No offset is shown, so the hour repeated when clocks go back reads the same twice; HistoryJson
  // uses Utc instead.
  return QDateTime::fromSecsSinceEpoch(t).toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

std::string Utc(int64_t t) {
  // The Z is literal text in the format, true only because the time is built in UTC: 0 gives
  // 1970-01-01T00:00:00Z.
  return QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc())
      .toString("yyyy-MM-ddTHH:mm:ssZ")
      .toStdString();
}

std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// getpwuid returns null for a user without a passwd entry; the name then falls back to the number,
// such as "uid 1000".
std::string UserName() {
  if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name;
  return "uid " + std::to_string(::getuid());
}

}  // namespace

// Keeps the order of the rows given. No runs give an empty string, so the command prints nothing
// and still returns 0.
std::string HistoryText(const std::vector<RunRow>& runs) {
  std::string out;
  for (const RunRow& r : runs) {
    out += "run " + std::to_string(r.id) + "  " + LocalTime(r.started) + " - " +
           (r.ended ? LocalTime(*r.ended) : std::string("(not ended)")) + "  " + r.peer;
    if (r.undoes) out += "  (undo of run " + std::to_string(r.undoes) + ")";
    out += "\n    " + Count(r.renames, "subject renamed", "subjects renamed") + ", " +
           Count(r.moves, "message moved", "messages moved") + ", " +
           Count(r.message_deletes, "message deleted", "messages deleted") + ", " +
           Count(r.subject_deletes, "subject deleted", "subjects deleted");
    // Restores are left out when both counts are 0, unlike the four counts above.
    if (r.message_restores || r.subject_restores)
      out += ", " + Count(r.message_restores, "message restored", "messages restored") + ", " +
             Count(r.subject_restores, "subject restored", "subjects restored");
    if (!r.cut.empty()) out += "\n    journal cut (" + r.cut + "): it cannot be undone";
    out += "\n";
  }
  return out;
}

// Absent values are written as null and zero counts stay in, so every run has the same keys. No
// runs still give valid JSON, an empty array.
std::string HistoryJson(const std::vector<RunRow>& runs) {
  std::string out = "{\"runs\":[";
  bool first = true;
  for (const RunRow& r : runs) {
    out += first ? "\n" : ",\n";
    first = false;
    out += "{\"id\":" + std::to_string(r.id) + ",\"peer\":";
    // AppendJsonString writes the surrounding quotes too, so none are added here.
    platform::AppendJsonString(out, r.peer);
    out += ",\"started\":\"" + Utc(r.started) + "\",\"ended\":";
    out += r.ended ? "\"" + Utc(*r.ended) + "\"" : std::string("null");
    out += ",\"undoes\":" + (r.undoes ? std::to_string(r.undoes) : std::string("null"));
    out += ",\"subjects_renamed\":" + std::to_string(r.renames);
    out += ",\"messages_moved\":" + std::to_string(r.moves);
    out += ",\"messages_deleted\":" + std::to_string(r.message_deletes);
    out += ",\"subjects_deleted\":" + std::to_string(r.subject_deletes);
    out += ",\"messages_restored\":" + std::to_string(r.message_restores);
    out += ",\"subjects_restored\":" + std::to_string(r.subject_restores);
    out += ",\"journal_bytes\":" + std::to_string(r.bytes);
    out += ",\"cut\":";
    if (r.cut.empty())
      out += "null";
    else
      platform::AppendJsonString(out, r.cut);
    out += "}";
  }
  out += "\n]}\n";
  return out;
}

int RunHistoryCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Lists the runs in the journal, newest first: each conversation that changed the base, "
      "and each undo, with the counts of their changes.");
  parser.addHelpOption();
  const QCommandLineOption json_option("json", "As UTF-8 JSON.");
  parser.addOptions({DbOption(), json_option});
  if (std::optional<int> status = ParseWithHelp(parser, "history", args)) return *status;
  if (!parser.positionalArguments().isEmpty())
    return CommandUsage(
        "history", "unexpected argument '" + Local(parser.positionalArguments().first()) + "'");
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(DbPath(parser), &error);
  if (!store) return CommandFailed("history", error);
  // No value is a failed read; an empty list is a journal without runs.
  std::optional<std::vector<RunRow>> runs = store->Runs();
  if (!runs) return CommandFailed("history", store->LastError());
  const std::string text = parser.isSet(json_option) ? HistoryJson(*runs) : HistoryText(*runs);
  // stdout is buffered, so a full disk may show only at the flush. Without both tests a truncated
  // history could end with status 0.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return CommandFailed("history", "cannot write the history");
  return 0;
}

int RunUndoCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Reverts one run of the journal in one transaction: deleted subjects and messages come "
      "back, moved messages go back, titles return. Refused, changing nothing, when a later "
      "run changed the same rows. The undo is a run of its own and can be undone.");
  parser.addHelpOption();
  const QCommandLineOption last_option("last", "Undo the newest run that has ended.");
  const QCommandLineOption quiet_option("quiet", "No progress display on a terminal.");
  parser.addOptions({DbOption(), last_option, quiet_option});
  parser.addPositionalArgument("RUN", "The run to undo (see grail history).", "[RUN]");
  if (std::optional<int> status = ParseWithHelp(parser, "undo", args)) return *status;
  const QStringList pos = parser.positionalArguments();
  const bool last = parser.isSet(last_option);
  // Lets through exactly one way of naming the run. With neither, both sides are false; with both,
  // both are true; equal sides mean bad usage. RUN alone compares false with true and passes.
  if (last == !pos.isEmpty() || pos.size() > 1)
    return CommandUsage("undo", "name one run, or --last (see grail history)");
  // Undo gets 0 for --last, which is why a typed 0 is refused below instead of quietly meaning the
  // newest run.
  uint64_t which = 0;
  if (!last) {
    bool ok = false;
    which = pos[0].toULongLong(&ok);
    // toULongLong also accepts a sign, so "+7" would parse; the digit test refuses it. An empty
    // RUN already fails ok, so front() is not reached.
    if (!ok || which == 0 || !pos[0].front().isDigit())
      return CommandUsage("undo", "RUN is the number of a run (see grail history)");
  }
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(DbPath(parser), &error);
  if (!store) return CommandFailed("undo", error);
  Run as;
  as.peer = "grail undo by " + UserName();
  as.started = std::time(nullptr);
  // Progress goes to stderr, so that stream is tested: redirecting stdout does not silence it.
  const bool tty = ::isatty(STDERR_FILENO) == 1 && !parser.isSet(quiet_option);
  const UndoResult r = store->Undo(which, as, [tty](size_t done, size_t total) {
    if (tty) std::fprintf(stderr, "\rgrail undo: %zu of %zu changes", done, total);
  });
  // The progress line has no newline, so it is erased before the result or an error is printed.
  if (tty) std::fprintf(stderr, "\r\033[K");
  if (!r.ok)
    return CommandFailed(
        "undo",
        r.undone ? "cannot undo run " + std::to_string(r.undone) + ": " + r.message : r.message);
  std::printf("run %llu undone: %zu changes reverted", static_cast<unsigned long long>(r.undone),
              r.changes);
  // A non-zero run is the undo's own number in the journal, the one to name for reverting it. With
  // 0, cut tells a journal that was cut from one that is off.
  if (r.run)
    std::printf(" (as run %llu, which grail undo %llu reverts)\n",
                static_cast<unsigned long long>(r.run), static_cast<unsigned long long>(r.run));
  else if (!r.cut.empty())
    std::printf(" (its own journal was cut: %s; this undo cannot be undone)\n", r.cut.c_str());
  else
    std::printf(" (the journal is off, so this undo cannot be undone)\n");
  return 0;
}

int SetJournalMaxMbCommand(const QString& value, const std::filesystem::path& db) {
  bool ok = false;
  const uint mb = value.toUInt(&ok);
  // "-1" and an empty value fail toUInt, "+5" fails the digit test, and 0 fails the lower bound.
  if (!ok || value.isEmpty() || !value.front().isDigit() || mb == 0 || mb > kMaxJournalMaxMb)
    return CommandUsage("set", "journal-max-mb takes a number of MiB from 1 to " +
                                   std::to_string(kMaxJournalMaxMb));
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(db, &error);
  if (!store) return CommandFailed("set", error);
  // TrimJournal is given no bound, so the new one must be set first. If trimming then fails, the
  // status is 1 although setting the bound succeeded.
  if (!store->SetJournalMaxMb(mb)) return CommandFailed("set", store->LastError());
  // The oldest ended runs past the new bound go now.
  std::optional<uint64_t> removed = store->TrimJournal();
  if (!removed) return CommandFailed("set", store->LastError());
  if (*removed > 0)
    std::printf("%s removed from the journal (bound: %u MiB)\n",
                Count(*removed, "run", "runs").c_str(), mb);
  return 0;
}

int RunPurgeCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Removes the runs whose last change lies further back than the retention "
      "(grail set retention DAYS; 0 removes every run).");
  parser.addHelpOption();
  parser.addOption(DbOption());
  if (std::optional<int> status = ParseWithHelp(parser, "purge", args)) return *status;
  if (!parser.positionalArguments().isEmpty())
    return CommandUsage(
        "purge", "unexpected argument '" + Local(parser.positionalArguments().first()) + "'");
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(DbPath(parser), &error);
  if (!store) return CommandFailed("purge", error);
  // Read for the closing message; PruneJournal is given the time, not the days. A failed read ends
  // the command before anything is removed.
  std::optional<uint32_t> days = store->Retention();
  if (!days) return CommandFailed("purge", store->LastError());
  uint64_t cut = 0;
  std::optional<uint64_t> removed = store->PruneJournal(std::time(nullptr), &cut);
  if (!removed) return CommandFailed("purge", store->LastError());
  std::printf("%s removed from the journal (retention: %u days)\n",
              Count(*removed, "run", "runs").c_str(), *days);
  // These runs are counted apart from the removed ones.
  if (cut > 0)
    std::printf("%s still open cut: journaled no further, undo refuses %s\n",
                Count(cut, "run", "runs").c_str(), cut == 1 ? "it" : "them");
  return 0;
}

}  // namespace grail
