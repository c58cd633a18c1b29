#pragma once
// What the subcommands share on their command line: the --db FILE option every one takes,
// opening the base it names, the parsing with --help of demo, dump and import-mbox, and the
// lines that end a subcommand on a failure or a bad command line.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "grail/store.h"

namespace grail {

QCommandLineOption DbOption();
// The --db value, or DefaultDbPath() when it is not given.
std::filesystem::path DbPath(const QCommandLineParser& parser);
// Opens a base that must exist already (only `grail init` makes one), so a mistyped --db
// never creates a stray empty base.
std::unique_ptr<Store> OpenExisting(const std::filesystem::path& db, std::string* error);

// TEXT in the local 8-bit encoding, for messages and file names.
std::string Local(const QString& text);

// Parses ARGS of `grail NAME` with PARSER, which has a help option. The exit status when the
// command ends here: 0 after printing the help (its usage line "Usage: grail NAME ..."), 2
// after "grail NAME: <why>" on stderr for a bad command line; none when it goes on.
[[nodiscard]] std::optional<int> ParseWithHelp(QCommandLineParser& parser, const QString& name,
                                               const QStringList& args);

// "grail COMMAND: WHY" on stderr; the exit status of a failure (1) or of a bad command line
// (2).
int CommandFailed(const char* command, const std::string& why);
int CommandUsage(const char* command, const std::string& why);

}  // namespace grail
