// grail::Store on its own: the bulk writer, the walk, and the layout of a new base.
#include "grail/store.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/sql_file.h"
#include "tests/support/temp_home.h"

namespace grailtest {
namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store_ = grail::Store::Open(db_, &error);
    ASSERT_TRUE(store_) << error;
  }

  // "c1[s1(m1 m2) s2()] c2[]" in walk order.
  std::string Walked() {
    struct Collect : grail::BaseVisitor {
      std::string out;
      bool Conference(uint32_t id, std::string_view d) override {
        out += "c" + std::to_string(id) + ":" + std::string(d) + "[";
        return true;
      }
      bool Subject(uint32_t id, std::string_view t) override {
        out += "s" + std::to_string(id) + ":" + std::string(t) + "(";
        return true;
      }
      bool Message(uint32_t id, uint32_t sent, std::string_view a) override {
        out += "m" + std::to_string(id) + "@" + std::to_string(sent) + ":" + std::string(a) + " ";
        return true;
      }
      bool EndSubject() override {
        out += ")";
        return true;
      }
      bool EndConference() override {
        out += "]";
        return true;
      }
    } collect;
    EXPECT_EQ(store_->Walk(collect), grail::WalkEnd::kDone) << store_->LastError();
    return collect.out;
  }

  zeltest::TempHome home_;
  std::filesystem::path db_ = home_.path() / "base.db";
  std::unique_ptr<grail::Store> store_;
};

TEST_F(StoreTest, BulkWriterCommitsAllAtOnce) {
  {
    grail::BulkWriter writer(*store_);
    ASSERT_TRUE(writer.ok()) << writer.LastError();
    const auto c = writer.AddConference(std::string(70, 'd'));
    ASSERT_TRUE(c);
    const auto s1 = writer.AddSubject(*c, "Foo");
    const auto s2 = writer.AddSubject(*c, "Foo");  // a second subject of the same title
    ASSERT_TRUE(s1 && s2);
    EXPECT_NE(*s1, *s2);
    EXPECT_TRUE(writer.AddMessage(*s2, 7, "Anna", "All", "text"));
    // Nothing shows to another connection before the commit.
    EXPECT_EQ(zeltest::SqlFile(db_).Query("SELECT count(*) FROM message"), "0;");
    ASSERT_TRUE(writer.Commit()) << writer.LastError();
  }
  EXPECT_EQ(Walked(), "c1:" + std::string(60, 'd') + "[s1:Foo()s2:Foo(m1@7:Anna )]");
  EXPECT_EQ(zeltest::SqlFile(db_).Query("SELECT recipient, body FROM message"), "All;text;");
}

TEST_F(StoreTest, BulkWriterWithoutCommitLeavesNothing) {
  {
    grail::BulkWriter writer(*store_);
    const auto c = writer.AddConference("one");
    ASSERT_TRUE(c);
    const auto s = writer.AddSubject(*c, "Foo");
    ASSERT_TRUE(s);
    EXPECT_TRUE(writer.AddMessage(*s, 1, "a", "b", "c"));
    // A message into a subject that does not exist is refused; the writer goes on.
    EXPECT_FALSE(writer.AddMessage(99, 1, "a", "b", "c"));
    EXPECT_FALSE(writer.AddSubject(42, "no conference"));
    EXPECT_FALSE(store_->LastError().empty());
  }
  EXPECT_EQ(Walked(), "");
  EXPECT_FALSE(store_->InTransaction());
  // The store goes on working; the rollback took the ids back too.
  EXPECT_EQ(store_->AddConference("two"), 1u);
}

TEST_F(StoreTest, WalkStopsWhenTheVisitorSaysSo) {
  ASSERT_EQ(store_->AddConference("one"), 1u);
  ASSERT_TRUE(store_->Post(1, "Foo", 5, "a", "b", "x"));
  ASSERT_TRUE(store_->Post(1, "Foo", 6, "a", "b", "y"));
  struct StopAtFirstMessage : grail::BaseVisitor {
    int messages = 0;
    bool Conference(uint32_t, std::string_view) override { return true; }
    bool Subject(uint32_t, std::string_view) override { return true; }
    bool Message(uint32_t, uint32_t, std::string_view) override { return ++messages < 1; }
    bool EndSubject() override { return true; }
    bool EndConference() override { return true; }
  } stop;
  EXPECT_EQ(store_->Walk(stop), grail::WalkEnd::kStopped);
  EXPECT_EQ(stop.messages, 1);
  // The read transaction is over: a write goes through at once.
  EXPECT_TRUE(store_->Post(1, "Bar", 7, "a", "b", "z"));
  EXPECT_EQ(Walked(), "c1:one[s1:Foo(m1@5:a m2@6:a )s2:Bar(m3@7:a )]");
}

TEST_F(StoreTest, WalkOfABrokenBaseFails) {
  ASSERT_EQ(store_->AddConference("one"), 1u);
  ASSERT_TRUE(store_->Post(1, "Foo", 5, "a", "b", "x"));
  ASSERT_EQ(zeltest::SqlFile(db_).Exec("PRAGMA foreign_keys=OFF; DROP TABLE message"), "");
  struct Nothing : grail::BaseVisitor {
    bool Conference(uint32_t, std::string_view) override { return true; }
    bool Subject(uint32_t, std::string_view) override { return true; }
    bool Message(uint32_t, uint32_t, std::string_view) override { return true; }
    bool EndSubject() override { return true; }
    bool EndConference() override { return true; }
  } nothing;
  EXPECT_EQ(store_->Walk(nothing), grail::WalkEnd::kFailed);
  EXPECT_NE(store_->LastError().find("message"), std::string::npos) << store_->LastError();
}

}  // namespace
}  // namespace grailtest
