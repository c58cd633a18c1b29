// grail dump --json: shape, order and text conversion, on bases written directly.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <memory>

#include "grail/store.h"
#include "tests/grail/tools/tools_support.h"
#include "tests/support/sql_file.h"
#include "tests/support/temp_home.h"

namespace grailtools {
namespace {

// Fills a base with rows by plain SQL and compares what `grail dump --json` prints with the exact
// expected text. The store is opened before each test, which gives the inserts their tables, and
// stays open while the dump runs. Other tests cover a base without rows and the calls that must be
// refused.
class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store_ = grail::Store::Open(db_, &error);
    ASSERT_TRUE(store_) << error;
  }
  // A failed ASSERT_EQ leaves only this helper; the calling test goes on.
  void Exec(const std::string& sql) { ASSERT_EQ(zeltest::SqlFile(db_).Exec(sql), "") << sql; }

  zeltest::TempHome home_;
  // Initialised from home_, so it must stay declared after it. Members go in reverse order, so
  // store_ is released before the directory.
  std::filesystem::path db_ = home_.path() / "base.db";
  std::unique_ptr<grail::Store> store_;
};

TEST_F(DumpTest, WholeBaseInIdOrderWithTextsAsUtf8) {
  // Rows go in out of id order; texts are 1252 bytes, some needing JSON escapes.
  Exec(
      "INSERT INTO conference (id, description) VALUES (7, x'5A7765697465'),"
      " (2, x'4361668E2080')");  // "Zweite", "Caf\x8E \x80" (Ž, €)
  Exec(
      "INSERT INTO subject (id, conference_id, title) VALUES (30, 2, x'52653A2022715C22'),"
      " (10, 2, x''), (20, 7, x'09E401')");  // 'Re: "q\"', '', "\t\xE4\x01"
  // 4294967295 is the largest unsigned 32-bit value and must come out as it is, not as -1.
  Exec(
      "INSERT INTO message (id, subject_id, sent, author, recipient, body) VALUES"
      " (5, 30, 4294967295, x'4A7EF67267', x'', x''),"
      " (3, 30, 0, x'', x'', x''),"
      " (4, 10, 1048215600, x'416E6E61', x'', x'')");
  const GrailRun run = RunGrail({"dump", "--json", "--db", Path(db_)});
  ASSERT_EQ(run.status, 0) << run.err;
  // Conference 2 precedes 7 and message 3 precedes 5, though both were inserted the other way
  // round. Byte 8E becomes U+017D, while 7E stays a tilde. Subject 20 keeps an empty messages
  // list, and recipient and body don't appear.
  EXPECT_EQ(run.out,
            "{\"conferences\":[\n"
            "{\"id\":2,\"description\":\"Caf\u017D \u20AC\",\"subjects\":[\n"
            "{\"id\":10,\"title\":\"\",\"messages\":[\n"
            "{\"id\":4,\"sent\":1048215600,\"author\":\"Anna\"}]},\n"
            "{\"id\":30,\"title\":\"Re: \\\"q\\\\\\\"\",\"messages\":[\n"
            "{\"id\":3,\"sent\":0,\"author\":\"\"},\n"
            "{\"id\":5,\"sent\":4294967295,\"author\":\"J~\u00F6rg\"}]}]},\n"
            "{\"id\":7,\"description\":\"Zweite\",\"subjects\":[\n"
            "{\"id\":20,\"title\":\"\\t\u00E4\\u0001\",\"messages\":[]}]}\n"
            "]}\n");
  // And it is JSON.
  QJsonParseError error;
  // The parsed document is dropped; only the error matters.
  QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError);
}

TEST_F(DumpTest, EmptyBase) {
  const GrailRun run = RunGrail({"dump", "--json", "--db", Path(db_)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"conferences\":[\n]}\n");
}

TEST_F(DumpTest, RefusesBadUsageAndMissingBases) {
  struct Case {
    QStringList args;
    int status;
  };
  const auto missing = home_.path() / "nothing-here.db";
  // Wrong usage, such as a missing --json or a stray argument, gives 2; a base that isn't there
  // gives 1.
  const std::vector<Case> cases = {
      {{"dump", "--db", Path(db_)}, 2},
      {{"dump", "--json", "--db", Path(db_), "extra"}, 2},
      {{"dump", "--json", "--db", Path(missing)}, 1},
  };
  for (const Case& c : cases) {
    const GrailRun run = RunGrail(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString();
    EXPECT_TRUE(run.out.empty());
    EXPECT_FALSE(run.err.empty());
  }
  // A dump of a missing base must not create it.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace grailtools
