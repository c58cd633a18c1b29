#pragma once
// Running the grail program and reading its JSON dump.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

namespace grailtools {

struct GrailRun {
  int status = -1;  // exit status; -1 when it did not start or crashed
  std::string out;
  std::string err;
};

// Runs ZEL_BIN_DIR/grail with `args` and waits for it.
GrailRun RunGrail(const QStringList& args);

// `grail dump --json --db DB`, parsed; fails the test when the dump fails or is no JSON.
QJsonArray DumpConferences(const std::filesystem::path& db);

QString Path(const std::filesystem::path& p);

// The message objects of all subjects of a conference, in dump order.
QJsonArray AllMessages(const QJsonObject& conference);

}  // namespace grailtools
