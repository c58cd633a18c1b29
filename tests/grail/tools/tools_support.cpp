/*
 * Starts the grail program through zeltest::RunGrail with Qt strings turned into standard ones,
 * and turns its JSON dump into Qt objects that the tests can walk.
 */
#include "tests/grail/tools/tools_support.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <string>
#include <vector>

namespace grailtools {

GrailRun RunGrail(const QStringList& args) {
  std::vector<std::string> all;
  for (const QString& a : args) all.push_back(a.toStdString());
  return zeltest::RunGrail(all);
}

QString Path(const std::filesystem::path& p) {
  return QString::fromStdString(p.string());
}

QJsonArray DumpConferences(const std::filesystem::path& db) {
  const GrailRun run = RunGrail({"dump", "--json", "--db", Path(db)});
  // Expectations, not assertions, since an assertion cannot leave a function that returns a value.
  // After a failure the caller gets an empty array.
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
