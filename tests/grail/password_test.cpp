// The password gate: per conversation, checked against the stored hash.
#include <gtest/gtest.h>

#include <functional>

#include "tests/grail/grail_fixture.h"

namespace grailtest {
namespace {

class PasswordTest : public GrailTest {
 protected:
  void SetUp() override {
    GrailTest::SetUp();
    ASSERT_EQ(store_->AddConference("one"), 1u);
    ASSERT_EQ(store_->Post(1, "Foo", 10, "a", "b", "m1"), 1u);
    ASSERT_EQ(store_->Post(1, "Bar", 10, "a", "b", "m2"), 2u);
  }

  void SetPassword(const std::string& password) {
    zeltest::GrailRun run = zeltest::RunGrail({"passwd", "--db", db_.string()}, password + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
  }
};

// What a conversation may do after sending (or not sending) a password.
TEST_F(PasswordTest, Gate) {
  SetPassword(
      "Sesam \xC3\xB6"
      "ffne dich");  // UTF-8 on the command line, 1252 on the wire
  StartServer();
  struct Case {
    const char* name;
    std::optional<std::string> sent;
    bool admitted;
  } cases[] = {
      {"none sent", std::nullopt, false},
      {"wrong", std::string("Sesam"), false},
      {"empty", std::string(""), false},
      {"wrong case",
       std::string("sesam \xF6"
                   "ffne dich"),
       false},
      {"right",
       std::string("Sesam \xF6"
                   "ffne dich"),
       true},
  };
  for (const Case& c : cases) {
    GrailClient client;
    Connect(client);
    if (c.sent) {
      EXPECT_EQ(client.Execute("[password(" + *c.sent + ")]"), c.admitted) << c.name;
    }
    EXPECT_EQ(client.Request("settings screendir").has_value(), c.admitted) << c.name;
    EXPECT_EQ(client.Request("conference id,description").has_value(), c.admitted) << c.name;
    std::string record = U32(2) + U32(1) + Field("Renamed", 41) + std::string(15, '\0');
    EXPECT_EQ(client.Poke("subject", record), c.admitted) << c.name;
    EXPECT_EQ(client.Execute("[delete(message,1)]"), c.admitted) << c.name;
  }
  // Only the admitted conversation changed anything.
  std::optional<grail::SubjectRow> s = store_->SubjectById(2).value();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->title, "Renamed");
  EXPECT_FALSE(store_->MessageById(1).value());
  EXPECT_TRUE(store_->MessageById(2).value());
}

TEST_F(PasswordTest, EachConversationSendsItsOwn) {
  SetPassword("pw");
  StartServer();
  GrailClient a, b;
  Connect(a);
  Connect(b);
  EXPECT_TRUE(a.Execute("[password(pw)]"));
  EXPECT_TRUE(a.Request("conference id,description"));
  EXPECT_FALSE(b.Request("conference id,description"));
  // A wrong password later takes the admission back.
  EXPECT_FALSE(a.Execute("[password(nope)]"));
  EXPECT_FALSE(a.Request("conference id,description"));
  // A new conversation starts without one.
  a.Disconnect();
  GrailClient c;
  Connect(c);
  EXPECT_FALSE(c.Request("conference id,description"));
}

// The password of the base may be set, changed or cleared by `grail passwd` while the server
// runs: each counts from the next request of every conversation on, and changes of the base
// other than the password take no admission away.
TEST_F(PasswordTest, AChangeWhileServingCountsFromTheNextRequest) {
  StartServer();
  GrailClient never_sent, admitted;
  Connect(never_sent);
  Connect(admitted);
  const std::string list = "conference id,description";
  EXPECT_TRUE(never_sent.Request(list));

  SetPassword("first");
  EXPECT_FALSE(never_sent.Request(list)) << "set: a conversation without it is refused";
  EXPECT_TRUE(admitted.Execute("[password(first)]"));
  EXPECT_TRUE(admitted.Request(list));

  // Another program's change, and the conversation's own, leave the admission as it is.
  zeltest::GrailRun run = zeltest::RunGrail({"set", "--db", db_.string(), "screendir", "D:\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(admitted.Request("settings screendir"), std::string("D:\\") + '\0');
  EXPECT_TRUE(admitted.Execute("[delete(message,1)]"));
  EXPECT_TRUE(admitted.Request(list));

  SetPassword("second");
  const std::string record = U32(2) + U32(1) + Field("Renamed", 41) + std::string(15, '\0');
  struct Step {
    const char* what;
    std::function<bool()> run;
  } steps[] = {
      {"request", [&] { return admitted.Request(list).has_value(); }},
      {"poke", [&] { return admitted.Poke("subject", record); }},
      {"execute", [&] { return admitted.Execute("[delete(message,2)]"); }},
      {"old password", [&] { return admitted.Execute("[password(first)]"); }},
  };
  for (const Step& step : steps)
    EXPECT_FALSE(step.run()) << "changed: the admission under the old one is gone (" << step.what
                             << ")";
  EXPECT_TRUE(admitted.Execute("[password(second)]"));
  EXPECT_TRUE(admitted.Request(list));
  EXPECT_FALSE(never_sent.Request(list));

  run = zeltest::RunGrail({"passwd", "--db", db_.string(), "--clear"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(never_sent.Request(list)) << "cleared: every conversation is admitted";
  EXPECT_TRUE(admitted.Request(list));

  // Nothing refused was done.
  std::optional<grail::SubjectRow> s = store_->SubjectById(2).value();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->title, "Bar");
  EXPECT_FALSE(store_->MessageById(1).value());
  EXPECT_TRUE(store_->MessageById(2).value());
}

TEST_F(PasswordTest, WithoutPasswordEverythingIsOpen) {
  StartServer();
  GrailClient client;
  Connect(client);
  EXPECT_TRUE(client.Request("conference id,description"));
  // The command of a client that has a password is harmless then.
  EXPECT_TRUE(client.Execute("[password(anything)]"));
  EXPECT_TRUE(client.Request("conference id,description"));
}

TEST_F(PasswordTest, StoredAsHashAndNeverLogged) {
  const std::string secret = "Geheim-4711";
  SetPassword(secret);
  std::optional<std::string> hash = store_->PasswordHash();
  ASSERT_TRUE(hash);
  EXPECT_EQ(hash->rfind("$argon2", 0), 0u) << *hash;
  EXPECT_EQ(hash->find(secret), std::string::npos);
  EXPECT_EQ(zeltest::ReadFile(db_).find(secret), std::string::npos);
  StartServer();
  GrailClient client;
  Connect(client);
  EXPECT_FALSE(client.Execute("[password(wrong-" + secret + ")]"));
  EXPECT_TRUE(client.Execute("[password(" + secret + ")]"));
  EXPECT_NE(server_.Log().find("password accepted"), std::string::npos);
  EXPECT_EQ(server_.Log().find(secret), std::string::npos) << server_.Log();
}

TEST_F(PasswordTest, PasswdCommand) {
  // Never from the command line.
  zeltest::GrailRun run = zeltest::RunGrail({"passwd", "--db", db_.string(), "secret"});
  EXPECT_EQ(run.status, 2);
  EXPECT_FALSE(store_->PasswordHash());
  // From a file: the first line.
  ASSERT_TRUE(zeltest::WriteFile(home_.path() / "pw.txt", "from-file\r\nsecond line\n"));
  run = zeltest::RunGrail(
      {"passwd", "--db", db_.string(), "--file", (home_.path() / "pw.txt").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  StartServer();
  GrailClient client;
  Connect(client);
  EXPECT_FALSE(client.Execute("[password(from-file\r)]"));
  EXPECT_TRUE(client.Execute("[password(from-file)]"));
  // An empty password is refused, --clear removes it.
  run = zeltest::RunGrail({"passwd", "--db", db_.string()}, "\n");
  EXPECT_EQ(run.status, 1);
  run = zeltest::RunGrail({"passwd", "--db", db_.string(), "--clear"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(store_->PasswordHash());
  GrailClient fresh;
  Connect(fresh);
  EXPECT_TRUE(fresh.Request("conference id,description"));
}

}  // namespace
}  // namespace grailtest
