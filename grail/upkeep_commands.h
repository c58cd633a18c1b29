#pragma once
// The subcommands that keep a base in shape: compact, check, backup.
//
//   grail compact [--db FILE]        gives the free pages back to the file system
//   grail check [--db FILE]          says whether the base is whole, and what is wrong
//   grail backup [--db FILE] TARGET  writes a consistent copy of the base to TARGET
//
// Each may run while `grail serve` serves the base. Each takes the arguments after its name
// and returns the exit status: 0 done (check: the base is whole), 1 failure (check: something
// is wrong), 2 bad usage.

#include <QStringList>

namespace grail {

int RunCompactCommand(const QStringList& args);
int RunCheckCommand(const QStringList& args);
int RunBackupCommand(const QStringList& args);

}  // namespace grail
