/*
 * Sets up a home directory for each test and drives the real programs in it. SetUp lays out the
 * paths and copies the program in; Grail runs one command on the base file, and MakeDemoBase and
 * Dump build on it. Settings and markers go to files beside the program, so a test writes them
 * before it starts fmkeep. The free functions at the end read results back from program output,
 * the server's log and the database.
 */
#include "tests/fmkeep/e2e/e2e_fixture.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>

#include "fmkeep/model/fmkeep_cfg.h"
#include "fmkeep/model/records.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"
#include "tests/support/sql_file.h"

namespace e2etest {

void E2eTest::SetUp() {
  db_ = home_.path() / "grail.db";
  zel_ = home_.path() / "drive_c" / "ZEL";
  std::filesystem::create_directories(zel_);
  // fmkeep is expected in the same build directory as the grail binary.
  const std::filesystem::path built = zeltest::GrailProgram().parent_path() / "fmkeep";
  ASSERT_TRUE(std::filesystem::exists(built)) << built;
  std::filesystem::copy_file(built, Program());
}

std::string E2eTest::Grail(std::vector<std::string> args) {
  // The option goes in after the subcommand, so {"dump", "--json"} runs as dump --db PATH --json;
  // args must therefore hold at least the subcommand.
  args.insert(args.begin() + 1, {"--db", db_.string()});
  const zeltest::GrailRun run = zeltest::RunGrail(args);
  EXPECT_EQ(run.status, 0) << "grail " << args[0] << ": " << run.err;
  return run.out;
}

void E2eTest::MakeDemoBase(int conferences, int subjects, int messages, const std::string& from,
                           const std::string& to) {
  Grail({"init"});
  Grail({"demo", "--seed", "7", "--conferences", std::to_string(conferences), "--subjects",
         std::to_string(subjects), "--messages", std::to_string(messages), "--from", from, "--to",
         to});
  std::filesystem::create_directories(home_.path() / "drive_c" / "BBS" / "FILES");
  Grail({"set", "screendir", "C:\\BBS\\;C:\\BBS\\FILES"});
}

Base E2eTest::Dump() {
  const std::string json = Grail({"dump", "--json"});
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  Base base;
  for (const QJsonValue& c : doc.object().value("conferences").toArray()) {
    Conference conference;
    // JSON numbers arrive as doubles, which hold every 32-bit value exactly.
    conference.id = static_cast<std::uint32_t>(c["id"].toDouble());
    conference.description = c["description"].toString().toStdString();
    for (const QJsonValue& s : c["subjects"].toArray()) {
      Subject subject;
      subject.id = static_cast<std::uint32_t>(s["id"].toDouble());
      subject.title = s["title"].toString().toStdString();
      for (const QJsonValue& m : s["messages"].toArray()) {
        subject.messages.push_back({static_cast<std::uint32_t>(m["id"].toDouble()),
                                    static_cast<std::uint32_t>(m["sent"].toDouble())});
      }
      conference.subjects.push_back(std::move(subject));
    }
    base.push_back(std::move(conference));
  }
  return base;
}

void E2eTest::Serve(bool network) {
  ASSERT_TRUE(grail_.Start(db_, network)) << grail_.Log();
}

void E2eTest::WriteSettings(const std::vector<Setting>& settings) {
  fmkeep::TSettingList list;
  for (const Setting& s : settings) {
    auto setting = std::make_unique<fmkeep::TConfSetting>();
    setting->ConferenceId = s.id;
    setting->SetDescription(platform::Utf8ToCp1252(s.description));
    setting->Pack = s.pack ? 1 : 0;
    setting->MaxAgeDays = s.days;
    setting->Selected = s.selected ? 1 : 0;
    list.Add(std::move(setting));
  }
  ASSERT_TRUE(zeltest::WriteFile(zel_ / "FMKEEP.CFG", fmkeep::EncodeSettings(list)));
}

void E2eTest::WriteMarkers(const std::vector<std::string>& markers) {
  std::string section;
  // Keys count from 001 in list order. Each entry ends in its own NUL and c_str() adds the one
  // that closes the list: markers a and b give 001=a, NUL, 002=b, NUL, NUL.
  for (std::size_t i = 0; i < markers.size(); ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "%03zu", i + 1);
    section += std::string(key) + "=" + platform::Utf8ToCp1252(markers[i]);
    section += '\0';
  }
  ASSERT_TRUE(platform::WritePrivateProfileSection("Responses", section.c_str(),
                                                   (zel_ / "FMKEEP.INI").string()));
}

std::vector<Setting> E2eTest::SettingsFor(const Base& base,
                                          Setting (*setting)(const Conference&, std::size_t)) {
  std::vector<Setting> settings;
  for (std::size_t i = 0; i < base.size(); ++i) settings.push_back(setting(base[i], i));
  return settings;
}

FmkeepRun E2eTest::Fmkeep(const std::vector<std::string>& args, const ChildOptions& options) {
  return RunFmkeep(Program(), args, options);
}

std::string Messages(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (line.rfind("sound:", 0) == 0 || line.rfind("QStandardPaths:", 0) == 0) continue;
    out += line + "\n";
  }
  return out;
}

std::uint32_t LoggedDone(const std::string& log, const std::string& what) {
  std::string singular = what;
  // Drops the plural s, turning "messages deleted" into "message deleted", the form logged for a
  // count of 1. WHAT must contain an s followed by a space, or erase throws.
  singular.erase(singular.find("s "), 1);
  std::uint32_t n = 0;
  for (std::size_t at = log.find(" ended: "); at != std::string::npos;
       at = log.find(" ended: ", at + 1)) {
    // Starts at the space that closes " ended: ", so even the first count has a space before it.
    // In " 120 messages deleted", found is 4 and start is 1, which yields "120".
    const std::string line = log.substr(at + 7, log.find('\n', at) - at - 7);
    for (const std::string& kind : {what, singular}) {
      const std::size_t found = line.find(" " + kind);
      if (found == std::string::npos) continue;
      const std::size_t start = line.find_last_of(" ", found - 1) + 1;
      n += static_cast<std::uint32_t>(std::stoul(line.substr(start, found - start)));
    }
  }
  return n;
}

std::size_t MessagesIn(const std::filesystem::path& db) {
  zeltest::SqlFile sql(db);
  const std::string count = sql.Query("SELECT count(*) FROM message");
  // A failed read must not look like an empty base: a caller that polls for the count to fall
  // below a total keeps waiting on SIZE_MAX, where 0 would end its loop.
  return count.empty() || count.starts_with("error") ? SIZE_MAX : std::stoul(count);
}

}  // namespace e2etest
