// grail demo: determinism and the material maintenance needs.

#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <set>

#include "tests/grail/tools/tools_support.h"
#include "tests/support/temp_home.h"

namespace grailtools {
namespace {

// Runs `grail demo` into bases in a temporary directory and judges the result from outside, by
// exit status, printed text and the JSON that `grail dump` gives back. One test compares the dumps
// of whole bases made from equal and different seeds, one walks a dump from conferences down to
// messages looking for the material maintenance has to cope with, and one checks that refused
// calls leave the disk as it was. The tests share one set of size options, and the expected counts
// and dates follow from it.
class DemoTest : public ::testing::Test {
 protected:
  GrailRun Demo(const std::filesystem::path& db, const QStringList& args) {
    return RunGrail(QStringList{"demo", "--db", Path(db)} + args);
  }
  // A function that returns a value can't use ASSERT_EQ, so a failed dump is recorded and the test
  // goes on with whatever text came out.
  std::string DumpText(const std::filesystem::path& db) {
    const GrailRun run = RunGrail({"dump", "--json", "--db", Path(db)});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  zeltest::TempHome home_;
};

// The counts multiply: 4 conferences of 40 subjects make 160 subjects, and 6 messages for each
// make 960, or 240 per conference. Changing a size here means changing those numbers in
// HoldsWhatMaintenanceMeets.
const QStringList kSizes = {"--conferences", "4",         "--subjects", "40",
                            "--messages",    "6",         "--from",     "1990-01-01",
                            "--to",          "1999-12-31"};

TEST_F(DemoTest, SameSeedSameBaseOtherSeedOtherBase) {
  const auto a = home_.path() / "a.db", b = home_.path() / "b.db", c = home_.path() / "c.db";
  ASSERT_EQ(Demo(a, QStringList{"--seed", "42"} + kSizes).status, 0);
  ASSERT_EQ(Demo(b, QStringList{"--seed", "42"} + kSizes).status, 0);
  ASSERT_EQ(Demo(c, QStringList{"--seed", "43"} + kSizes).status, 0);
  const std::string dump_a = DumpText(a);
  // Two empty dumps would also be equal, so the size is checked before the comparison.
  EXPECT_GT(dump_a.size(), 1000u);
  EXPECT_EQ(dump_a, DumpText(b));
  EXPECT_NE(dump_a, DumpText(c));
}

TEST_F(DemoTest, HoldsWhatMaintenanceMeets) {
  const auto db = home_.path() / "demo.db";
  const GrailRun run = Demo(db, QStringList{"--seed", "7"} + kSizes);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("4 conferences, 160 subjects, 960 messages"), std::string::npos)
      << run.out;
  const QJsonArray conferences = DumpConferences(db);
  ASSERT_EQ(conferences.size(), 4);

  // Times are minutes counted from Julian day 1721425: 1990-01-01 is day 2447893, so first is
  // 726468 * 1440 = 1046113920. Adding 1439 to last takes in the final minute of the closing day.
  const qint64 first = (QDate(1990, 1, 1).toJulianDay() - 1721425) * 1440;
  const qint64 last = (QDate(1999, 12, 31).toJulianDay() - 1721425) * 1440 + 1439;
  const std::vector<QString> prefixes = {"Re: ", "RE: ", "re: ", "AW: ", "Re: Re: ", "AW: Re: "};
  // Needs at least two spaces between the colon and the text: "Re:  x" matches, "Re: x" doesn't.
  const QRegularExpression several_spaces("^(Re|RE|re|AW|Aw):  +\\S");
  const QRegularExpression marker_alone("^((Re|RE|re|AW|Aw): *)+$");
  const QRegularExpression marker("^((Re|RE|re|AW|Aw|WG|Fwd|Re\\^2): *)+");
  qint64 last_message_id = 0, last_subject_id = 0;
  for (const QJsonValue cv : conferences) {
    const QJsonObject conference = cv.toObject();
    const QString description = conference.value("description").toString();
    SCOPED_TRACE(description.toStdString());
    EXPECT_FALSE(description.isEmpty());
    EXPECT_LE(description.size(), 60);
    const QJsonArray subjects = conference.value("subjects").toArray();
    EXPECT_EQ(subjects.size(), 40);
    // These sets and flags start afresh for each conference, so every conference must hold all the
    // oddities by itself. The last ids live outside the loop and must keep rising across
    // conferences.
    std::set<QString> seen_prefix;
    std::set<QString> titles, topics;
    bool spaces = false, alone = false, duplicate = false, empty_title = false,
         empty_subject = false, reply_to_existing = false;
    std::set<int> years;
    int messages = 0;
    for (const QJsonValue sv : subjects) {
      const QJsonObject subject = sv.toObject();
      EXPECT_GT(subject.value("id").toInteger(), last_subject_id);
      last_subject_id = subject.value("id").toInteger();
      const QString title = subject.value("title").toString();
      EXPECT_LE(title.size(), 40);
      // One title can count for two prefixes: "AW: Re: x" gives both "AW: " and "AW: Re: ".
      for (const QString& p : prefixes)
        if (title.startsWith(p)) seen_prefix.insert(p);
      spaces |= several_spaces.match(title).hasMatch();
      alone |= marker_alone.match(title).hasMatch();
      empty_title |= title.isEmpty();
      // Only plain titles count as duplicates; a repeated "Re: x" or a second empty title proves
      // nothing here.
      if (!title.isEmpty() && !marker.match(title).hasMatch()) {
        duplicate |= titles.count(title) > 0;
        topics.insert(title);
      }
      // "AW: Re: x" strips to "x", which must have come earlier in this conference. A marker alone
      // strips to the empty string, which is never among the topics.
      const QString stripped = QString(title).remove(marker);
      reply_to_existing |= stripped != title && topics.count(stripped) > 0;
      titles.insert(title);
      const QJsonArray list = subject.value("messages").toArray();
      empty_subject |= list.isEmpty();
      for (const QJsonValue mv : list) {
        const QJsonObject m = mv.toObject();
        const qint64 sent = m.value("sent").toInteger();
        EXPECT_GE(sent, first);
        EXPECT_LE(sent, last);
        years.insert(QDate::fromJulianDay(sent / 1440 + 1721425).year());
        EXPECT_FALSE(m.value("author").toString().isEmpty());
        ++messages;
      }
    }
    // Some subjects are empty, so 6 messages per subject is an average while the total of 40 * 6
    // stays exact.
    EXPECT_EQ(messages, 240);
    EXPECT_EQ(seen_prefix.size(), prefixes.size());
    EXPECT_TRUE(spaces);
    EXPECT_TRUE(alone);
    EXPECT_TRUE(duplicate);
    EXPECT_TRUE(empty_title);
    EXPECT_TRUE(empty_subject);
    EXPECT_TRUE(reply_to_existing);
    EXPECT_GE(years.size(), 7u);
    // Message ids grow with time inside a conference and from one conference to the next.
    std::vector<std::pair<qint64, qint64>> by_id;
    for (const QJsonValue m : AllMessages(conference))
      by_id.emplace_back(m.toObject()["id"].toInteger(), m.toObject()["sent"].toInteger());
    // Pairs sort by id first, so the loop below can compare the times of neighbours; equal times
    // are allowed.
    std::sort(by_id.begin(), by_id.end());
    EXPECT_GT(by_id.front().first, last_message_id);
    last_message_id = by_id.back().first;
    for (size_t i = 1; i < by_id.size(); ++i) EXPECT_LE(by_id[i - 1].second, by_id[i].second);
  }
}

TEST_F(DemoTest, RefusesBadArgumentsAndNonEmptyBases) {
  const auto db = home_.path() / "demo.db";
  struct Case {
    QStringList args;
    int status;
  };
  // All cases use the same path, so the single check after the loop shows that none of them left a
  // file. The last case asks for 10000000000 subjects.
  const std::vector<Case> cases = {
      {{}, 2},
      {{"--seed", "x"}, 2},
      {{"--seed", "1", "--subjects", "-3"}, 2},
      {{"--seed", "1", "--from", "1999-02-30"}, 2},
      {{"--seed", "1", "--from", "1999-01-02", "--to", "1999-01-01"}, 2},
      {{"--seed", "1", "--conferences", "100000", "--subjects", "100000"}, 2},
  };
  for (const Case& c : cases) {
    const GrailRun run = Demo(db, c.args);
    EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString();
    EXPECT_FALSE(run.err.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(db));
  ASSERT_EQ(Demo(db, {"--seed", "1", "--conferences", "1", "--subjects", "2"}).status, 0);
  const std::string before = DumpText(db);
  // The arguments are valid this time, hence status 1 and not 2. The different seed would show in
  // the dump if anything were written.
  const GrailRun again = Demo(db, {"--seed", "2"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already holds conferences"), std::string::npos) << again.err;
  EXPECT_EQ(DumpText(db), before);
}

}  // namespace
}  // namespace grailtools
