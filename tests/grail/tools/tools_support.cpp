#include "tests/grail/tools/tools_support.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QProcess>
#include <cstdlib>

namespace grailtools {

GrailRun RunGrail(const QStringList& args) {
  const char* dir = std::getenv("ZEL_BIN_DIR");
  const QString program = QString::fromLocal8Bit(dir && *dir ? dir : ZEL_BIN_DIR) + "/grail";
  QProcess p;
  p.start(program, args);
  GrailRun run;
  if (!p.waitForStarted(10000)) return run;
  p.closeWriteChannel();
  p.waitForFinished(240000);
  run.out = p.readAllStandardOutput().toStdString();
  run.err = p.readAllStandardError().toStdString();
  if (p.exitStatus() == QProcess::NormalExit) run.status = p.exitCode();
  return run;
}

QString Path(const std::filesystem::path& p) {
  return QString::fromStdString(p.string());
}

QJsonArray DumpConferences(const std::filesystem::path& db) {
  const GrailRun run = RunGrail({"dump", "--json", "--db", Path(db)});
  EXPECT_EQ(run.status, 0) << run.err;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_TRUE(doc.isObject());
  return doc.object().value("conferences").toArray();
}

QJsonArray AllMessages(const QJsonObject& conference) {
  QJsonArray all;
  for (const QJsonValue s : conference.value("subjects").toArray())
    for (const QJsonValue m : s.toObject().value("messages").toArray()) all.append(m);
  return all;
}

}  // namespace grailtools
