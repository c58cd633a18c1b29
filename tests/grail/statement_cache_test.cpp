// The store's kept statements are found by their text: a text built at run time and changed
// where it lies gets its own statement, equal texts anywhere share one, and a statement asked
// for again while lent out is a working one-off.
#include "grail/statement_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace grailtest {
namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    db_.reset(db);
  }
  void TearDown() override { cache_.Clear(); }

  // The single integer SQL gives, through the cache; -1 when it fails.
  int64_t Value(std::string_view sql) {
    std::string error;
    grail::StatementCache::Lease st = cache_.Prepare(db_.get(), sql, &error);
    if (!st) {
      ADD_FAILURE() << error;
      return -1;
    }
    if (sqlite3_step(st.st) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(st.st, 0);
  }

  std::unique_ptr<sqlite3, CloseDb> db_;
  grail::StatementCache cache_;
};

TEST_F(StatementCacheTest, ATextChangedInPlaceGetsItsOwnStatement) {
  // One buffer, so every text below lies at the same address.
  std::string sql = "SELECT 10";
  const char* const at = sql.data();
  for (char digit : {'1', '2', '3', '2', '1'}) {
    sql[7] = digit;
    ASSERT_EQ(sql.data(), at);
    EXPECT_EQ(Value(sql), (digit - '0') * 10) << sql;
  }
  EXPECT_EQ(cache_.size(), 3u);
  // A text built anew from pieces finds the statement of an equal one.
  EXPECT_EQ(Value(std::string("SELECT ") + std::to_string(20)), 20);
  EXPECT_EQ(cache_.size(), 3u);
}

TEST_F(StatementCacheTest, AStatementIsKeptAndResetBetweenUses) {
  const std::string sql = "SELECT ?1";
  sqlite3_stmt* first = nullptr;
  for (int i = 0; i < 3; ++i) {
    std::string error;
    grail::StatementCache::Lease st = cache_.Prepare(db_.get(), sql, &error);
    ASSERT_TRUE(st) << error;
    if (!first) first = st.st;
    EXPECT_EQ(st.st, first);
    // The binding of the use before is gone.
    ASSERT_EQ(sqlite3_step(st.st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_type(st.st, 0), SQLITE_NULL);
    sqlite3_reset(st.st);
    sqlite3_bind_int(st.st, 1, i);
    ASSERT_EQ(sqlite3_step(st.st), SQLITE_ROW);  // left mid-step: the lease resets it
  }
  EXPECT_EQ(cache_.size(), 1u);
}

TEST_F(StatementCacheTest, AStatementAskedForWhileLentOutIsAOneOff) {
  ASSERT_EQ(sqlite3_exec(db_.get(), "CREATE TABLE t(v); INSERT INTO t VALUES (1), (2), (3)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const std::string sql = "SELECT v FROM t ORDER BY v";
  std::string error;
  grail::StatementCache::Lease outer = cache_.Prepare(db_.get(), sql, &error);
  ASSERT_TRUE(outer) << error;
  int rows = 0;
  while (sqlite3_step(outer.st) == SQLITE_ROW) {
    ++rows;
    grail::StatementCache::Lease inner = cache_.Prepare(db_.get(), sql, &error);
    ASSERT_TRUE(inner) << error;
    EXPECT_NE(inner.st, outer.st);
    ASSERT_EQ(sqlite3_step(inner.st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(inner.st, 0), 1);
  }
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cache_.size(), 1u);
}

TEST_F(StatementCacheTest, ATextThatDoesNotCompileSaysWhyAndIsNotKept) {
  struct Case {
    const char* sql;
    const char* said;
  } cases[] = {
      {"SELEKT 1", "syntax error"},
      {"SELECT * FROM nowhere", "no such table: nowhere"},
      {"  -- nothing\n", "no SQL statement"},
  };
  for (const Case& k : cases) {
    std::string error;
    grail::StatementCache::Lease st = cache_.Prepare(db_.get(), k.sql, &error);
    EXPECT_FALSE(st) << k.sql;
    EXPECT_NE(error.find(k.said), std::string::npos) << k.sql << ": " << error;
  }
  EXPECT_EQ(cache_.size(), 0u);
  // Once the table is there, the same text compiles.
  ASSERT_EQ(sqlite3_exec(db_.get(), "CREATE TABLE nowhere(v)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(Value("SELECT count(*) FROM nowhere"), 0);
}

}  // namespace
}  // namespace grailtest
