// The journal: what clients change over DDE is kept per conversation, `grail history` lists the
// runs, and `grail undo` gives a run back, or refuses and changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "tests/grail/grail_fixture.h"
#include "tests/support/sql_file.h"

namespace grailtest {
namespace {

using zeltest::GrailRun;
using zeltest::RunGrail;

// conference 1 {subject 1 "Foo" {m1, m2}, subject 2 "Re: Foo" {m3}, subject 3 "Bar" {m4},
//               subject 5 "Empty" {}}
// conference 2 {subject 4 "Other" {m5}}
class JournalTest : public GrailTest {
 protected:
  void SetUp() override {
    GrailTest::SetUp();
    ASSERT_EQ(store_->AddConference("one"), 1u);
    ASSERT_EQ(store_->AddConference("two"), 2u);
    ASSERT_EQ(store_->Post(1, "Foo", 10, "Anna", "All", "first\r\nbody", 1), 1u);
    ASSERT_EQ(store_->Post(1, "Foo", 20, "Bert", "Anna", "second", 0), 2u);
    ASSERT_EQ(store_->Post(1, "Re: Foo", 30, "Carl", "Bert", "third", 7), 3u);
    ASSERT_EQ(store_->Post(1, "Bar", 40, "Dora", "All", std::string("b\0\xE4r", 4), 2), 4u);
    ASSERT_EQ(store_->Post(2, "Other", 50, "Emil", "All", "fifth"), 5u);
    ASSERT_EQ(store_->Post(1, "Empty", 60, "x", "y", "gone"), 6u);
    ASSERT_EQ(store_->DeleteMessage(6), grail::Change::kDone);  // no run: not journaled
    StartServer();
  }

  // Everything the base holds, every column.
  std::string Snapshot() {
    zeltest::SqlFile sql(db_);
    return sql.Query("SELECT id, hex(description) FROM conference ORDER BY id") + "\n" +
           sql.Query("SELECT id, conference_id, hex(title) FROM subject ORDER BY id") + "\n" +
           sql.Query(
               "SELECT id, subject_id, sent, hex(author), hex(recipient), hex(body), flags "
               "FROM message ORDER BY id");
  }

  // One conversation: connects, does WHAT, disconnects and waits until the server has seen
  // the end of it.
  void Conversation(const std::function<void(GrailClient&)>& what) {
    GrailClient client;
    Connect(client);
    what(client);
    client.Disconnect();
    ++conversations_;
    for (int i = 0; i < 200 && CountInLog("ended") < conversations_; ++i) usleep(10000);
  }
  size_t CountInLog(const std::string& text) {
    const std::string log = server_.Log();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  GrailRun Grail(std::vector<std::string> args) {
    args.insert(args.end(), {"--db", db_.string()});
    return RunGrail(args);
  }

  size_t conversations_ = 0;
};

void Rename(GrailClient& c, uint32_t subject, const std::string& title) {
  std::string record = c.Request("subject all id==" + std::to_string(subject)).value_or("");
  ASSERT_EQ(record.size(), 64u) << subject;
  record.replace(8, 41, Field(title, 41));
  ASSERT_TRUE(c.Poke("subject", record)) << subject;
}
void Move(GrailClient& c, uint32_t message, uint32_t subject) {
  std::string record = c.Request("message all id==" + std::to_string(message)).value_or("");
  ASSERT_EQ(record.size(), 96u) << message;
  PutU32At(record, 4, subject);
  ASSERT_TRUE(c.Poke("message", record)) << message;
}
void DeleteMessage(GrailClient& c, uint32_t message) {
  ASSERT_TRUE(c.Execute("[delete(message," + std::to_string(message) + ")]")) << message;
}
void DeleteSubject(GrailClient& c, uint32_t subject) {
  ASSERT_TRUE(c.Execute("[delete(subject," + std::to_string(subject) + ")]")) << subject;
}

// A run, then its undo: the base is as it was before the run, to the byte.
TEST_F(JournalTest, UndoGivesEachKindOfChangeBack) {
  struct Case {
    const char* name;
    std::function<void(GrailClient&)> run;
    const char* counts;  // renamed, moved, messages deleted, subjects deleted
  } cases[] = {
      {"rename", [](GrailClient& c) { Rename(c, 3, "Baz"); }, "1,0,0,0"},
      {"move", [](GrailClient& c) { Move(c, 3, 1); }, "0,1,0,0"},
      {"delete message", [](GrailClient& c) { DeleteMessage(c, 4); }, "0,0,1,0"},
      {"delete subject", [](GrailClient& c) { DeleteSubject(c, 5); }, "0,0,0,1"},
      {"mix, as packing and deleting do it",
       [](GrailClient& c) {
         Rename(c, 2, "Foo");
         Move(c, 3, 1);
         DeleteSubject(c, 2);
         DeleteMessage(c, 1);
         Rename(c, 1, "Foo (old)");
         Move(c, 4, 1);
         DeleteSubject(c, 3);
         DeleteMessage(c, 4);
         Rename(c, 4, "Other conference");
       },
       "3,2,2,2"},
      {"the same rows changed twice in one run",
       [](GrailClient& c) {
         Rename(c, 3, "One");
         Rename(c, 3, "Two");
         Move(c, 4, 1);
         Move(c, 4, 2);
         Move(c, 4, 1);
       },
       "2,3,0,0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string before = Snapshot();
    Conversation(k.run);
    ASSERT_NE(Snapshot(), before);
    const GrailRun history = Grail({"history", "--json"});
    ASSERT_EQ(history.status, 0) << history.err;
    const std::string counts(k.counts);
    auto number = [&](const char* key) {
      const size_t at = history.out.find(std::string("\"") + key + "\":");
      return at == std::string::npos
                 ? std::string("?")
                 : std::to_string(std::stoul(history.out.substr(at + std::strlen(key) + 3)));
    };
    EXPECT_EQ(number("subjects_renamed") + "," + number("messages_moved") + "," +
                  number("messages_deleted") + "," + number("subjects_deleted"),
              counts)
        << history.out;
    const GrailRun undo = Grail({"undo", "--last"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Snapshot(), before);
  }
  // Every run and every undo is in the history, newest first.
  const GrailRun history = Grail({"history"});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.out.find("run 12 "), 0u) << history.out;
  EXPECT_NE(history.out.find("(undo of run 11)"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("local, conversation"), std::string::npos) << history.out;
}

TEST_F(JournalTest, UndoOfAnUndoDoesTheRunAgain) {
  const std::string before = Snapshot();
  Conversation([](GrailClient& c) {
    Rename(c, 2, "Foo");
    Move(c, 3, 1);
    DeleteSubject(c, 2);
    DeleteMessage(c, 4);
  });
  const std::string after_run = Snapshot();
  ASSERT_EQ(Grail({"undo", "1"}).status, 0);
  EXPECT_EQ(Snapshot(), before);
  // Undoing run 1 again is refused: it is undone already.
  GrailRun again = Grail({"undo", "1"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("run 1 is undone already (by run 2)"), std::string::npos) << again.err;
  EXPECT_EQ(Snapshot(), before);
  // Run 2 is the undo; undoing it does run 1 once more, and that too can be undone.
  const GrailRun redo = Grail({"undo", "--last"});
  ASSERT_EQ(redo.status, 0) << redo.err;
  EXPECT_EQ(Snapshot(), after_run);
  ASSERT_EQ(Grail({"undo", "--last"}).status, 0);
  EXPECT_EQ(Snapshot(), before);
  const GrailRun history = Grail({"history"});
  EXPECT_NE(history.out.find("(undo of run 2)"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("1 message restored, 1 subject restored"), std::string::npos)
      << history.out;
}

// A later run changed what the undo would give back: refused, naming that run, nothing
// changed; once the later run is undone, the earlier one can be.
TEST_F(JournalTest, UndoIsRefusedWhenALaterRunTouchedTheSameRows) {
  struct Case {
    const char* name;
    std::function<void(GrailClient&)> first, later;
    const char* said;
  } cases[] = {
      {"the title renamed again", [](GrailClient& c) { Rename(c, 3, "Baz"); },
       [](GrailClient& c) { Rename(c, 3, "Qux"); }, "changed subject 3 since"},
      {"the moved message deleted", [](GrailClient& c) { Move(c, 4, 1); },
       [](GrailClient& c) { DeleteMessage(c, 4); }, "changed message 4 since"},
      {"the moved message moved on", [](GrailClient& c) { Move(c, 4, 1); },
       [](GrailClient& c) { Move(c, 4, 2); }, "changed message 4 since"},
      {"the subject of a deleted message deleted", [](GrailClient& c) { DeleteMessage(c, 3); },
       [](GrailClient& c) { DeleteSubject(c, 2); }, "changed subject 2 since"},
      {"the subject a message left deleted", [](GrailClient& c) { Move(c, 3, 1); },
       [](GrailClient& c) { DeleteSubject(c, 2); }, "changed subject 2 since"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string before = Snapshot();
    Conversation(k.first);
    const GrailRun history = Grail({"history", "--json"});
    const uint64_t first = std::stoull(history.out.substr(history.out.find("\"id\":") + 5));
    Conversation(k.later);
    const std::string now = Snapshot();
    const GrailRun refused = Grail({"undo", std::to_string(first)});
    EXPECT_EQ(refused.status, 1);
    const std::string later = std::to_string(first + 1);
    EXPECT_NE(refused.err.find("cannot undo run " + std::to_string(first) + ": run " + later + " " +
                               k.said + "; undo run " + later + " first; nothing was changed"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Snapshot(), now);
    ASSERT_EQ(Grail({"undo", later}).status, 0);
    const GrailRun undone = Grail({"undo", std::to_string(first)});
    ASSERT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(Snapshot(), before);
  }
}

// Messages posted while a client works, or after it: they stay where they were posted.
TEST_F(JournalTest, MessagesPostedDuringTheRunStay) {
  const std::string before = Snapshot();
  uint32_t during = 0, after = 0;
  Conversation([&](GrailClient& c) {
    Move(c, 3, 1);
    // Someone posts into the subject the message was moved to, and into the one it left.
    std::unique_ptr<grail::Store> other = grail::Store::Open(db_, nullptr);
    ASSERT_TRUE(other);
    during = other->Post(1, "Foo", 70, "Poster", "All", "posted during the run").value_or(0);
    ASSERT_NE(during, 0u);
    ASSERT_EQ(other->Post(1, "Re: Foo", 71, "Poster", "All", "into the emptied one").value_or(0),
              during + 1);
    // Subject 2 holds the new message: the client's delete of it is refused.
    EXPECT_FALSE(c.Execute("[delete(subject,2)]"));
    Rename(c, 2, "Foo");
    DeleteMessage(c, 2);
  });
  {
    std::unique_ptr<grail::Store> other = grail::Store::Open(db_, nullptr);
    after = other->Post(1, "Bar", 80, "Late", "All", "posted after the run").value_or(0);
    ASSERT_NE(after, 0u);
  }
  const GrailRun undo = Grail({"undo", "--last"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  // The base as before, with the three posted messages where they were posted.
  zeltest::SqlFile sql(db_);
  EXPECT_EQ(sql.Query("SELECT id, subject_id FROM message WHERE id >= " + std::to_string(during) +
                      " ORDER BY id"),
            std::to_string(during) + ";1;" + std::to_string(during + 1) + ";2;" +
                std::to_string(after) + ";3;");
  ASSERT_EQ(sql.Exec("DELETE FROM message WHERE id >= " + std::to_string(during)), "");
  EXPECT_EQ(Snapshot(), before);
}

// Refused changes are rolled back with their transaction, journal and all: a conversation
// whose changes were all refused makes no run, and one with a refused change among done ones
// counts only those done.
TEST_F(JournalTest, RefusedChangesLeaveNothingInTheJournal) {
  const std::string before = Snapshot();
  auto refused = [](GrailClient& c) {
    EXPECT_FALSE(c.Execute("[delete(subject,1)]"));  // holds messages
    EXPECT_FALSE(c.Execute("[delete(message,99)]"));
    EXPECT_FALSE(c.Execute("[delete(subject,99)]"));
    std::string record = c.Request("message all id==3").value_or("");
    ASSERT_EQ(record.size(), 96u);
    PutU32At(record, 4, 4);  // a subject of the other conference
    EXPECT_FALSE(c.Poke("message", record));
    PutU32At(record, 4, 99);  // no such subject
    EXPECT_FALSE(c.Poke("message", record));
    PutU32At(record, 0, 99);  // no such message
    PutU32At(record, 4, 1);
    EXPECT_FALSE(c.Poke("message", record));
    std::string subject = c.Request("subject all id==3").value_or("");
    ASSERT_EQ(subject.size(), 64u);
    subject.replace(8, 41, Field("Never", 41));
    PutU32At(subject, 4, 99);  // not the subject's conference
    EXPECT_FALSE(c.Poke("subject", subject));
    PutU32At(subject, 0, 99);  // no such subject
    EXPECT_FALSE(c.Poke("subject", subject));
  };
  Conversation(refused);
  EXPECT_EQ(Grail({"history", "--json"}).out, "{\"runs\":[\n]}\n");
  EXPECT_EQ(zeltest::SqlFile(db_).Query("SELECT count(*) FROM journal"), "0;");
  EXPECT_EQ(Snapshot(), before);
  Conversation([&](GrailClient& c) {
    refused(c);
    DeleteMessage(c, 4);
    refused(c);
  });
  const GrailRun history = Grail({"history"});
  EXPECT_EQ(history.out.find("run 1 "), 0u) << history.out;
  EXPECT_NE(history.out.find("0 subjects renamed, 0 messages moved, 1 message deleted, "
                             "0 subjects deleted"),
            std::string::npos)
      << history.out;
  EXPECT_EQ(zeltest::SqlFile(db_).Query("SELECT count(*) FROM journal"), "1;");
  ASSERT_EQ(Grail({"undo", "--last"}).status, 0);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(JournalTest, RetentionZeroKeepsNoJournal) {
  Conversation([](GrailClient& c) { Rename(c, 3, "Kept"); });
  ASSERT_EQ(Grail({"set", "retention", "0"}).status, 0);
  // Setting it removed what the journal held.
  EXPECT_EQ(Grail({"history"}).out, "");
  Conversation([](GrailClient& c) { DeleteMessage(c, 4); });
  EXPECT_EQ(Grail({"history", "--json"}).out, "{\"runs\":[\n]}\n");
  const GrailRun undo = Grail({"undo", "--last"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("the journal holds no run"), std::string::npos) << undo.err;
  // Back on, the next conversation is journaled again.
  ASSERT_EQ(Grail({"set", "retention", "30"}).status, 0);
  Conversation([](GrailClient& c) { DeleteMessage(c, 3); });
  EXPECT_NE(Grail({"history"}).out.find("1 message deleted"), std::string::npos);
  for (const char* bad : {"-1", "x", "36501", ""}) {
    EXPECT_EQ(Grail({"set", "retention", bad}).status, 2) << bad;
  }
}

// Runs whose last change lies further back than the retention go on grail purge and when the
// server starts; newer ones stay.
TEST_F(JournalTest, OldRunsArePruned) {
  Conversation([](GrailClient& c) { Rename(c, 3, "One"); });
  Conversation([](GrailClient& c) { Rename(c, 3, "Two"); });
  Conversation([](GrailClient& c) { Rename(c, 3, "Three"); });
  zeltest::SqlFile sql(db_);
  auto age = [&](int run, int days) {
    ASSERT_EQ(sql.Exec("UPDATE run SET last_change = strftime('%s', 'now') - " +
                       std::to_string(days) + " * 86400 WHERE id = " + std::to_string(run)),
              "");
  };
  age(1, 31);
  age(2, 29);
  GrailRun purge = Grail({"purge"});
  ASSERT_EQ(purge.status, 0) << purge.err;
  EXPECT_EQ(purge.out, "1 run removed from the journal (retention: 30 days)\n");
  EXPECT_EQ(sql.Query("SELECT id FROM run ORDER BY id"), "2;3;");
  EXPECT_EQ(sql.Query("SELECT DISTINCT run_id FROM journal ORDER BY run_id"), "2;3;");
  // A shorter retention counts from the next prune: here the server's start.
  ASSERT_EQ(Grail({"set", "retention", "100"}).status, 0);
  ASSERT_EQ(sql.Exec("UPDATE settings SET value = CAST('10' AS BLOB) WHERE name = 'retention'"),
            "");
  ASSERT_TRUE(server_.Stop());
  StartServer();
  EXPECT_NE(server_.Log().find("journal: 1 run older than the retention removed"),
            std::string::npos)
      << server_.Log();
  EXPECT_EQ(sql.Query("SELECT id FROM run ORDER BY id"), "3;");
  // The runs that are left still undo.
  ASSERT_EQ(Grail({"undo", "3"}).status, 0);
  EXPECT_EQ(sql.Query("SELECT hex(title) FROM subject WHERE id = 3"), "54776F;");  // "Two"
}

TEST_F(JournalTest, UndoOfWhatIsNotThereIsAnErrorAndChangesNothing) {
  const std::string before = Snapshot();
  GrailRun r = Grail({"undo", "--last"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "grail undo: the journal holds no run; nothing was changed\n");
  r = Grail({"undo", "7"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "grail undo: the journal holds no run 7 (see grail history); nothing was changed\n");
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"undo"}, {"undo", "0"}, {"undo", "+1"}, {"undo", "1", "--last"}, {"undo", "1", "2"}}) {
    EXPECT_EQ(Grail(bad).status, 2) << bad.back();
  }
  EXPECT_EQ(Snapshot(), before);
}

// The runs as their records hold them: "id:ended?:renames,moves,message deletes,subject
// deletes:cut;" for each, oldest first.
std::string Runs(const std::filesystem::path& db) {
  return zeltest::SqlFile(db).Query(
      "SELECT id || ':' || (ended IS NOT NULL) || ':' || renames || ',' || moves || ',' || "
      "message_deletes || ',' || subject_deletes || ':' || ifnull(cut, '') FROM run ORDER BY id");
}

// undo --last while a conversation is still changing the base takes the newest ended run; the
// open one is undone only when named. Either way the conversation's changes after the undo
// are a run of their own, and undo names that run when it changed a record since.
TEST_F(JournalTest, AnOpenRunIsUndoneOnlyWhenNamedAndItsLaterChangesAreANewRun) {
  const std::string before = Snapshot();
  Conversation([](GrailClient& c) { Rename(c, 2, "Ended"); });  // run 1
  GrailClient open;
  Connect(open);
  DeleteMessage(open, 4);  // run 2, open
  Rename(open, 3, "Baz");
  GrailRun undo = Grail({"undo", "--last"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out.find("run 1 undone: 1 changes reverted (as run 3"), 0u) << undo.out;
  // Run 2 ended with the undo, counted; what the open conversation does next is run 4.
  EXPECT_EQ(Runs(db_), "1:1:1,0,0,0:;2:1:1,0,1,0:;3:1:1,0,0,0:;") << Grail({"history"}).out;
  Move(open, 3, 1);
  Rename(open, 3, "Qux");
  open.Disconnect();
  ++conversations_;
  for (int i = 0; i < 200 && CountInLog("ended") < conversations_; ++i) usleep(10000);
  EXPECT_EQ(Runs(db_), "1:1:1,0,0,0:;2:1:1,0,1,0:;3:1:1,0,0,0:;4:1:1,1,0,0:;");
  // Run 2 gives its title back only after run 4, which renamed that subject again.
  undo = Grail({"undo", "2"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("cannot undo run 2: run 4 changed subject 3 since; undo run 4 first"),
            std::string::npos)
      << undo.err;
  ASSERT_EQ(Grail({"undo", "--last"}).status, 0) << "run 4";
  undo = Grail({"undo", "2"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Snapshot(), before);

  // Named while it is open: undone, and the conversation's next change starts run 8.
  GrailClient named;
  Connect(named);
  DeleteMessage(named, 4);  // run 7
  DeleteMessage(named, 3);
  undo = Grail({"undo", "7"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  DeleteMessage(named, 1);
  named.Disconnect();
  ++conversations_;
  for (int i = 0; i < 200 && CountInLog("ended") < conversations_; ++i) usleep(10000);
  zeltest::SqlFile sql(db_);
  EXPECT_EQ(sql.Query("SELECT id, ended IS NOT NULL, message_deletes FROM run WHERE id >= 7"),
            "7;1;2;8;1;0;9;1;1;")
      << Grail({"history"}).out;
  undo = Grail({"undo", "7"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("run 7 is undone already (by run 8)"), std::string::npos) << undo.err;
  ASSERT_EQ(Grail({"undo", "--last"}).status, 0) << "run 9, the open conversation's last";
  EXPECT_EQ(sql.Query("SELECT count(*) FROM message WHERE id IN (1, 3, 4)"), "3;");
  // With no run ended, --last says so and names the open one.
  GrailClient last;
  Connect(last);
  ASSERT_EQ(Grail({"purge"}).status, 0);
  ASSERT_EQ(sql.Exec("DELETE FROM run"), "");
  DeleteMessage(last, 4);
  undo = Grail({"undo", "--last"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("the journal holds no ended run (run 11 is still open: name it to "
                          "undo it); nothing was changed"),
            std::string::npos)
      << undo.err;
}

// Retention 0 while a conversation changes the base cuts its run: its rows go, it is
// journaled no further (also once the retention is back), and undo refuses it by name.
TEST_F(JournalTest, RetentionZeroDuringAConversationCutsItsRunWhole) {
  GrailClient c;
  Connect(c);
  Rename(c, 3, "One");
  Rename(c, 3, "Two");
  DeleteMessage(c, 4);
  GrailRun set = Grail({"set", "retention", "0"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "1 run still open cut: journaled no further, undo refuses it\n");
  Rename(c, 3, "Three");
  ASSERT_EQ(Grail({"set", "retention", "30"}).status, 0);
  Rename(c, 3, "Four");
  DeleteMessage(c, 3);
  zeltest::SqlFile sql(db_);
  EXPECT_EQ(sql.Query("SELECT count(*) FROM journal"), "0;");
  EXPECT_NE(server_.Log().find("journal: conversation 1: run 1 is journaled no further (the "
                               "retention was set to 0); it cannot be undone"),
            std::string::npos)
      << server_.Log();
  const GrailRun undo = Grail({"undo", "1"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("cannot undo run 1: its journal was cut (the retention was set to 0); "
                          "nothing was changed"),
            std::string::npos)
      << undo.err;
  c.Disconnect();
  ++conversations_;
  for (int i = 0; i < 200 && CountInLog("ended") < conversations_; ++i) usleep(10000);
  EXPECT_EQ(Runs(db_), "1:1:2,0,1,0:the retention was set to 0;");
  EXPECT_NE(Grail({"history"})
                .out.find("journal cut (the retention was set to 0): it cannot be "
                          "undone"),
            std::string::npos);
  EXPECT_EQ(Grail({"undo", "--last"}).status, 1);
  // The next conversation is a whole run again.
  Conversation([](GrailClient& c) { Rename(c, 3, "Five"); });
  EXPECT_EQ(Runs(db_), "1:1:2,0,1,0:the retention was set to 0;2:1:1,0,0,0:;");
  ASSERT_EQ(Grail({"undo", "--last"}).status, 0);
  EXPECT_EQ(sql.Query("SELECT hex(title) FROM subject WHERE id = 3"), "466F7572;");  // "Four"
  // grail purge with the retention at 0 does the same to a run still open.
  GrailClient d;
  Connect(d);
  Rename(d, 3, "Six");  // run 4
  ASSERT_EQ(sql.Exec("UPDATE settings SET value = CAST('0' AS BLOB) WHERE name = 'retention'"), "");
  const GrailRun purge = Grail({"purge"});
  ASSERT_EQ(purge.status, 0) << purge.err;
  EXPECT_EQ(purge.out,
            "3 runs removed from the journal (retention: 0 days)\n1 run still open cut: journaled "
            "no further, undo refuses it\n");
  EXPECT_EQ(Runs(db_), "4:0:1,0,0,0:the retention was set to 0;");
}

// Past journal-max-mb the oldest ended runs go first; a run that still does not fit is cut
// (logged, refused by undo); what the journal holds stays within the bound.
TEST_F(JournalTest, TheSizeBoundRemovesTheOldestEndedRunsThenCutsARunThatDoesNotFit) {
  // 60 messages of 100 KB, ids 7 to 66.
  const std::string body(100 * 1024, 'x');
  for (uint32_t i = 0; i < 60; ++i)
    ASSERT_EQ(store_->Post(1, "Big", 100 + i, "a", "b", body), 7 + i);
  for (const char* bad : {"0", "x", "-1", "1048577", ""})
    EXPECT_EQ(Grail({"set", "journal-max-mb", bad}).status, 2) << bad;
  GrailRun set = Grail({"set", "journal-max-mb", "1"});
  ASSERT_EQ(set.status, 0) << set.err;
  auto deletes = [&](uint32_t first, uint32_t n) {
    Conversation([&](GrailClient& c) {
      for (uint32_t id = first; id < first + n; ++id) DeleteMessage(c, id);
    });
  };
  zeltest::SqlFile sql(db_);
  auto journal_bytes = [&] {
    return std::stoull(
        sql.Query("SELECT ifnull(sum(" +
                  std::string("42 + ifnull(length(title_before), 0) + "
                              "ifnull(length(title_after), 0) + ifnull(length(author), 0) "
                              "+ ifnull(length(recipient), 0) + ifnull(length(body), 0)") +
                  "), 0) FROM journal"));
  };
  deletes(7, 4);   // run 1: 400 KB
  deletes(11, 4);  // run 2
  EXPECT_EQ(Runs(db_), "1:1:0,0,4,0:;2:1:0,0,4,0:;");
  deletes(15, 4);  // run 3: past the bound, run 1 goes
  EXPECT_EQ(Runs(db_), "2:1:0,0,4,0:;3:1:0,0,4,0:;");
  EXPECT_LE(journal_bytes(), 1u << 20);
  // The record's bytes are what its rows hold.
  EXPECT_EQ(sql.Query("SELECT sum(bytes) FROM run"), std::to_string(journal_bytes()) + ";");
  // One conversation alone past the bound: the ended runs go, then it is cut.
  deletes(19, 12);  // run 4
  EXPECT_EQ(Runs(db_),
            "4:1:0,0,10,0:the journal reached its bound of 1 MiB (grail set journal-max-mb);");
  EXPECT_EQ(journal_bytes(), 0u);
  EXPECT_NE(server_.Log().find("journal: conversation 4: run 4 is journaled no further (the "
                               "journal reached its bound of 1 MiB"),
            std::string::npos)
      << server_.Log();
  GrailRun undo = Grail({"undo", "4"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("cannot undo run 4: its journal was cut (the journal reached its bound "
                          "of 1 MiB (grail set journal-max-mb)); nothing was changed"),
            std::string::npos)
      << undo.err;
  // A larger bound keeps more; a smaller one set later trims at once, oldest first.
  ASSERT_EQ(Grail({"set", "journal-max-mb", "3"}).status, 0);
  deletes(31, 7);  // run 5
  deletes(38, 4);  // run 6
  EXPECT_EQ(Runs(db_).substr(Runs(db_).find(";") + 1), "5:1:0,0,7,0:;6:1:0,0,4,0:;");
  set = Grail({"set", "journal-max-mb", "1"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "2 runs removed from the journal (bound: 1 MiB)\n");
  EXPECT_EQ(Runs(db_), "6:1:0,0,4,0:;");
  undo = Grail({"undo", "--last"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(sql.Query("SELECT count(*) FROM message WHERE id BETWEEN 38 AND 41"), "4;");
  // A run cut after the run of a conversation still open, and changing its row: the undo of
  // that run names the cut one.
  GrailClient first;
  Connect(first);
  Rename(first, 3, "Mine");  // run 8
  Conversation([](GrailClient& c) {
    for (uint32_t id = 42; id < 54; ++id) DeleteMessage(c, id);
    Rename(c, 3, "Theirs");
  });  // run 9
  EXPECT_EQ(Runs(db_).substr(0, Runs(db_).find(':', 2) + 1), "8:0:") << Runs(db_);
  undo = Grail({"undo", "8"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("cannot undo run 8: subject 3 is no longer as run 8 left it; run 9, "
                          "whose journal was cut, may have changed it since; nothing was changed"),
            std::string::npos)
      << undo.err;
}

// grail killed with SIGKILL in the middle of a conversation: the run is whole, and the next
// server ends it at its last change, counted from its rows, as a run that ended does.
TEST_F(JournalTest, ARunCutShortByAKilledServerIsEndedAndCountedFromItsRows) {
  const std::string before = Snapshot();
  auto changes = [](GrailClient& c) {
    Rename(c, 3, "Baz");
    Move(c, 3, 1);
    DeleteMessage(c, 4);
    DeleteSubject(c, 3);
    DeleteMessage(c, 2);
  };
  Conversation(changes);  // run 1, ended as usual
  zeltest::SqlFile sql(db_);
  const std::string ended = sql.Query(
      "SELECT renames, moves, message_deletes, subject_deletes, "
      "bytes FROM run WHERE id = 1");
  ASSERT_EQ(Grail({"undo", "1"}).status, 0);
  ASSERT_EQ(Snapshot(), before);
  GrailClient c;
  Connect(c);
  changes(c);  // run 3
  EXPECT_EQ(sql.Query("SELECT ended IS NULL, renames + moves + message_deletes FROM run "
                      "WHERE id = 3"),
            "1;0;");
  server_.Kill();
  c.Disconnect();
  StartServer();
  EXPECT_EQ(sql.Query("SELECT renames, moves, message_deletes, subject_deletes, bytes FROM run "
                      "WHERE id = 3"),
            ended);
  EXPECT_EQ(sql.Query("SELECT ended = last_change AND ended >= started FROM run WHERE id = 3"),
            "1;");
  ASSERT_EQ(Grail({"undo", "--last"}).status, 0);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace grailtest
