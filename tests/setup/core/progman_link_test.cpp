// The link to Program Manager over the real DDE layer, against a scripted PROGMAN service:
// the group list, the commands after the copy, and the installer going on without it.
#include "setup/core/progman_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "platform/msgbox/message_box_flags.h"
#include "setup/core/install_run.h"
#include "setup/core/setup_texts.h"
#include "tests/setup/core/scripted_progman.h"
#include "tests/setup/core/setup_fixture.h"

namespace setuptest {
namespace {

namespace ui = platform::ui;

// The reply is split at CR LF, and the first empty line ends the list, even when it is the first
// line of all.
TEST(GroupList, RepliesAreCutAtTheFirstEmptyLine) {
  // A last name without CR LF still counts, a lone LF stays inside its name, and 300 letters are
  // cut to 255. The case with the NUL gives its length, 13 (4 + 2 + 1 + 4 + 2), because a plain
  // literal would end at the NUL and never bring Junk to the parser.
  const struct {
    std::string reply;
    std::vector<std::string> groups;
  } cases[] = {
      {"Main\r\nAccessories\r\n", {"Main", "Accessories"}},
      {"Main\r\n\r\nGames\r\n", {"Main"}},
      {"\r\nMain\r\n", {}},
      {"", {}},
      {"Main\r\nStartup", {"Main", "Startup"}},
      {std::string("Main\r\n\0Junk\r\n", 13), {"Main"}},
      {"A\nB\r\n", {"A\nB"}},
      {std::string(300, 'g') + "\r\n", {std::string(255, 'g')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(setup::ParseGroupList(c.reply), c.groups);
  }
}

// Each command is one bracketed call followed by CR LF. Names go in bare unless their characters
// would be read as part of the command's own syntax.
TEST(GroupList, CommandTexts) {
  EXPECT_EQ(setup::CreateGroupCommand("ZEL Forumkeeper"), "[CreateGroup(ZEL Forumkeeper)]\r\n");
  EXPECT_EQ(setup::ShowGroupCommand("ZEL Forumkeeper"), "[ShowGroup(ZEL Forumkeeper,1)]\r\n");
  EXPECT_EQ(setup::AddItemCommand("C:\\ZEL\\fmkeep", "Forumkeeper"),
            "[AddItem(C:\\ZEL\\fmkeep,Forumkeeper)]\r\n");
  // A name that would break the command goes in quotes.
  EXPECT_EQ(setup::CreateGroupCommand("Tools, (old)"), "[CreateGroup(\"Tools, (old)\")]\r\n");
  // The comma forces quotes around the name, and the quotes inside it are dropped so that they
  // can't end it early: say "hi", then becomes "say hi, then". The path before it stays bare.
  EXPECT_EQ(setup::AddItemCommand("C:\\A\\B", "say \"hi\", then"),
            "[AddItem(C:\\A\\B,\"say hi, then\")]\r\n");
}

// Catches what a link reports instead of showing a box. Each report adds one entry to all three
// vectors, so the same index in each belongs to the same report, and a vector with one entry
// proves a single report.
class ProgmanLinkTest : public SetupTest {
 public:
  // The function holds this fixture by pointer, so a link that uses it must not outlive the test
  // object. Links are locals of the test bodies, which keeps that order.
  setup::TReportFn Reporter() {
    return [this](unsigned beep, const std::string& text, unsigned flags) {
      beeps.push_back(beep);
      texts.push_back(text);
      box_flags.push_back(flags);
    };
  }
  // Serves events until DONE holds (a bounded wait, never asserted on its time).
  template <class F>
  bool Until(F done) {
    QDeadlineTimer deadline(20000);
    // Replies and disconnects are seen only while events are served, so a plain sleep would never
    // see them. The final done() decides the result, so a condition that comes true in the last
    // round still counts even if the deadline has passed.
    while (!done() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
  }

  std::vector<unsigned> beeps, box_flags;
  std::vector<std::string> texts;
};

TEST_F(ProgmanLinkTest, WithoutProgramManagerItSaysSoAndSendsNothing) {
  // The second argument picks the language of the reports: false gives the English texts, true the
  // German ones. No scripted service is started here, so Open has nobody to talk to.
  setup::TProgmanLink link(Reporter(), false);
  EXPECT_FALSE(link.Open());
  EXPECT_FALSE(link.LinkUp());
  EXPECT_EQ(texts, (std::vector<std::string>{"Can't start DDE-Conversation!"}));
  EXPECT_EQ(beeps, (std::vector<unsigned>{ui::MB_ICONEXCLAMATION}));
  EXPECT_EQ(box_flags, (std::vector<unsigned>{ui::MB_OK | ui::MB_ICONEXCLAMATION}));
  setup::FileEntry e;
  // A marked item is offered on purpose: the 0 below then comes from the missing link and not from
  // a list without work.
  e.GroupItem = true;
  e.DestName = "FMKEEP";
  EXPECT_EQ(link.SendGroupCommands(
                "ZEL", {e},
                [](const setup::FileEntry&) { return std::optional<std::string>("C:\\ZEL"); }),
            0);
  EXPECT_TRUE(link.Groups().empty());
}

TEST_F(ProgmanLinkTest, TheGroupListArrivesWhileTheInstallerGoesOn) {
  ScriptedProgman progman;
  // The empty line before Lost ends the list, so this name must not show up in Groups.
  progman.groups_reply = "Main\r\nZEL Forumkeeper\r\n\r\nLost\r\n";
  // The service has to be registered before the link opens; without one, Open fails.
  ASSERT_TRUE(progman.Start());
  setup::TProgmanLink link(Reporter(), false);
  ASSERT_TRUE(link.Open());
  EXPECT_TRUE(link.LinkUp());
  EXPECT_FALSE(link.GroupsArrived());  // the request does not wait
  ASSERT_TRUE(Until([&] { return link.GroupsArrived(); }));
  EXPECT_EQ(link.Groups(), (std::vector<std::string>{"Main", "ZEL Forumkeeper"}));
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(progman.requests, 1);
}

TEST_F(ProgmanLinkTest, ARefusedRequestIsReportedWithoutAnIcon) {
  ScriptedProgman progman;
  // No value means that the request is refused. The default, an empty string, would be a proper
  // answer that holds no groups, and so a different case.
  progman.groups_reply.reset();
  ASSERT_TRUE(progman.Start());
  setup::TProgmanLink link(Reporter(), true);
  ASSERT_TRUE(link.Open());
  // GroupsArrived also turns true on a refusal. It says that the request is finished, not that
  // there are names, so code that waits on it can't hang here.
  ASSERT_TRUE(Until([&] { return link.GroupsArrived(); }));
  EXPECT_EQ(texts, (std::vector<std::string>{"Keine Gruppen empfangen!"}));
  EXPECT_EQ(beeps, (std::vector<unsigned>{ui::MB_ICONEXCLAMATION}));
  // The beep has the exclamation sound while the box has the plain OK flag alone, so the two
  // values are checked apart.
  EXPECT_EQ(box_flags, (std::vector<unsigned>{ui::MB_OK}));
  EXPECT_TRUE(link.Groups().empty());
  // A refused list does not end the conversation; commands can still be sent over it.
  EXPECT_TRUE(link.LinkUp());
}

// One link at a time can own the DDE callback. The second fails to open and is destroyed at the
// end of the inner block while the first still waits for its reply, so this also covers that the
// destructor of a failed link leaves the owner's callback alone.
TEST_F(ProgmanLinkTest, ASecondLinkAtTheSameTimeHasNoCallback) {
  ScriptedProgman progman;
  progman.groups_reply = "Main\r\n";
  ASSERT_TRUE(progman.Start());
  setup::TProgmanLink first(Reporter(), false);
  ASSERT_TRUE(first.Open());
  {
    setup::TProgmanLink second(Reporter(), true);
    EXPECT_FALSE(second.Open());
    EXPECT_FALSE(second.LinkUp());
    EXPECT_EQ(texts, (std::vector<std::string>{"DDE-Funktion kann nicht erstellt werden!"}));
    EXPECT_EQ(beeps, (std::vector<unsigned>{ui::MB_ICONEXCLAMATION}));
    EXPECT_EQ(box_flags, (std::vector<unsigned>{ui::MB_OK | ui::MB_ICONEXCLAMATION}));
  }
  // The first keeps its callback: its reply still arrives.
  ASSERT_TRUE(Until([&] { return first.GroupsArrived(); }));
  EXPECT_EQ(first.Groups(), (std::vector<std::string>{"Main"}));
  // The second link reported in German; the English wording is looked up directly, without another
  // failing link.
  EXPECT_EQ(setup::SetupText(setup::TSetupText::kDdeFunction, false), "Can't create DDE-Function!");
}

TEST_F(ProgmanLinkTest, ThreeFilesOneMarkedGiveExactlyThreeCommands) {
  ScriptedProgman progman;
  progman.groups_reply = "ZEL Forumkeeper\r\n";
  ASSERT_TRUE(progman.Start());
  setup::TProgmanLink link(Reporter(), false);
  ASSERT_TRUE(link.Open());
  ASSERT_TRUE(Until([&] { return link.GroupsArrived(); }));

  setup::SetupScript s;
  s.DestPath = "C:\\ZEL";
  // The last of the two flags is GroupItem, so only fmkeep is marked. Its place code '0' stands
  // for DestPath itself, which gives C:\ZEL\fmkeep in the command.
  s.Files = {{"A_", "A.TXT", "A", '0', false, false, ""},
             {"fmkee_", "fmkeep", "Forumkeeper", '0', false, true, ""},
             {"C_", "C.TXT", "C", '0', false, false, ""}};
  const setup::TSetupPaths paths = Paths();
  int pumps = 0;
  // Two commands prepare the group and one follows for each marked file: 2 + 1 = 3. The unmarked
  // files add nothing, and the pump runs once for each command, not once for each file.
  const int sent = link.SendGroupCommands(
      "ZEL Forumkeeper", s.Files,
      [&](const setup::FileEntry& e) { return setup::TargetDirectory(e, s, paths); },
      [&pumps] { ++pumps; });
  EXPECT_EQ(sent, 3);
  EXPECT_EQ(pumps, 3);
  ASSERT_TRUE(Until([&] { return progman.executes.size() >= 3; }));
  // The group exists already: it is created all the same.
  EXPECT_EQ(progman.executes,
            (std::vector<std::string>{"[CreateGroup(ZEL Forumkeeper)]\r\n",
                                      "[ShowGroup(ZEL Forumkeeper,1)]\r\n",
                                      "[AddItem(C:\\ZEL\\fmkeep,Forumkeeper)]\r\n"}));
}

TEST_F(ProgmanLinkTest, ARefusedCommandIsNotCountedAsSent) {
  ScriptedProgman progman;
  // The service refuses only the item command but still records it. That is why the return value
  // is 2 while executes grows to 3.
  progman.refuse = "[AddItem(";
  ASSERT_TRUE(progman.Start());
  setup::TProgmanLink link(Reporter(), false);
  ASSERT_TRUE(link.Open());
  setup::SetupScript s;
  s.DestPath = "C:\\ZEL";
  s.Files = {{"fmkee_", "fmkeep", "Forumkeeper", '0', false, true, ""}};
  const setup::TSetupPaths paths = Paths();
  EXPECT_EQ(link.SendGroupCommands(
                "ZEL", s.Files,
                [&](const setup::FileEntry& e) { return setup::TargetDirectory(e, s, paths); }),
            2);
  ASSERT_TRUE(Until([&] { return progman.executes.size() >= 3; }));
}

TEST_F(ProgmanLinkTest, AnItemInTheWindowsDirectory) {
  ScriptedProgman progman;
  ASSERT_TRUE(progman.Start());
  setup::TProgmanLink link(Reporter(), false);
  ASSERT_TRUE(link.Open());
  setup::SetupScript s;
  // DestPath stays empty in this script; the code 'W' alone leads to the Windows directory.
  s.Files = {{"ED.EX_", "ED.EXE", "Editor", 'W', false, true, ""}};
  const setup::TSetupPaths paths = Paths();
  link.SendGroupCommands("Tools", s.Files, [&](const setup::FileEntry& e) {
    return setup::TargetDirectory(e, s, paths);
  });
  ASSERT_TRUE(Until([&] { return progman.executes.size() >= 3; }));
  // Index 2 is the item, as the two group commands come first.
  EXPECT_EQ(progman.executes.at(2), "[AddItem(C:\\WINDOWS\\ED.EXE,Editor)]\r\n");
}

TEST_F(ProgmanLinkTest, AProgramManagerThatEndsTakesTheLinkDown) {
  ScriptedProgman progman;
  ASSERT_TRUE(progman.Start());
  setup::TProgmanLink link(Reporter(), false);
  ASSERT_TRUE(link.Open());
  progman.DisconnectAll();
  // The link learns of the end through the event loop, so LinkUp may still be true right after
  // DisconnectAll.
  ASSERT_TRUE(Until([&] { return !link.LinkUp(); }));
  // With the link down, not even the two group commands count as sent.
  EXPECT_EQ(link.SendGroupCommands(
                "ZEL", {}, [](const setup::FileEntry&) { return std::optional<std::string>(); }),
            0);
}

}  // namespace
}  // namespace setuptest
