// The unattended run over the program's own Grail link when Grail does not do what it should:
// it ends the conversation between two commands, breaks the wire protocol, ends it during the
// confirmation, or refuses commands. The run stops at its next transaction, the message comes
// in the chosen language, the report says what Grail confirmed, and the exit status tells.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>

#include "fmkeep/app/curator_app.h"
#include "fmkeep/model/exit_status.h"
#include "fmkeep/runs/dialogs/confirm_dlg.h"
#include "fmkeep/runs/dialogs/run_commands.h"
#include "platform/ui/recorder.h"
#include "tests/fmkeep/runs/run_host.h"
#include "tests/fmkeep/runs/scripted_grail.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/temp_home.h"

namespace runstest {
namespace {

namespace ui = platform::ui;
using zeltest::OnModal;

// The run host with Grail behind the program's own link: a TCuratorApp with its DDE instance,
// whose notices, messages, end of the program and exit status are the program's.
class LinkRunHost : public GrailRunHost {
 public:
  LinkRunHost() {
    Model().OnFailure = [this] { app.EndProgram(fmkeep::kExitFailure); };
  }
  fmkeep::TGrailReply GrailRequest(std::string_view item) override {
    requests.emplace_back(item);
    return app.Link().GrailRequest(item);
  }
  fmkeep::TGrailResult GrailExecute(std::string_view command) override {
    executes.emplace_back(command);
    fmkeep::TGrailResult result = app.Link().GrailExecute(command);
    failures.push_back(result.Failure);
    return result;
  }
  fmkeep::TGrailResult GrailPoke(std::string_view item, std::string_view bytes) override {
    pokes.push_back({std::string(item), std::string(bytes)});
    return app.Link().GrailPoke(item, bytes);
  }
  bool QuitRequested() const override { return app.QuitRequested(); }
  void EndProgram(int status) override {
    ended = true;
    end_status = status;
    app.EndProgram(status);
  }

  fmkeep::TCuratorApp app;
  // Why each execute failed (kNone: done), in order.
  std::vector<fmkeep::TGrailFailure> failures;
};

constexpr int kOldMessages = 12;

class LostLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.program.IniPath = (home.path() / "FMKEEP.INI").string();
    host.program.ConfigPath = (home.path() / "FMKEEP.CFG").string();
    // Two conferences of old messages, one subject each (Sent is long past every limit).
    std::vector<std::uint32_t> first, second;
    for (std::uint32_t id = 1; id <= kOldMessages / 2; ++id) first.push_back(id);
    for (std::uint32_t id = kOldMessages / 2 + 1; id <= kOldMessages; ++id) second.push_back(id);
    scripted.AddConference(1, "Eins", first, "Alt", 1000);
    scripted.AddConference(2, "Zwei", second, "Alt", 1000);
  }

  void TearDown() override {
    // A quit request leaves every later event loop ending at once; a loop of its own clears it.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }

  // Serves the scripted base (RAW: through its own socket), opens the program's link, and
  // selects every conference for the deletion of messages older than 90 days.
  void Serve(bool raw, bool german = false) {
    ASSERT_TRUE(raw ? scripted.StartRaw() : scripted.Start());
    host.program.UseGerman = host.app.Program().UseGerman = german;
    host.program.AutoExecute = true;
    ASSERT_TRUE(host.app.InitDde());
    std::string password;
    ASSERT_TRUE(host.app.Link().ConnectGrail("", password));
    ASSERT_TRUE(host.Model().UpdateConferences(false));
    for (fmkeep::TConference& c : host.Model().ConferenceList)
      host.Model().SettingList.Add(std::make_unique<fmkeep::TConfSetting>(c, 0, 90, 1));
    host.main.ConferenceCount = host.main.SelectedCount = host.Model().ConferenceList.Count();
    ASSERT_EQ(host.main.ConferenceCount, 2u);
    scripted.executes_received = 0;
  }

  // The unattended run, confirmed at once (or given ON_CONFIRM); what it wrote on stderr.
  std::string Run(std::function<void(fmkeep::TConfirmDlg&)> on_confirm = {}) {
    if (!on_confirm)
      on_confirm = [](fmkeep::TConfirmDlg& d) {
        QTest::mouseClick(d.GetButton(ui::IDOK), Qt::LeftButton);
      };
    OnModal<fmkeep::TConfirmDlg>([this, on_confirm](fmkeep::TConfirmDlg& d) {
      requests_at_confirmation = host.requests.size();
      on_confirm(d);
    });
    ::testing::internal::CaptureStderr();
    counters = fmkeep::PackAndDelete(host);
    return ::testing::internal::GetCapturedStderr();
  }

  // What Grail confirmed of the last Run().
  fmkeep::TRunCounters counters;

  // Message deletions the base carried out.
  std::uint32_t Deleted() const {
    return kOldMessages - static_cast<std::uint32_t>(scripted.messages.size());
  }
  std::size_t DeleteCommandsSent() const {
    return static_cast<std::size_t>(
        std::count_if(host.executes.begin(), host.executes.end(),
                      [](const std::string& c) { return c.rfind("[delete(message,", 0) == 0; }));
  }

  // The requests after the confirmation: the plan before it read every list the run needs.
  std::vector<std::string> RequestsAfterConfirmation() const {
    return {host.requests.begin() + static_cast<std::ptrdiff_t>(requests_at_confirmation),
            host.requests.end()};
  }

  zeltest::TempHome home;
  ScriptedGrail scripted;
  LinkRunHost host;
  std::size_t requests_at_confirmation = 0;
};

struct Loss {
  const char* name;
  bool raw;  // through the socket that can break the protocol
  bool german;
  const char* box;     // the message, 1252 bytes
  const char* report;  // the start of the report line
};

void PrintTo(const Loss& c, std::ostream* os) {
  *os << c.name << (c.raw ? ": the protocol broken" : ": Grail hangs up")
      << (c.german ? ", German" : ", English") << "; box " << ::testing::PrintToString(c.box)
      << ", report " << ::testing::PrintToString(c.report);
}

class LostMidRun : public LostLinkTest, public ::testing::WithParamInterface<Loss> {};

TEST_P(LostMidRun, StopsAtTheNextTransactionAndReportsOnlyWhatGrailConfirmed) {
  const Loss& loss = GetParam();
  constexpr int kAt = 4;  // the fifth execute
  if (loss.raw)
    scripted.breach_at_execute = kAt;
  else
    scripted.hang_up_after_execute = kAt;
  ASSERT_NO_FATAL_FAILURE(Serve(loss.raw, loss.german));
  ui::Recorder rec;
  rec.Answer(ui::IDOK, loss.box);
  const std::string err = Run();

  EXPECT_EQ(host.app.ExitStatus(), fmkeep::kExitFailure) << err;
  ASSERT_EQ(rec.Boxes().size(), 1u) << err;
  EXPECT_EQ(rec.Boxes()[0].text, loss.box);
  EXPECT_TRUE(rec.Problems().empty()) << rec.Problems().front();

  // Only whole commands: the base lost exactly the messages Grail confirmed deleting; the
  // breached command was not carried out, the one before the hang-up was.
  const std::uint32_t done = loss.raw ? kAt : kAt + 1;
  EXPECT_EQ(Deleted(), done);
  EXPECT_EQ(counters.MessageDeletes, done);
  EXPECT_EQ(counters.Refused, 0u);
  EXPECT_EQ(counters.Unanswered, 1u) << "the command that met the loss";
  // The link says why: the command after the last one confirmed (the breached one, or the
  // first after the hang-up) met the loss.
  ASSERT_FALSE(host.failures.empty());
  EXPECT_EQ(host.failures.back(), fmkeep::TGrailFailure::kLinkLost);
  // Nothing after the transaction that met the loss: that delete command went out and was not
  // done; no further command, no subject list read again, the second conference never reached.
  EXPECT_EQ(DeleteCommandsSent(), static_cast<std::size_t>(done + 1)) << "the run went on";
  EXPECT_EQ(host.executes.size(), static_cast<std::size_t>(done + 1));
  for (const std::string& command : host.executes) {
    const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(command.substr(16)));
    EXPECT_LE(id, kOldMessages / 2u) << command << ": a message of the second conference";
  }
  // The plan read both conferences' lists before the confirmation; the run read nothing more.
  EXPECT_EQ(host.RequestsOf("subject id,title"), 2);
  EXPECT_EQ(host.RequestsOf("message id,sent"), kOldMessages);
  EXPECT_TRUE(RequestsAfterConfirmation().empty()) << RequestsAfterConfirmation().front();

  EXPECT_EQ(err.rfind(loss.report, 0), 0u) << err;
  EXPECT_NE(err.find(std::to_string(done) + (loss.german ? " Nachrichten und 0 leere Themen"
                                                         : " messages and 0 empty subjects")),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("done:"), std::string::npos) << err;
  EXPECT_EQ(err.find("erledigt"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LostMidRun,
    ::testing::Values(
        Loss{"hang_up", false, false, "Grail was shut down !",
             "ZEL Forumkeeper: maintenance run cut off, the program ends on the failure reported "
             "above; confirmed by Grail before: 0 subjects renamed, 0 messages moved, "},
        Loss{"hang_up_german", false, true, "Grail wurde beendet !",
             "ZEL Forumkeeper: Wartungslauf abgebrochen, das Programm endet mit dem oben "
             "gemeldeten Fehler; vorher von Grail best\xC3\xA4tigt: 0 Themen umbenannt, "},
        Loss{"breach", true, false, "Connection to Grail is disturbed!",
             "ZEL Forumkeeper: maintenance run cut off, the program ends on the failure reported "
             "above; confirmed by Grail before: "},
        Loss{"breach_german", true, true, "Verbindung zu Grail ist gest\xF6rt!",
             "ZEL Forumkeeper: Wartungslauf abgebrochen, "}),
    [](const ::testing::TestParamInfo<Loss>& info) { return std::string(info.param.name); });

// With a window the same: the deletion stops at the next transaction, after the message.
TEST_F(LostLinkTest, AWindowedRunStopsTooAndTheProgramEnds) {
  scripted.hang_up_after_execute = 2;
  ASSERT_NO_FATAL_FAILURE(Serve(false));
  host.program.AutoExecute = false;
  ui::Recorder rec;
  rec.Answer(ui::IDOK, "Grail was shut down !");
  OnModal<fmkeep::TConfirmDlg>(
      [](fmkeep::TConfirmDlg& d) { QTest::mouseClick(d.GetButton(ui::IDOK), Qt::LeftButton); });
  ::testing::internal::CaptureStderr();
  fmkeep::CmDeleteMessages(host);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no report without EXECUTE";
  EXPECT_EQ(host.app.ExitStatus(), fmkeep::kExitFailure);
  EXPECT_EQ(rec.Boxes().size(), 1u);
  EXPECT_TRUE(rec.Problems().empty()) << rec.Problems().front();
  // Three done, the fourth met the end of the conversation.
  EXPECT_EQ(host.executes.size(), 4u);
  EXPECT_EQ(Deleted(), 3u);
  EXPECT_FALSE(host.ended);
}

TEST_F(LostLinkTest, GrailEndingDuringTheConfirmationIsNoCancelAndNothingIsSent) {
  ASSERT_NO_FATAL_FAILURE(Serve(false));
  ui::Recorder rec;
  rec.Answer(ui::IDOK, "Grail was shut down !");
  const std::string err = Run([this](fmkeep::TConfirmDlg&) { scripted.HangUp(); });
  EXPECT_EQ(host.app.ExitStatus(), fmkeep::kExitFailure);
  ASSERT_EQ(rec.Boxes().size(), 1u);
  EXPECT_EQ(err,
            "ZEL Forumkeeper: maintenance run not started, the program ends on the failure "
            "reported above; nothing changed\n");
  EXPECT_TRUE(host.executes.empty());
  EXPECT_EQ(Deleted(), 0u);
}

// PREVIEW when Grail ends while the authors of the plan are read: no plan on standard output
// (a part of one would show less than the run does), the reason on standard error after the
// failure's message, status 1, nothing sent that changes Grail. Uncut, the same call prints the
// plan and ends with 0.
struct PreviewCut {
  const char* name;
  int hang_up_after;  // the author request after which Grail ends; -1: it does not
  bool json;
  bool german;
  const char* box;  // the failure's message (1252 bytes); "" when none
  const char* err;  // all of standard error
};

void PrintTo(const PreviewCut& c, std::ostream* os) {
  *os << c.name << ": Grail ends after author request " << c.hang_up_after
      << (c.json ? ", JSON" : ", text") << (c.german ? ", German" : ", English") << "; box "
      << ::testing::PrintToString(c.box) << ", stderr " << ::testing::PrintToString(c.err);
}

class PreviewCutOff : public LostLinkTest, public ::testing::WithParamInterface<PreviewCut> {};

TEST_P(PreviewCutOff, PrintsNoPlanAndEndsWithTheFailure) {
  const PreviewCut& c = GetParam();
  scripted.hang_up_after_author_request = c.hang_up_after;
  ASSERT_NO_FATAL_FAILURE(Serve(false, c.german));
  ui::Recorder rec;
  if (*c.box) rec.Answer(ui::IDOK, c.box);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  fmkeep::PreviewUnattended(host, c.json);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(err, c.err);
  EXPECT_TRUE(host.ended);
  EXPECT_TRUE(host.executes.empty());
  EXPECT_TRUE(host.pokes.empty());
  EXPECT_EQ(Deleted(), 0u);
  EXPECT_TRUE(rec.Problems().empty()) << rec.Problems().front();
  if (c.hang_up_after < 0) {
    EXPECT_EQ(host.end_status, fmkeep::kExitDone);
    EXPECT_TRUE(rec.Boxes().empty());
    EXPECT_EQ(host.RequestsOf("message all id=="), kOldMessages);
    EXPECT_EQ(out.rfind(c.json ? "{\"schema\":1,\"today\":" : "ZEL Forumkeeper: ", 0), 0u) << out;
    EXPECT_NE(out.find(c.json ? "\"deletions\":12," : " 12 messages deleted, "), std::string::npos)
        << out;
    return;
  }
  EXPECT_EQ(host.app.ExitStatus(), fmkeep::kExitFailure);
  EXPECT_EQ(host.end_status, fmkeep::kExitFailure);
  EXPECT_EQ(out, "");
  ASSERT_EQ(rec.Boxes().size(), 1u);
  EXPECT_EQ(rec.Boxes()[0].text, c.box);
  // The request after the hang-up met the loss; none after it.
  EXPECT_EQ(scripted.author_requests_received, c.hang_up_after + 1);
  EXPECT_EQ(host.RequestsOf("message all id=="), c.hang_up_after + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PreviewCutOff,
    ::testing::Values(
        PreviewCut{"text", 2, false, false, "Grail was shut down !",
                   "ZEL Forumkeeper: preview cut off, the program ends on the failure reported "
                   "above; no plan printed\n"},
        PreviewCut{"json", 0, true, false, "Grail was shut down !",
                   "ZEL Forumkeeper: preview cut off, the program ends on the failure reported "
                   "above; no plan printed\n"},
        PreviewCut{"german", 5, false, true, "Grail wurde beendet !",
                   "ZEL Forumkeeper: Vorschau abgebrochen, das Programm endet mit dem oben "
                   "gemeldeten Fehler; kein Plan ausgegeben\n"},
        PreviewCut{"uncut_text", -1, false, false, "", ""},
        PreviewCut{"uncut_json", -1, true, false, "", ""}),
    [](const ::testing::TestParamInfo<PreviewCut>& info) { return std::string(info.param.name); });

// A refused conference list in an unattended start is a failure with its message, not a run
// over no conferences; with a window the list is only empty, as before.
class RefusedList : public LostLinkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RefusedList, EndsAnUnattendedStartWithItsMessage) {
  const bool german = GetParam();
  scripted.refuse_conference_list = true;
  ASSERT_TRUE(scripted.Start());
  ASSERT_TRUE(host.app.InitDde());
  std::string password;
  ASSERT_TRUE(host.app.Link().ConnectGrail("", password));
  host.program.UseGerman = german;
  ui::Recorder rec;
  host.program.AutoExecute = false;
  EXPECT_FALSE(host.Model().UpdateConferences(true));
  EXPECT_TRUE(rec.Boxes().empty());
  EXPECT_FALSE(host.QuitRequested());

  host.program.AutoExecute = true;
  rec.Answer(ui::IDOK, german ? "Grail hat die Liste der Konferenzen nicht gesendet."
                              : "Grail did not send the list of conferences.");
  EXPECT_FALSE(host.Model().UpdateConferences(false));
  EXPECT_TRUE(host.QuitRequested());
  EXPECT_EQ(host.app.ExitStatus(), fmkeep::kExitFailure);
  ASSERT_EQ(rec.Boxes().size(), 1u);
  EXPECT_EQ(rec.Boxes()[0].flags, ui::MB_OK | ui::MB_ICONSTOP);
  EXPECT_TRUE(rec.Problems().empty()) << rec.Problems().front();
}

INSTANTIATE_TEST_SUITE_P(Languages, RefusedList, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "German" : "English");
                         });

class DoneInPart : public LostLinkTest, public ::testing::WithParamInterface<bool> {};

// Grail refuses some commands (as with a full disk): the run goes on with the rest, and its
// report and status say it was done in part.
TEST_P(DoneInPart, RefusedCommandsAreCountedAndGiveStatusThree) {
  const bool german = GetParam();
  scripted.refused_deletes = {2, 8};
  ASSERT_NO_FATAL_FAILURE(Serve(false, german));
  ui::Recorder rec;
  const std::string err = Run();
  EXPECT_TRUE(rec.Boxes().empty());
  EXPECT_EQ(host.end_status, fmkeep::kExitDoneInPart);
  EXPECT_EQ(host.app.ExitStatus(), fmkeep::kExitDoneInPart);
  EXPECT_EQ(Deleted(), static_cast<std::uint32_t>(kOldMessages - 2));
  // The subjects of the refused messages are not empty and stay; the others went.
  if (german)
    EXPECT_EQ(err,
              "ZEL Forumkeeper: Wartungslauf nur zum Teil erledigt: 0 Themen umbenannt, 0 "
              "Nachrichten verschoben, 10 Nachrichten und 10 leere Themen gel\xC3\xB6scht, in 2 "
              "Konferenzen; von Grail abgelehnt: 2 Befehle\n");
  else
    EXPECT_EQ(err,
              "ZEL Forumkeeper: maintenance run done in part: 0 subjects renamed, 0 messages "
              "moved, 10 messages and 10 empty subjects deleted, in 2 conferences; Grail "
              "refused 2 commands\n");
}

INSTANTIATE_TEST_SUITE_P(Languages, DoneInPart, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "German" : "English");
                         });

TEST_F(LostLinkTest, ARunWithoutRefusalsIsDoneWithStatusZero) {
  ASSERT_NO_FATAL_FAILURE(Serve(false, true));
  ui::Recorder rec;
  const std::string err = Run();
  EXPECT_EQ(host.app.ExitStatus(), fmkeep::kExitDone);
  EXPECT_EQ(Deleted(), static_cast<std::uint32_t>(kOldMessages));
  EXPECT_EQ(err,
            "ZEL Forumkeeper: Wartungslauf erledigt: 0 Themen umbenannt, 0 Nachrichten "
            "verschoben, 12 Nachrichten und 12 leere Themen gel\xC3\xB6scht, in 2 Konferenzen "
            "(Grail lehnte 0 dieser Befehle ab)\n");
}

}  // namespace
}  // namespace runstest
