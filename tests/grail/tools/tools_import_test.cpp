// grail import-mbox on small archives written by the tests, checked through grail dump.

#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/grail/tools/tools_support.h"
#include "tests/support/sql_file.h"
#include "tests/support/temp_home.h"

namespace grailtools {
namespace {

// One mbox message: a From_ line, the headers given, a blank line, the body.
std::string Mail(
    const std::string& headers, const std::string& body = "Hello.\n",
    const std::string& from_line = "From someone@example.org Mon Jan  1 00:00:00 2001") {
  // The headers and the body passed in end in their own newline, so the newline added after the
  // headers makes the blank line that closes them, and the one added after the body leaves a blank
  // line before the next From_ line. Headers without a final newline would run into the body.
  return from_line + "\n" + headers + "\n" + body + "\n";
}

// Each its own message (a body of its own): an import skips a message it holds already.
std::string SubjectMail(const std::string& subject) {
  // Shared by every test in the process and never reset, so a test may rely on the bodies being
  // different but not on the number in one.
  static int made = 0;
  return Mail(
      "From: A <a@example.org>\nDate: Mon, 1 Jan 2001 10:00:00 +0000\nSubject: " + subject + "\n",
      "Hello " + std::to_string(++made) + ".\n");
}

// Minutes as the records count them, for a UTC time.
qint64 Minutes(int y, int mo, int d, int h, int mi) {
  // For 1 Jan 2001 08:00 the Julian day is 2451911, the day number 730486, and the result 730486 *
  // 1440 + 480 = 1051900320.
  return (QDate(y, mo, d).toJulianDay() - 1721425) * 1440 + h * 60 + mi;
}

// Gives each test a home of its own with one base in it. Write puts an archive there, Import runs
// the program on that base, and the test then reads the base back. Several imports in one test go
// into the same base.
class ImportTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const auto file = home_.path() / name;
    EXPECT_TRUE(zeltest::WriteFile(file, bytes));
    return file;
  }
  GrailRun Import(const QStringList& args) {
    return RunGrail(QStringList{"import-mbox", "--db", Path(db_)} + args);
  }
  // Imports one archive, expecting success, and returns its conference from the dump.
  QJsonObject ImportOne(const std::string& mbox) {
    // The file name matters: without a --description the conference is called "list" after it. The
    // base must hold no conference before the call, as exactly one is expected afterwards. A
    // failed expectation here does not end the test; with no conference in the dump the caller
    // gets an empty object.
    const auto file = Write("list.mbox", mbox);
    const GrailRun run = Import({Path(file)});
    EXPECT_EQ(run.status, 0) << run.err;
    const QJsonArray conferences = DumpConferences(db_);
    EXPECT_EQ(conferences.size(), 1);
    return conferences.at(0).toObject();
  }

  zeltest::TempHome home_;
  // Built from home_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::filesystem::path db_ = home_.path() / "base.db";
};

TEST_F(ImportTest, SubjectHeadersAreDecodedConvertedAndCut) {
  struct Case {
    const char* header;
    const char* title;  // as the dump shows it
  };
  // The titles must all differ, since equal ones would share a subject and the index of a case
  // would no longer be that of its subject. A character that 1252 lacks becomes one question mark.
  // The cut falls after 40 bytes: "This subject line is clearly longer than" is exactly 40, and in
  // the umlaut case five groups of seven letters and a space make 40, so the last space stays.
  const std::vector<Case> cases = {
      {"=?utf-8?q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=", "Grüße aus Köln"},
      {"=?ISO-8859-1?Q?Caf=E9_cr=E8me?= und mehr", "Café crème und mehr"},
      {"=?koi8-r?B?8NLJ18XU?= mir", "?????? mir"},
      {"=?gb2312?B?xOO6ww==?= cn", "?? cn"},
      // Characters of the 1252 range 0x80-0x9F survive the round trip.
      {"=?utf-8?b?UHJlaXMgNSDigqwg4oCTIOKAnmJpbGxpZ+KAnA==?=", "Preis 5 € – „billig“"},
      {"Re: plain ASCII stays as it is", "Re: plain ASCII stays as it is"},
      {"This subject line is clearly longer than forty bytes",
       "This subject line is clearly longer than"},
      // Cut at 40 bytes of 1252, where UTF-8 would need far more.
      {"=?utf-8?q?=C3=84=C3=96=C3=9C=C3=A4=C3=B6=C3=BC=C3=9F_=C3=84=C3=96=C3=9C=C3=A4=C3=B6=C3=BC"
       "=C3=9F_=C3=84=C3=96=C3=9C=C3=A4=C3=B6=C3=BC=C3=9F_=C3=84=C3=96=C3=9C=C3=A4=C3=B6=C3=BC=C3"
       "=9F_=C3=84=C3=96=C3=9C=C3=A4=C3=B6=C3=BC=C3=9F_=C3=84=C3=96=C3=9C?=",
       "ÄÖÜäöüß ÄÖÜäöüß ÄÖÜäöüß ÄÖÜäöüß ÄÖÜäöüß "},
      {"folded over\n\ttwo lines", "folded over two lines"},
      {"   AW:   spaces inside stay", "AW:   spaces inside stay"},
  };
  std::string mbox;
  for (const Case& c : cases) mbox += SubjectMail(c.header);
  const QJsonArray subjects = ImportOne(mbox).value("subjects").toArray();
  ASSERT_EQ(subjects.size(), static_cast<qsizetype>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(subjects.at(i).toObject().value("title").toString().toStdString(), cases[i].title)
        << cases[i].header;
}

TEST_F(ImportTest, IdenticalTitlesShareOneSubjectAndOthersDoNot) {
  // Titles are compared exactly: "foo" differs from "Foo" in case, "Re:Foo" from "Re: Foo" by a
  // space, and no reply prefix is taken off. The sixth message has no Subject header and gets a
  // subject with an empty title. Subjects come in the order in which their titles first appear.
  const QJsonObject conference = ImportOne(
      SubjectMail("Foo") + SubjectMail("Re: Foo") + SubjectMail("Foo") + SubjectMail("foo") +
      SubjectMail("Re: Foo") + Mail("From: x\n") + SubjectMail("Re:Foo"));
  const QJsonArray subjects = conference.value("subjects").toArray();
  struct Expected {
    const char* title;
    std::vector<int> messages;  // ordinals in the archive, 1-based
  };
  const std::vector<Expected> expected = {
      {"Foo", {1, 3}}, {"Re: Foo", {2, 5}}, {"foo", {4}}, {"", {6}}, {"Re:Foo", {7}}};
  ASSERT_EQ(subjects.size(), static_cast<qsizetype>(expected.size()));
  qint64 last_subject = 0;
  // Message ids are compared relative to the first one, so the test does not depend on where the
  // numbering starts: the message with ordinal 5 must have the first id plus 4.
  const qint64 first_message = subjects.at(0)
                                   .toObject()
                                   .value("messages")
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value("id")
                                   .toInteger();
  for (size_t i = 0; i < expected.size(); ++i) {
    const QJsonObject s = subjects.at(i).toObject();
    EXPECT_EQ(s.value("title").toString().toStdString(), expected[i].title);
    EXPECT_GT(s.value("id").toInteger(), last_subject);
    last_subject = s.value("id").toInteger();
    const QJsonArray messages = s.value("messages").toArray();
    ASSERT_EQ(messages.size(), static_cast<qsizetype>(expected[i].messages.size())) << i;
    // Ids follow the archive order.
    for (size_t k = 0; k < expected[i].messages.size(); ++k)
      EXPECT_EQ(messages.at(k).toObject().value("id").toInteger() - first_message,
                expected[i].messages[k] - 1);
  }
}

TEST_F(ImportTest, BrokenMessagesAreReportedAndSkipped) {
  const std::string mbox =
      "junk before the first separator\n" + SubjectMail("first") +
      "From x@example.org Mon Jan  1 00:00:00 2001\n"
      "this is not a header line\n\nbody\n\n" +
      SubjectMail("second") + "From y@example.org Mon Jan  1 00:00:00 2001\n\n" +  // empty
      SubjectMail("third") + "From z@example.org Mon Jan  1 00:00:00 2001\n\nno header\n\n";
  const auto file = Write("broken.mbox", mbox);
  const GrailRun run = Import({Path(file)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("broken.mbox: message 2 (line 9): skipped"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("broken.mbox: message 4 (line 21): skipped: empty message"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("broken.mbox: message 6 (line 30): skipped: no header"), std::string::npos)
      << run.err;
  // The junk before the first separator is not counted as a broken message, and broken messages
  // alone leave the status at 0.
  EXPECT_NE(run.out.find("3 messages imported, 0 skipped as duplicates, 3 broken, 3 subjects made"),
            std::string::npos)
      << run.out;
  const QJsonArray subjects = DumpConferences(db_).at(0).toObject().value("subjects").toArray();
  ASSERT_EQ(subjects.size(), 3);
  EXPECT_EQ(subjects.at(0).toObject().value("title").toString(), "first");
  EXPECT_EQ(subjects.at(1).toObject().value("title").toString(), "second");
  EXPECT_EQ(subjects.at(2).toObject().value("title").toString(), "third");
}

TEST_F(ImportTest, DatesBecomeUtcMinutes) {
  struct Case {
    std::string date_header;  // empty: none
    std::string from_line;
    qint64 sent;
  };
  const std::string plain_from = "From a@example.org";
  // Zones are converted and seconds dropped: 22:30:59 at -0500 is 03:30 on the next day. The 1969
  // case lies 30 seconds before the Unix epoch and must round down to 23:59; rounding towards zero
  // would give midnight of 1970. A date without a zone is taken as UTC. The order of the cases
  // matters, as the last two take over the 11:19 of the message before them.
  const std::vector<Case> cases = {
      {"Mon, 1 Jan 2001 10:00:00 +0200", plain_from, Minutes(2001, 1, 1, 8, 0)},
      {"Sun, 31 Dec 2000 22:30:59 -0500", plain_from, Minutes(2001, 1, 1, 3, 30)},
      {"Sat, 21 Nov 2009 16:11:31 -0800 (PST)", plain_from, Minutes(2009, 11, 22, 0, 11)},
      {"Tue, 29 Feb 2000 23:59:00 GMT", plain_from, Minutes(2000, 2, 29, 23, 59)},
      {"Wed, 31 Dec 1969 23:59:30 +0000", plain_from, Minutes(1969, 12, 31, 23, 59)},
      {"Thu Nov  1 11:19:12 2001", plain_from, Minutes(2001, 11, 1, 11, 19)},
      // No Date header: the date of the From_ line, also behind a sender with spaces.
      {"", "From jjl at pobox.com  Thu Nov  1 11:19:12 2001", Minutes(2001, 11, 1, 11, 19)},
      // Neither: the message before. A From_ line at time 0 means "no date".
      {"not a date at all", plain_from, Minutes(2001, 11, 1, 11, 19)},
      {"", "From MAILER-DAEMON Thu Jan  1 00:00:00 1970", Minutes(2001, 11, 1, 11, 19)},
  };
  std::string mbox;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // All messages share the title "s" and so one subject, which keeps the dump in archive order.
    // The numbered bodies keep them from being skipped as duplicates.
    mbox += Mail("Subject: s\n" + (c.date_header.empty() ? "" : "Date: " + c.date_header + "\n"),
                 "x" + std::to_string(i) + "\n", c.from_line);
  }
  const auto file = Write("dates.mbox", mbox);
  const GrailRun run = Import({Path(file)});
  ASSERT_EQ(run.status, 0) << run.err;
  // These are the last three cases: the one dated by its From_ line counts too, as only the Date
  // header is meant.
  EXPECT_NE(run.out.find("3 without a usable Date header"), std::string::npos) << run.out;
  const QJsonArray messages = AllMessages(DumpConferences(db_).at(0).toObject());
  ASSERT_EQ(messages.size(), static_cast<qsizetype>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(messages.at(i).toObject().value("sent").toInteger(), cases[i].sent)
        << cases[i].date_header << " / " << cases[i].from_line;
}

TEST_F(ImportTest, DescriptionFromFileNameOrOption) {
  const std::string mbox = SubjectMail("x");
  struct Case {
    std::string file;
    QStringList options;
    std::string description;
  };
  const std::string long_text =
      "Überlange Beschreibung für eine Mailingliste, die viel zu lang "
      "ist und abgeschnitten wird";
  // Only the last extension is dropped, so "numpy-list.2001" keeps its dot. A description is cut
  // at 60 characters, not bytes of UTF-8, whether it comes from the option or from the file name.
  // Each case is an import of its own into the same base, and the conferences are compared in that
  // order.
  const std::vector<Case> cases = {
      {"numpy-list.2001.mbox", {}, "numpy-list.2001"},
      {"plain", {}, "plain"},
      {"a.mbox", {"--description", "Meine Liste – Archiv"}, "Meine Liste – Archiv"},
      {"b.mbox",
       {"--description", QString::fromStdString(long_text)},
       QString::fromStdString(long_text).left(60).toStdString()},
      {std::string(70, 'n') + ".mbox", {}, std::string(60, 'n')},
  };
  for (const Case& c : cases) {
    const auto file = Write(c.file, mbox);
    const GrailRun run = Import(c.options + QStringList{Path(file)});
    EXPECT_EQ(run.status, 0) << run.err;
  }
  const QJsonArray conferences = DumpConferences(db_);
  ASSERT_EQ(conferences.size(), static_cast<qsizetype>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(conferences.at(i).toObject().value("description").toString().toStdString(),
              cases[i].description);
}

TEST_F(ImportTest, EachArchiveBecomesAConferenceInOrder) {
  const auto a = Write("alpha.mbox", SubjectMail("a1") + SubjectMail("a2"));
  const auto b = Write("beta.mbox", SubjectMail("b1"));
  const GrailRun run = Import({Path(a), Path(b)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("alpha.mbox: conference 1 \"alpha\": 2 messages imported, 0 skipped "
                         "as duplicates, 0 broken, 2 subjects made"),
            std::string::npos)
      << run.out;
  const QJsonArray conferences = DumpConferences(db_);
  ASSERT_EQ(conferences.size(), 2);
  EXPECT_EQ(conferences.at(0).toObject().value("description").toString(), "alpha");
  EXPECT_EQ(conferences.at(1).toObject().value("description").toString(), "beta");
  const qint64 last_a =
      AllMessages(conferences.at(0).toObject()).last().toObject()["id"].toInteger();
  const qint64 first_b =
      AllMessages(conferences.at(1).toObject()).first().toObject()["id"].toInteger();
  // Message ids run on from one archive to the next, in the order of the arguments.
  EXPECT_LT(last_a, first_b);
}

TEST_F(ImportTest, BadArchivesFailWithoutStoppingTheOthers) {
  const auto good = Write("good.mbox", SubjectMail("ok"));
  const auto not_mbox = Write("notes.txt", "Subject: this is a mail, but no mbox\n\nbody\n");
  // The good archive comes last, so it is reached only if the two failures before it do not end
  // the run. The status is still 1, and the failed archives leave no empty conference behind. Text
  // before the first separator is accepted elsewhere, but notes.txt has no separator at all.
  const GrailRun run = Import({Path(home_.path() / "missing.mbox"), Path(not_mbox), Path(good)});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("missing.mbox: No such file or directory"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("notes.txt: not an mbox archive"), std::string::npos) << run.err;
  const QJsonArray conferences = DumpConferences(db_);
  ASSERT_EQ(conferences.size(), 1);
  EXPECT_EQ(conferences.at(0).toObject().value("description").toString(), "good");
}

TEST_F(ImportTest, EmptyArchiveGivesAnEmptyConference) {
  // A file of zero bytes counts as an archive without messages, unlike a file with text but no
  // separator, which is refused.
  const QJsonObject conference = ImportOne("");
  EXPECT_EQ(conference.value("description").toString(), "list");
  EXPECT_TRUE(conference.value("subjects").toArray().isEmpty());
}

TEST_F(ImportTest, UsageErrors) {
  const auto a = Write("a.mbox", SubjectMail("x"));
  const auto b = Write("b.mbox", SubjectMail("y"));
  // No archive at all, one description for two archives, and an unknown option. Status 2 tells bad
  // usage from status 1, an archive that failed. The archives named here exist, so only the
  // arguments can be the reason.
  const std::vector<QStringList> cases = {
      {},
      {"--description", "D", Path(a), Path(b)},
      {"--no-such-option", Path(a)},
  };
  for (const QStringList& args : cases) {
    const GrailRun run = Import(args);
    EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
    EXPECT_FALSE(run.err.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(db_));  // nothing made on bad usage
}

// Author, recipient and body are stored as 1252; the body from the text/plain part.
TEST_F(ImportTest, AuthorRecipientAndBodyAreKept) {
  // The HTML part comes first, so taking simply the first part would fail. The second message has
  // no To header, which gives an empty recipient, and declares no charset.
  const std::string mbox = Mail(
      "From: =?iso-8859-1?q?J=FCrgen_M=FCller?= <jm@example.de>\n"
      "To: Liste <liste@example.de>\nSubject: s\nDate: Mon, 1 Jan 2001 10:00:00 +0000\n"
      "MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=\"b\"\n",
      "--b\nContent-Type: text/html\n\n<p>html</p>\n--b\n"
      "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: "
      "quoted-printable\n\n"
      "K=E4se f=FCr alle\n--b--\n");
  const QJsonObject conference =
      ImportOne(mbox + Mail("From: raw\nSubject: t\n", "8-bit \xE4 text\n"));
  const QJsonArray messages = AllMessages(conference);
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages.at(0).toObject().value("author").toString(), "Jürgen Müller <jm@example.de>");

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT recipient, body FROM message ORDER BY id", -1, &s, nullptr),
      SQLITE_OK);
  // Copies the column with its byte count, as SQLite's own pointer is no longer valid after the
  // next step.
  auto text = [&](int column) {
    return std::string(static_cast<const char*>(sqlite3_column_blob(s, column)),
                       static_cast<size_t>(sqlite3_column_bytes(s, column)));
  };
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(text(0), "Liste <liste@example.de>");
  EXPECT_EQ(text(1), "K\xE4se f\xFCr alle");  // the line end before a boundary is the boundary's
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(text(0), "");
  EXPECT_EQ(text(1), "8-bit \xE4 text\n");  // undeclared 8-bit text taken as 1252
  sqlite3_finalize(s);
  sqlite3_close(db);
}

// An import allowed one processor parses in its storing process; with more, in processes of
// its own (the archive is long enough for two). Either way the base, the origins kept, the
// counts and the reports of broken messages (with their lines) are the same: over batches of
// messages, duplicates within and across them, broken messages among them.
TEST_F(ImportTest, OnOneProcessorTheSameImport) {
  std::string mbox = "junk\n";
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    if (i % 97 == 5) mbox += "From b@example.org Mon Jan  1 00:00:00 2001\nno header here\n\n";
    mbox +=
        Mail("From: =?utf-8?q?J=C3=BCrgen?= <j" + std::to_string(i % 7) +
                 "@example.org>\nDate: Mon, 1 Jan 2001 10:" + std::to_string(10 + i % 50) +
                 ":00 +0100\nSubject: Re: Thema " + std::to_string(i % 40) +
                 (i % 3 ? "\nMessage-ID: <" + std::to_string(i % 250) + "@example.org>\n" : "\n"),
             "Gr\xC3\xBC\xC3\x9F"
             "e " +
                 std::to_string(i % 260) + " \xE2\x82\xAC\n");
  }
  const auto file = Write("mixed.mbox", mbox);
  std::vector<std::filesystem::path> files{file};
  const auto archives = std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "shared" / "data" / "mbox";
  std::error_code ec;
  // With the error code passed, a missing directory gives an empty loop instead of an exception,
  // and the test runs on mixed.mbox alone.
  for (const auto& entry : std::filesystem::directory_iterator(archives, ec))
    if (entry.path().extension() == ".mbox") files.push_back(entry.path());
  // A directory is listed in no fixed order. The first entry is left out of the sort so that
  // mixed.mbox stays conference 1.
  std::sort(files.begin() + 1, files.end());

  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  struct Imported {
    GrailRun run;
    QJsonArray dump;
    std::string origins;
  };
  auto import = [&](const std::filesystem::path& db, bool one) {
    QStringList args{"import-mbox", "--db", Path(db)};
    for (const auto& f : files) args << Path(f);
    cpu_set_t first;
    CPU_ZERO(&first);
    // Processor 0 may not be among the allowed ones, so the lowest allowed one is looked up.
    int cpu = 0;
    while (!CPU_ISSET(cpu, &allowed)) ++cpu;
    CPU_SET(cpu, &first);
    // The program started from this thread inherits its processors.
    const cpu_set_t& during = one ? first : allowed;
    // Set before the program starts and put back right after it ends; otherwise the later runs and
    // tests of this process would stay on one processor. The full set is also applied when nothing
    // is restricted, which changes nothing.
    EXPECT_EQ(::sched_setaffinity(0, sizeof during, &during), 0);
    Imported r{RunGrail(args), {}, {}};
    EXPECT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
    r.dump = DumpConferences(db);
    r.origins = zeltest::SqlFile(db).Query(
        "SELECT message_id, conference_id, origin FROM message_origin ORDER BY message_id");
    return r;
  };
  const Imported all = import(home_.path() / "all.db", false);
  const Imported one = import(home_.path() / "one.db", true);
  ASSERT_EQ(all.run.status, 0) << all.run.err;
  EXPECT_NE(all.run.out.find("mixed.mbox: conference 1 \"mixed\": 283 messages imported, 17 "
                             "skipped as duplicates, 4 broken, 40 subjects made\n"),
            std::string::npos)
      << all.run.out;
  EXPECT_NE(all.run.err.find("mixed.mbox: message 6 (line 40): skipped"), std::string::npos)
      << all.run.err;
  EXPECT_EQ(one.run.status, all.run.status);
  // The two bases have different names, so this also requires that the output does not mention the
  // base.
  EXPECT_EQ(one.run.out, all.run.out);
  EXPECT_EQ(one.run.err, all.run.err);
  EXPECT_EQ(one.dump, all.dump);
  EXPECT_EQ(one.origins, all.origins);
  // Two empty results would be equal as well and prove nothing.
  EXPECT_FALSE(all.origins.empty());
}

}  // namespace
}  // namespace grailtools
