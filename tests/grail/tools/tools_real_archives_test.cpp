// grail import-mbox on real mailing-list archives. They sit beside a CI checkout
// (../shared/data/mbox) and are never part of the repository; without them these tests skip.

#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <map>

#include "tests/grail/tools/tools_support.h"
#include "tests/support/temp_home.h"

namespace grailtools {
namespace {

std::filesystem::path ArchiveDir() {
  return std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "shared" / "data" / "mbox";
}

// Lines that begin with "From ": where an mbox parser starts a message.
size_t Separators(const std::string& bytes) {
  size_t n = bytes.starts_with("From ") ? 1 : 0;
  for (size_t at = bytes.find("\nFrom "); at != std::string::npos;
       at = bytes.find("\nFrom ", at + 1))
    ++n;
  return n;
}

TEST(RealArchivesTest, ImportEveryMessageOrReportIt) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ArchiveDir(), ec))
    if (entry.path().extension() == ".mbox") files.push_back(entry.path());
  if (files.empty()) GTEST_SKIP() << "no archives in " << ArchiveDir();
  std::sort(files.begin(), files.end());

  zeltest::TempHome home;
  const auto db = home.path() / "real.db";
  QStringList args = {"import-mbox", "--db", Path(db)};
  for (const auto& f : files) args << Path(f);
  const GrailRun run = RunGrail(args);
  ASSERT_EQ(run.status, 0) << run.err;

  // "<file>: conference N "<description>": I messages imported, D skipped as duplicates,
  // B broken, S subjects made"
  const QRegularExpression summary(
      "^(.*): conference (\\d+) \".*\": (\\d+) messages imported, (\\d+) skipped as "
      "duplicates, (\\d+) broken, (\\d+) subjects made",
      QRegularExpression::MultilineOption);
  std::map<std::string, std::array<qint64, 4>> reported;
  for (auto it = summary.globalMatch(QString::fromStdString(run.out)); it.hasNext();) {
    const auto m = it.next();
    reported[m.captured(1).toStdString()] = {m.captured(3).toLongLong(), m.captured(4).toLongLong(),
                                             m.captured(5).toLongLong(),
                                             m.captured(6).toLongLong()};
  }
  const QJsonArray conferences = DumpConferences(db);
  ASSERT_EQ(conferences.size(), static_cast<qsizetype>(files.size()));

  const qint64 earliest = (QDate(1995, 1, 1).toJulianDay() - 1721425) * 1440;
  const qint64 latest = (QDate(2025, 1, 1).toJulianDay() - 1721425) * 1440;
  qint64 next_id = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].filename().string());
    const auto r = reported.find(files[i].string());
    ASSERT_NE(r, reported.end()) << run.out;
    const auto [imported, duplicates, skipped, subjects_made] = r->second;
    EXPECT_EQ(static_cast<size_t>(imported + duplicates + skipped),
              Separators(zeltest::ReadFile(files[i])));
    EXPECT_GT(imported, skipped);
    // Into a new conference, a duplicate is a second copy of a message imported before it (a
    // list archive may hold each message twice).
    EXPECT_LE(duplicates, imported);

    const QJsonObject conference = conferences.at(static_cast<qsizetype>(i)).toObject();
    EXPECT_EQ(conference.value("description").toString().toStdString(),
              files[i].stem().string().substr(0, 60));
    const QJsonArray subjects = conference.value("subjects").toArray();
    EXPECT_EQ(subjects.size(), subjects_made);
    // Message ids run on without gaps in archive order; each subject was made at its first
    // message, so subjects in id order have ascending first messages.
    std::vector<qint64> ids;
    qint64 previous_first = 0;
    for (const QJsonValue sv : subjects) {
      const QJsonObject s = sv.toObject();
      EXPECT_LE(s.value("title").toString().size(), 40);
      const QJsonArray messages = s.value("messages").toArray();
      ASSERT_FALSE(messages.isEmpty());
      const qint64 first = messages.at(0).toObject().value("id").toInteger();
      EXPECT_GT(first, previous_first);
      previous_first = first;
      for (const QJsonValue mv : messages) {
        const QJsonObject m = mv.toObject();
        ids.push_back(m.value("id").toInteger());
        EXPECT_GE(m.value("sent").toInteger(), earliest);
        EXPECT_LT(m.value("sent").toInteger(), latest);
      }
    }
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(static_cast<qint64>(ids.size()), imported);
    if (next_id == 0) next_id = ids.front();
    EXPECT_EQ(ids.front(), next_id);
    EXPECT_EQ(ids.back() - ids.front() + 1, imported);
    next_id = ids.back() + 1;
  }
}

}  // namespace
}  // namespace grailtools
