#pragma once
// The subcommands of the grail program built here. Each takes the arguments after its name
// and returns the exit status: 0 success, 1 failure (message on stderr), 2 bad usage.

#include <QStringList>

namespace grail {

int RunInitCommand(const QStringList& args);
int RunPasswdCommand(const QStringList& args);
int RunSetCommand(const QStringList& args);
int RunAddConferenceCommand(const QStringList& args);
int RunPostCommand(const QStringList& args);
int RunServeCommand(const QStringList& args);

}  // namespace grail
