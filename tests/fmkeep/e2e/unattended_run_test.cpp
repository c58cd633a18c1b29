// fmkeep EXECUTE from start to end, as cron runs it: a demo base served by grail, prepared
// settings and reply markers, the program under faketime with no display. What the base holds
// afterwards is worked out here, independently, from the dump before the run.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "platform/profile/profile.h"
#include "tests/fmkeep/e2e/e2e_fixture.h"
#include "tests/support/sql_file.h"

namespace e2etest {
namespace {

constexpr char kFakeNow[] = "2021-07-01 12:00:00";
constexpr std::int64_t kDayZero = 1721425;  // Julian day number of day 0 of the minute count

// The Julian day number of the faked date (local noon: no time zone moves it to another day).
std::int64_t FakeToday() {
  using namespace std::chrono;
  constexpr sys_days day = year(2021) / July / 1;
  return day.time_since_epoch().count() + 2440588;  // 1970-01-01 is JD 2440588
}

struct Counts {
  std::uint32_t renames = 0, moves = 0, message_deletes = 0, subject_deletes = 0, touched = 0;
  bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << c.renames << " renames, " << c.moves << " moves, " << c.message_deletes
             << " message deletes, " << c.subject_deletes << " subject deletes, " << c.touched
             << " conferences";
}

// What a pack-and-delete run does to BEFORE, by the maintenance rules:
// - packing (selected conferences with Pack): a title that begins with a marker (the first
//   that matches, in list order, case-sensitive) loses it and the spaces after it, once per
//   run; then every subject whose title equals that of an earlier subject (ascending id, the
//   order grail lists them in) gives all its messages to the first subject of that title;
// - deletion (selected conferences), after packing, so moved messages keep their time: a
//   message is old when its minute is below (today - days - day zero) * 1440, unsigned;
// - when packing merged a subject or deletion deleted a message, every subject of every
//   selected conference that holds no message is deleted.
Base Expect(const Base& before, const std::map<std::uint32_t, Setting>& settings,
            const std::vector<std::string>& markers, std::int64_t today, Counts& counts) {
  Base after = before;
  std::map<std::uint32_t, Counts> per;
  std::uint32_t merged = 0, deleted = 0;
  for (Conference& c : after) {
    const Setting& s = settings.at(c.id);
    if (!s.selected || !s.pack) continue;
    for (Subject& subject : c.subjects) {
      for (const std::string& marker : markers) {
        if (subject.title.compare(0, marker.size(), marker) != 0) continue;
        std::string title = subject.title.substr(marker.size());
        title.erase(0, title.find_first_not_of(' ') == std::string::npos
                           ? title.size()
                           : title.find_first_not_of(' '));
        subject.title = title;
        ++per[c.id].renames;
        break;
      }
    }
    std::map<std::string, Subject*> first;
    for (Subject& subject : c.subjects) {
      auto [it, fresh] = first.emplace(subject.title, &subject);
      if (fresh) continue;
      ++merged;
      per[c.id].moves += static_cast<std::uint32_t>(subject.messages.size());
      it->second->messages.insert(it->second->messages.end(), subject.messages.begin(),
                                  subject.messages.end());
      subject.messages.clear();
    }
  }
  for (Conference& c : after) {
    const Setting& s = settings.at(c.id);
    if (!s.selected) continue;
    const std::uint32_t cut_off =
        static_cast<std::uint32_t>(static_cast<std::uint32_t>(today - s.days - kDayZero) * 1440u);
    for (Subject& subject : c.subjects) {
      const auto old = std::remove_if(subject.messages.begin(), subject.messages.end(),
                                      [cut_off](const Message& m) { return m.sent < cut_off; });
      const auto n = static_cast<std::uint32_t>(subject.messages.end() - old);
      subject.messages.erase(old, subject.messages.end());
      per[c.id].message_deletes += n;
      deleted += n;
    }
  }
  if (merged > 0 || deleted > 0) {
    for (Conference& c : after) {
      if (!settings.at(c.id).selected) continue;
      const auto empty = std::remove_if(c.subjects.begin(), c.subjects.end(),
                                        [](const Subject& s) { return s.messages.empty(); });
      per[c.id].subject_deletes += static_cast<std::uint32_t>(c.subjects.end() - empty);
      c.subjects.erase(empty, c.subjects.end());
    }
  }
  counts = {};
  for (const auto& [id, c] : per) {
    counts.renames += c.renames;
    counts.moves += c.moves;
    counts.message_deletes += c.message_deletes;
    counts.subject_deletes += c.subject_deletes;
    if (c.renames + c.moves + c.message_deletes + c.subject_deletes > 0) ++counts.touched;
  }
  return after;
}

// "conference 3, subject 17 "Foo": messages 4 9 12", one line per subject, ids sorted.
std::vector<std::string> Describe(const Base& base) {
  std::vector<std::string> lines;
  for (const Conference& c : base) {
    for (const Subject& s : c.subjects) {
      std::vector<std::uint32_t> ids;
      for (const Message& m : s.messages) ids.push_back(m.id);
      std::sort(ids.begin(), ids.end());
      std::string line = "conference " + std::to_string(c.id) + ", subject " +
                         std::to_string(s.id) + " \"" + s.title + "\": messages";
      for (std::uint32_t id : ids) line += " " + std::to_string(id);
      lines.push_back(line);
    }
  }
  return lines;
}

// The numbers of the run's report line, in their order: renames, moves, message deletes,
// subject deletes, conferences touched.
std::vector<std::uint32_t> ReportNumbers(const std::string& err) {
  std::vector<std::uint32_t> numbers;
  const std::size_t at = err.find("renamed");
  if (at == std::string::npos) return numbers;
  const std::size_t begin = err.rfind('\n', at) == std::string::npos ? 0 : err.rfind('\n', at);
  const std::string line = err.substr(begin, err.find('\n', at) - begin);
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] < '0' || line[i] > '9') {
      ++i;
      continue;
    }
    std::uint32_t n = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
      n = n * 10 + static_cast<std::uint32_t>(line[i] - '0');
    numbers.push_back(n);
  }
  return numbers;
}

// A sysop's choice: every kind of setting once.
Setting Mixed(const Conference& c, std::size_t index) {
  switch (index % 5) {
    case 0:
      return {c.id, c.description, true, 365, true};  // pack and delete
    case 1:
      return {c.id, c.description, true, 30, false};  // not selected: untouched
    case 2:
      return {c.id, c.description, false, 200, true};  // delete only
    case 3:
      return {c.id, c.description, true, 10, true};  // nearly everything old
    default:
      return {c.id, c.description, true, 999, true};  // nothing old: packing only
  }
}

class UnattendedRun : public E2eTest {
 protected:
  void Prepare() {
    MakeDemoBase(5, 20, 6, "2019-01-01", "2021-06-30");
    before_ = Dump();
    ASSERT_EQ(before_.size(), 5u);
    const std::vector<Setting> settings = SettingsFor(before_, &Mixed);
    for (const Setting& s : settings) settings_[s.id] = s;
    WriteSettings(settings);
    WriteMarkers(markers_);
    Serve();
  }

  void CutOffRun(const std::function<void()>& end, bool killed, int wait_ms);

  Base before_;
  std::map<std::uint32_t, Setting> settings_;
  const std::vector<std::string> markers_ = {"AW:", "Re:", "RE:", "WG:"};
};

TEST_F(UnattendedRun, ExecuteUnderFaketimeDoesWhatTheRulesGive) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  Counts expected_counts;
  const Base expected = Expect(before_, settings_, markers_, FakeToday(), expected_counts);
  // The demo base must give the run work of every kind, or the test proves little.
  ASSERT_GT(expected_counts.renames, 0u);
  ASSERT_GT(expected_counts.moves, 0u);
  ASSERT_GT(expected_counts.message_deletes, 0u);
  ASSERT_GT(expected_counts.subject_deletes, 0u);

  ChildOptions options;
  options.prefix = {"faketime", kFakeNow};
  const FmkeepRun run = Fmkeep({"EXECUTE"}, options);
  ASSERT_TRUE(run.ended) << run.err;
  const std::string said = Messages(run.err);
  EXPECT_EQ(run.status, 0) << said;

  const Base after = Dump();
  EXPECT_EQ(Describe(after), Describe(expected));

  // Every message is still there, with its time, or was older than its conference's limit.
  std::map<std::uint32_t, std::uint32_t> kept;
  for (const Conference& c : after)
    for (const Subject& s : c.subjects)
      for (const Message& m : s.messages) kept[m.id] = m.sent;
  for (const Conference& c : before_) {
    const Setting& setting = settings_.at(c.id);
    const std::int64_t limit_day = FakeToday() - setting.days;
    for (const Subject& s : c.subjects) {
      for (const Message& m : s.messages) {
        const auto it = kept.find(m.id);
        if (it != kept.end()) {
          EXPECT_EQ(it->second, m.sent) << "message " << m.id;
          continue;
        }
        EXPECT_TRUE(setting.selected) << "message " << m.id << " of an unselected conference";
        EXPECT_LT(m.sent / 1440 + kDayZero, limit_day) << "message " << m.id << " was not old";
      }
    }
  }

  const std::vector<std::uint32_t> numbers = ReportNumbers(said);
  ASSERT_GE(numbers.size(), 5u) << said;
  const Counts reported{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
  EXPECT_EQ(reported, expected_counts) << said;

  // A second run goes on from there by the same rules (a title with two markers loses its
  // second one only now).
  const FmkeepRun again = Fmkeep({"EXECUTE"}, options);
  ASSERT_TRUE(again.ended) << again.err;
  EXPECT_EQ(again.status, 0) << again.err;
  Counts none;
  const Base unchanged = Expect(after, settings_, markers_, FakeToday(), none);
  EXPECT_EQ(Describe(Dump()), Describe(unchanged));
  // The unattended run writes no window position or sort order.
  const std::string ini = zeltest::ReadFile(Zel() / "FMKEEP.INI");
  EXPECT_EQ(ini.find("WinX"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("SortOrder"), std::string::npos) << ini;
}

// Until CHILD writes the line that begins its count-down (true), or ends, or two minutes
// pass (false).
bool WaitForCountDown(FmkeepChild& child) {
  for (int i = 0; i < 6000; ++i) {
    if (child.Err().find("ZEL Forumkeeper: the run starts in 10 s\n") != std::string::npos)
      return true;
    if (child.Wait(20)) return false;
  }
  return false;
}

TEST_F(UnattendedRun, GrailGoneDuringTheCountDownIsAFailure) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  FmkeepChild child;
  ASSERT_TRUE(child.Start(Program(), {"EXECUTE"}));
  // Off a terminal the count-down's beginning is one line; it lasts ten seconds more.
  ASSERT_TRUE(WaitForCountDown(child)) << child.Err();
  ASSERT_TRUE(grail_.Stop());
  ASSERT_TRUE(child.Wait(120000)) << child.Err();
  const std::string said = Messages(child.Err());
  EXPECT_EQ(child.Status(), 1) << said;
  EXPECT_NE(said.find("Grail was shut down !"), std::string::npos) << said;
  EXPECT_EQ(said.find("renamed"), std::string::npos) << said;
  // Nobody cancelled: the report says what happened.
  EXPECT_EQ(said.find("cancelled"), std::string::npos) << said;
  EXPECT_NE(said.find("maintenance run not started, the program ends on the failure"),
            std::string::npos)
      << said;
  EXPECT_EQ(Describe(Dump()), Describe(before_));
}

// A deletion run of thousands of commands, with Grail ended by END once the base has begun to
// change (KILLED: without a notice): fmkeep ends within WAIT_MS, with status 1 and the run
// reported as cut off.
void UnattendedRun::CutOffRun(const std::function<void()>& end, bool killed, int wait_ms) {
  MakeDemoBase(8, 30, 20, "2015-01-01", "2021-06-30");
  before_ = Dump();
  std::size_t messages_before = 0;
  for (const Conference& c : before_)
    for (const Subject& s : c.subjects) messages_before += s.messages.size();
  // Deletion only, everything old: thousands of commands, one after the other.
  WriteSettings(SettingsFor(before_, [](const Conference& c, std::size_t) {
    return Setting{c.id, c.description, false, 30, true};
  }));
  WriteMarkers({});
  Serve();
  FmkeepChild child;
  ASSERT_TRUE(child.Start(Program(), {"EXECUTE"}));
  // Once the base has begun to change (after the count-down of about eleven seconds).
  bool changing = false;
  for (int i = 0; i < 3000 && !changing && child.Running(); ++i) {
    changing = MessagesIn(db_) < messages_before;
    if (!changing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(changing) << child.Err() << grail_.Log();
  end();
  ASSERT_TRUE(child.Wait(wait_ms)) << child.Err();
  const std::string said = Messages(child.Err());
  EXPECT_EQ(child.Status(), 1) << said;
  EXPECT_NE(said.find("Grail was shut down !"), std::string::npos) << said;
  EXPECT_NE(said.find("maintenance run cut off"), std::string::npos) << said;
  EXPECT_EQ(said.find("maintenance run done"), std::string::npos) << said;

  // The base holds whole commands only, and the run did not get to the end.
  std::size_t messages_after = 0;
  std::size_t subjects_after = 0;
  std::size_t subjects_before = 0;
  for (const Conference& c : before_) subjects_before += c.subjects.size();
  for (const Conference& c : Dump()) {
    subjects_after += c.subjects.size();
    for (const Subject& s : c.subjects) messages_after += s.messages.size();
  }
  const auto messages_gone = static_cast<std::uint32_t>(messages_before - messages_after);
  const auto subjects_gone = static_cast<std::uint32_t>(subjects_before - subjects_after);

  // The report counts what Grail confirmed: what it did, but for the one command in flight
  // when it ended, which it may have carried out without an answer getting back. A stopped
  // Grail logs each conversation's counts as it ends; a killed one writes nothing more, and
  // the base itself says what was done.
  const std::string log = grail_.Log();
  const std::uint32_t deleted = killed ? messages_gone : LoggedDone(log, "messages deleted");
  const std::vector<std::uint32_t> numbers = ReportNumbers(said);
  ASSERT_GE(numbers.size(), 5u) << said;
  EXPECT_LE(numbers[2], deleted) << said;
  EXPECT_GE(numbers[2] + 1, deleted) << said;
  EXPECT_LE(numbers[3], subjects_gone) << said;
  EXPECT_GE(numbers[3] + 1, subjects_gone) << said;
  EXPECT_LE(numbers[2] + numbers[3] + 1, messages_gone + subjects_gone + 1) << said;
  if (!killed) {
    EXPECT_EQ(messages_gone, deleted) << log;
    EXPECT_EQ(subjects_gone, LoggedDone(log, "subjects deleted")) << log;
  }
  EXPECT_GE(numbers[2] + numbers[3] + 1, messages_gone + subjects_gone) << said;
  EXPECT_GT(messages_after, 0u) << "the run was not cut off";
}

TEST_F(UnattendedRun, GrailStoppedInTheMiddleOfTheRunCutsItOff) {
  CutOffRun([this] { ASSERT_TRUE(grail_.Stop()); }, false, 120000);
}

// Killed, Grail sends no notice: fmkeep sees its socket end at once, not after the 60 s a
// command may take.
TEST_F(UnattendedRun, GrailKilledInTheMiddleOfTheRunCutsItOffAtOnce) {
  CutOffRun([this] { grail_.Kill(); }, true, 5000);
}

TEST_F(UnattendedRun, WithGermanChosenTheReportIsGerman) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  ASSERT_TRUE(platform::WritePrivateProfileString("Settings", "Language", "2",
                                                  (Zel() / "FMKEEP.INI").string()));
  Counts expected;
  Expect(before_, settings_, markers_, FakeToday(), expected);
  ChildOptions options;
  options.prefix = {"faketime", kFakeNow};
  const FmkeepRun run = Fmkeep({"EXECUTE"}, options);
  ASSERT_TRUE(run.ended) << run.err;
  const std::string said = Messages(run.err);
  EXPECT_EQ(run.status, 0) << said;
  EXPECT_NE(said.find("ZEL Forumkeeper: der Lauf beginnt in 10 s\n"), std::string::npos) << said;
  const std::string line =
      "ZEL Forumkeeper: Wartungslauf erledigt: " + std::to_string(expected.renames) +
      " Themen umbenannt, " + std::to_string(expected.moves) + " Nachrichten verschoben, " +
      std::to_string(expected.message_deletes) + " Nachrichten und " +
      std::to_string(expected.subject_deletes) + " leere Themen gel\xC3\xB6scht, in " +
      std::to_string(expected.touched) + " Konferenzen (Grail lehnte 0 dieser Befehle ab)";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find("maintenance run"), std::string::npos) << said;
}

// Without a window to raise, a second run says why it did nothing, and fails.
TEST_F(UnattendedRun, ASecondStartEndsAtOnceAndTheFirstGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  FmkeepChild first;
  ASSERT_TRUE(first.Start(Program(), {"EXECUTE"}));
  // The first holds the lock from before its connection to the count-down's end.
  ASSERT_TRUE(WaitForCountDown(first)) << first.Err();
  const FmkeepRun second = Fmkeep({"EXECUTE"});
  ASSERT_TRUE(second.ended);
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_EQ(Messages(second.err), "ZEL Forumkeeper: another fmkeep runs in this platform home (" +
                                      home_.path().string() + "): nothing done\n");
  EXPECT_TRUE(first.Running());
  ASSERT_TRUE(first.Wait(120000)) << first.Err();
  EXPECT_EQ(first.Status(), 0) << first.Err();
  EXPECT_NE(first.Err().find("renamed"), std::string::npos) << first.Err();
}

// A caller that chooses the platform itself (as the tests of the dialogs do) gets the normal
// behaviour: the box waits for a user instead of printing and taking its default.
TEST_F(UnattendedRun, ACallerChosenPlatformKeepsTheBoxesWaiting) {
  FmkeepChild child;
  ChildOptions options;
  options.env["QT_QPA_PLATFORM"] = "offscreen";
  ASSERT_TRUE(child.Start(Program(), {"EXECUTE"}, options));  // no Grail: its box waits
  EXPECT_FALSE(child.Wait(3000)) << child.Err();
  EXPECT_EQ(child.Err().find("Grail must be running!"), std::string::npos) << child.Err();
  child.Kill();
}

// The plan PREVIEW:JSON printed: the whole of its standard output is one JSON object, ended by
// a line end. An empty object when it is not.
QJsonObject PreviewOf(const std::string& out) {
  EXPECT_TRUE(out.size() > 1 && out.back() == '\n') << out;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << out;
  EXPECT_TRUE(doc.isObject()) << out;
  return doc.object();
}

// FMKEEP.INI's deletion cap.
void SetCap(const std::filesystem::path& ini, int percent) {
  ASSERT_TRUE(platform::WritePrivateProfileString("Preferences", "MaxDeletePercent",
                                                  std::to_string(percent).c_str(), ini.string()));
}

// BEFORE changed by exactly the changes of PLAN.
Base ApplyPreview(const Base& before, const QJsonObject& plan) {
  Base after = before;
  const auto id = [](const QJsonValue& v) { return static_cast<std::uint32_t>(v.toDouble()); };
  for (const QJsonValue& c : plan["conferences"].toArray()) {
    auto conference = std::find_if(after.begin(), after.end(),
                                   [&](const Conference& x) { return x.id == id(c["id"]); });
    EXPECT_NE(conference, after.end());
    if (conference == after.end()) continue;
    const auto subject = [&](std::uint32_t sid) -> Subject& {
      auto it = std::find_if(conference->subjects.begin(), conference->subjects.end(),
                             [sid](const Subject& s) { return s.id == sid; });
      EXPECT_NE(it, conference->subjects.end()) << "subject " << sid;
      return *it;
    };
    const auto take = [&](std::uint32_t sid, std::uint32_t mid) {
      auto& messages = subject(sid).messages;
      auto it = std::find_if(messages.begin(), messages.end(),
                             [mid](const Message& m) { return m.id == mid; });
      EXPECT_NE(it, messages.end()) << "message " << mid << " in subject " << sid;
      Message m = *it;
      messages.erase(it);
      return m;
    };
    for (const QJsonValue& r : c["renames"].toArray()) {
      Subject& s = subject(id(r["subject"]));
      EXPECT_EQ(s.title, r["from"].toString().toStdString());
      s.title = r["to"].toString().toStdString();
    }
    for (const QJsonValue& m : c["merges"].toArray())
      for (const QJsonValue& message : m["messages"].toArray())
        subject(id(m["to"])).messages.push_back(take(id(m["from"]), id(message)));
    const auto remove = [&](const char* after_step) {
      for (const QJsonValue& r : c["removedSubjects"].toArray()) {
        if (r["after"].toString() != after_step) continue;
        EXPECT_TRUE(subject(id(r["subject"])).messages.empty());
        std::erase_if(conference->subjects,
                      [&](const Subject& s) { return s.id == id(r["subject"]); });
      }
    };
    remove("packing");
    for (const QJsonValue& d : c["deletions"].toArray()) {
      const Message m = take(id(d["subject"]), id(d["message"]));
      EXPECT_EQ(m.sent, id(d["sent"]));
    }
    remove("deletion");
  }
  return after;
}

// Also with UpdateAlways, where each run first loads every message list of the base (asked
// of Grail several at a time) before it plans.
class UnattendedRunUpdating : public UnattendedRun, public ::testing::WithParamInterface<bool> {};

TEST_P(UnattendedRunUpdating, ExecuteDoesExactlyWhatPreviewJsonShowedAndNothingElse) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  ASSERT_TRUE(platform::WritePrivateProfileString(
      "Preferences", "UpdateAlways", GetParam() ? "1" : "0", (zel_ / "FMKEEP.INI").string()));
  ChildOptions options;
  options.prefix = {"faketime", kFakeNow};
  options.separate_out = true;
  const FmkeepRun preview = Fmkeep({"preview:json"}, options);
  ASSERT_TRUE(preview.ended) << preview.err;
  EXPECT_EQ(preview.status, 0) << Messages(preview.err);
  EXPECT_EQ(Messages(preview.err), "") << "the plan goes to standard output alone";
  EXPECT_EQ(Describe(Dump()), Describe(before_)) << "the preview changed the base";
  const QJsonObject plan = PreviewOf(preview.out);
  ASSERT_FALSE(plan.isEmpty()) << preview.out;
  EXPECT_EQ(plan["today"].toString(), "2021-07-01");
  // Every selected conference, and work of every kind.
  std::size_t selected = 0;
  for (const auto& [id, s] : settings_) selected += s.selected;
  EXPECT_EQ(plan["conferences"].toArray().size(), static_cast<int>(selected));
  const QJsonObject totals = plan["totals"].toObject();
  for (const char* kind : {"renames", "moves", "deletions", "removedSubjects"})
    EXPECT_GT(totals[kind].toInt(), 0) << kind;
  // The rules of the run, worked out here independently, give the same base.
  Counts counts;
  const Base expected = ApplyPreview(before_, plan);
  EXPECT_EQ(Describe(expected),
            Describe(Expect(before_, settings_, markers_, FakeToday(), counts)));

  const FmkeepRun run = Fmkeep({"EXECUTE"}, options);
  ASSERT_TRUE(run.ended) << run.err;
  const std::string said = Messages(run.err);
  EXPECT_EQ(run.status, 0) << said;
  EXPECT_EQ(Describe(Dump()), Describe(expected));
  const std::vector<std::uint32_t> numbers = ReportNumbers(said);
  ASSERT_GE(numbers.size(), 4u) << said;
  EXPECT_EQ(numbers[0], static_cast<std::uint32_t>(totals["renames"].toInt()));
  EXPECT_EQ(numbers[1], static_cast<std::uint32_t>(totals["moves"].toInt()));
  EXPECT_EQ(numbers[2], static_cast<std::uint32_t>(totals["deletions"].toInt()));
  EXPECT_EQ(numbers[3], static_cast<std::uint32_t>(totals["removedSubjects"].toInt()));
}

// Grail killed while the preview reads the base (with UpdateAlways: while message lists asked
// ahead are on their way): no plan (not one with the rest left empty), status 1, and the
// message, at once.
TEST_P(UnattendedRunUpdating, GrailKilledWhileThePreviewReadsPrintsNoPlan) {
  MakeDemoBase(20, 40, 40, "2015-01-01", "2021-06-30");
  ASSERT_TRUE(platform::WritePrivateProfileString(
      "Preferences", "UpdateAlways", GetParam() ? "1" : "0", (zel_ / "FMKEEP.INI").string()));
  WriteSettings(SettingsFor(Dump(), [](const Conference& c, std::size_t) {
    return Setting{c.id, c.description, true, 30, true};
  }));
  WriteMarkers(markers_);
  Serve();
  FmkeepChild child;
  ChildOptions options;
  options.separate_out = true;
  ASSERT_TRUE(child.Start(Program(), {"PREVIEW:JSON"}, options));
  for (int i = 0; i < 5000 && grail_.Log().find("opened") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Held still at once, so that the preview is known to be under way when the kill comes.
  ASSERT_EQ(::kill(grail_.Pid(), SIGSTOP), 0);
  ASSERT_TRUE(child.Running());
  ASSERT_EQ(child.Out(), "") << "the preview ended before Grail was stopped";
  grail_.Kill();
  ASSERT_TRUE(child.Wait(5000)) << child.Err();
  const std::string said = Messages(child.Err());
  EXPECT_EQ(child.Status(), 1) << said;
  EXPECT_NE(said.find("Grail was shut down !"), std::string::npos) << said << grail_.Log();
  EXPECT_EQ(child.Out(), "");
}

INSTANTIATE_TEST_SUITE_P(Preferences, UnattendedRunUpdating, ::testing::Bool(),
                         [](const auto& info) {
                           return info.param ? "UpdateAlways" : "AsRequired";
                         });

TEST_F(UnattendedRun, PreviewAsTextInAnyCaseChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  ChildOptions options;
  options.prefix = {"faketime", kFakeNow};
  options.separate_out = true;
  const FmkeepRun preview = Fmkeep({"/Preview"}, options);
  ASSERT_TRUE(preview.ended) << preview.err;
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(Messages(preview.err), "");
  EXPECT_EQ(preview.out.rfind("ZEL Forumkeeper: Plan of the maintenance run on 2021-07-01 "
                              "(packing and deletion)\n",
                              0),
            0u)
      << preview.out;
  EXPECT_NE(preview.out.find("\nTotal: "), std::string::npos) << preview.out;
  EXPECT_NE(preview.out.find("  delete message "), std::string::npos) << preview.out;
  EXPECT_EQ(Describe(Dump()), Describe(before_));
}

TEST_F(UnattendedRun, OverTheDeletionCapNothingChangesAndTheStatusIsTwo) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  ASSERT_NO_FATAL_FAILURE(SetCap(Zel() / "FMKEEP.INI", 5));
  ChildOptions options;
  options.prefix = {"faketime", kFakeNow};
  const FmkeepRun run = Fmkeep({"EXECUTE"}, options);
  ASSERT_TRUE(run.ended) << run.err;
  const std::string said = Messages(run.err);
  EXPECT_EQ(run.status, 2) << said;
  EXPECT_NE(said.find("ZEL Forumkeeper: maintenance run not started, it would delete more than "
                      "5% of the messages of: "),
            std::string::npos)
      << said;
  EXPECT_EQ(Describe(Dump()), Describe(before_));
}

// The cap at its edge, from the shares the preview shows: one percent below the largest share
// the run stops with 2 and names exactly the conferences over it; at that share it runs, and
// does what the preview showed.
TEST_F(UnattendedRun, TheCapStopsJustBelowTheLargestShareAndLetsItThrough) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  ChildOptions options;
  options.prefix = {"faketime", kFakeNow};
  options.separate_out = true;
  const FmkeepRun preview = Fmkeep({"PREVIEW:JSON"}, options);
  ASSERT_EQ(preview.status, 0) << preview.err;
  const QJsonObject plan = PreviewOf(preview.out);
  ASSERT_FALSE(plan.isEmpty());
  // The share of each conference in whole percent, rounded up: over a cap of N exactly when
  // the share rounded up is more than N.
  std::map<std::string, int> share;
  int largest = 0;
  for (const QJsonValue& c : plan["conferences"].toArray()) {
    const int messages = c["messages"].toInt();
    const int deleted = static_cast<int>(c["deletions"].toArray().size());
    const int percent = messages == 0 ? 0 : (deleted * 100 + messages - 1) / messages;
    share[c["description"].toString().toStdString()] = percent;
    largest = std::max(largest, percent);
  }
  ASSERT_GT(largest, 1);

  ASSERT_NO_FATAL_FAILURE(SetCap(Zel() / "FMKEEP.INI", largest - 1));
  const FmkeepRun capped_preview = Fmkeep({"PREVIEW:JSON"}, options);
  ASSERT_EQ(capped_preview.status, 0) << capped_preview.err;
  const QJsonObject capped_plan = PreviewOf(capped_preview.out);
  EXPECT_EQ(capped_plan["maxDeletePercent"].toInt(), largest - 1);
  for (const QJsonValue& c : capped_plan["conferences"].toArray())
    EXPECT_EQ(c["overCap"].toBool(), share[c["description"].toString().toStdString()] == largest)
        << c["description"].toString().toStdString();
  const FmkeepRun stopped = Fmkeep({"EXECUTE"}, options);
  ASSERT_TRUE(stopped.ended) << stopped.err;
  const std::string said = Messages(stopped.err);
  EXPECT_EQ(stopped.status, 2) << said;
  EXPECT_EQ(stopped.out, "");
  EXPECT_NE(said.find("it would delete more than " + std::to_string(largest - 1) +
                      "% of the "
                      "messages of: "),
            std::string::npos)
      << said;
  for (const auto& [description, percent] : share)
    EXPECT_EQ(said.find(description + ": ") != std::string::npos, percent == largest)
        << description << " " << percent << "%: " << said;
  EXPECT_EQ(Describe(Dump()), Describe(before_));

  ASSERT_NO_FATAL_FAILURE(SetCap(Zel() / "FMKEEP.INI", largest));
  const FmkeepRun run = Fmkeep({"EXECUTE"}, options);
  ASSERT_TRUE(run.ended) << run.err;
  EXPECT_EQ(run.status, 0) << Messages(run.err);
  EXPECT_EQ(Describe(Dump()), Describe(ApplyPreview(before_, plan)));
}

// A plan that could not be printed whole (here: standard output a full disk) is a failure, not
// a preview; the plan is written as it is made, so it ends at the first piece refused.
TEST_F(UnattendedRun, APreviewThatCannotBeWrittenIsAFailure) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  for (const char* mode : {"PREVIEW:JSON", "PREVIEW"}) {
    ChildOptions options;
    options.prefix = {"sh", "-c", "exec \"$@\" >/dev/full", "sh", "faketime", kFakeNow};
    const FmkeepRun run = Fmkeep({mode}, options);
    ASSERT_TRUE(run.ended) << mode << ": " << run.err;
    const std::string said = Messages(run.err);
    EXPECT_EQ(run.status, 1) << mode << ": " << said;
    EXPECT_NE(said.find("ZEL Forumkeeper: The plan could not be saved to stdout:"),
              std::string::npos)
        << mode << ": " << said;
  }
  EXPECT_EQ(Describe(Dump()), Describe(before_));
}

}  // namespace
}  // namespace e2etest
