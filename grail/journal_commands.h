#pragma once
// The journal's subcommands: history, undo, purge.
//
//   grail history [--db FILE] [--json]   the runs, newest first, with their counts
//   grail undo [--db FILE] RUN | --last  reverts one run in one transaction
//   grail purge [--db FILE]              removes the runs older than the retention now
//
// Each takes the arguments after its name and returns the exit status: 0 done, 1 failure (a
// refused undo included; message on stderr), 2 bad usage.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

#include "grail/store.h"

namespace grail {

int RunHistoryCommand(const QStringList& args);
int RunUndoCommand(const QStringList& args);
int RunPurgeCommand(const QStringList& args);
// `grail set journal-max-mb MIB` on the base DB: sets the bound and removes the oldest ended
// runs past it. The exit status as above.
int SetJournalMaxMbCommand(const QString& value, const std::filesystem::path& db);

// The history as `grail history` prints it: one block per run, as text or as JSON.
std::string HistoryText(const std::vector<RunRow>& runs);
std::string HistoryJson(const std::vector<RunRow>& runs);

}  // namespace grail
