#pragma once
// progman's subcommands: each takes the arguments after its name and returns the exit status
// (0 success, 1 failure, 2 bad usage).

#include <QStringList>

namespace progman {

// Serves PROGMAN/PROGMAN over DDE until SIGTERM.
int RunServe(const QStringList& args);
// Removes a group, its items and its menu files (progman must not be running).
int RunRemoveGroup(const QStringList& args);

// "progman: " + LINE on standard error.
void Log(const std::string& line);

}  // namespace progman
