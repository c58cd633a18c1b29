// The admin commands: their results as a running server then answers them.
#include <gtest/gtest.h>

#include "tests/grail/grail_fixture.h"

namespace grailtest {
namespace {

using zeltest::RunGrail;

// Each test gets its own home and base. Members are destroyed in reverse order, so server_ goes
// before home_, the directory its base lies in.
class AdminTest : public ::testing::Test {
 protected:
  std::string Db() const { return (home_.path() / "base.db").string(); }
  zeltest::TempHome home_;
  zeltest::GrailProcess server_;
};

// The base is built wholly by separate command runs before the server starts, so the replies show
// what the commands left on disk.
TEST_F(AdminTest, BuildABaseAndServeIt) {
  ASSERT_EQ(RunGrail({"init", "--db", Db()}).status, 0);
  ASSERT_EQ(RunGrail({"set", "--db", Db(), "screendir", "C:\\BBS\\;C:\\BBS\\FILES"}).status, 0);
  zeltest::GrailRun conf = RunGrail({"add-conference", "--db", Db(), "Grüße & Café"});
  ASSERT_EQ(conf.status, 0) << conf.err;
  EXPECT_EQ(conf.out, "1\n");
  // The arguments that follow the conference, the text given on standard input, and the id the
  // command must print with its newline.
  struct Post {
    std::vector<std::string> args;
    std::string input;
    std::string id;
  } posts[] = {
      {{"--title", "Zürich", "--sent", "4294967295", "--author", "Jörg", "--body", "b"}, "", "1\n"},
      // 1 March 2000 is Julian day 2451605: (2451605 - 1721425) * 1440 + 13 * 60 + 5 minutes.
      {{"--title", "Zürich", "--date", "2000-03-01T13:05:59"}, "body from stdin", "2\n"},
      {{"--title", "Day", "--date", "0001-01-01"}, "", "3\n"},
  };
  // The first two posts share a title and so land in one subject; the third opens subject 2.
  // ASSERT stops at a failed post, as later ids depend on it.
  for (const Post& p : posts) {
    std::vector<std::string> args{"post", "--db", Db(), "--conference", "1"};
    args.insert(args.end(), p.args.begin(), p.args.end());
    zeltest::GrailRun run = RunGrail(args, p.input);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, p.id);
  }
  ASSERT_TRUE(server_.Start(Db()));
  GrailClient client;
  ASSERT_TRUE(client.Connect());
  EXPECT_EQ(client.Request("settings screendir"), std::string("C:\\BBS\\;C:\\BBS\\FILES") + '\0');
  // Arguments go in as UTF-8, replies come back with one byte per character. The literal is split
  // after \xDF because the following "e" would otherwise be read as another hex digit.
  EXPECT_EQ(client.Request("conference id,description"), U32(1) + U32(1) +
                                                             Field("Gr\xFC\xDF"
                                                                   "e & Caf\xE9",
                                                                   61));
  EXPECT_EQ(client.Request("subject id,title confid==1"),
            U32(2) + U32(1) + Field("Z\xFCrich", 41) + U32(2) + Field("Day", 41));
  // The second time is 730180 * 1440 + 785 = 1051459985; the 59 seconds are dropped. The first is
  // the largest 32-bit value and must come back unchanged.
  EXPECT_EQ(
      client.Request("message id,sent subjectid==1"),
      U32(2) + U32(1) + U32(4294967295u) + U32(2) + U32((2451605u - 1721425u) * 1440u + 785u));
  // 1 January of year 1 is Julian day 1721426, so it counts as day 1, not day 0: 1440 minutes.
  EXPECT_EQ(client.Request("message id,sent subjectid==2"), U32(1) + U32(3) + U32(1440));
  // A missing reply becomes an empty string, which the size check stops before substr could throw.
  std::string m1 = client.Request("message all id==1").value_or("");
  ASSERT_EQ(m1.size(), 96u);
  EXPECT_EQ(m1.substr(20, 36), Field("J\xF6rg", 36));
  // The number at offset 92 follows the body's length: 1 for "b", 15 for "body from stdin" below.
  EXPECT_EQ(U32At(m1, 92), 1u);
  EXPECT_EQ(U32At(client.Request("message all id==2").value_or(""), 92), 15u);
}

// Status 2 goes with arguments that are missing or malformed, 1 with well-formed ones that cannot
// be carried out, such as conference 7 or a title of 41 characters, which leaves no room for the
// zero in its 41-byte field.
TEST_F(AdminTest, BadInputIsRefusedWithAMessage) {
  ASSERT_EQ(RunGrail({"init", "--db", Db()}).status, 0);
  ASSERT_EQ(RunGrail({"add-conference", "--db", Db(), "one"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"frobnicate"}, 2},
      {{"post", "--db", Db(), "--title", "T", "--body", "b"}, 2},  // no conference
      {{"post", "--db", Db(), "--conference", "x1", "--title", "T", "--body", "b"}, 2},
      {{"post", "--db", Db(), "--conference", "7", "--title", "T", "--body", "b"}, 1},  // unknown
      {{"post", "--db", Db(), "--conference", "1", "--title", std::string(41, 't'), "--body", "b"},
       1},
      {{"post", "--db", Db(), "--conference", "1", "--title", "T", "--sent", "-5", "--body", "b"},
       2},
      {{"post", "--db", Db(), "--conference", "1", "--title", "T", "--sent", "4294967296", "--body",
        "b"},
       2},
      {{"post", "--db", Db(), "--conference", "1", "--title", "T", "--date", "gestern", "--body",
        "b"},
       2},
      {{"post", "--db", Db(), "--conference", "1", "--title", "T", "--sent", "1", "--date",
        "2000-01-01", "--body", "b"},
       2},
      {{"add-conference", "--db", Db(), std::string(61, 'd')}, 1},
      {{"add-conference", "--db", Db()}, 2},
      {{"set", "--db", Db(), "password", "x"}, 2},
      {{"set", "--db", Db(), "screendir"}, 2},
      // Only init makes a base: a mistyped --db is an error, not a new empty base.
      {{"add-conference", "--db", (home_.path() / "typo.db").string(), "x"}, 1},
      {{"serve", "--db", (home_.path() / "typo.db").string()}, 1},
      {{"serve", "--db", Db(), "--network", "127.0.0.1:99999"}, 2},
      {{"serve", "--db", Db(), "--network", "127.0.0.1:"}, 2},
  };
  // EXPECT lets the remaining cases run after a failure; the joined arguments tell which one it
  // was.
  for (const Case& c : cases) {
    zeltest::GrailRun run = RunGrail(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(run.status, c.status) << line;
    EXPECT_FALSE(run.err.empty()) << line;
  }
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "typo.db"));
  // Nothing was posted.
  std::string error;
  // No server runs in this test, so the base is read directly through the store.
  auto store = grail::Store::Open(Db(), &error);
  ASSERT_TRUE(store) << error;
  auto subjects = store->Subjects(1, 10);
  ASSERT_TRUE(subjects);
  EXPECT_TRUE(subjects->empty());
}

// Init must fail on a foreign file, name its path in the error and leave its beginning as it was.
TEST_F(AdminTest, NotAMessageBase) {
  ASSERT_TRUE(zeltest::WriteFile(Db(), "hello, I am a text file, not a database at all......."));
  zeltest::GrailRun run = RunGrail({"init", "--db", Db()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(Db()), std::string::npos) << run.err;
  EXPECT_EQ(zeltest::ReadFile(Db()).substr(0, 5), "hello");
}

TEST_F(AdminTest, DefaultBaseIsInThePlatformHome) {
  ASSERT_EQ(RunGrail({"init"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(home_.path() / "grail.db"));
  // Id 1 without --db shows that this command found the base init had just made.
  EXPECT_EQ(RunGrail({"add-conference", "x"}).out, "1\n");
}

}  // namespace
}  // namespace grailtest
