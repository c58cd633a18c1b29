// fmkeep on a server without a display, as a sysop sets it up and as systemd and cron run it:
// the conference settings from the command line, a run over nothing, refused options, the
// password from a file or a credential, progress with and without a terminal, a stop by a
// signal, and the journal's priority prefixes. Real grail, real fmkeep, real signals.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "fmkeep/model/fmkeep_cfg.h"
#include "fmkeep/model/records.h"
#include "platform/codepage/codepage.h"
#include "tests/fmkeep/e2e/e2e_fixture.h"
#include "tests/support/sql_file.h"

namespace e2etest {
namespace {

constexpr char kFakeNow[] = "2021-07-01 12:00:00";
constexpr char kPassword[] = "Sesam42";
constexpr int kOld = 40;  // messages of 2020 in each archive
constexpr int kNew = 25;  // messages of June 2021

// An mbox archive: kOld messages of 2020, then kNew of June 2021, threads of three.
std::string Archive(const std::string& list) {
  std::string out;
  char date[64];
  for (int i = 0; i < kOld + kNew; ++i) {
    const bool old = i < kOld;
    const int day = old ? 1 + i % 28 : 1 + (i - kOld) % 28;
    std::snprintf(date, sizeof date, "%02d %s %d 10:%02d:00 +0000", day, old ? "Mar" : "Jun",
                  old ? 2020 : 2021, i % 60);
    const std::string subject =
        std::string(i % 3 ? "Re: " : "") + list + " thread " + std::to_string(i / 3);
    out += "From sysop@example.org Mon Jan  1 00:00:00 2001\n";
    out += "From: Sysop <sysop@example.org>\nSubject: " + subject + "\nDate: " + date + "\n\n";
    out += "Message " + std::to_string(i) + " of " + list + ".\n\n";
  }
  return out;
}

// One line per subject: conference, subject, title, message ids.
std::vector<std::string> Describe(const Base& base) {
  std::vector<std::string> lines;
  for (const Conference& c : base) {
    for (const Subject& s : c.subjects) {
      std::string line = std::to_string(c.id) + "/" + std::to_string(s.id) + " " + s.title + ":";
      for (const Message& m : s.messages) line += " " + std::to_string(m.id);
      lines.push_back(line);
    }
  }
  return lines;
}

std::size_t MessageCount(const Conference& c) {
  std::size_t n = 0;
  for (const Subject& s : c.subjects) n += s.messages.size();
  return n;
}

class HeadlessServer : public E2eTest {
 public:
  // A base made as a sysop makes it: init, the BBS directories, two imported mailing lists
  // ("Execute Club", whose name holds a keyword, and "Other"), then grail serve.
  void ImportedBase() {
    Grail({"init"});
    std::filesystem::create_directories(home_.path() / "drive_c" / "BBS" / "FILES");
    Grail({"set", "screendir", "C:\\BBS\\;C:\\BBS\\FILES"});
    const auto club = home_.path() / "club.mbox";
    const auto other = home_.path() / "other.mbox";
    ASSERT_TRUE(zeltest::WriteFile(club, Archive("club")));
    ASSERT_TRUE(zeltest::WriteFile(other, Archive("other")));
    Grail({"import-mbox", "--description", "Execute Club", club.string()});
    Grail({"import-mbox", other.string()});
    Serve();
  }

  FmkeepRun Faked(const std::vector<std::string>& args, ChildOptions options = {}) {
    options.prefix = {"faketime", kFakeNow};
    return Fmkeep(args, options);
  }

  static FmkeepRun Out(E2eTest& t, const std::vector<std::string>& args) {
    ChildOptions options;
    options.separate_out = true;
    return t.Fmkeep(args, options);
  }

  // Whether grail's log shows a conversation that was opened.
  bool Connected() const { return grail_.Log().find("opened") != std::string::npos; }
};

// The three commands of a first set-up on a server, and no window anywhere.
TEST_F(HeadlessServer, FirstSetUpFromImportToAMaintainedBase) {
  ASSERT_NO_FATAL_FAILURE(ImportedBase());
  const Base before = Dump();
  ASSERT_EQ(before.size(), 2u);

  // The list reads Grail's conferences as the start-up does: new ones get default settings.
  const FmkeepRun list = Out(*this, {"--list", "--json"});
  ASSERT_TRUE(list.ended);
  EXPECT_EQ(list.status, 0) << list.err;
  const QJsonArray rows =
      QJsonDocument::fromJson(QByteArray::fromStdString(list.out))["conferences"].toArray();
  ASSERT_EQ(rows.size(), 2) << list.out;
  EXPECT_EQ(rows[0]["description"].toString(), "Execute Club");
  EXPECT_EQ(rows[0]["selected"].toBool(), false);
  EXPECT_EQ(rows[0]["pack"].toBool(), false);
  EXPECT_EQ(rows[0]["days"].toInt(), 90);
  EXPECT_EQ(rows[1]["description"].toString(), "other");

  // "Execute Club" is a conference here, not the keyword.
  const FmkeepRun set = Out(*this, {"--set", "execute club", "--select", "--days", "180"});
  ASSERT_TRUE(set.ended);
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("Execute Club"), std::string::npos) << set.out;
  EXPECT_EQ(set.out.find("other"), std::string::npos) << "only the changed conference";
  EXPECT_NE(set.err.find("settings of 1 conference(s) saved"), std::string::npos) << set.err;
  EXPECT_EQ(Describe(Dump()), Describe(before)) << "settings change nothing on Grail";

  // FMKEEP.CFG holds exactly what the window writes for these settings.
  fmkeep::TSettingList expected;
  for (const Setting& s : std::vector<Setting>{{before[0].id, "Execute Club", false, 180, true},
                                               {before[1].id, "other", false, 90, false}}) {
    auto setting = std::make_unique<fmkeep::TConfSetting>();
    setting->ConferenceId = s.id;
    setting->SetDescription(platform::Utf8ToCp1252(s.description));
    setting->Pack = s.pack;
    setting->MaxAgeDays = s.days;
    setting->Selected = s.selected;
    expected.Add(std::move(setting));
  }
  EXPECT_EQ(zeltest::ReadFile(Zel() / "FMKEEP.CFG"), fmkeep::EncodeSettings(expected));

  // A second change of the same conference adds packing and keeps the rest.
  const FmkeepRun pack = Out(*this, {"--set", std::to_string(before[0].id), "--pack"});
  EXPECT_EQ(pack.status, 0) << pack.err;
  expected.Find(before[0].id)->Pack = 1;
  EXPECT_EQ(zeltest::ReadFile(Zel() / "FMKEEP.CFG"), fmkeep::EncodeSettings(expected));

  // The run maintains the selected conference, one line per conference on the way.
  const FmkeepRun run = Faked({"EXECUTE"});
  ASSERT_TRUE(run.ended);
  const std::string said = Messages(run.err);
  EXPECT_EQ(run.status, 0) << said;
  EXPECT_NE(said.find(": Execute Club done (1 of 1)\n"), std::string::npos) << said;
  EXPECT_NE(said.find("maintenance run done: "), std::string::npos) << said;
  const Base after = Dump();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(MessageCount(after[0]), static_cast<std::size_t>(kNew)) << said;
  EXPECT_EQ(Describe({after[1]}), Describe({before[1]})) << "the unselected list is untouched";

  // And the next night finds nothing more to do.
  const FmkeepRun again = Faked({"EXECUTE", "--quiet"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err.find(" done ("), std::string::npos) << "--quiet: " << again.err;
  EXPECT_NE(again.err.find("0 messages and 0 empty subjects deleted"), std::string::npos)
      << again.err;
}

// The keep limit set from the command line is the one the run keeps to, and --list shows it.
TEST_F(HeadlessServer, TheKeepLimitFromTheCommandLineIsWhatTheRunKeeps) {
  ASSERT_NO_FATAL_FAILURE(ImportedBase());
  const Base before = Dump();
  ASSERT_EQ(before.size(), 2u);
  const std::string other = std::to_string(before[1].id);

  const FmkeepRun keep = Out(*this, {"--set", "other", "--keep", "10"});
  ASSERT_TRUE(keep.ended);
  EXPECT_EQ(keep.status, 0) << keep.err;
  EXPECT_NE(keep.err.find("message limit of 1 conference(s) saved"), std::string::npos) << keep.err;
  const std::string ini = zeltest::ReadFile(Zel() / "FMKEEP.INI");
  EXPECT_NE(ini.find("[KeepNewest]"), std::string::npos) << ini;
  EXPECT_NE(ini.find(other + "=10"), std::string::npos) << ini;
  EXPECT_EQ(Out(*this, {"--set", "other", "--keep", "10"}).err.find("saved"), std::string::npos)
      << "the same limit again changes nothing";

  const FmkeepRun list = Out(*this, {"--list", "--json"});
  const QJsonArray rows =
      QJsonDocument::fromJson(QByteArray::fromStdString(list.out))["conferences"].toArray();
  ASSERT_EQ(rows.size(), 2) << list.out;
  EXPECT_EQ(rows[0]["maxMessages"].toInt(-1), 0);
  EXPECT_EQ(rows[1]["maxMessages"].toInt(-1), 10);

  // Nothing is old at 999 days: only the limit deletes, the oldest first.
  ASSERT_EQ(Out(*this, {"--set", "other", "--select", "--days", "999"}).status, 0);
  const FmkeepRun run = Faked({"EXECUTE"});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0) << Messages(run.err);
  const Base after = Dump();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(MessageCount(after[1]), 10u) << Messages(run.err);
  std::vector<std::uint32_t> sent;
  for (const Subject& subject : before[1].subjects)
    for (const Message& m : subject.messages) sent.push_back(m.sent);
  std::sort(sent.begin(), sent.end());
  for (const Subject& subject : after[1].subjects)
    for (const Message& m : subject.messages)
      EXPECT_GE(m.sent, sent[sent.size() - 10]) << "only the newest ten stay";
  EXPECT_EQ(Describe({after[0]}), Describe({before[0]})) << "the unselected list is untouched";

  // 0 takes the limit away again.
  EXPECT_EQ(Out(*this, {"--set", other, "--keep", "0"}).status, 0);
  EXPECT_EQ(zeltest::ReadFile(Zel() / "FMKEEP.INI").find(other + "=10"), std::string::npos);
}

TEST_F(HeadlessServer, ARunOverNoSelectedConferenceIsNoSuccess) {
  ASSERT_NO_FATAL_FAILURE(ImportedBase());
  const Base before = Dump();
  const FmkeepRun first = Faked({"EXECUTE"});
  EXPECT_EQ(first.status, 2) << "new conferences: " << first.err;
  for (int night = 0; night < 2; ++night) {
    const FmkeepRun run = Faked({"EXECUTE"});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("ZEL Forumkeeper: No conference is selected: nothing to maintain. "
                           "Select the conferences to maintain with fmkeep --set CONF... "
                           "--select"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("maintenance run done"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Describe(Dump()), Describe(before));
}

TEST_F(HeadlessServer, SettingsCommandsRefuseWhatTheyCannotDo) {
  ASSERT_NO_FATAL_FAILURE(ImportedBase());
  ASSERT_EQ(Out(*this, {"--set", "all", "--select"}).status, 0);
  const std::string cfg = zeltest::ReadFile(Zel() / "FMKEEP.CFG");
  struct Row {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Row& row : std::vector<Row>{
           {{"--set", "No Such List", "--unselect"}, "no conference \"No Such List\""},
           {{"--set", "999", "--unselect"}, "no conference \"999\""},
           {{"--set", "other", "nothing", "--unselect"}, "no conference \"nothing\""}}) {
    SCOPED_TRACE(row.args[1]);
    const FmkeepRun run = Out(*this, row.args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    EXPECT_EQ(zeltest::ReadFile(Zel() / "FMKEEP.CFG"), cfg) << "nothing changed";
  }
  // A damaged FMKEEP.CFG is kept aside as at every start, never overwritten by a command.
  ASSERT_TRUE(zeltest::WriteFile(Zel() / "FMKEEP.CFG", "not a settings file"));
  const FmkeepRun damaged = Out(*this, {"--set", "all", "--unselect"});
  EXPECT_EQ(damaged.status, 1) << damaged.err;
  EXPECT_NE(damaged.err.find("was damaged and has been kept as"), std::string::npos) << damaged.err;
  EXPECT_EQ(zeltest::ReadFile(Zel() / "FMKEEP.BAK"), "not a settings file");
  EXPECT_EQ(damaged.out, "");
}

// Refused before anything starts: no conversation with Grail, no settings file.
TEST_F(HeadlessServer, UnknownOptionsAreRefusedWithTheUsage) {
  ASSERT_NO_FATAL_FAILURE(ImportedBase());
  struct Row {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Row& row : std::vector<Row>{
           {{"--dry-run", "EXECUTE"}, "unknown option --dry-run"},
           {{"EXECUTE", "-n"}, "unknown option -n"},
           {{"--select", "EXECUTE"}, "--select goes with --set only"},
           {{"--list", "--select"}, "--select does not go with --list"},
           {{"--list", "other"}, "--list takes no conferences"},
           {{"--set", "all"}, "--set needs a change"},
           {{"--set", "--select"}, "--set needs at least one conference"},
           {{"--set", "all", "--days", "1000"}, "--days takes a number of days from 0 to 999"},
           {{"--set", "all", "--pack", "--no-pack"}, "--no-pack contradicts"},
           {{"EXECUTE", "--list"}, "--list must be the first argument"},
           {{"EXECUTE", "--password-file"}, "--password-file needs a value"},
           {{"PASSWORD:x", "--password-file", "/dev/null"}, "PASSWORD: and --password-file"}}) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    const FmkeepRun run = Fmkeep(row.args);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: fmkeep"), std::string::npos) << run.err;
    EXPECT_FALSE(Connected()) << grail_.Log();
    EXPECT_FALSE(std::filesystem::exists(Zel() / "FMKEEP.CFG"));
  }
}

TEST_F(HeadlessServer, PasswordFromAFileOrTheCredential) {
  ASSERT_NO_FATAL_FAILURE(ImportedBase());
  ASSERT_TRUE(grail_.Stop());
  const auto secret = home_.path() / "grail-password";
  ASSERT_TRUE(zeltest::WriteFile(secret, std::string(kPassword) + "\n"));
  Grail({"passwd", "--file", secret.string()});
  Serve();

  ASSERT_EQ(::chmod(secret.c_str(), 0644), 0);
  const FmkeepRun open = Out(*this, {"--list", "--password-file", secret.string()});
  EXPECT_EQ(open.status, 1) << open.err;
  EXPECT_NE(open.err.find("The password file " + secret.string() +
                          " is readable by others (mode 0644): make it yours alone with "
                          "chmod 600"),
            std::string::npos)
      << open.err;
  EXPECT_FALSE(Connected()) << "refused before Grail was asked";

  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  const FmkeepRun kept = Out(*this, {"--list", "--password-file", secret.string()});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.out.find("Execute Club"), std::string::npos) << kept.out;

  const FmkeepRun missing = Out(*this, {"--list", "--password-file", secret.string() + ".x"});
  EXPECT_EQ(missing.status, 1) << missing.err;
  EXPECT_NE(missing.err.find("Cannot read the password file"), std::string::npos) << missing.err;

  // systemd's LoadCredential=grail-password:FILE, as the unit's drop-in gives it.
  const auto credentials = home_.path() / "credentials";
  std::filesystem::create_directories(credentials);
  std::filesystem::copy_file(secret, credentials / "grail-password");
  ChildOptions options;
  options.separate_out = true;
  options.env["CREDENTIALS_DIRECTORY"] = credentials.string();
  const FmkeepRun credential = Fmkeep({"--list"}, options);
  EXPECT_EQ(credential.status, 0) << credential.err;
  EXPECT_NE(credential.out.find("Execute Club"), std::string::npos) << credential.out;

  const FmkeepRun none = Out(*this, {"--list"});
  EXPECT_EQ(none.status, 1) << none.err;
  EXPECT_NE(none.err.find("Please specify the Grail-Password!"), std::string::npos) << none.err;
}

// A settings command while a run goes on would write FMKEEP.CFG under it.
TEST_F(HeadlessServer, ASecondCommandWhileARunGoesOnIsRefused) {
  ASSERT_NO_FATAL_FAILURE(ImportedBase());
  ASSERT_EQ(Out(*this, {"--set", "all", "--select"}).status, 0);
  FmkeepChild first;
  ASSERT_TRUE(first.Start(Program(), {"EXECUTE"}));
  // Its plan is made: the count-down of ten seconds follows.
  for (int i = 0; i < 3000 && first.Err().find("(2 of 2)") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(first.Err().find("(2 of 2)"), std::string::npos) << first.Err();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--set", "all", "--unselect"}, {"PREVIEW"}}) {
    SCOPED_TRACE(args[0]);
    const FmkeepRun second = Out(*this, args);
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("another fmkeep runs in this platform home"), std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, "");
  }
  ASSERT_TRUE(first.Wait(120000)) << first.Err();
  EXPECT_EQ(first.Status(), 0) << first.Err();
}

// The message deletions of the report line ("... N messages and M empty subjects deleted").
std::uint32_t ReportedDeletions(const std::string& said) {
  const std::size_t at = said.find(" messages and ");
  if (at == std::string::npos) return 0xFFFFFFFF;
  std::size_t begin = at;
  while (begin > 0 && said[begin - 1] >= '0' && said[begin - 1] <= '9') --begin;
  return static_cast<std::uint32_t>(std::stoul(said.substr(begin, at - begin)));
}

class StopBySignal : public HeadlessServer, public ::testing::WithParamInterface<int> {};

// A signal once the base has begun to change stops the run at its next transaction: what the
// report counts is exactly what Grail did, and Grail's journal ends the run.
TEST_P(StopBySignal, MidRunStopsAtTheNextTransaction) {
  MakeDemoBase(6, 30, 20, "2015-01-01", "2021-06-30");
  const Base before = Dump();
  WriteSettings(SettingsFor(before, [](const Conference& c, std::size_t) {
    return Setting{c.id, c.description, false, 30, true};
  }));
  WriteMarkers({});
  Serve();
  FmkeepChild child;
  std::size_t total = 0;
  for (const Conference& c : before) total += MessageCount(c);
  ASSERT_TRUE(child.Start(Program(), {"EXECUTE"}));
  bool changing = false;
  for (int i = 0; i < 3000 && !changing && child.Running(); ++i) {
    changing = MessagesIn(db_) < total;
    if (!changing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(changing) << child.Err() << grail_.Log();
  ASSERT_TRUE(child.Signal(GetParam()));
  ASSERT_TRUE(child.Wait(120000)) << child.Err();
  const std::string said = Messages(child.Err());
  EXPECT_EQ(child.Status(), 1) << said;
  const std::string name = GetParam() == SIGTERM ? "SIGTERM" : "SIGHUP";
  EXPECT_NE(said.find("ZEL Forumkeeper: stopped by " + name +
                      ": the run ends after the transaction under way\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("maintenance run cut off, the program ends on the failure reported "
                      "above; confirmed by Grail before: "),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("maintenance run done"), std::string::npos) << said;
  ASSERT_TRUE(grail_.Stop());
  const std::string log = grail_.Log();
  const std::uint32_t deleted = LoggedDone(log, "messages deleted");
  EXPECT_EQ(ReportedDeletions(said), deleted) << said;
  std::size_t after = 0;
  for (const Conference& c : Dump()) after += MessageCount(c);
  EXPECT_EQ(after + deleted, total);
  EXPECT_GT(after, 0u) << "the run went to its end";
  // The conversation ended in order, which ends the run in Grail's journal.
  EXPECT_NE(log.find("conversation 1 ended"), std::string::npos) << log;
  const std::string history = Grail({"history"});
  EXPECT_NE(history.find("run 1 "), std::string::npos) << history;
  EXPECT_EQ(history.find("not ended"), std::string::npos) << history;
}

INSTANTIATE_TEST_SUITE_P(Signals, StopBySignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

TEST_F(HeadlessServer, CtrlCInTheCountDownChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(ImportedBase());
  ASSERT_EQ(Out(*this, {"--set", "all", "--select", "--days", "1"}).status, 0);
  const Base before = Dump();
  FmkeepChild child;
  ASSERT_TRUE(child.Start(Program(), {"EXECUTE"}));
  // The plan's lines come before the count-down of ten seconds.
  for (int i = 0; i < 3000 && child.Err().find("(2 of 2)") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(child.Err().find("(2 of 2)"), std::string::npos) << child.Err();
  ASSERT_TRUE(child.Signal(SIGINT));
  ASSERT_TRUE(child.Wait(60000)) << child.Err();
  const std::string said = Messages(child.Err());
  EXPECT_EQ(child.Status(), 1) << said;
  EXPECT_NE(said.find("stopped by SIGINT"), std::string::npos) << said;
  EXPECT_NE(said.find("maintenance run not started"), std::string::npos) << said;
  EXPECT_EQ(Describe(Dump()), Describe(before));
}

struct TerminalRun {
  int status = -1;
  std::string seen;  // standard output and error, as the terminal got them
};

// ARGV on a pseudo-terminal, without a display, to its end.
TerminalRun OnTerminal(const std::vector<std::string>& argv) {
  TerminalRun run;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    std::vector<char*> words;
    for (const std::string& w : argv) words.push_back(const_cast<char*>(w.c_str()));
    words.push_back(nullptr);
    ::execvp(words[0], words.data());
    ::_exit(127);
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    run.seen.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// The run on a pseudo-terminal: one line rewritten in place on standard error.
TEST_F(HeadlessServer, ProgressOnATerminalIsOneLineInPlace) {
  ASSERT_NO_FATAL_FAILURE(ImportedBase());
  ASSERT_EQ(Out(*this, {"--set", "Execute Club", "--select", "--days", "180"}).status, 0);
  const TerminalRun run = OnTerminal({"faketime", kFakeNow, Program().string(), "EXECUTE"});
  const std::string& seen = run.seen;
  EXPECT_EQ(run.status, 0) << seen;
  EXPECT_NE(seen.find("\r\033[Kthe run starts in 10 s (Ctrl+C stops it)"), std::string::npos)
      << seen;
  EXPECT_NE(seen.find("\r\033[Kthe run starts in 1 s"), std::string::npos) << seen;
  EXPECT_NE(seen.find(": Execute Club (1/1)"), std::string::npos) << seen;
  // No line per conference on a terminal, and the progress line is cleared before the report.
  EXPECT_EQ(seen.find(" done (1 of 1)"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\r\033[KZEL Forumkeeper: maintenance run done: "), std::string::npos)
      << seen;

  const TerminalRun quiet =
      OnTerminal({"faketime", kFakeNow, Program().string(), "--quiet", "EXECUTE"});
  EXPECT_EQ(quiet.status, 0) << quiet.seen;
  EXPECT_EQ(quiet.seen.find("\033[K"), std::string::npos) << quiet.seen;
  EXPECT_NE(quiet.seen.find("maintenance run done: "), std::string::npos) << quiet.seen;
}

// grail's long admin commands on a terminal: the import and the undo.
TEST_F(HeadlessServer, GrailShowsProgressOnATerminal) {
  Grail({"init"});
  std::string big;
  for (int i = 0; i < 2500; ++i)
    big += "From a@example.org Mon Jan  1 00:00:00 2001\nFrom: A <a@example.org>\nSubject: T" +
           std::to_string(i % 50) + "\nDate: Mon, 1 Jan 2001 10:00:00 +0000\n\nText " +
           std::to_string(i) + ".\n\n";  // each its own: no duplicate of another
  const auto mbox = home_.path() / "big.mbox";
  ASSERT_TRUE(zeltest::WriteFile(mbox, big));
  const std::string grail = zeltest::GrailProgram().string();
  const TerminalRun import =
      OnTerminal({grail, "import-mbox", "--db", db_.string(), mbox.string()});
  EXPECT_EQ(import.status, 0) << import.seen;
  EXPECT_NE(import.seen.find(": 2000 messages, "), std::string::npos) << import.seen;
  EXPECT_NE(import.seen.find("% of the archive..."), std::string::npos) << import.seen;
  EXPECT_NE(import.seen.find("\r\033[K"), std::string::npos) << "cleared: " << import.seen;
  const TerminalRun quiet =
      OnTerminal({grail, "import-mbox", "--db", db_.string(), "--quiet", mbox.string()});
  EXPECT_EQ(quiet.status, 0) << quiet.seen;
  EXPECT_EQ(quiet.seen.find("% of the archive"), std::string::npos) << quiet.seen;
  EXPECT_NE(quiet.seen.find("2500 messages imported"), std::string::npos) << quiet.seen;

  // A run to undo: every message of the first list deleted.
  std::filesystem::create_directories(home_.path() / "drive_c" / "BBS" / "FILES");
  Grail({"set", "screendir", "C:\\BBS\\;C:\\BBS\\FILES"});
  Serve();
  ASSERT_EQ(Out(*this, {"--set", "1", "--select", "--days", "30"}).status, 0);
  ASSERT_EQ(Fmkeep({"EXECUTE", "--quiet"}).status, 0);
  ASSERT_TRUE(grail_.Stop());
  const TerminalRun undo = OnTerminal({grail, "undo", "--db", db_.string(), "--last"});
  EXPECT_EQ(undo.status, 0) << undo.seen;
  EXPECT_NE(undo.seen.find("\rgrail undo: "), std::string::npos) << undo.seen;
  EXPECT_NE(undo.seen.find(" changes reverted"), std::string::npos) << undo.seen;
  const TerminalRun undo_quiet =
      OnTerminal({grail, "undo", "--db", db_.string(), "--last", "--quiet"});
  EXPECT_EQ(undo_quiet.status, 0) << undo_quiet.seen;
  EXPECT_EQ(undo_quiet.seen.find("grail undo: "), std::string::npos) << undo_quiet.seen;
  EXPECT_NE(undo_quiet.seen.find(" changes reverted"), std::string::npos) << undo_quiet.seen;
}

// Under systemd, standard error is the journal stream JOURNAL_STREAM names: every line
// carries its syslog priority. The shell names its own standard error, which fmkeep inherits.
TEST_F(HeadlessServer, JournalLinesCarryTheirPriority) {
  ChildOptions journal;
  journal.prefix = {"sh", "-c", "JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2) exec \"$@\"",
                    "sh"};
  // No Grail at all: a failure.
  const FmkeepRun failed = Fmkeep({"EXECUTE"}, journal);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(Messages(failed.err).find("<3>ZEL Forumkeeper: Grail must be running!"),
            std::string::npos)
      << failed.err;

  ASSERT_NO_FATAL_FAILURE(ImportedBase());
  const FmkeepRun changed = Fmkeep({"EXECUTE"}, journal);
  EXPECT_EQ(changed.status, 2);
  EXPECT_NE(changed.err.find("<4>ZEL Forumkeeper: The conferences changed"), std::string::npos)
      << changed.err;
  const FmkeepRun nothing = Fmkeep({"EXECUTE"}, journal);
  EXPECT_NE(nothing.err.find("<4>ZEL Forumkeeper: No conference is selected"), std::string::npos)
      << nothing.err;
  ASSERT_EQ(Out(*this, {"--set", "all", "--select"}).status, 0);
  const FmkeepRun done = Fmkeep({"EXECUTE"}, journal);
  EXPECT_EQ(done.status, 0) << done.err;
  for (const char* line : {"<6>ZEL Forumkeeper: maintenance run done: ",
                           "<6>ZEL Forumkeeper: Planning the changes...: Execute Club"}) {
    EXPECT_NE(done.err.find(line), std::string::npos) << done.err;
  }
  // A journal stream that is not standard error (inherited by a child that writes to a file)
  // gets no prefix.
  ChildOptions elsewhere;
  elsewhere.env["JOURNAL_STREAM"] = "1:1";
  const FmkeepRun plain = Fmkeep({"EXECUTE"}, elsewhere);
  EXPECT_NE(plain.err.find("\nZEL Forumkeeper: maintenance run done: "), std::string::npos)
      << plain.err;
  EXPECT_EQ(plain.err.find("<6>"), std::string::npos) << plain.err;

  // grail's log lines, too.
  ASSERT_TRUE(grail_.Stop());
  FmkeepChild server;
  ASSERT_TRUE(server.Start(zeltest::GrailProgram(), {"serve", "--db", db_.string()}, journal));
  for (int i = 0; i < 1000 && server.Err().find("serving") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const FmkeepRun client = Out(*this, {"--list"});
  EXPECT_EQ(client.status, 0) << client.err;
  ASSERT_TRUE(server.Signal(SIGTERM));
  ASSERT_TRUE(server.Wait(20000));
  const std::string log = server.Err();
  for (const char* line :
       {"<6>grail: serving ", "<6>grail: conversation 1 opened", "<6>grail: stopped"})
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

}  // namespace
}  // namespace e2etest
