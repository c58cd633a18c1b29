// The plan of pack and delete against a real Grail: a table of bases, each planned, the plan
// checked against what it must say, then carried out, and the base after compared with the
// base before changed by exactly the plan. Then the plan meeting a base that changed after it
// was made, lists Grail gave full, and the limits FMKEEP.INI sets (the commands that ask
// before a run are tested with the dialogs).
#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "fmkeep/model/dates.h"
#include "fmkeep/model/exit_status.h"
#include "fmkeep/model/ini_settings.h"
#include "fmkeep/model/plan_text.h"
#include "fmkeep/model/replies.h"
#include "fmkeep/runs/runs.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"
#include "tests/fmkeep/runs/run_host.h"

namespace runstest {
namespace {

// A base as RunsTest::Dump gives it: conference -> subject -> (title, message ids).
struct TBase {
  std::map<std::uint32_t,
           std::map<std::uint32_t, std::pair<std::string, std::vector<std::uint32_t>>>>
      conferences;

  static TBase Parse(const std::string& dump) {
    TBase base;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t slash = line.find('/');
      const std::size_t quote = line.find('\'');
      const std::size_t end = line.rfind('\'');
      auto& subject = base.conferences[std::stoul(line.substr(0, slash))]
                                      [std::stoul(line.substr(slash + 1, quote - slash - 2))];
      subject.first = line.substr(quote + 1, end - quote - 1);
      std::istringstream ids(line.substr(end + 1));
      std::uint32_t id = 0;
      while (ids >> id) subject.second.push_back(id);
    }
    return base;
  }

  std::string Dump() const {
    std::string out;
    for (const auto& [conference, subjects] : conferences) {
      for (const auto& [id, subject] : subjects) {
        std::vector<std::uint32_t> ids = subject.second;
        std::sort(ids.begin(), ids.end());
        out += std::to_string(conference) + "/" + std::to_string(id) + " '" + subject.first + "'";
        for (std::uint32_t m : ids) out += " " + std::to_string(m);
        out += "\n";
      }
    }
    return out;
  }

  // The base after PLAN, done exactly.
  void Apply(const fmkeep::TPlan& plan) {
    for (const fmkeep::TConferencePlan& c : plan.Conferences) {
      auto& subjects = conferences[c.ConferenceId];
      const auto take = [&subjects](std::uint32_t subject, std::uint32_t message) {
        auto& ids = subjects.at(subject).second;
        const auto it = std::find(ids.begin(), ids.end(), message);
        EXPECT_NE(it, ids.end()) << "message " << message << " is not in subject " << subject;
        if (it != ids.end()) ids.erase(it);
      };
      for (const auto& r : c.Renames) {
        EXPECT_EQ(subjects.at(r.SubjectId).first, r.From);
        subjects.at(r.SubjectId).first = r.To;
      }
      for (const auto& m : c.Merges) {
        for (std::uint32_t id : m.Messages) {
          take(m.FromSubject, id);
          subjects.at(m.ToSubject).second.push_back(id);
        }
      }
      for (const auto& r : c.RemovedAfterPacking) {
        EXPECT_TRUE(subjects.at(r.SubjectId).second.empty());
        subjects.erase(r.SubjectId);
      }
      for (const auto& d : c.Deletions) take(d.SubjectId, d.MessageId);
      for (const auto& r : c.RemovedAfterDeletion) {
        EXPECT_TRUE(subjects.at(r.SubjectId).second.empty());
        subjects.erase(r.SubjectId);
      }
    }
  }
};

struct TPost {
  int conference;  // 1 or 2
  const char* title;
  int age;  // days
};

struct PlanCase {
  const char* name;
  std::vector<TPost> posts;
  std::vector<std::pair<std::uint32_t, const char*>> renamed_on_grail;  // before the plan
  std::vector<std::string> markers;                                     // oldest first
  bool pack;
  std::uint16_t days;
  bool selected;
  const char* plan;  // Short() of the plan
};

const PlanCase kCases[] = {
    {"MarkerRemovedNoTwin",
     {{1, "Re: Foo", 1}, {1, "Bar", 1}},
     {},
     {"Re:"},
     true,
     90,
     true,
     "1: R1'Foo' | 2:"},
    {"MergesIntoTheLowestId",
     {{1, "Foo", 1}, {1, "Bar", 1}, {1, "Re: Foo", 1}, {1, "AW: Foo", 1}, {1, "Re: Foo", 2}},
     {},
     {"Re:", "AW:"},
     true,
     90,
     true,
     "1: R3'Foo' R4'Foo' M3>1(2) M4>1(1) Xp3 Xp4 | 2:"},
    {"TitleEqualOnlyAfterStripping",
     {{1, "Foo", 1}, {1, "Re:    Foo", 1}, {1, "RE: Foo", 1}, {1, "Foo (Re: bar)", 1}},
     {},
     {"Re:"},
     true,
     90,
     true,
     "1: R2'Foo' M2>1(1) Xp2 | 2:"},
    {"EqualTitlesWithoutMarkers",
     {{1, "Foo", 1}, {1, "Fox", 1}, {1, "Fop", 3}},
     {{2, "Foo"}, {3, "Foo"}},
     {},
     true,
     90,
     true,
     "1: M2>1(1) M3>1(1) Xp2 Xp3 | 2:"},
    {"SubjectEmptiedByDeletion",
     {{1, "Foo", 200}, {1, "Foo", 100}, {1, "Bar", 1}, {1, "Bar", 300}},
     {},
     {},
     true,
     90,
     true,
     "1: D1@1 D2@1 D4@2 Xd1 | 2:"},
    {"MovedThenDeletedFromTheTarget",
     {{1, "Foo", 1}, {1, "Re: Foo", 200}, {1, "Re: Foo", 2}},
     {},
     {"Re:"},
     true,
     90,
     true,
     "1: R2'Foo' M2>1(2) Xp2 D2@1 | 2:"},
    {"PackClearStillDeletes",
     {{1, "Foo", 1}, {1, "Re: Foo", 400}},
     {},
     {"Re:"},
     false,
     90,
     true,
     "1: D2@2 Xd2 | 2:"},
    {"NothingSelected", {{1, "Foo", 1}, {1, "Re: Foo", 400}}, {}, {"Re:"}, true, 90, false, ""},
    {"DayLimitZeroDeletesAll",
     {{1, "Foo", 1}, {1, "Bar", 2}, {1, "Bar", 700}, {2, "Baz", 1}},
     {},
     {},
     true,
     0,
     true,
     "1: D1@1 D3@2 D2@2 Xd1 Xd2 | 2: D4@3 Xd3"},
    {"NothingToDo", {{1, "Foo", 1}, {2, "Bar", 1}}, {}, {"Re:"}, true, 90, true, "1: | 2:"},
};

void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.name;
}

// Carries out PLAN (made on the base dumped as BEFORE) and checks that the base after is BEFORE
// changed by exactly the plan, sent in the plan's order and counted as the plan counts.
class RunsTestCheck : public RunsTest {
 protected:
  void CheckTheRunDoesThePlan(const fmkeep::TPlan& plan, const std::string& before);
};

class PlanCaseTest : public RunsTestCheck, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(PlanCaseTest, TheRunDoesExactlyWhatThePlanSays) {
  const PlanCase& c = GetParam();
  const std::uint32_t first = AddConference("Eins");
  const std::uint32_t second = AddConference("Zwei");
  for (const TPost& p : c.posts) Post(p.conference == 1 ? first : second, p.title, DaysAgo(p.age));
  Serve();
  for (const auto& [subject, title] : c.renamed_on_grail) RenameOnGrail(subject, title);
  LoadConferences(c.pack, c.days);
  if (!c.selected)
    for (fmkeep::TConfSetting& s : host.Model().SettingList) s.Selected = 0;
  AddMarkers(c.markers);
  const std::string before = Dump();

  const fmkeep::TPlan plan = fmkeep::MakeRunPlan(host, {});
  EXPECT_EQ(Short(plan), c.plan);
  CheckTheRunDoesThePlan(plan, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlanCase>& info) {
                           return std::string(info.param.name);
                         });

void RunsTestCheck::CheckTheRunDoesThePlan(const fmkeep::TPlan& plan, const std::string& before) {
  EXPECT_EQ(Dump(), before) << "planning changes nothing";
  EXPECT_TRUE(host.pokes.empty());
  EXPECT_TRUE(host.executes.empty());

  const std::size_t told = host.told.size();
  fmkeep::RunPacking(host, counters, plan);
  fmkeep::RunDeletion(host, counters, plan);
  TBase expected = TBase::Parse(before);
  expected.Apply(plan);
  EXPECT_EQ(Dump(), expected.Dump());

  // What went to Grail, in the plan's order, and what the counters say.
  std::vector<std::string> executes;
  for (const auto& conference : plan.Conferences)
    for (const auto& r : conference.RemovedAfterPacking)
      executes.push_back("[delete(subject," + std::to_string(r.SubjectId) + ")]");
  for (const auto& conference : plan.Conferences)
    for (const auto& d : conference.Deletions)
      executes.push_back("[delete(message," + std::to_string(d.MessageId) + ")]");
  for (const auto& conference : plan.Conferences)
    for (const auto& r : conference.RemovedAfterDeletion)
      executes.push_back("[delete(subject," + std::to_string(r.SubjectId) + ")]");
  EXPECT_EQ(host.executes, executes);
  std::vector<std::uint32_t> poked, planned_pokes;
  for (const Poke& p : host.pokes) poked.push_back(fmkeep::ReadU32(p.bytes, 0));
  for (const auto& conference : plan.Conferences) {
    for (const auto& r : conference.Renames) planned_pokes.push_back(r.SubjectId);
    for (const auto& m : conference.Merges)
      planned_pokes.insert(planned_pokes.end(), m.Messages.begin(), m.Messages.end());
  }
  EXPECT_EQ(poked, planned_pokes);
  const fmkeep::TRunCounters& n = counters;
  EXPECT_EQ(n.Renames, plan.Renames());
  EXPECT_EQ(n.Moves, plan.Moves());
  EXPECT_EQ(n.MessageDeletes, plan.Deletions());
  EXPECT_EQ(n.SubjectDeletes, plan.RemovedSubjects());
  EXPECT_EQ(n.Refused, 0u);
  EXPECT_EQ(n.Skipped, 0u);
  EXPECT_EQ(host.told.size(), told) << "the run asks nothing";
}

// The limit of messages a conference keeps ([KeepNewest] of FMKEEP.INI), beside the day limit:
// after the old messages, the oldest beyond the newest N go (by date, then id). The plan, the
// run, the statistics and the JSON agree for each case.
struct KeepCase {
  const char* name;
  std::vector<TPost> posts;
  std::vector<std::string> markers;
  std::uint16_t days;
  std::uint32_t keep_first, keep_second;  // the limits of the two conferences (0: none)
  const char* plan;
};

const KeepCase kKeepCases[] = {
    {"BelowTheCount",
     {{1, "Foo", 5}, {1, "Foo", 4}, {1, "Bar", 3}, {1, "Foo", 2}, {1, "Bar", 1}},
     {},
     90,
     3,
     0,
     "1: K1@1 K2@1 | 2:"},
    {"AtTheCount",
     {{1, "Foo", 5}, {1, "Foo", 4}, {1, "Bar", 3}, {1, "Foo", 2}, {1, "Bar", 1}},
     {},
     90,
     5,
     0,
     "1: | 2:"},
    {"AboveTheCount",
     {{1, "Foo", 5}, {1, "Foo", 4}, {1, "Bar", 3}, {1, "Foo", 2}, {1, "Bar", 1}},
     {},
     90,
     9,
     0,
     "1: | 2:"},
    {"EqualDatesTheHigherIdIsNewer",
     {{1, "Foo", 3}, {1, "Bar", 3}, {1, "Foo", 3}, {1, "Bar", 1}},
     {},
     90,
     2,
     0,
     "1: K1@1 K2@2 | 2:"},
    {"AfterTheDayLimit",
     {{1, "Foo", 300}, {1, "Foo", 2}, {1, "Bar", 200}, {1, "Bar", 3}, {1, "Baz", 1}},
     {},
     90,
     2,
     0,
     "1: D1@1 D3@2 K4@2 Xd2 | 2:"},
    {"EmptiesASubject",
     {{1, "Old", 5}, {1, "New", 1}, {2, "Other", 1}},
     {},
     90,
     1,
     0,
     "1: K1@1 Xd1 | 2:"},
    {"EachConferenceItsOwn",
     {{1, "A", 3}, {1, "A", 2}, {2, "B", 3}, {2, "B", 2}, {2, "B", 1}},
     {},
     90,
     1,
     2,
     "1: K1@1 | 2: K3@2"},
    {"AfterPacking",
     {{1, "Foo", 3}, {1, "Re: Foo", 1}, {1, "Re: Foo", 2}},
     {"Re:"},
     90,
     1,
     0,
     "1: R2'Foo' M2>1(2) Xp2 K1@1 K3@1 | 2:"},
};

void PrintTo(const KeepCase& c, std::ostream* os) {
  *os << c.name;
}

class KeepCaseTest : public RunsTestCheck, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeepCaseTest, PlanStatisticsJsonAndRunAgree) {
  const KeepCase& c = GetParam();
  const std::uint32_t first = AddConference("Eins");
  const std::uint32_t second = AddConference("Zwei");
  for (const TPost& p : c.posts) Post(p.conference == 1 ? first : second, p.title, DaysAgo(p.age));
  Serve();
  LoadConferences(true, c.days);
  AddMarkers(c.markers);
  const fmkeep::TIniSettings ini(host.program.IniPath);
  ASSERT_TRUE(ini.WriteKeepNewest(first, c.keep_first));
  ASSERT_TRUE(ini.WriteKeepNewest(second, c.keep_second));
  ASSERT_EQ(ini.KeepNewest(first), c.keep_first);
  const std::string before = Dump();

  const fmkeep::TPlan plan = fmkeep::MakeRunPlan(host, {});
  EXPECT_EQ(Short(plan), c.plan);
  // The statistics count what the deletion would delete, for both reasons.
  fmkeep::TRunCounters counted;
  EXPECT_EQ(fmkeep::RunDeletion(host, counted, false), plan.Deletions());

  const QJsonObject json =
      QJsonDocument::fromJson(QByteArray::fromStdString(fmkeep::PlanToJson(plan))).object();
  const QJsonArray conferences = json["conferences"].toArray();
  ASSERT_EQ(conferences.size(), 2);
  EXPECT_EQ(conferences[0]["maxMessages"].toInt(), static_cast<int>(c.keep_first));
  EXPECT_EQ(conferences[1]["maxMessages"].toInt(), static_cast<int>(c.keep_second));
  std::string reasons;
  for (const QJsonValue& conference : conferences)
    for (const QJsonValue& d : conference["deletions"].toArray())
      reasons += d["reason"].toString() == "maxMessages" ? "K"
                 : d["reason"].toString() == "age"       ? "D"
                                                         : "?";
  std::string planned;
  for (const auto& conference : plan.Conferences)
    for (const auto& d : conference.Deletions)
      planned += d.Reason == fmkeep::TDeletionReason::kKeepLimit ? "K" : "D";
  EXPECT_EQ(reasons, planned);
  const std::string text = fmkeep::PlanToText(plan, false);
  for (const auto& conference : plan.Conferences) {
    if (conference.DeletionsFor(fmkeep::TDeletionReason::kKeepLimit) == 0) continue;
    EXPECT_NE(text.find(" (beyond the newest " + std::to_string(conference.MaxMessages) + ")\n"),
              std::string::npos)
        << text;
  }

  CheckTheRunDoesThePlan(plan, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepCaseTest, ::testing::ValuesIn(kKeepCases),
                         [](const ::testing::TestParamInfo<KeepCase>& info) {
                           return std::string(info.param.name);
                         });

// How FMKEEP.INI's values read: a number from its first character on; anything else no limit.
TEST(PlanLimitsFromIni, ValuesAreReadAsTheirDocumentationSays) {
  zeltest::TempHome home;
  const std::string file = (home.path() / "FMKEEP.INI").string();
  const fmkeep::TIniSettings ini(file);
  struct Case {
    const char* value;
    std::uint32_t percent, keep;
  };
  for (const Case& c :
       {Case{"30", 30, 30}, Case{"+30", 0, 0}, Case{"-30", 0, 0}, Case{" 30 ", 30, 30},
        Case{"30%", 30, 30}, Case{"none", 0, 0}, Case{"", 0, 0}, Case{"100", 100, 100},
        Case{"101", 100, 101}, Case{"4294967295", 100, 4294967295u},
        Case{"4294967336", 100, 4294967295u}, Case{"99999999999999999999999", 100, 4294967295u}}) {
    SCOPED_TRACE(c.value);
    ASSERT_TRUE(
        platform::WritePrivateProfileString("Preferences", "MaxDeletePercent", c.value, file));
    ASSERT_TRUE(platform::WritePrivateProfileString("KeepNewest", "12", c.value, file));
    EXPECT_EQ(ini.MaxDeletePercent(), c.percent);
    EXPECT_EQ(ini.KeepNewest(12), c.keep);
  }
  // The section by conference: keys that are no conference id, and limits of 0, are left out.
  ASSERT_TRUE(platform::WritePrivateProfileString("KeepNewest", "12", "50", file));
  ASSERT_TRUE(platform::WritePrivateProfileString("KeepNewest", "7", "0", file));
  ASSERT_TRUE(platform::WritePrivateProfileString("KeepNewest", "General", "9", file));
  ASSERT_TRUE(platform::WritePrivateProfileString("KeepNewest", "007", "9", file));
  ASSERT_TRUE(ini.WriteKeepNewest(3, 4));
  EXPECT_EQ(ini.KeepNewestLimits(), (std::map<std::uint32_t, std::uint32_t>{{3, 4}, {12, 50}}));
  ASSERT_TRUE(ini.WriteKeepNewest(3, 0));
  EXPECT_EQ(ini.KeepNewestLimits(), (std::map<std::uint32_t, std::uint32_t>{{12, 50}}));
}

// Titles, authors and descriptions from outside cannot forge a line of the text plan or send
// the terminal a command: every control character is written \xNN, on stdout and on stderr.
TEST_F(RunsTestCheck, TheTextPlanAndTheCapReportEscapeControlCharacters) {
  const std::uint32_t a = AddConference("Bad\x1b]0;title\x07");
  const zeltest::GrailRun posted =
      zeltest::RunGrail({"post", "--db", db.string(), "--conference", std::to_string(a), "--title",
                         "Evil\nZEL Forumkeeper: forged\r\x1b[2J\x07", "--sent",
                         std::to_string(DaysAgo(400)), "--author", "A\x1b]0;x\x07", "--body", "x"});
  ASSERT_EQ(posted.status, 0) << posted.err;
  Serve();
  LoadConferences();
  host.program.AutoExecute = true;
  ::testing::internal::CaptureStdout();
  fmkeep::PreviewUnattended(host, false);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(host.end_status, fmkeep::kExitDone);
  for (char c : {'\x1b', '\x07', '\r'})
    EXPECT_EQ(out.find(c), std::string::npos) << static_cast<int>(c) << "\n" << out;
  EXPECT_NE(out.find("Bad\\x1B]0;title\\x07 (conference 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("  delete message 1 of " + fmkeep::PlanDate(DaysAgo(400), false) +
                     " by A\\x1B]0;x\\x07 in subject 1 \"Evil\\x0AZEL Forumkeeper: "
                     "forged\\x0D\\x1B[2J\\x07\""),
            std::string::npos)
      << out;
  // One line each: the heading, the conference, the deletion, the removal, the totals.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
  // The JSON stays JSON: its own escapes, nothing more.
  const fmkeep::TPlan plan = fmkeep::MakeRunPlan(host, {});
  EXPECT_NE(fmkeep::PlanToJson(plan).find("\"description\":\"Bad\\u001b]0;title\\u0007\""),
            std::string::npos)
      << fmkeep::PlanToJson(plan);
  EXPECT_EQ(fmkeep::CapUnattendedText(plan, 50, false),
            "maintenance run not started, it would delete more than 50% of the messages of: "
            "Bad\\x1B]0;title\\x07: 1 of 1 message (100%); nothing changed");
}

// Lists Grail gave full (8191 messages of a subject, 1456 subjects of a conference) may be cut:
// the plan says so and counts listed messages, never removes a subject whose list may be cut,
// and the run does exactly that plan, leaving what lies beyond the list for the next run.
class ListCutTest : public RunsTestCheck {
 protected:
  // An mbox of COUNT messages, each with the subject TITLE(i), sent AGE days ago.
  static std::string Mbox(int count, const std::function<std::string(int)>& title, int age) {
    const std::string date =
        QLocale::c()
            .toString(QDate::currentDate().addDays(-age), QStringLiteral("ddd, dd MMM yyyy"))
            .toStdString() +
        " 12:00:00 +0000";
    std::string out;
    for (int i = 0; i < count; ++i)
      out += "From a@b Mon Jan  1 00:00:00 2024\nFrom: a@b\nSubject: " + title(i) +
             "\nDate: " + date + "\n\nbody " + std::to_string(i) +
             "\n\n";  // each its own, not a duplicate the import skips
    return out;
  }
  void Import(const std::string& name, const std::string& mbox) {
    const std::filesystem::path file = home.path() / name;
    ASSERT_TRUE(zeltest::WriteFile(file, mbox));
    const zeltest::GrailRun r =
        zeltest::RunGrail({"import-mbox", "--db", db.string(), file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
};

TEST_F(ListCutTest, PreviewSaysSoAndTheRunDoesThePlan) {
  // Conference 1: "Big" with more messages than a list holds and "Small", all old.
  Import("huge.mbox", Mbox(
                          fmkeep::kMaxMessages + 4, [](int) { return "Big"; }, 400) +
                          Mbox(
                              1, [](int) { return "Small"; }, 400));
  // Conference 2: more subjects than a list holds, all young.
  Import("wide.mbox",
         Mbox(
             fmkeep::kMaxSubjects + 1, [](int i) { return "S" + std::to_string(i); }, 1));
  Serve();
  LoadConferences(true, 90);
  const std::string before = Dump();

  fmkeep::TPlan plan;
  {
    // Each full list is reported as it is read, as ever.
    const std::size_t told = host.told.size();
    host.Answer(fmkeep::IDOK, "more Messages");
    host.Answer(fmkeep::IDOK, "more Subjects");
    plan = fmkeep::MakeRunPlan(host, {});
    EXPECT_EQ(host.told.size(), told + 2);
  }
  ASSERT_EQ(plan.Conferences.size(), 2u);
  const fmkeep::TConferencePlan& huge = plan.Conferences[0];
  const fmkeep::TConferencePlan& wide = plan.Conferences[1];
  ASSERT_EQ(huge.CutSubjects.size(), 1u);
  EXPECT_EQ(huge.CutSubjects[0].Title, "Big");
  EXPECT_FALSE(huge.SubjectsCut);
  EXPECT_EQ(huge.Deletions.size(), fmkeep::kMaxMessages + 1);
  ASSERT_EQ(huge.RemovedAfterDeletion.size(), 1u) << "only the whole list's subject";
  EXPECT_EQ(huge.RemovedAfterDeletion[0].Title, "Small");
  EXPECT_TRUE(wide.SubjectsCut);
  EXPECT_TRUE(wide.CutSubjects.empty());
  EXPECT_EQ(wide.SubjectsBefore, fmkeep::kMaxSubjects);

  const std::string big = std::to_string(huge.CutSubjects[0].SubjectId);
  const std::string text = fmkeep::PlanToText(plan, false);
  EXPECT_NE(text.find("huge (conference 1): 8192 of 8192 listed messages deleted (100% of those "
                      "listed), 1 subject removed\n"),
            std::string::npos)
      << text.substr(0, 400);
  EXPECT_EQ(text.find("8192 of 8192 messages"), std::string::npos);
  EXPECT_NE(text.find("\n  subject " + big +
                      " \"Big\": the list may be cut at 8191 messages: the run leaves what lies "
                      "beyond it for the next run\n"),
            std::string::npos);
  EXPECT_NE(text.find("wide (conference 2): no change\n  subjects: the list may be cut at 1456 "
                      "subjects: the run leaves what lies beyond it for the next run\n"),
            std::string::npos);
  const QJsonObject json =
      QJsonDocument::fromJson(QByteArray::fromStdString(fmkeep::PlanToJson(plan))).object();
  EXPECT_EQ(json["schema"].toInt(), 1);
  const QJsonArray conferences = json["conferences"].toArray();
  EXPECT_FALSE(conferences[0]["listCut"].toBool());
  EXPECT_EQ(conferences[0]["cutSubjects"][0]["subject"].toInt(), std::stoi(big));
  EXPECT_TRUE(conferences[0]["cutSubjects"][0]["listCut"].toBool());
  EXPECT_TRUE(conferences[1]["listCut"].toBool());
  EXPECT_TRUE(conferences[1]["cutSubjects"].toArray().isEmpty());
  // The cap judges what was listed, and says so.
  EXPECT_EQ(fmkeep::CapUnattendedText(plan, 50, false),
            "maintenance run not started, it would delete more than 50% of the messages of: "
            "huge: 8192 of 8192 listed messages (100%); nothing changed");

  CheckTheRunDoesThePlan(plan, before);
  // What lay beyond the list is there for the next run.
  const TBase after = TBase::Parse(Dump());
  EXPECT_EQ(after.conferences.at(1).at(huge.CutSubjects[0].SubjectId).second.size(), 4u);
}

// A base that changed after the plan was made: the steps it no longer fits are left out and
// counted, the rest is done, and nothing the plan did not name is touched.
class PlanMeetsChangedBase : public RunsTest {
 protected:
  void SetUp() override {
    RunsTest::SetUp();
    conference = AddConference("Eins");
    Post(conference, "Foo", DaysAgo(1));      // subject 1, message 1
    Post(conference, "Re: Foo", DaysAgo(1));  // subject 2, message 2
    Post(conference, "Re: Bar", DaysAgo(1));  // subject 3, message 3
    Post(conference, "Bar", DaysAgo(1));      // subject 4, message 4
    Serve();
    LoadConferences();
    AddMarkers({"Re:"});
    plan = fmkeep::MakeRunPlan(host, {});
    ASSERT_EQ(Short(plan), "1: R2'Foo' R3'Bar' M2>1(1) M4>3(1) Xp2 Xp4");
  }
  std::uint32_t conference = 0;
  fmkeep::TPlan plan;
};

TEST_F(PlanMeetsChangedBase, ASubjectRenamedMeanwhileIsNeitherRenamedNorMerged) {
  RenameOnGrail(2, "Something else");
  fmkeep::RunPacking(host, counters, plan);
  fmkeep::RunDeletion(host, counters, plan);
  EXPECT_EQ(Dump(),
            "1/1 'Foo' 1\n"
            "1/2 'Something else' 2\n"
            "1/3 'Bar' 3 4\n");
  const fmkeep::TRunCounters& n = counters;
  EXPECT_EQ(n.Renames, 1u);
  EXPECT_EQ(n.Moves, 1u);
  EXPECT_EQ(n.SubjectDeletes, 1u);
  // The rename and the move; subject 2 still holds its message and stays.
  EXPECT_EQ(n.Skipped, 2u);
}

TEST_F(PlanMeetsChangedBase, AMessagePostedMeanwhileKeepsItsSubject) {
  const std::uint32_t late = Post(conference, "Bar", DaysAgo(0));
  fmkeep::RunPacking(host, counters, plan);
  EXPECT_EQ(Dump(),
            "1/1 'Foo' 1 2\n"
            "1/3 'Bar' 3 4\n"
            "1/4 'Bar' " +
                std::to_string(late) + "\n");
  EXPECT_EQ(counters.Skipped, 0u) << "a subject holding a message is kept, as without a plan";
  EXPECT_EQ(counters.SubjectDeletes, 1u);
}

}  // namespace
}  // namespace runstest
