// progman as a process: the "Groups" reply, persistence across a restart, the end on SIGTERM,
// a damaged state file, a second instance, failed writes, remove-group.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_runtime.h"
#include "tests/progman/progman_fixture.h"

namespace progmantest {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

class ProgmanServeTest : public ProgmanTest {};

TEST_F(ProgmanServeTest, GroupsReplyLayoutAndPersistence) {
  StartProgman();
  {
    ProgmanClient c;
    Connect(c);
    // The s suffix keeps the zero byte; as a plain C string, "\0" would be read as empty.
    EXPECT_EQ(c.Request(), "\0"s);  // no groups yet: an empty list, not "no data"
    ASSERT_TRUE(c.Execute("[CreateGroup(ZEL Forumkeeper)]\r\n")) << Log();
    ASSERT_TRUE(c.Execute("[CreateGroup(Zubeh\xF6r)]\r\n")) << Log();
    ASSERT_TRUE(c.Execute("[CreateGroup(zel forumkeeper)]\r\n")) << Log();  // the same group
    EXPECT_EQ(c.Request(), "ZEL Forumkeeper\r\nZubeh\xF6r\r\n\0"s);
    // The item name is matched without regard to case as well. The third CreateGroup neither added
    // a line nor changed the first spelling.
    EXPECT_EQ(c.Request("groups"), "ZEL Forumkeeper\r\nZubeh\xF6r\r\n\0"s);
  }
  ASSERT_TRUE(progman_.Stop()) << Log();
  StartProgman();
  ProgmanClient c;
  Connect(c);
  EXPECT_EQ(c.Request(), "ZEL Forumkeeper\r\nZubeh\xF6r\r\n\0"s);
  // The current group belongs to a conversation: a new one has none.
  EXPECT_FALSE(c.Execute("[AddItem(C:\\ZEL\\FMKEEP.EXE,ZEL Forumkeeper)]"));
  // ShowGroup makes the named group current for this conversation, so the AddItem refused just
  // above is now accepted.
  ASSERT_TRUE(c.Execute("[ShowGroup(ZEL Forumkeeper,1)]")) << Log();
  ASSERT_TRUE(c.Execute("[AddItem(C:\\ZEL\\FMKEEP.EXE,ZEL Forumkeeper)]")) << Log();
  EXPECT_TRUE(std::filesystem::exists(Applications() /
                                      "zel-progman-zel-forumkeeper_zel-forumkeeper.desktop"));
}

// Clients that ask and go before the answer (an installer killed at that moment): progman ends
// their conversations and frees their places, so after more of them than one peer may hold
// at once, the next installer is served.
TEST_F(ProgmanServeTest, ClientsGoneBeforeTheirAnswerLeaveNoConversationBehind) {
  StartProgman();
  namespace wire = platform::dde::wire;
  std::string error;
  // The test speaks the wire format on a bare socket, because it has to send a request and close
  // without reading the answer, which ProgmanClient::Request does not do.
  const auto path = platform::dde::LocalSocketPath("PROGMAN", false, &error);
  ASSERT_TRUE(path) << error;
  const std::string hello = wire::Encode(wire::MakeConnect("PROGMAN", "PROGMAN"));
  const std::string ack = wire::Encode(wire::MakeConnectAck());
  const std::string request = wire::Encode(wire::MakeRequest(1, "Groups", "CF_TEXT"));
  // Four rounds of 30 conversations, more than one peer may hold at once: each says hello
  // and is answered; then, while progman is stopped, each sends its request and closes, so
  // that progman's answers meet closed sockets.
  for (int round = 0; round < 4; ++round) {
    std::vector<int> fds;
    for (int i = 0; i < 30; ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      fds.push_back(fd);
      // With this limit a progman that has no place left fails the recv below after 10 seconds
      // instead of hanging the test.
      timeval tv{10, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      // The address was zeroed and one byte less than its size is copied, so the path stays
      // terminated.
      std::strncpy(addr.sun_path, path->c_str(), sizeof addr.sun_path - 1);
      ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      // MSG_NOSIGNAL turns a write to a closed socket into an error return; SIGPIPE would end the
      // whole test program.
      ASSERT_EQ(::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(hello.size()));
      std::string got(ack.size(), '\0');
      // A stream may deliver the acknowledgement in pieces, so MSG_WAITALL waits for its full
      // size. If conversations of earlier rounds kept their places, a later round would get no
      // acknowledgement here.
      ASSERT_EQ(::recv(fd, got.data(), got.size(), MSG_WAITALL), static_cast<ssize_t>(got.size()))
          << "round " << round << ", conversation " << i << "\n"
          << Log();
      ASSERT_EQ(got, ack) << "round " << round << ", conversation " << i << "\n" << Log();
    }
    // While stopped, progman can read nothing, so request and close both wait in the socket when
    // it continues. Left running, it could answer some clients before they close.
    ASSERT_EQ(::kill(progman_.Pid(), SIGSTOP), 0);
    for (int fd : fds) {
      EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(request.size()));
      ::close(fd);
    }
    ASSERT_EQ(::kill(progman_.Pid(), SIGCONT), 0);
  }
  ProgmanClient c;
  bool connected = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // After SIGCONT progman still has the last 30 requests and closes to work through, so a first
  // refusal is no failure yet; Connect is tried again for up to 10 seconds.
  while (!(connected = c.Connect()) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(connected) << Log();
  ASSERT_TRUE(c.Execute("[CreateGroup(ZEL Forumkeeper)]")) << Log();
  EXPECT_EQ(c.Request(), "ZEL Forumkeeper\r\n\0"s) << Log();
}

TEST_F(ProgmanServeTest, OtherRequestsRefused) {
  StartProgman();
  ProgmanClient c;
  Connect(c);
  // Each case departs from the accepted request in one point: the format, the item, then an empty
  // item. All must give nullopt, not the single zero byte of an empty list.
  EXPECT_FALSE(c.Request("Groups", "Grail"));
  EXPECT_FALSE(c.Request("ZEL Forumkeeper"));
  EXPECT_FALSE(c.Request(""));
  ProgmanClient other;
  // A wrong topic is refused one step earlier: the service exists, but no conversation comes
  // about.
  EXPECT_FALSE(other.Connect("OTHER"));
  EXPECT_NE(Log().find("request for \"ZEL Forumkeeper\" in format \"CF_TEXT\" refused"),
            std::string::npos)
      << Log();
}

TEST_F(ProgmanServeTest, SigtermEndsConversationsAndExitsWithZero) {
  StartProgman();
  ProgmanClient a, b;
  Connect(a);
  Connect(b);
  ::kill(progman_.Pid(), SIGTERM);
  EXPECT_TRUE(a.WaitForDisconnect(10000));
  // Events processed while waiting for the first client may already have set this one's flag; the
  // wait then returns at once.
  EXPECT_TRUE(b.WaitForDisconnect(10000));
  // The signal was sent above, so progman may be gone before Stop is called. A clean stop passes,
  // and so does a process that no longer runs.
  EXPECT_TRUE(progman_.Stop() || !progman_.Running());
  EXPECT_NE(Log().find("progman: stopped"), std::string::npos) << Log();
}

TEST_F(ProgmanServeTest, DamagedStateFileStopsTheStartAndStaysAsItWas) {
  // Only the first case is not JSON. The others parse, and each breaks one rule of the state: the
  // version is 1, group and item ids hold no path parts, names differ by more than case ("A" and
  // "a" clash), and names and titles hold no control characters.
  const std::string cases[] = {
      "{not json",
      R"({"format":"zel-progman-groups","version":2,"groups":[]})",
      R"({"format":"zel-progman-groups","version":1,"groups":[{"name":"A","id":"../../x","items":[]}]})",
      R"({"format":"zel-progman-groups","version":1,"groups":[{"name":"A","id":"a","items":[{"title":"T","commandLine":"C:\\T","id":"t/../../u"}]}]})",
      R"({"format":"zel-progman-groups","version":1,"groups":[{"name":"A","id":"a","items":[]},{"name":"a","id":"b","items":[]}]})",
      R"({"format":"zel-progman-groups","version":1,"groups":[{"name":"A\nB","id":"a","items":[]}]})",
      R"({"format":"zel-progman-groups","version":1,"groups":[{"name":"A","id":"a","items":[{"title":"T\u0001","commandLine":"C:\\T","id":"t"}]}]})",
  };
  for (const std::string& bytes : cases) {
    ASSERT_TRUE(zeltest::WriteFile(StateFile(), bytes));
    EXPECT_FALSE(progman_.Start(log_)) << bytes;
    // Status 1 shows that progman ended by itself; one that merely failed to serve in time would
    // give -1.
    EXPECT_EQ(progman_.ExitStatus(), 1) << bytes;
    // The file must stay byte for byte, since a start that replaced it would lose whatever groups
    // could still be recovered from it by hand.
    EXPECT_EQ(zeltest::ReadFile(StateFile()), bytes);
  }
  EXPECT_NE(Log().find("groups.json is damaged"), std::string::npos) << Log();
  // MenuFiles leaves out the state directory, so the damaged groups.json is not counted and the
  // list has to be empty.
  EXPECT_TRUE(MenuFiles().empty());
}

TEST_F(ProgmanServeTest, SecondProgmanOnTheSameMenusRefused) {
  StartProgman();
  ProgmanRun second = RunProgman({});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("another progman keeps these menus"), std::string::npos) << second.err;
  // The same menus from another platform home: still one progman.
  {
    // The XDG variables still name the first progman's directories, so the refusal cannot depend
    // on the platform home alone.
    zeltest::TempHome other;
    ProgmanRun third = RunProgman({});
    EXPECT_EQ(third.status, 1) << third.err;
  }
  ProgmanClient c;
  Connect(c);  // the first one serves on
}

TEST_F(ProgmanServeTest, FailedWriteChangesNothing) {
  StartProgman();
  ProgmanClient c;
  Connect(c);
  ASSERT_TRUE(c.Execute("[CreateGroup(Keep)][AddItem(C:\\KEEP.EXE,Keep)]")) << Log();
  const std::vector<std::filesystem::path> before = MenuFiles();
  const std::string state = zeltest::ReadFile(StateFile());
  // The merged-menu directory is a file: the menu, written last, cannot be made.
  std::filesystem::remove_all(Menus());
  ASSERT_TRUE(zeltest::WriteFile(Menus(), "in the way"));
  // The new group's other files come before its menu, so this failure tests that files already
  // written are taken back.
  EXPECT_FALSE(c.Execute("[CreateGroup(New)][AddItem(C:\\NEW.EXE,New)]"));
  EXPECT_FALSE(c.Execute("[AddItem(C:\\KEEP2.EXE,Keep)]"));  // would replace Keep's entry
  // The blocking file has to go before the listing, or MenuFiles would report it as one of the
  // files.
  std::filesystem::remove(Menus());
  std::vector<std::filesystem::path> after = MenuFiles();
  std::vector<std::filesystem::path> expected;
  // Keep's own menu was deleted by the test along with its directory, so it is dropped from what
  // should remain; the entry and the .directory file must still be there.
  for (const auto& f : before) {
    if (f.parent_path() != Menus()) expected.push_back(f);
  }
  EXPECT_EQ(after, expected);
  EXPECT_EQ(zeltest::ReadFile(StateFile()), state);
  EXPECT_EQ(c.Request(), "Keep\r\n\0"s);
  // "KEEP2.EXE" does not contain "KEEP.EXE", so a match proves that the old command line is back.
  EXPECT_NE(zeltest::ReadFile(Applications() / "zel-progman-keep_keep.desktop").find("KEEP.EXE"),
            std::string::npos);
  EXPECT_NE(Log().find("cannot write the menu files, nothing done"), std::string::npos) << Log();
  // The conversation's group is still Keep (the failed CreateGroup(New) did not take).
  ASSERT_TRUE(c.Execute("[AddItem(C:\\OTHER.EXE,Other)]")) << Log();
  EXPECT_TRUE(std::filesystem::exists(Applications() / "zel-progman-keep_other.desktop"));
}

// Links planted at the paths of an entry, a .directory and a .menu, pointing outside the XDG
// directories: progman's files replace the links, remove-group removes its own files, and
// what the links pointed to is never touched.
TEST_F(ProgmanServeTest, PlantedLinksAreReplacedNotFollowed) {
  namespace fs = std::filesystem;
  const fs::path outside = home_.path() / "outside";
  // These must be exactly the names progman derives from group ZEL and item Z, or it would write
  // beside the links and the test would show nothing.
  const std::vector<fs::path> planted{Applications() / "zel-progman-zel_z.desktop",
                                      Directories() / "zel-progman-zel.directory",
                                      Menus() / "zel-progman-zel.menu"};
  for (size_t i = 0; i < planted.size(); ++i) {
    const fs::path target = outside / ("victim" + std::to_string(i));
    ASSERT_TRUE(zeltest::WriteFile(target, "precious\n"));
    fs::create_directories(planted[i].parent_path());
    fs::create_symlink(target, planted[i]);
  }
  StartProgman();
  {
    ProgmanClient c;
    Connect(c);
    ASSERT_TRUE(c.Execute("[CreateGroup(ZEL)][AddItem(C:\\Z.EXE,Z)]")) << Log();
  }
  for (const fs::path& p : planted) {
    SCOPED_TRACE(p);
    // symlink_status looks at the path itself. Following a link would report the regular file it
    // points to, and a link left in place would pass.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p)));
    EXPECT_NE(zeltest::ReadFile(p), "precious\n");
  }
  // remove-group refuses to work while a progman is running on these menus.
  ASSERT_TRUE(progman_.Stop());
  ProgmanRun removed = RunProgman({"remove-group", "ZEL"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  // Asked this way, a link that is still there counts as existing even if its target is gone.
  for (const fs::path& p : planted) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
  for (size_t i = 0; i < planted.size(); ++i)
    EXPECT_EQ(zeltest::ReadFile(outside / ("victim" + std::to_string(i))), "precious\n") << i;
}

TEST_F(ProgmanServeTest, RemoveGroup) {
  StartProgman();
  {
    ProgmanClient c;
    Connect(c);
    ASSERT_TRUE(c.Execute("[CreateGroup(Games)][AddItem(C:\\G.EXE,G)]")) << Log();
    ASSERT_TRUE(c.Execute("[CreateGroup(ZEL)][AddItem(C:\\Z.EXE,Z)][AddItem(C:\\Y.EXE,Y)]"));
  }
  ProgmanRun running = RunProgman({"remove-group", "ZEL"});
  EXPECT_EQ(running.status, 1);
  EXPECT_NE(running.err.find("stop it first"), std::string::npos) << running.err;
  ASSERT_TRUE(progman_.Stop());

  ProgmanRun unknown = RunProgman({"remove-group", "Nothing"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no group \"Nothing\""), std::string::npos) << unknown.err;
  // Status 2 marks a command line that is itself wrong, here one without a name; status 1 above is
  // a well-formed request that could not be carried out.
  EXPECT_EQ(RunProgman({"remove-group"}).status, 2);

  // The group was created as "ZEL": remove-group finds it without regard to case.
  ProgmanRun removed = RunProgman({"remove-group", "zel"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  std::vector<std::filesystem::path> games{Applications() / "zel-progman-games_g.desktop",
                                           Directories() / "zel-progman-games.directory",
                                           Menus() / "zel-progman-games.menu"};
  std::sort(games.begin(), games.end());
  // Comparing the whole list shows both that ZEL's two entries, .directory and menu are gone and
  // that the refused and failed runs before left Games whole.
  EXPECT_EQ(MenuFiles(), games);
  StartProgman();
  ProgmanClient c;
  Connect(c);
  // The group must be gone from the saved state too, not just from the menus, or this start would
  // bring it back.
  EXPECT_EQ(c.Request(), "Games\r\n\0"s);
}

TEST_F(ProgmanServeTest, XdgDirectoriesDefaultToTheUsersHome) {
  const fs::path user = home_.path() / "user";
  const char* old_home = std::getenv("HOME");
  // The value is copied because setenv may invalidate the pointer from getenv. After that old_home
  // only tells whether HOME was set at all.
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", user.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: does not count
  StartProgman();
  {
    ProgmanClient c;
    Connect(c);
    EXPECT_TRUE(c.Execute("[CreateGroup(Home)][AddItem(C:\\H.EXE,H)]")) << Log();
    // A very long refused execute is logged cut.
    EXPECT_FALSE(c.Execute("[Foo(" + std::string(100000, 'x') + ")]"));
  }
  EXPECT_TRUE(progman_.Stop());
  // HOME belongs to the whole test process, so it is put back, or removed if it was unset, before
  // the checks and for the tests that follow.
  if (old_home)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");
  EXPECT_TRUE(fs::exists(user / ".local/share/applications/zel-progman-home_h.desktop"));
  EXPECT_TRUE(fs::exists(user / ".local/share/desktop-directories/zel-progman-home.directory"));
  EXPECT_TRUE(fs::exists(user / ".config/menus/applications-merged/zel-progman-home.menu"));
  EXPECT_TRUE(fs::exists(user / ".local/share/zel-progman/groups.json"));
  // Nothing may land in the fixture's own XDG directories, as neither was named in the environment
  // of this progman.
  EXPECT_TRUE(MenuFiles().empty());
  // The refused command alone had 100000 characters, so a log below 5000 bytes shows that it was
  // not written out in full.
  EXPECT_LT(Log().size(), 5000u);
}

TEST_F(ProgmanServeTest, CommandLine) {
  // Help that was asked for goes to standard output with status 0; an unknown argument is reported
  // on standard error with status 2.
  ProgmanRun help = RunProgman({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("remove-group NAME"), std::string::npos) << help.out;
  ProgmanRun bad = RunProgman({"--frobnicate"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown argument"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace progmantest
