#pragma once
// Running the grail program and reading its JSON dump.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <filesystem>

#include "tests/support/grail_process.h"

namespace grailtools {

using zeltest::GrailRun;

// zeltest::RunGrail with `args` and nothing on standard input.
GrailRun RunGrail(const QStringList& args);

// `grail dump --json --db DB`, parsed; fails the test when the dump fails or is no JSON.
QJsonArray DumpConferences(const std::filesystem::path& db);

QString Path(const std::filesystem::path& p);

// The message objects of all subjects of a conference, in dump order.
QJsonArray AllMessages(const QJsonObject& conference);

}  // namespace grailtools
