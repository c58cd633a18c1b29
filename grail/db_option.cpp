/*
 * Builds the --db option, turns it into a path, opens the base there, and ends a command line that
 * stops early. A subcommand first parses through ParseWithHelp, since DbPath reads the parsed --db
 * value, and passes that path to OpenExisting when it must not make a base. Messages go to stderr
 * and help to stdout.
 */
#include "grail/db_option.h"

#include <QRegularExpression>
#include <cstdio>

namespace grail {

QCommandLineOption DbOption() {
  return QCommandLineOption(QStringList{"db"},
                            "message base file (default grail.db in the "
                            "platform home)",
                            "FILE");
}

std::filesystem::path DbPath(const QCommandLineParser& parser) {
  if (parser.isSet("db")) return std::filesystem::path(parser.value("db").toStdString());
  return DefaultDbPath();
}

std::unique_ptr<Store> OpenExisting(const std::filesystem::path& db, std::string* error) {
  std::error_code ec;
  // False for a missing file, a directory and a failed lookup alike; the error_code overload keeps
  // it from throwing.
  if (!std::filesystem::is_regular_file(db, ec)) {
    if (error) *error = "no message base at " + db.string() + " (make one with: grail init)";
    return nullptr;
  }
  return Store::Open(db, error);
}

std::string Local(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

std::optional<int> ParseWithHelp(QCommandLineParser& parser, const QString& name,
                                 const QStringList& args) {
  const QString command = "grail " + name;
  // The command's name is put first because parse() skips the first entry as the program's name.
  if (!parser.parse(QStringList{command} + args)) {
    std::fprintf(stderr, "%s: %s\n", Local(command).c_str(), Local(parser.errorText()).c_str());
    return 2;
  }
  if (parser.isSet("help")) {
    QString help = parser.helpText();
    help.replace(QRegularExpression("^Usage: \\S+"), "Usage: " + command);
    std::fputs(Local(help).c_str(), stdout);
    return 0;
  }
  return std::nullopt;
}

int CommandFailed(const char* command, const std::string& why) {
  std::fprintf(stderr, "grail %s: %s\n", command, why.c_str());
  return 1;
}

int CommandUsage(const char* command, const std::string& why) {
  std::fprintf(stderr, "grail %s: %s\n", command, why.c_str());
  return 2;
}

}  // namespace grail
