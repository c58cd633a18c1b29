// The bytes of every reply, the list caps and the strictness of the item language, against a
// real `grail serve`.
#include <gtest/gtest.h>

#include "tests/grail/grail_fixture.h"

namespace grailtest {
namespace {

// conference 1 "Allgemeines Gr\xFC\xDF" {subject 1 "Hallo" {m1 sent 100, m2 sent 200},
//                                         subject 2 "Re: Hallo" {m3 sent 50}}
// conference 2 "Technik" {subject 3 "Modem" {m4 sent 4294967295, author, recipient, body}}
class ReplyTest : public GrailTest {
 protected:
  // The order of the posts fixes the ids the tests rely on. Posting "Hallo" twice in conference 1
  // puts both messages into subject 1, while "Re: Hallo" opens subject 2. The base is filled
  // before the server starts.
  void SetUp() override {
    GrailTest::SetUp();
    ASSERT_EQ(store_->AddConference("Allgemeines Gr\xFC\xDF"), 1u);
    ASSERT_EQ(store_->AddConference("Technik"), 2u);
    ASSERT_EQ(store_->Post(1, "Hallo", 100, "Anna", "Alle", "Hallo Welt"), 1u);
    ASSERT_EQ(store_->Post(1, "Hallo", 200, "Bert", "Anna", ""), 2u);
    ASSERT_EQ(store_->Post(1, "Re: Hallo", 50, "Carl", "", "x"), 3u);
    ASSERT_EQ(store_->Post(2, "Modem", 4294967295u, "Dora \xE9", "Sysop", "12345", 7), 4u);
    ASSERT_TRUE(store_->SetSetting("screendir", "C:\\BBS\\;C:\\BBS\\FILES"));
    StartServer();
    Connect(client_);
  }
  GrailClient client_;
};

TEST_F(ReplyTest, EveryItemAnswersItsLayout) {
  // Subject id and conference id take 8 bytes and the title 41; the 3 zeros round that to 52, so
  // the count of messages and the two times that follow lie on multiples of 4.
  const std::string subject1_all =
      U32(1) + U32(1) + Field("Hallo", 41) + std::string(3, '\0') + U32(2) + U32(100) + U32(200);
  // The closing 5 is the size of the body "12345"; its text is not part of the reply.
  const std::string message4_all = U32(4) + U32(3) + U32(2) + U32(4294967295u) + U32(7) +
                                   Field("Dora \xE9", 36) + Field("Sysop", 36) + U32(5);
  struct Case {
    const char* item;
    std::string reply;
  } cases[] = {
      {"settings screendir", std::string("C:\\BBS\\;C:\\BBS\\FILES") + '\0'},
      {"conference id,description",
       U32(2) + U32(1) + Field("Allgemeines Gr\xFC\xDF", 61) + U32(2) + Field("Technik", 61)},
      {"subject id,title confid==1",
       U32(2) + U32(1) + Field("Hallo", 41) + U32(2) + Field("Re: Hallo", 41)},
      {"subject id,title confid==2", U32(1) + U32(3) + Field("Modem", 41)},
      {"subject id,title confid==9", U32(0)},
      {"message id,sent subjectid==1", U32(2) + U32(1) + U32(100) + U32(2) + U32(200)},
      {"message id,sent subjectid==3", U32(1) + U32(4) + U32(4294967295u)},
      {"message id,sent subjectid==77", U32(0)},
      {"subject all id==1", subject1_all},
      {"message all id==4", message4_all},
      // Names are matched without regard to case, as DDE item names are.
      {"SUBJECT ALL ID==1", subject1_all},
  };
  for (const Case& c : cases) {
    std::optional<std::string> reply = client_.Request(c.item);
    ASSERT_TRUE(reply) << c.item;
    EXPECT_EQ(*reply, c.reply) << c.item;
  }
}

// A subject outlives its last message and then answers with zeros for count and times. An unknown
// id gets no data from the "all" items, unlike a list, where an unknown parent gives a count of 0.
TEST_F(ReplyTest, AllRecordsOfEmptySubjectAndUnknownIds) {
  ASSERT_EQ(store_->DeleteMessage(3), grail::Change::kDone);
  EXPECT_EQ(
      client_.Request("subject all id==2"),
      U32(2) + U32(1) + Field("Re: Hallo", 41) + std::string(3, '\0') + U32(0) + U32(0) + U32(0));
  EXPECT_FALSE(client_.Request("subject all id==99"));
  EXPECT_FALSE(client_.Request("message all id==3"));
  EXPECT_FALSE(client_.Request("message all id==0"));
}

// Many entries are a valid item with one detail changed, such as a blank, a sign or a leading
// zero. 4294967296 is one past the largest 32-bit id: cut to 32 bits it would become 0 and get an
// empty list instead of a refusal.
TEST_F(ReplyTest, MalformedItemsGetNoData) {
  const char* items[] = {
      "",
      "settings",
      "settings screendir ",
      " settings screendir",
      "settings  screendir",
      "settings password",
      "conference id,description ",
      "conference all",
      "conference id, description",
      "conference id,description confid==1",
      "subject id,title",
      "subject id,title confid==",
      "subject id,title confid=1",
      "subject id,title confid == 1",
      "subject id,title confid==-1",
      "subject id,title confid==+1",
      "subject id,title confid==01",
      "subject id,title confid==1x",
      "subject id,title confid==0x10",
      "subject id,title confid==4294967296",
      "subject id,title confid==99999999999",
      "subject id,title subjectid==1",
      "subject id,title confid==1 ",
      "subject id,title confid==1;DROP TABLE message",
      "subject id,title confid==1 OR 1==1",
      "message id,sent subjectid==1,2",
      "message id,sent id==1",
      "message all subjectid==1",
      "message all id==1 id==2",
      "subject title,id confid==1",
      "subjects all id==1",
      "message",
      "subject",
  };
  for (const char* item : items) EXPECT_FALSE(client_.Request(item)) << '"' << item << '"';
  // The base is untouched and still answers.
  EXPECT_EQ(U32At(client_.Request("conference id,description").value_or(""), 0), 2u);
}

// The format name must match as a whole but not in case: "Grail2" is refused, "GRAIL" served.
TEST_F(ReplyTest, OtherFormatsGetNoData) {
  EXPECT_FALSE(client_.Request("settings screendir", "CF_TEXT"));
  EXPECT_FALSE(client_.Request("conference id,description", "Grail2"));
  EXPECT_TRUE(client_.Request("conference id,description", "GRAIL"));
}

// Lists are cut at the most records that fit into 64 KB after the count.
struct CapCase {
  const char* table;
  size_t records;
  uint32_t expected;
  // googletest finds this by argument-dependent lookup and shows the table and count of a case
  // instead of its raw bytes.
  friend void PrintTo(const CapCase& c, std::ostream* os) { *os << c.table << " " << c.records; }
};

// Built on GrailTest, not ReplyTest, because the base must hold no records yet: the ids then run
// from 1 without gaps.
class CapTest : public GrailTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(CapTest, ListIsCutAtTheBlock) {
  const CapCase& c = GetParam();
  const std::string table = c.table;
  ASSERT_TRUE(store_->Begin());
  std::string item;
  size_t record = 0;
  if (table == "conference") {
    for (size_t i = 0; i < c.records; ++i)
      ASSERT_TRUE(store_->AddConference("C" + std::to_string(i)));
    item = "conference id,description";
    // 4 bytes of id and 61 of name; a subject likewise takes 4 + 41 = 45, a message 4 + 4 = 8.
    record = 65;
  } else if (table == "subject") {
    ASSERT_TRUE(store_->AddConference("one"));
    for (size_t i = 0; i < c.records; ++i)
      ASSERT_TRUE(store_->Post(1, "S" + std::to_string(i), 0, "", "", ""));
    item = "subject id,title confid==1";
    record = 45;
  } else {
    ASSERT_TRUE(store_->AddConference("one"));
    // One title for all, so that every message lands in subject 1; the subjects above need a new
    // title each.
    for (size_t i = 0; i < c.records; ++i)
      ASSERT_TRUE(store_->Post(1, "all in one", static_cast<uint32_t>(i), "", "", ""));
    item = "message id,sent subjectid==1";
    record = 8;
  }
  // The server is a process of its own and would not see the rows of an open transaction.
  ASSERT_TRUE(store_->Commit());
  StartServer();
  GrailClient client;
  Connect(client);
  std::optional<std::string> reply = client.Request(item);
  ASSERT_TRUE(reply) << server_.Log();
  EXPECT_EQ(U32At(*reply, 0), c.expected);
  ASSERT_EQ(reply->size(), 4 + c.expected * record);
  EXPECT_LE(reply->size(), 65536u);
  // Ascending ids, the first ones kept.
  EXPECT_EQ(U32At(*reply, 4), 1u);
  // With 1009 conferences the last record kept starts at 4 + 1007 * 65 = 65459 and holds id 1008.
  EXPECT_EQ(U32At(*reply, 4 + (c.expected - 1) * record), c.expected);
}

// The caps follow from 65536 - 4 = 65532 bytes for records: divided by 65 that gives 1008, by 45
// it gives 1456 and by 8 it gives 8191, all rounded down. Each table is tried one below its cap,
// at it and one above, where the extra record must be missing.
INSTANTIATE_TEST_SUITE_P(
    Caps, CapTest,
    ::testing::Values(CapCase{"conference", 1007, 1007}, CapCase{"conference", 1008, 1008},
                      CapCase{"conference", 1009, 1008}, CapCase{"subject", 1455, 1455},
                      CapCase{"subject", 1456, 1456}, CapCase{"subject", 1457, 1456},
                      CapCase{"message", 8190, 8190}, CapCase{"message", 8191, 8191},
                      CapCase{"message", 8192, 8191}),
    [](const auto& info) {
      return std::string(info.param.table) + "_" + std::to_string(info.param.records);
    });

}  // namespace
}  // namespace grailtest
