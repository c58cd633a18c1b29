// grail import-mbox into an existing conference, and without duplicates: by Message-ID, by a
// digest of headers and body, and across the upgrade of a base made before origins were kept.
#include <gtest/gtest.h>
#include <sched.h>

#include <QJsonDocument>
#include <string>
#include <string_view>

#include "grail/schema.h"
#include "tests/grail/killed_on_terminal.h"
#include "tests/grail/tools/tools_support.h"
#include "tests/support/small_disk.h"
#include "tests/support/sql_file.h"
#include "tests/support/temp_home.h"

namespace grailtools {
namespace {

std::string Mail(const std::string& subject, const std::string& id, const std::string& body,
                 const std::string& from_line = "From a@example.org Mon Jan  1 00:00:00 2001") {
  return from_line + "\nFrom: A <a@example.org>\nDate: Mon, 1 Jan 2001 10:00:00 +0000\n" +
         (id.empty() ? "" : "Message-ID: <" + id + ">\n") + "Subject: " + subject + "\n\n" + body +
         "\n\n";
}

class ImportConferenceTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const auto file = home_.path() / name;
    EXPECT_TRUE(zeltest::WriteFile(file, bytes));
    return file;
  }
  GrailRun Import(const QStringList& args) {
    return RunGrail(QStringList{"import-mbox", "--db", Path(db_)} + args);
  }
  std::string Dump() {
    return QJsonDocument(DumpConferences(db_)).toJson(QJsonDocument::Compact).toStdString();
  }

  zeltest::TempHome home_;
  std::filesystem::path db_ = home_.path() / "grail.db";
};

// January of a list: two messages with ids, one without, and the first once more.
std::string January() {
  return Mail("Foo", "1@list", "first") + Mail("Re: Foo", "2@list", "second") +
         Mail("Bar", "", "no id") + Mail("Foo", "1@list", "first, as the archive kept it twice");
}

TEST_F(ImportConferenceTest, ImportingTheSameArchiveAgainImportsNothingAndSaysSo) {
  const auto jan = Write("list.mbox", January());
  const GrailRun first = Import({Path(jan)});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find(": conference 1 \"list\": 3 messages imported, 1 skipped as "
                           "duplicates, 0 broken, 3 subjects made\n"),
            std::string::npos)
      << first.out;
  const std::string dump = Dump();
  for (const char* conference : {"1", "list"}) {
    SCOPED_TRACE(conference);
    const GrailRun again = Import({"--conference", conference, Path(jan)});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find(": conference 1 \"list\": 0 messages imported, 4 skipped as "
                             "duplicates, 0 broken, 0 subjects made; nothing new: the "
                             "conference holds every message already\n"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(Dump(), dump);
  }
}

// A new month goes into the conference of the earlier ones: its subjects are found by their
// exact titles, what January held already is skipped.
TEST_F(ImportConferenceTest, ANewMonthGoesIntoTheConferenceOfTheEarlierOnes) {
  ASSERT_EQ(Import({Path(Write("list.mbox", January()))}).status, 0);
  const auto feb = Write("list-02.mbox",
                         Mail("Re: Foo", "2@list", "second") + Mail("Re: Foo", "3@list", "third") +
                             Mail("Baz", "4@list", "fourth") + Mail("Bar", "", "no id"));
  const GrailRun run = Import({"--conference", "list", Path(feb)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("list-02.mbox: conference 1 \"list\": 2 messages imported, 2 skipped "
                         "as duplicates, 0 broken, 1 subjects made\n"),
            std::string::npos)
      << run.out;
  const QJsonArray conferences = DumpConferences(db_);
  ASSERT_EQ(conferences.size(), 1);
  const QJsonArray subjects = conferences.at(0).toObject().value("subjects").toArray();
  ASSERT_EQ(subjects.size(), 4);
  std::string titles;
  for (const auto& s : subjects)
    titles += s.toObject().value("title").toString().toStdString() + ":" +
              std::to_string(s.toObject().value("messages").toArray().size()) + " ";
  EXPECT_EQ(titles, "Foo:1 Re: Foo:2 Bar:1 Baz:1 ");
}

// Without a Message-ID the headers and body tell: the From_ line is the archive's own.
TEST_F(ImportConferenceTest, WithoutAMessageIdTheHeadersAndBodyTell) {
  const auto file = Write(
      "digest.mbox", Mail("Same", "", "body") +
                         Mail("Same", "", "body", "From b@example.org Tue Jan  2 00:00:00 2001") +
                         Mail("Same", "", "another body") + Mail("Other", "", "body"));
  const GrailRun run = Import({Path(file)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("3 messages imported, 1 skipped as duplicates"), std::string::npos)
      << run.out;
}

TEST_F(ImportConferenceTest, ConferencesThatCannotBeImportedIntoAreRefused) {
  const auto jan = Write("list.mbox", January());
  struct Case {
    QStringList args;
    int status;
    const char* words;
  };
  // Without a base: none is made for a conference that cannot be there.
  {
    const GrailRun run = Import({"--conference", "1", Path(jan)});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no message base at"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(db_));
  }
  ASSERT_EQ(Import({"--description", "list", Path(jan)}).status, 0);
  ASSERT_EQ(Import({"--description", "list", Path(jan)}).status, 0);
  const std::string dump = Dump();
  const Case kCases[] = {
      {{"--conference", "99", Path(jan)}, 1, "no conference has the id or the description '99'"},
      {{"--conference", "lists", Path(jan)}, 1, "no conference has the id or the description"},
      {{"--conference", "list", Path(jan)},
       1,
       "conferences 1, 2 are all described 'list'; give "
       "the id"},
      {{"--conference", "1", "--description", "x", Path(jan)}, 2, "give one of them"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.words);
    const GrailRun run = Import(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    EXPECT_EQ(Dump(), dump);
  }
}

// A disk that fills up halfway through an archive: the import fails and says why, and the
// conference is as it was (the parse running ahead is stopped, the transaction rolled back).
TEST_F(ImportConferenceTest, AFullDiskLeavesTheConferenceAsItWas) {
  zeltest::SmallDisk disk(home_.path() / "disk", 512 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  db_ = disk.path() / "grail.db";
  ASSERT_EQ(Import({Path(Write("list.mbox", January()))}).status, 0);
  const std::string dump = Dump();
  std::string big;
  for (int i = 0; i < 2000; ++i)
    big += Mail("Big " + std::to_string(i % 50), std::to_string(i) + "@big",
                std::string(900, static_cast<char>('a' + i % 26)));
  const GrailRun run = Import({"--conference", "list", Path(Write("big.mbox", big))});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("big.mbox: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("full"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("messages imported"), std::string::npos) << run.out;
  EXPECT_EQ(Dump(), dump);
}

// An import killed half-way (SIGKILL, after its progress showed 2000 messages), parsing on
// threads of its own or, allowed one processor, on the storing thread: the base is as it was
// before, whole, and the archive imports in full afterwards.
TEST_F(ImportConferenceTest, AKilledImportLeavesTheBaseAsItWas) {
  ASSERT_EQ(Import({Path(Write("list.mbox", January()))}).status, 0);
  const std::string dump = Dump();
  std::string big;
  for (int i = 0; i < 6000; ++i)
    big += Mail("Big " + std::to_string(i % 50), std::to_string(i) + "@big",
                std::string(300, static_cast<char>('a' + i % 26)));
  const std::string file = Write("big.mbox", big).string();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  cpu_set_t first;
  CPU_ZERO(&first);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &allowed)) ++cpu;
  CPU_SET(cpu, &first);
  for (const bool one : {false, true}) {
    SCOPED_TRACE(one ? "one processor" : "all processors");
    // The program started from this thread inherits its processors.
    const cpu_set_t& during = one ? first : allowed;
    ASSERT_EQ(::sched_setaffinity(0, sizeof during, &during), 0);
    std::string output;
    const bool killed =
        grailtest::GrailKilledAt({"import-mbox", "--db", db_.string(), "--conference", "1", file},
                                 ": 2000 messages, ", &output);
    ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
    ASSERT_TRUE(killed) << output;
    EXPECT_FALSE(grailtest::AnyProcessWith(file, 2000)) << "a parsing process outlived it";
    EXPECT_EQ(Dump(), dump);
    const GrailRun check = RunGrail({"check", "--db", Path(db_)});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
  }
  const GrailRun again = Import({"--conference", "1", Path(file)});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("6000 messages imported, 0 skipped as duplicates"), std::string::npos)
      << again.out;
}

// One of the processes an import parses in (with several processors) killed half-way: the
// import parses the rest itself and ends as it would have, the same base and origins as an
// import on one processor; broken messages among them are reported alike.
TEST_F(ImportConferenceTest, AParsingProcessKilledHalfWayCostsNothing) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor: the import parses in itself";
  // Bodies long enough that what each parsing process parses is more than its pipe holds:
  // none of them can have finished when the storing process is a quarter through.
  std::string big;
  for (int i = 0; i < 8000; ++i) {
    if (i % 1500 == 7) big += "From b@example.org Mon Jan  1 00:00:00 2001\nno header here\n\n";
    big += Mail("Big " + std::to_string(i % 50), std::to_string(i % 7000) + "@big",
                std::string(2000, static_cast<char>('a' + i % 26)));
  }
  const std::string file = Write("big.mbox", big).string();
  const std::filesystem::path one_db = home_.path() / "one.db";
  cpu_set_t first;
  CPU_ZERO(&first);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &allowed)) ++cpu;
  CPU_SET(cpu, &first);
  // The program started from this thread inherits its processors.
  ASSERT_EQ(::sched_setaffinity(0, sizeof first, &first), 0);
  const GrailRun one = RunGrail({"import-mbox", "--db", Path(one_db), Path(file)});
  ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
  ASSERT_EQ(one.status, 0) << one.err;

  std::string output;
  const int status = grailtest::GrailChildKilledAt({"import-mbox", "--db", db_.string(), file},
                                                   ": 2000 messages, ", &output);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("7000 messages imported, 1000 skipped as duplicates, 6 broken"),
            std::string::npos)
      << output;
  EXPECT_NE(one.out.find("7000 messages imported, 1000 skipped as duplicates, 6 broken"),
            std::string::npos)
      << one.out;
  EXPECT_NE(output.find("message 1509 (line "), std::string::npos) << output;
  EXPECT_EQ(Dump(),
            QJsonDocument(DumpConferences(one_db)).toJson(QJsonDocument::Compact).toStdString());
  const char* kOrigins = "SELECT message_id, conference_id, origin FROM message_origin";
  EXPECT_EQ(zeltest::SqlFile(db_).Query(kOrigins), zeltest::SqlFile(one_db).Query(kOrigins));
}

// A base made by the grail before origins were kept, holding an import of January: the first
// import into its conference upgrades it and finds January's messages by what was stored of
// them; from then on by their origins.
TEST_F(ImportConferenceTest, ImportTwiceIsOnceAcrossAnUpgrade) {
  const auto jan = Write("list.mbox", January());
  const std::filesystem::path now = home_.path() / "now.db";
  ASSERT_EQ(RunGrail({"import-mbox", "--db", Path(now), Path(jan)}).status, 0);
  int before = 0;
  {
    zeltest::SqlFile old(db_);
    for (int i = 0; i < grail::schema::kStepCount; ++i) {
      const grail::schema::Step& step = grail::schema::kSteps[i];
      if (std::string_view(step.sql).find("message_origin") != std::string_view::npos) break;
      ASSERT_EQ(old.Exec(step.sql), "");
      before = step.to;
    }
    ASSERT_LT(before, grail::schema::kVersion);
    // What that grail's import stored: the same rows, without origins.
    ASSERT_EQ(
        old.Exec("PRAGMA user_version = " + std::to_string(before) + "; ATTACH '" + now.string() +
                 "' AS now; INSERT INTO conference SELECT * FROM now.conference; "
                 "INSERT INTO subject SELECT * FROM now.subject; "
                 "INSERT INTO message SELECT * FROM now.message; DETACH now;"),
        "");
  }
  // (A dump of the old base would upgrade it first.)
  const std::string dump =
      QJsonDocument(DumpConferences(now)).toJson(QJsonDocument::Compact).toStdString();
  const GrailRun again = Import({"--conference", "list", Path(jan)});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("0 messages imported, 4 skipped as duplicates, 0 broken, 0 subjects "
                           "made; nothing new"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(zeltest::SqlFile(db_).Query("PRAGMA user_version"),
            std::to_string(grail::schema::kVersion) + ";");
  EXPECT_EQ(zeltest::SqlFile(db_).Query("SELECT count(*) FROM message_origin"), "3;");
  EXPECT_EQ(Dump(), dump);
  const GrailRun third = Import({"--conference", "1", Path(jan)});
  EXPECT_NE(third.out.find("0 messages imported, 4 skipped as duplicates"), std::string::npos)
      << third.out;
  const GrailRun feb =
      Import({"--conference", "1", Path(Write("feb.mbox", Mail("Foo", "9@list", "new")))});
  EXPECT_NE(feb.out.find("1 messages imported, 0 skipped as duplicates, 0 broken, 0 subjects"),
            std::string::npos)
      << feb.out;
  const GrailRun check = RunGrail({"check", "--db", Path(db_)});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
}  // namespace grailtools
