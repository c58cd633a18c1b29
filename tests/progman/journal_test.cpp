// progman's state as a state file and its journal, on real files in process: what a start
// loads is what the shell held, through the journal, after the two were joined, and after a
// crash that cut the journal's last line or fell between the two writes of a join.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "progman/desktop_entry.h"
#include "progman/groups.h"
#include "progman/menu_files.h"
#include "progman/shell.h"
#include "tests/support/temp_home.h"

namespace progmantest {
namespace {

namespace fs = std::filesystem;
using progman::GroupList;

std::string Dump(const GroupList& list) {
  std::string out;
  for (const progman::Group& g : list.groups) {
    out += g.id + "=" + g.name + "\n";
    for (const progman::Item& i : g.items)
      out += "  " + i.id + "=" + i.title + "|" + i.command_line + "\n";
  }
  return out;
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dirs_ = progman::MenuDirs{home_.path() / "applications", home_.path() / "directories",
                              home_.path() / "menus", home_.path() / "state"};
  }
  GroupList Load() {
    std::string error;
    std::optional<GroupList> list = progman::LoadState(dirs_, &error);
    EXPECT_TRUE(list) << error;
    return list.value_or(GroupList{});
  }
  progman::Shell MakeShell() {
    return progman::Shell(dirs_, Load(), home_.path(),
                          [this](const std::string& line) { log_ += line + "\n"; });
  }

  zeltest::TempHome home_;
  progman::MenuDirs dirs_;
  std::string log_;
};

TEST_F(JournalTest, ExecutesGoToTheJournalAndAStartLoadsThemAll) {
  std::string held;
  {
    progman::Shell shell = MakeShell();
    ASSERT_TRUE(shell.Execute(1, "[CreateGroup(Tools)]")) << log_;
    const std::string state = zeltest::ReadFile(progman::StateFile(dirs_));
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(shell.Execute(
          1, "[AddItem(C:\\T" + std::to_string(i) + ".EXE,Tool " + std::to_string(i % 15) + ")]"))
          << log_;
    }
    ASSERT_TRUE(shell.Execute(2, "[CreateGroup(tools)][CreateGroup(Games)][AddItem(C:\\G.EXE)]"));
    // Only the journal grew: the state file was written by the first change alone.
    EXPECT_EQ(zeltest::ReadFile(progman::StateFile(dirs_)), state);
    held = Dump(shell.groups());
  }
  EXPECT_EQ(Dump(Load()), held);
  EXPECT_NE(held.find("tool-4=Tool 4|C:\\T19.EXE"), std::string::npos) << held;  // replaced
  EXPECT_NE(held.find("tools=Tools"), std::string::npos) << held;  // the first spelling stays
}

TEST_F(JournalTest, AJournalThatOutgrowsTheStateIsJoinedIntoIt) {
  const std::string title(200, 't');
  progman::Shell shell = MakeShell();
  ASSERT_TRUE(shell.Execute(1, "[CreateGroup(G)]"));
  std::uintmax_t largest = 0;
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(shell.Execute(1, "[AddItem(C:\\P.EXE," + title + std::to_string(i) + ")]"));
    largest = std::max(largest, fs::file_size(progman::StateLog(dirs_)));
  }
  // Joined on the way: the journal never held much more than the state file beside it.
  EXPECT_LT(largest, fs::file_size(progman::StateFile(dirs_)) + 64 * 1024 + 1024);
  EXPECT_LT(fs::file_size(progman::StateLog(dirs_)), fs::file_size(progman::StateFile(dirs_)));
  EXPECT_EQ(Dump(Load()), Dump(shell.groups()));
  EXPECT_EQ(Load().groups.at(0).items.size(), 400u);
}

TEST_F(JournalTest, ACutLastLineAndAStaleJournalAreLeftOut) {
  std::string before_last;
  {
    progman::Shell shell = MakeShell();
    ASSERT_TRUE(shell.Execute(1, "[CreateGroup(G)][AddItem(C:\\A.EXE,A)]"));
    before_last = Dump(shell.groups());
    ASSERT_TRUE(shell.Execute(1, "[AddItem(C:\\B.EXE,B)]"));
  }
  const fs::path log = progman::StateLog(dirs_);
  const std::string journal = zeltest::ReadFile(log);
  // A crash in the middle of the last line: that execute was never answered.
  ASSERT_TRUE(zeltest::WriteFile(log, journal.substr(0, journal.size() - 5)));
  EXPECT_EQ(Dump(Load()), before_last);
  // A crash between writing the state file whole and starting its journal: the journal left
  // names the generation before, and what it says is in the state file already.
  {
    progman::Shell shell = MakeShell();
    ASSERT_TRUE(shell.Execute(1, "[ShowGroup(G,1)][AddItem(C:\\C.EXE,C)]"));  // written whole
  }
  const std::string state = Dump(Load());
  ASSERT_TRUE(zeltest::WriteFile(log, journal));  // the old journal, of the generation before
  EXPECT_EQ(Dump(Load()), state);
}

// An execute is applied to the shell's groups in place: one refused half-way or whose files
// cannot be written leaves them (a replaced command line, new items, a new group) as they
// were, and the next menu names the group's items and no other.
TEST_F(JournalTest, ARefusedOrFailedExecuteIsTakenBackWhole) {
  progman::Shell shell = MakeShell();
  ASSERT_TRUE(shell.Execute(1, "[CreateGroup(G)][AddItem(C:\\A.EXE,A)][AddItem(C:\\B.EXE,B)]"));
  const std::string held = Dump(shell.groups());
  EXPECT_FALSE(shell.Execute(1, "[AddItem(C:\\A2.EXE,a)][AddItem(C:\\C.EXE,C)][ShowGroup(No,1)]"));
  EXPECT_EQ(Dump(shell.groups()), held);
  // The merged-menu directory is a file: the menu cannot be written.
  fs::remove_all(dirs_.menus);
  ASSERT_TRUE(zeltest::WriteFile(dirs_.menus, "in the way"));
  EXPECT_FALSE(shell.Execute(
      1, "[AddItem(C:\\A2.EXE,a)][AddItem(C:\\C.EXE,C)][CreateGroup(H)][AddItem(C:\\H.EXE,H)]"));
  EXPECT_EQ(Dump(shell.groups()), held);
  EXPECT_EQ(Dump(Load()), held);
  fs::remove(dirs_.menus);
  ASSERT_TRUE(shell.Execute(1, "[AddItem(C:\\D.EXE,D)]")) << log_;
  const progman::Group* g = shell.groups().Find("G");
  ASSERT_TRUE(g);
  ASSERT_EQ(g->items.size(), 3u);
  const std::string menu = zeltest::ReadFile(dirs_.menus / progman::MenuFileName(*g));
  EXPECT_EQ(menu, progman::MenuFile(*g));
  EXPECT_NE(menu.find("zel-progman-g_d.desktop"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("zel-progman-g_c.desktop"), std::string::npos) << menu;
  EXPECT_EQ(Dump(Load()), Dump(shell.groups()));
  EXPECT_NE(Dump(Load()).find("a=A|C:\\A.EXE"), std::string::npos);
}

TEST_F(JournalTest, ADamagedJournalLineStopsTheLoad) {
  {
    progman::Shell shell = MakeShell();
    ASSERT_TRUE(shell.Execute(1, "[CreateGroup(G)][AddItem(C:\\A.EXE,A)]"));
  }
  const fs::path log = progman::StateLog(dirs_);
  const std::string head = zeltest::ReadFile(log);
  for (
      const std::string& line :
      {std::string("{not json\n"),
       std::string(R"({"groups":[{"id":"../x","name":"X"}],"items":[]})") + "\n",
       std::string(
           R"({"groups":[],"items":[{"group":"nope","id":"a","title":"A","commandLine":"C:\\A"}]})") +
           "\n"}) {
    ASSERT_TRUE(zeltest::WriteFile(log, head + line));
    std::string error;
    EXPECT_FALSE(progman::LoadState(dirs_, &error)) << line;
    EXPECT_NE(error.find("groups.log is damaged"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace progmantest
