/*
 * Runs the model against a live Grail server and records its traffic and what the user would see.
 * The host logs a request, command or box, then answers it from the script, the DDE client or the
 * platform's boxes. Order matters in the fixture: SetUp creates the base, admin commands fill it,
 * Serve starts the server and connects, and then the model can load its conferences. TearDown
 * fails the test on a leftover answer, wait cursor or progress dialog.
 */
#include "tests/fmkeep/runs/run_host.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "fmkeep/model/dates.h"
#include "fmkeep/runs/runs.h"
#include "platform/codepage/codepage.h"

namespace runstest {

// A scripted item wins over the server, and an entry without a value comes back as a refusal
// without Grail being asked. Logging comes before that choice, so RequestsOf counts scripted and
// real requests alike.
fmkeep::TGrailReply GrailRunHost::GrailRequest(std::string_view item) {
  const std::string name(item);
  requests.push_back(name);
  std::optional<std::string> bytes;
  if (auto it = scripted.find(name); it != scripted.end())
    bytes = it->second;
  else
    bytes = client.Request(name);
  fmkeep::TGrailReply reply;
  if (bytes)
    reply.Data = std::move(*bytes);
  else
    reply.Failure = fmkeep::TGrailFailure::kRefused;
  return reply;
}

fmkeep::TGrailResult GrailRunHost::GrailExecute(std::string_view command) {
  executes.emplace_back(command);
  if (client.Execute(std::string(command))) return {};
  return {fmkeep::TGrailFailure::kRefused};
}

fmkeep::TGrailResult GrailRunHost::GrailPoke(std::string_view item, std::string_view bytes) {
  pokes.push_back({std::string(item), std::string(bytes)});
  if (client.Poke(std::string(item), std::string(bytes))) return {};
  return {fmkeep::TGrailFailure::kRefused};
}

bool GrailRunHost::OpenProgress(bool) {
  if (progress_open) return false;
  progress_open = true;
  ++progress_opens;
  return true;
}

void GrailRunHost::ShowProgress(const std::string& title, const std::string& conference,
                                const std::string& subject) {
  EXPECT_TRUE(progress_open) << "progress text without a progress dialog: " << title;
  progress.push_back({title, conference, subject});
}

void GrailRunHost::CloseProgress() {
  EXPECT_TRUE(progress_open) << "progress closed twice";
  progress_open = false;
}

// The box is logged before its answer is chosen, so told also holds boxes nobody expected. With
// platform_boxes set the script isn't used, and answers queued in it would fail TearDown.
int GrailRunHost::MessageBox(unsigned beep, const std::string& text, unsigned flags, bool) {
  told.push_back({beep, text, flags});
  if (platform_boxes) return platform_boxes(beep, text, flags);
  if (answers.empty()) {
    ADD_FAILURE() << "a box nobody expected: " << text;
    return fmkeep::IDCANCEL;
  }
  // The answer is used up even when the text differs, so one wrong box doesn't shift the answers
  // of later ones. An empty expect_text is found in every text.
  const ScriptedAnswer answer = answers.front();
  answers.pop_front();
  EXPECT_NE(text.find(answer.expect_text), std::string::npos)
      << "the box says: " << text << "\nexpected: " << answer.expect_text;
  return answer.id;
}

void GrailRunHost::Answer(int id, std::string expect_text) {
  answers.push_back({id, std::move(expect_text)});
}

int GrailRunHost::RequestsOf(const std::string& prefix) const {
  int n = 0;
  // With start 0, rfind can match only at the beginning, so this is a prefix test.
  for (const std::string& r : requests) n += r.rfind(prefix, 0) == 0;
  return n;
}

std::vector<std::string> GrailRunHost::ProgressTitles() const {
  std::vector<std::string> titles;
  for (const Progress& p : progress) titles.push_back(p.title);
  return titles;
}

void RunsTest::SetUp() {
  db = home.path() / "grail.db";
  const zeltest::GrailRun init = zeltest::RunGrail({"init", "--db", db.string()});
  ASSERT_EQ(init.status, 0) << init.err;
  host.program.IniPath = (home.path() / "FMKEEP.INI").string();
  host.program.ConfigPath = (home.path() / "FMKEEP.CFG").string();
  host.program.HelpPath = (home.path() / "FMKEEP.HLP").string();
}

void RunsTest::TearDown() {
  EXPECT_EQ(host.wait_depth, 0) << "wait cursor left on";
  EXPECT_FALSE(host.progress_open) << "progress dialog left open";
  EXPECT_TRUE(host.answers.empty()) << host.answers.size() << " answers never asked for";
}

std::uint32_t RunsTest::AddConference(const std::string& description) {
  const zeltest::GrailRun r =
      zeltest::RunGrail({"add-conference", "--db", db.string(), description});
  EXPECT_EQ(r.status, 0) << r.err;
  // Empty output is read as 0, because std::stoul would throw on an empty string; the test then
  // reports the failed status.
  return static_cast<std::uint32_t>(std::stoul(r.out.empty() ? "0" : r.out));
}

std::uint32_t RunsTest::Post(std::uint32_t conference, const std::string& title,
                             std::uint32_t sent) {
  // A send time of 0 means it doesn't matter and becomes noon on 1 January 2020.
  if (sent == 0) sent = Sent(2020, 1, 1, 12);
  const zeltest::GrailRun r = zeltest::RunGrail(
      {"post", "--db", db.string(), "--conference", std::to_string(conference), "--title", title,
       "--sent", std::to_string(sent), "--author", "Test", "--body", "x"});
  EXPECT_EQ(r.status, 0) << r.err;
  return static_cast<std::uint32_t>(std::stoul(r.out.empty() ? "0" : r.out));
}

void RunsTest::Serve() {
  // Both clients need the running server. Changes made through side don't appear in the host's
  // logs.
  ASSERT_TRUE(server.Start(db)) << server.Log();
  ASSERT_TRUE(host.Connect()) << server.Log();
  ASSERT_TRUE(side.Connect()) << server.Log();
}

void RunsTest::RenameOnGrail(std::uint32_t subject, const std::string& title) {
  std::optional<std::string> record = side.Request("subject all id==" + std::to_string(subject));
  // The size is checked first because replace throws on a record shorter than 8 bytes. Only the
  // title in bytes 8 to 48 changes; the rest goes back as Grail gave it.
  ASSERT_TRUE(record && record->size() == 64);
  const std::string field = grailtest::Field(platform::Utf8ToCp1252(title), 41);
  record->replace(8, 41, field);
  ASSERT_TRUE(side.Poke("subject", *record));
}

void RunsTest::DeleteOnGrail(std::uint32_t message) {
  ASSERT_TRUE(side.Execute("[delete(message," + std::to_string(message) + ")]"));
}

void RunsTest::LoadConferences(bool pack, std::uint16_t days) {
  ASSERT_TRUE(host.Model().UpdateConferences(false));
  for (fmkeep::TConference& c : host.Model().ConferenceList)
    host.Model().SettingList.Add(std::make_unique<fmkeep::TConfSetting>(c, pack, days, 1));
  host.main.ConferenceCount = host.Model().ConferenceList.Count();
  host.main.SelectedCount = host.main.ConferenceCount;
}

fmkeep::TConfSetting& RunsTest::Setting(std::uint32_t conference) {
  fmkeep::TConfSetting* s = host.Model().SettingList.Find(conference);
  EXPECT_NE(s, nullptr);
  return *s;
}

// Numbers go on from the list's current length: three markers added to an empty list get 1, 2 and
// 3.
void RunsTest::AddMarkers(const std::vector<std::string>& markers) {
  for (const std::string& m : markers)
    host.Model().ResponseList.Add(
        fmkeep::TResponse(static_cast<std::uint16_t>(host.Model().ResponseList.Count() + 1), m));
}

// Reads the base through a separate grail process, so it shows what was stored, not what the model
// holds. Output that isn't JSON gives an empty string.
std::string RunsTest::Dump() {
  const zeltest::GrailRun r = zeltest::RunGrail({"dump", "--db", db.string(), "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  std::string out;
  for (const QJsonValue& c : root["conferences"].toArray()) {
    for (const QJsonValue& s : c["subjects"].toArray()) {
      out += std::to_string(c["id"].toInt()) + "/" + std::to_string(s["id"].toInt()) + " '" +
             s["title"].toString().toStdString() + "'";
      for (const QJsonValue& m : s["messages"].toArray())
        out += " " + std::to_string(m["id"].toInt());
      out += "\n";
    }
  }
  return out;
}

// Whole days since kSentBase times 1440, plus the minute of the day: 12:30 two days after the base
// is 2 * 1440 + 750 = 3630. The date must not lie before the base, because the difference becomes
// unsigned.
std::uint32_t Sent(int year, int month, int day, int hour, int minute) {
  return static_cast<std::uint32_t>(fmkeep::DayNumber(year, month, day) - fmkeep::kSentBase) *
             1440u +
         static_cast<std::uint32_t>(hour * 60 + minute);
}

// The clock is read at each call. With age 0 the result is noon today, which may still be ahead of
// the current time.
std::uint32_t DaysAgo(int age) {
  return static_cast<std::uint32_t>(fmkeep::TodayDayNumber() - age - fmkeep::kSentBase) * 1440u +
         12 * 60;
}

// Within a conference the order is fixed: renames, merges, removals after packing, deletions,
// removals after deletion. A conference with nothing to do still appears, as "7:", so an expected
// string must include it.
std::string Short(const fmkeep::TPlan& plan) {
  std::string out;
  for (const fmkeep::TConferencePlan& c : plan.Conferences) {
    if (!out.empty()) out += " | ";
    std::vector<std::string> parts;
    for (const auto& r : c.Renames)
      parts.push_back("R" + std::to_string(r.SubjectId) + "'" + r.To + "'");
    for (const auto& m : c.Merges)
      parts.push_back("M" + std::to_string(m.FromSubject) + ">" + std::to_string(m.ToSubject) +
                      "(" + std::to_string(m.Messages.size()) + ")");
    for (const auto& r : c.RemovedAfterPacking) parts.push_back("Xp" + std::to_string(r.SubjectId));
    for (const auto& d : c.Deletions)
      parts.push_back((d.Reason == fmkeep::TDeletionReason::kKeepLimit ? "K" : "D") +
                      std::to_string(d.MessageId) + "@" + std::to_string(d.SubjectId));
    for (const auto& r : c.RemovedAfterDeletion)
      parts.push_back("Xd" + std::to_string(r.SubjectId));
    out += std::to_string(c.ConferenceId) + ":";
    for (const std::string& p : parts) out += " " + p;
  }
  return out;
}

}  // namespace runstest
