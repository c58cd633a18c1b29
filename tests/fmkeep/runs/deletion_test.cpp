// Deletion of old messages and empty subjects against a real Grail, at the edges of the
// cut-off, under a fake calendar date.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>

#include "fmkeep/model/dates.h"
#include "fmkeep/runs/runs.h"
#include "tests/fmkeep/runs/run_host.h"

namespace runstest {
namespace {

using fmkeep::RunDeletion;

constexpr char kFaked[] = "ZEL_RUNS_UNDER_FAKETIME";

// True in the copy of this test that runs under faketime at DATE; in the outer run it starts
// that copy, checks that it passed and returns false.
bool UnderFaketime(const char* date) {
  if (qEnvironmentVariableIsSet(kFaked)) return true;
  if (std::system("command -v faketime >/dev/null 2>&1") != 0) {
    ADD_FAILURE() << "faketime is not installed (scripts/bootstrap installs it)";
    return false;
  }
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kFaked, "1");
  // Under the sanitizers faketime's preload would otherwise stop the child.
  env.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The date advances from DATE on, so the timers of the child keep running.
  child.start("faketime",
              {date, QCoreApplication::applicationFilePath(),
               QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
  EXPECT_TRUE(child.waitForFinished(120000));
  const QByteArray out = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  return false;
}

TEST_F(RunsTest, DeletesAtTheCutOffEdgesOn2March) {
  if (!UnderFaketime("2024-03-02 10:00:00")) return;
  ASSERT_EQ(fmkeep::TodayDayNumber(), fmkeep::DayNumber(2024, 3, 2));
  struct Edge {
    int days;  // typed in the main window
    std::uint32_t keep, drop;
  };
  const std::uint32_t today = Sent(2024, 3, 2);
  const Edge edges[] = {
      {0, Sent(2024, 3, 2, 0, 0), Sent(2024, 3, 1, 23, 59)},
      {1, Sent(2024, 3, 1, 0, 0), Sent(2024, 2, 29, 23, 59)},
      {365, today - 365 * 1440, today - 365 * 1440 - 1},
      {999, today - 999 * 1440, today - 999 * 1440 - 1},
      {-5, Sent(1990, 1, 1), Sent(1990, 1, 1)},  // held as 65531: nothing is old
  };
  std::vector<std::uint32_t> conferences, kept, dropped;
  for (const Edge& e : edges) {
    const std::uint32_t c = AddConference("Limit " + std::to_string(e.days));
    conferences.push_back(c);
    kept.push_back(Post(c, "Edge", e.keep));
    const std::uint32_t other = Post(c, "Only old", e.drop);
    (e.days < 0 ? kept : dropped).push_back(other);
  }
  Serve();
  LoadConferences(false);
  for (std::size_t i = 0; i < std::size(edges); ++i)
    Setting(conferences[i]).MaxAgeDays = static_cast<std::uint16_t>(edges[i].days);

  EXPECT_EQ(RunDeletion(host, counters, true), dropped.size());
  std::vector<std::string> deleted;
  for (std::uint32_t m : dropped) deleted.push_back("[delete(message," + std::to_string(m) + ")]");
  std::vector<std::string> message_deletes;
  for (const std::string& e : host.executes)
    if (e.rfind("[delete(message,", 0) == 0) message_deletes.push_back(e);
  EXPECT_EQ(message_deletes, deleted);
  const std::string dump = Dump();
  for (std::uint32_t m : kept)
    EXPECT_NE(dump.find(" " + std::to_string(m) + "\n"), std::string::npos) << m << dump;
  // The subjects that held only old messages are gone; -5 kept both of its subjects.
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 5 + 1) << dump;
  EXPECT_TRUE(host.told.empty());
}

TEST_F(RunsTest, CountingReadsEveryMessageAndChangesNothing) {
  const std::uint32_t c = AddConference("Alt");
  Post(c, "Foo", Sent(2001, 1, 1));
  Post(c, "Foo", Sent(2002, 1, 1));
  Post(c, "Bar", Sent(2003, 1, 1));
  Serve();
  LoadConferences(true, 30);
  const std::string before = Dump();
  host.program.UseGerman = true;
  EXPECT_EQ(RunDeletion(host, counters, false), 3u);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(host.executes.empty());
  EXPECT_EQ(host.RequestsOf("subject id,title"), 1) << "no subject list read again";
  EXPECT_EQ(host.RequestsOf("message id,sent"), 2);
  const auto titles = host.ProgressTitles();
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Alte Nachrichten werden gez\xE4hlt..."),
            titles.end());
}

TEST_F(RunsTest, EmptySubjectsGoOnlyAfterADeletionAndOnlyWhenTheirMessagesWereRead) {
  const std::uint32_t a = AddConference("Old one");
  const std::uint32_t b = AddConference("Not packed");
  Post(a, "Keep", Sent(2001, 1, 1));
  const std::uint32_t empty_a = Post(a, "Empty", Sent(2001, 1, 1));
  const std::uint32_t empty_b = Post(b, "Empty too", Sent(2001, 1, 1));
  const std::uint32_t unread = Post(b, "Unreadable", Sent(2001, 1, 1));
  Post(b, "Fresh", fmkeep::kMinutesPerDay * (fmkeep::TodayDayNumber() - fmkeep::kSentBase));
  Serve();
  for (std::uint32_t m : {empty_a, empty_b, unread}) DeleteOnGrail(m);
  host.scripted["message id,sent subjectid==4"] = std::nullopt;  // its messages never come
  LoadConferences(false, 365 * 10);
  Setting(a).MaxAgeDays = 65000;

  // Nothing old: the empty subjects stay.
  EXPECT_EQ(RunDeletion(host, counters, true), 0u);
  EXPECT_TRUE(host.executes.empty());

  // One old message in the first conference: empty subjects go in both, except the one whose
  // messages could not be read.
  Setting(a).MaxAgeDays = 1;
  EXPECT_EQ(RunDeletion(host, counters, true), 1u);
  EXPECT_EQ(host.executes,
            (std::vector<std::string>{"[delete(message,1)]", "[delete(subject,1)]",
                                      "[delete(subject,2)]", "[delete(subject,3)]"}));
  EXPECT_EQ(Dump(), "2/4 'Unreadable'\n2/5 'Fresh' 5\n");
  EXPECT_EQ(counters.ConferencesTouched, 2u);
}

TEST_F(RunsTest, UpdateAlwaysEndsTheEmptySubjectRemovalWithACompleteLoad) {
  const std::uint32_t c = AddConference("Voll");
  Post(c, "Alt", Sent(2001, 1, 1));
  Serve();
  LoadConferences(false, 30);
  host.program.UpdateAlways = true;
  const int fills = host.fills;
  EXPECT_EQ(RunDeletion(host, counters, true), 1u);
  EXPECT_EQ(host.fills, fills + 1);
  EXPECT_EQ(Dump(), "");
}

}  // namespace
}  // namespace runstest
