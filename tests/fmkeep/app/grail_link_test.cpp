#include "fmkeep/app/grail_link.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fmkeep/model/exit_status.h"
#include "platform/msgbox/message_box_flags.h"
#include "tests/fmkeep/app/app_fixture.h"

namespace fmkeeptest {
namespace {

using fmkeep::LinkAwaitLocal;
using fmkeep::LinkAwaitNetwork;
using fmkeep::LinkReady;
using platform::ui::Recorder;
namespace ui = platform::ui;

constexpr char kDirs[] = "C:\\BBS\\;C:\\BBS\\FILES";

class GrailLinkTest : public AppTest {
 protected:
  bool Open(const std::string& server, const std::string& password = {}) {
    std::string secret = password;
    return Link().OpenLink(server, secret);
  }
  // The start request and its reply.
  bool Start() {
    Link().GrailStartRequest();
    return Pump([&] { return hooks_.continued > 0; });
  }
  void EndingCase(bool network, bool after_reply, const std::string& text);
  // Scripts the OK of the box expected next.
  void WillShow(const std::string& text) { recorder_.Answer(ui::IDOK, text); }
  // The one box shown: its text, with a beep of its icon's kind just before it.
  void ExpectOneBox(const std::string& text, unsigned icon) {
    const auto boxes = recorder_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].caption, "ZEL Forumkeeper");
    EXPECT_EQ(boxes[0].flags, ui::MB_OK | icon);
    ASSERT_EQ(recorder_.Beeps().size(), 1u);
    EXPECT_EQ(recorder_.Beeps()[0].beep, icon);
    EXPECT_EQ(recorder_.Sequence(),
              (std::vector<Recorder::Kind>{Recorder::Kind::kBeep, Recorder::Kind::kBox}));
    EXPECT_TRUE(app_->QuitRequested());
    EXPECT_EQ(app_->ExitStatus(), fmkeep::kExitFailure);
  }
};

TEST_F(GrailLinkTest, LocalStartReplyBecomesScreenDirs) {
  ASSERT_NO_FATAL_FAILURE(MakeBase(kDirs));
  ASSERT_NO_FATAL_FAILURE(StartGrail());
  ASSERT_TRUE(Open(""));
  EXPECT_EQ(Link().LinkState(), LinkAwaitLocal);
  EXPECT_NE(Link().ItemHandle(), 0u);
  ASSERT_TRUE(Start()) << server_.Log();
  EXPECT_EQ(hooks_.continued, 1);
  EXPECT_EQ(app_->Program().ScreenDirs, kDirs);
  EXPECT_EQ(Link().LinkState(), LinkReady);
  EXPECT_TRUE(recorder_.Events().empty());
  EXPECT_FALSE(app_->QuitRequested());
  // No password given: no password command reached Grail.
  EXPECT_EQ(server_.Log().find("password"), std::string::npos) << server_.Log();
}

TEST_F(GrailLinkTest, NetworkStartThroughTheShareWithPasswordFirst) {
  ASSERT_NO_FATAL_FAILURE(MakeBase(kDirs, "Geheim42"));
  ASSERT_NO_FATAL_FAILURE(StartGrail(/*network=*/true));
  std::string password = "Geheim42";
  ASSERT_TRUE(Link().OpenLink("LOCALHOST", password));
  EXPECT_TRUE(password.empty());  // wiped once sent
  EXPECT_EQ(Link().LinkState(), LinkAwaitNetwork);
  // Grail admits nothing before the password: the reply proves the command came first.
  ASSERT_TRUE(Start()) << server_.Log();
  EXPECT_EQ(app_->Program().ScreenDirs, kDirs);
  EXPECT_TRUE(recorder_.Events().empty());
  const std::string log = server_.Log();
  EXPECT_NE(log.find("accepted"), std::string::npos) << log;
  EXPECT_EQ(log.find("Geheim42"), std::string::npos) << log;
}

TEST_F(GrailLinkTest, RequestsExecutesAndPokesOnTheConversation) {
  ASSERT_NO_FATAL_FAILURE(MakeBase(kDirs));
  ASSERT_NO_FATAL_FAILURE(Grail({"add-conference", "Allgemeines"}));
  ASSERT_NO_FATAL_FAILURE(StartGrail());
  ASSERT_TRUE(Open(""));
  const platform::HSZ start_item = Link().ItemHandle();

  const fmkeep::TGrailReply conferences = Link().GrailRequest(fmkeep::kConferenceItem);
  ASSERT_TRUE(conferences.Ok());
  ASSERT_EQ(conferences.Data.size(), 4u + 65u);
  std::uint32_t count = 0;
  std::memcpy(&count, conferences.Data.data(), 4);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(std::string(conferences.Data.data() + 8), "Allgemeines");
  // The conference list's item handle stays as ItemHandle.
  EXPECT_NE(Link().ItemHandle(), start_item);
  EXPECT_NE(Link().ItemHandle(), 0u);

  // Refusals say so, and leave the link as it was.
  using fmkeep::TGrailFailure;
  EXPECT_EQ(Link().GrailRequest("no such item").Failure, TGrailFailure::kRefused);
  EXPECT_EQ(Link().GrailRequest("subject all id==999").Failure, TGrailFailure::kRefused);
  EXPECT_EQ(Link().GrailExecute("[delete(subject,999)]").Failure, TGrailFailure::kRefused);
  EXPECT_EQ(Link().GrailPoke("subject", "too short").Failure, TGrailFailure::kRefused);
  EXPECT_TRUE(recorder_.Events().empty());
  EXPECT_TRUE(Link().GrailRequest(fmkeep::kConferenceItem).Ok());

  Link().DisconnectGrail();
  EXPECT_EQ(Link().GrailConv(), 0u);
  EXPECT_EQ(Link().ItemHandle(), 0u);
  EXPECT_EQ(Link().GrailRequest(fmkeep::kConferenceItem).Failure, TGrailFailure::kNoLink);
  EXPECT_EQ(Link().GrailExecute("[delete(message,1)]").Failure, TGrailFailure::kNoLink);
  EXPECT_EQ(Link().GrailPoke("subject", "x").Failure, TGrailFailure::kNoLink);
}

TEST_F(GrailLinkTest, GrailMissing) {
  WillShow("Grail must be running!");
  ASSERT_FALSE(Open(""));
  ExpectOneBox("Grail must be running!", ui::MB_ICONSTOP);
  EXPECT_EQ(hooks_.continued, 0);
}

TEST_F(GrailLinkTest, GrailMissingInGerman) {
  app_->Program().UseGerman = true;
  WillShow("Grail muss laufen!");
  ASSERT_FALSE(Open("NOSUCHHOST.INVALID"));
  ExpectOneBox("Grail muss laufen!", ui::MB_ICONSTOP);
}

TEST_F(GrailLinkTest, StartRequestRefusedForWantOfAPassword) {
  ASSERT_NO_FATAL_FAILURE(MakeBase(kDirs, "Geheim42"));
  ASSERT_NO_FATAL_FAILURE(StartGrail());
  ASSERT_TRUE(Open(""));
  WillShow("No Grail-Data received.");
  Link().GrailStartRequest();
  Pump([&] { return false; });
  ExpectOneBox("No Grail-Data received.\r\nPlease specify the Grail-Password!",
               ui::MB_ICONINFORMATION);
  EXPECT_EQ(hooks_.continued, 0);
  EXPECT_TRUE(app_->Program().ScreenDirs.empty());
}

TEST_F(GrailLinkTest, WrongPasswordIsRefusedToo) {
  ASSERT_NO_FATAL_FAILURE(MakeBase(kDirs, "Geheim42"));
  ASSERT_NO_FATAL_FAILURE(StartGrail());
  ASSERT_TRUE(Open("", "geheim42"));
  WillShow("No Grail-Data received.");
  Link().GrailStartRequest();
  Pump([&] { return false; });
  ExpectOneBox("No Grail-Data received.\r\nPlease specify the Grail-Password!",
               ui::MB_ICONINFORMATION);
  EXPECT_NE(server_.Log().find("refused"), std::string::npos) << server_.Log();
}

// Grail ends the conversation (SIGTERM: a disconnect notice) before the start reply, or while
// the program waits for commands. (Each case in its own process: the end of the program
// cannot be taken back.)
void GrailLinkTest::EndingCase(bool network, bool after_reply, const std::string& text) {
  ASSERT_NO_FATAL_FAILURE(MakeBase(kDirs));
  ASSERT_NO_FATAL_FAILURE(StartGrail(network));
  ASSERT_TRUE(Open(network ? "LOCALHOST" : ""));
  if (after_reply) {
    ASSERT_TRUE(Start());
  }
  WillShow(text);
  ASSERT_TRUE(server_.Stop());
  Pump([&] { return false; });
  ExpectOneBox(text, ui::MB_ICONSTOP);
  EXPECT_EQ(Link().GrailConv(), 0u);
  // From now on every transaction fails for want of a link, without a message.
  EXPECT_EQ(Link().GrailRequest(fmkeep::kConferenceItem).Failure, fmkeep::TGrailFailure::kNoLink);
  EXPECT_EQ(Link().GrailExecute("[delete(message,1)]").Failure, fmkeep::TGrailFailure::kNoLink);
  EXPECT_EQ(recorder_.Boxes().size(), 1u);
}

TEST_F(GrailLinkTest, GrailGoneDuringNetworkStartUp) {
  EndingCase(true, false, "Grail must be running!");
}
TEST_F(GrailLinkTest, GrailGoneDuringLocalStartUp) {
  EndingCase(false, false, "Grail was shut down !");
}
TEST_F(GrailLinkTest, GrailGoneWhileIdle) {
  EndingCase(false, true, "Grail was shut down !");
}
TEST_F(GrailLinkTest, GrailGoneWhileIdleOverTheNetwork) {
  EndingCase(true, true, "Grail was shut down !");
}

TEST_F(GrailLinkTest, ReplyInLinkReadyIsDropped) {
  ASSERT_NO_FATAL_FAILURE(MakeBase(kDirs));
  ASSERT_NO_FATAL_FAILURE(StartGrail());
  ASSERT_TRUE(Open(""));
  ASSERT_TRUE(Start());
  app_->Program().ScreenDirs = "kept";
  Link().GrailStartRequest();  // a second reply, not awaited
  // The synchronous request behind it is answered after it, so the reply has come by then.
  ASSERT_TRUE(Link().GrailRequest(fmkeep::kStartItem).Ok());
  PumpFor(300);
  EXPECT_EQ(app_->Program().ScreenDirs, "kept");
  EXPECT_EQ(hooks_.continued, 1);
  EXPECT_TRUE(recorder_.Events().empty());
  EXPECT_FALSE(app_->QuitRequested());
}

TEST_F(GrailLinkTest, LongStartReplyIsCutTo255) {
  const std::string dirs = "C:\\" + std::string(300, 'D');
  ASSERT_NO_FATAL_FAILURE(MakeBase(dirs));
  ASSERT_NO_FATAL_FAILURE(StartGrail());
  ASSERT_TRUE(Open(""));
  ASSERT_TRUE(Start());
  EXPECT_EQ(app_->Program().ScreenDirs, dirs.substr(0, 255));
}

}  // namespace
}  // namespace fmkeeptest

namespace fmkeeptest {
namespace {

TEST_F(AppTest, WindowShownOnlyWhenAUserIsThere) {
  QWidget frame;
  app_->SetMainWindow(&frame, &hooks_);
  char name[] = "fmkeep";
  char other[] = "/nothing";
  char* plain[] = {name, other, nullptr};
  app_->ReadCommandLine(2, plain);
  ASSERT_TRUE(app_->EvaluateCommandLine());
  EXPECT_TRUE(app_->ShowMainWindow());
  EXPECT_TRUE(frame.isVisible());
  EXPECT_FALSE(app_->QuitRequested());
  frame.hide();

  // EXECUTE given, but the reconciliation cleared AutoExecute: with a display the window
  // shows, so that the user checks the conferences. (Without one the program says why and
  // ends with status 2: tests/fmkeep/e2e runs the program so.)
  char execute[] = "/execute";
  char* unattended[] = {name, execute, nullptr};
  app_->ReadCommandLine(2, unattended);
  ASSERT_TRUE(app_->EvaluateCommandLine());
  EXPECT_TRUE(app_->Program().AutoExecute);
  app_->Program().AutoExecute = false;
  EXPECT_TRUE(app_->ShowMainWindow());
  EXPECT_TRUE(frame.isVisible());
  EXPECT_FALSE(app_->QuitRequested());
  EXPECT_EQ(app_->ExitStatus(), fmkeep::kExitDone);
}

TEST_F(AppTest, TheFirstFailureStatusIsKept) {
  app_->EndProgram(fmkeep::kExitUserNeeded);
  EXPECT_TRUE(app_->QuitRequested());
  // A later success does not hide it, and the first reason to end is the one reported.
  app_->EndProgram(fmkeep::kExitDone);
  EXPECT_EQ(app_->ExitStatus(), fmkeep::kExitUserNeeded);
  app_->EndProgram(fmkeep::kExitFailure);
  EXPECT_EQ(app_->ExitStatus(), fmkeep::kExitUserNeeded);
}

TEST_F(AppTest, OverlongPasswordEndsWithAMessage) {
  char name[] = "fmkeep";
  std::string arg = "password:" + std::string(fmkeep::kMaxPassword + 1, 'x');
  char* argv[] = {name, arg.data(), nullptr};
  app_->ReadCommandLine(2, argv);
  recorder_.Answer(platform::ui::IDOK, "password on the command line is too long");
  EXPECT_FALSE(app_->EvaluateCommandLine());
  EXPECT_TRUE(app_->CommandLine().Password.empty());
  EXPECT_EQ(app_->ExitStatus(), fmkeep::kExitFailure);
  EXPECT_EQ(recorder_.Beeps().size(), 1u);
}

}  // namespace
}  // namespace fmkeeptest
