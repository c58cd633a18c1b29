// The pictures and sounds kept in fmkeep/resources are what tools/fmkeep_assets makes: a run
// of the generator reproduces every one of them byte for byte, and the script uses them.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/fmkeep/resources/fmkeep_module.h"

namespace fmkeeptest {
namespace {

QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST(Assets, TheGeneratorReproducesTheKeptFiles) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  QProcess generator;
  generator.start(QStringLiteral(ZEL_BIN_DIR "/fmkeep_assets"), {out.path()});
  ASSERT_TRUE(generator.waitForFinished(60000)) << generator.errorString().toStdString();
  ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

  const QString kept = QStringLiteral(ZEL_SOURCE_DIR "/fmkeep/resources/");
  int files = 0;
  QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString made = it.next();
    const QString rel = QDir(out.path()).relativeFilePath(made);
    ++files;
    EXPECT_TRUE(ReadAll(made) == ReadAll(kept + rel))
        << rel.toStdString() << " differs; run the target fmkeep_assets_update";
  }
  EXPECT_GT(files, 0);

  // Every picture and sound of the script is one the generator makes.
  const auto made = [&](const QString& in_program) {
    const QString rel = QString(in_program).remove(QStringLiteral(":/fmkeep/"));
    return QFile::exists(out.filePath(rel));
  };
  for (int id : {1,   101, 102, 103, 104, 105, 106, 107, 108, 200,
                 201, 202, 203, 204, 205, 206, 207, 208, 209, 210})
    EXPECT_TRUE(made(FmkeepResources().IconFile(id))) << id;
  EXPECT_TRUE(made(FmkeepResources().BitmapFile("ZOVEVOR")));
  EXPECT_TRUE(made(FmkeepResources().DataFile("WAV", "ALERT")));
  EXPECT_TRUE(made(FmkeepResources().DataFile("WAV", "ABOUT")));
}

}  // namespace
}  // namespace fmkeeptest
