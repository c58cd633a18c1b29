// Pokes and delete commands: what they change, and what they refuse.
#include <gtest/gtest.h>

#include <functional>

#include "tests/grail/grail_fixture.h"

namespace grailtest {
namespace {

// conference 1 {subject 1 "Foo" {m1, m2}, subject 2 "Re: Foo" {m3}, subject 4 "Empty" {}}
// conference 2 {subject 3 "Bar" {m4}}
class ChangeTest : public GrailTest {
 protected:
  // Ids follow from the order of these calls: the posts open subjects 1 to 4 in turn, the second
  // "Foo" joining subject 1. The tests below name these ids, so a new post belongs at the end.
  void SetUp() override {
    GrailTest::SetUp();
    ASSERT_EQ(store_->AddConference("one"), 1u);
    ASSERT_EQ(store_->AddConference("two"), 2u);
    ASSERT_EQ(store_->Post(1, "Foo", 10, "a", "b", "m1"), 1u);
    ASSERT_EQ(store_->Post(1, "Foo", 20, "a", "b", "m2"), 2u);
    ASSERT_EQ(store_->Post(1, "Re: Foo", 30, "a", "b", "m3"), 3u);
    ASSERT_EQ(store_->Post(2, "Bar", 40, "a", "b", "m4"), 4u);
    ASSERT_EQ(store_->Post(1, "Empty", 50, "a", "b", "m5"), 5u);
    // Deleting its only message leaves subject 4 in place but empty. Message id 5 is used up by
    // this.
    ASSERT_EQ(store_->DeleteMessage(5), grail::Change::kDone);
    StartServer();
    Connect(client_);
  }

  // A refused request gives an empty string, for which U32At returns its out-of-range value, so a
  // comparison fails instead of reading past the end.
  std::string SubjectAll(uint32_t id) {
    return client_.Request("subject all id==" + std::to_string(id)).value_or("");
  }
  std::string MessageAll(uint32_t id) {
    return client_.Request("message all id==" + std::to_string(id)).value_or("");
  }
  // Builds one string from the reply: a 4-byte count, then records of 45 bytes, 4 for the id and
  // 41 for the title. Each title is cut at its first zero, giving for instance "1:Foo 2:Re: Foo
  // 4:Empty ". No reply gives "".
  std::string Titles(uint32_t conference) {
    std::string reply =
        client_.Request("subject id,title confid==" + std::to_string(conference)).value_or("");
    std::string out;
    for (size_t at = 4; at + 45 <= reply.size(); at += 45)
      out += std::to_string(U32At(reply, at)) + ":" + reply.substr(at + 4).c_str() + " ";
    return out;
  }

  // Destroyed before the members inherited from GrailTest, so the conversation is closed ahead of
  // them.
  GrailClient client_;
};

// Every case alters a fresh copy of the record read at the start, but all run against the same
// base in this order, so an accepted rename shows in the titles expected afterwards. In the record
// the id is at 0, the conference at 4, the title at 8 and the message count at 52.
TEST_F(ChangeTest, SubjectPoke) {
  const std::string record = SubjectAll(2);
  ASSERT_EQ(record.size(), 64u);
  // A null titles_after skips the comparison of titles.
  struct Case {
    const char* name;
    std::function<std::string(std::string)> make;
    bool accepted;
    const char* titles_after;
  } cases[] = {
      {"one byte short",
       [](std::string r) {
         r.pop_back();
         return r;
       },
       false, "1:Foo 2:Re: Foo 4:Empty "},
      {"one byte long", [](std::string r) { return r + '\0'; }, false, "1:Foo 2:Re: Foo 4:Empty "},
      {"unknown subject",
       [](std::string r) {
         PutU32At(r, 0, 99);
         return r;
       },
       false, "1:Foo 2:Re: Foo 4:Empty "},
      {"other conference named",
       [](std::string r) {
         // Conference 2 exists, but subject 2 belongs to conference 1; a poke cannot move a
         // subject.
         PutU32At(r, 4, 2);
         return r;
       },
       false, "1:Foo 2:Re: Foo 4:Empty "},
      {"title without terminator",
       [](std::string r) {
         // Fills all 41 bytes, so no zero ends the title.
         r.replace(8, 41, std::string(41, 'x'));
         return r;
       },
       false, "1:Foo 2:Re: Foo 4:Empty "},
      {"rename",
       [](std::string r) {
         // Subject 1 already has this title. A rename may make a duplicate, and the two subjects
         // stay separate, unlike a post, which joins the subject of the same title.
         r.replace(8, 41, Field("Foo", 41));
         return r;
       },
       true, "1:Foo 2:Foo 4:Empty "},
      // Only the title changes: the counts after it are the client's business.
      {"rename ignores the rest",
       [](std::string r) {
         // The explicit length 8 keeps the zero inside the literal; with the 33 filler bytes it
         // makes 41. The title ends at the first zero, so "Neu" is stored although the field's
         // last byte is not zero.
         r.replace(8, 41, std::string("Neu\0junk", 8) + std::string(33, 'j'));
         PutU32At(r, 52, 1234);
         return r;
       },
       true, "1:Foo 2:Neu 4:Empty "},
      {"forty characters",
       [](std::string r) {
         // The longest title that fits: 40 characters and the zero.
         r.replace(8, 41, Field(std::string(40, 'L'), 41));
         return r;
       },
       true, nullptr},
      {"empty title",
       [](std::string r) {
         r.replace(8, 41, Field("", 41));
         return r;
       },
       true, "1:Foo 2: 4:Empty "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(client_.Poke("subject", c.make(record)), c.accepted) << c.name;
    if (c.titles_after) {
      EXPECT_EQ(Titles(1), c.titles_after) << c.name;
    }
  }
  EXPECT_EQ(Titles(2), "3:Bar ");
  EXPECT_EQ(U32At(SubjectAll(2), 52), 1u);  // its message stayed
}

// As with subjects, the cases share one base and run in order. The subject id at offset 4 is the
// one field a poke may change.
TEST_F(ChangeTest, MessagePoke) {
  const std::string record = MessageAll(3);
  ASSERT_EQ(record.size(), 96u);
  ASSERT_EQ(U32At(record, 4), 2u);
  struct Case {
    const char* name;
    std::function<std::string(std::string)> make;
    bool accepted;
    uint32_t subject_after;
  } cases[] = {
      {"one byte short",
       [](std::string r) {
         // The target is changed too, so that a poke wrongly accepted would show as a move to
         // subject 1.
         r.pop_back();
         PutU32At(r, 4, 1);
         return r;
       },
       false, 2},
      {"one byte long",
       [](std::string r) {
         PutU32At(r, 4, 1);
         return r + 'x';
       },
       false, 2},
      {"unknown message",
       [](std::string r) {
         PutU32At(r, 0, 99);
         PutU32At(r, 4, 1);
         return r;
       },
       false, 2},
      {"unknown target subject",
       [](std::string r) {
         PutU32At(r, 4, 99);
         return r;
       },
       false, 2},
      {"subject of another conference",
       [](std::string r) {
         // Subject 3 exists, but in conference 2, and a message may not leave its conference.
         PutU32At(r, 4, 3);
         return r;
       },
       false, 2},
      {"move",
       [](std::string r) {
         PutU32At(r, 4, 1);
         return r;
       },
       true, 1},
      {"move into the empty subject, the rest ignored",
       [](std::string r) {
         // The copy still comes from the record read at the start, so this moves message 3 on from
         // subject 1 to 4. The bytes overwritten at 12 and 20 must not reach the base.
         PutU32At(r, 4, 4);
         PutU32At(r, 12, 0);
         r.replace(20, 36, std::string(36, 'z'));
         return r;
       },
       true, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(client_.Poke("message", c.make(record)), c.accepted) << c.name;
    EXPECT_EQ(U32At(MessageAll(3), 4), c.subject_after) << c.name;
  }
  // Only the subject changed.
  std::string after = MessageAll(3);
  // Everything after the message id and subject id equals the record read before both moves.
  EXPECT_EQ(after.substr(8), record.substr(8));
  EXPECT_EQ(U32At(MessageAll(4), 4), 3u);
}

// The record holds a valid move to subject 1, so only the item or format can be the reason for a
// refusal, and the last check would show a move that slipped through.
TEST_F(ChangeTest, PokesOfUnknownItemsOrFormatsAreRefused) {
  std::string record = MessageAll(3);
  PutU32At(record, 4, 1);
  EXPECT_FALSE(client_.Poke("messages", record));
  EXPECT_FALSE(client_.Poke("message all id==3", record));
  EXPECT_FALSE(client_.Poke("message", record, "CF_TEXT"));
  EXPECT_FALSE(client_.Poke("subject", record));  // a message record to the subject item
  EXPECT_EQ(U32At(MessageAll(3), 4), 2u);
}

// The order matters: subject 2 can go only after its message 3, and repeating a deletion is
// refused. Keywords are accepted in capitals too.
TEST_F(ChangeTest, DeleteCommands) {
  struct Case {
    const char* command;
    bool accepted;
    const char* titles_after;
  } cases[] = {
      {"[delete(subject,1)]", false, "1:Foo 2:Re: Foo 4:Empty "},  // holds two messages
      {"[delete(subject,4)]", true, "1:Foo 2:Re: Foo "},
      {"[delete(subject,4)]", false, "1:Foo 2:Re: Foo "},  // gone already
      {"[delete(message,3)]", true, "1:Foo 2:Re: Foo "},
      {"[delete(message,3)]", false, "1:Foo 2:Re: Foo "},
      {"[delete(subject,2)]", true, "1:Foo "},
      {"[delete(message,99)]", false, "1:Foo "},
      {"[DELETE(MESSAGE,1)]", true, "1:Foo "},
      {"[delete(subject,1)]", false, "1:Foo "},  // still holds message 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(client_.Execute(c.command), c.accepted) << c.command;
    EXPECT_EQ(Titles(1), c.titles_after) << c.command;
  }
  EXPECT_EQ(client_.Request("message id,sent subjectid==1"), U32(1) + U32(2) + U32(20));
}

// Subject 4 is empty and could be deleted, so where a command names it the refusal comes from the
// form alone. 4294967296 is one above the largest 32-bit id; cut to 32 bits it would be 0.
TEST_F(ChangeTest, MalformedCommandsAreRefused) {
  const std::string commands[] = {
      "[delete(subject,4)]x",   "[delete(subject,4)] ",
      "[delete(subject, 4)]",   "[delete(subject,04)]",
      "[delete(subject,-4)]",   "[delete(subject,4294967296)]",
      "[delete(conference,1)]", "[delete(subject,4)][delete(subject,4)]",
      "delete(subject,4)",      "[delete(subject,4)",
      "[delete(subject,4;1)]",  "[delete(subject)]",
  };
  for (const std::string& c : commands) EXPECT_FALSE(client_.Execute(c)) << c;
  // Zero bytes inside the command.
  EXPECT_FALSE(client_.ExecuteRaw(std::string("[delete(subject,4)]\0\0", 21)));
  // 21 bytes are the 19 of the plain command, the zero put in the middle and the literal's own
  // terminating zero.
  EXPECT_FALSE(client_.ExecuteRaw(std::string("[delete(sub\0ject,4)]", 21)));
  EXPECT_EQ(Titles(1), "1:Foo 2:Re: Foo 4:Empty ");
}

// A message posted between a client's read of an empty subject and its delete is not lost.
TEST_F(ChangeTest, PostBetweenReadAndDeleteSurvives) {
  ASSERT_EQ(client_.Request("message id,sent subjectid==4"), U32(0));
  // Posted by another process while the server runs; the title "Empty" in conference 1 leads it
  // into subject 4. The delete must therefore judge the subject as it is now, not as the client
  // last read it.
  zeltest::GrailRun post = zeltest::RunGrail(
      {"post", "--db", db_.string(), "--conference", "1", "--title", "Empty", "--body", "late"});
  ASSERT_EQ(post.status, 0) << post.err;
  EXPECT_FALSE(client_.Execute("[delete(subject,4)]"));
  EXPECT_EQ(U32At(client_.Request("message id,sent subjectid==4").value_or(""), 0), 1u);
}

// An id is never given twice: a client holding an old id can never hit a newer record.
TEST_F(ChangeTest, IdsAreNeverReused) {
  // Subject 4 has the highest id, the case in which taking the highest remaining id plus one would
  // give it out again. The new post must open subject 5.
  EXPECT_TRUE(client_.Execute("[delete(subject,4)]"));  // the newest subject
  zeltest::GrailRun post = zeltest::RunGrail(
      {"post", "--db", db_.string(), "--conference", "1", "--title", "Empty", "--body", "new"});
  ASSERT_EQ(post.status, 0) << post.err;
  EXPECT_EQ(post.out, "6\n");  // message 5 was deleted in SetUp
  EXPECT_FALSE(client_.Request("subject all id==4"));
  EXPECT_EQ(U32At(client_.Request("subject all id==5").value_or(""), 52), 1u);
}

// The log has one line per conversation for its changes, the counts of each kind when it ends
// (there may be hundreds of thousands; the journal has each), and its refusals as they come.
// Told also when the server stops under a conversation.
TEST_F(ChangeTest, ChangesAreCountedInTheLineThatEndsTheConversation) {
  // The new title is as long as "Re: Foo", so replacing 8 bytes, its zero included, leaves the
  // rest of the field as read.
  std::string subject = SubjectAll(2);
  ASSERT_EQ(subject.size(), 64u);
  subject.replace(8, 8, std::string("Renamed\0", 8));
  EXPECT_TRUE(client_.Poke("subject", subject));
  std::string message = MessageAll(3);
  ASSERT_EQ(message.size(), 96u);
  PutU32At(message, 4, 1);
  EXPECT_TRUE(client_.Poke("message", message));
  // Messages 1 and 2 with subject 4 make up the counts expected below; the refused delete of 99
  // adds nothing to them.
  EXPECT_TRUE(client_.Execute("[delete(message,1)]"));
  EXPECT_TRUE(client_.Execute("[delete(message,2)]"));
  EXPECT_TRUE(client_.Execute("[delete(subject,4)]"));
  EXPECT_FALSE(client_.Execute("[delete(message,99)]"));
  client_.Disconnect();
  GrailClient other;
  Connect(other);
  EXPECT_TRUE(other.Execute("[delete(message,3)]"));
  // The log is read only after the stop, so it also holds the line for the second conversation,
  // which the stop itself ends.
  ASSERT_TRUE(server_.Stop()) << server_.Log();  // with OTHER still talking
  const std::string log = server_.Log();
  EXPECT_NE(log.find("grail: conversation 1 ended: 2 messages deleted, 1 subject deleted, 1 "
                     "subject renamed, 1 message moved\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("grail: conversation 2 ended: 1 message deleted\n"), std::string::npos) << log;
  EXPECT_LT(log.find("conversation 2 ended"), log.find("grail: stopped")) << log;
  EXPECT_NE(log.find("conversation 1: delete message 99: refused (no such record)"),
            std::string::npos)
      << log;
  // The summary words its counts the other way round ("subject renamed", not "rename subject"), so
  // these phrases would come only from a line logged for a single change.
  for (const char* change : {"delete message 1", "delete subject 4", "rename subject",
                             "move message", "delete message 3"})
    EXPECT_EQ(log.find(change), std::string::npos) << change << "\n" << log;
}

}  // namespace
}  // namespace grailtest
