// grail import-mbox stores exactly the bytes it stored before: a checked-in archive of awkward
// messages (encoded words, undeclared 8-bit text, broken UTF-8, charsets outside the page,
// parts, CRLF lines, missing dates) imported and every stored column compared with the
// checked-in rows. Rows are read with SQLite directly, so nothing of grail shapes the check.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/grail/tools/tools_support.h"
#include "tests/support/temp_home.h"

namespace grailtools {
namespace {

std::filesystem::path DataDir() {
  return std::filesystem::path(ZEL_SOURCE_DIR) / "tests" / "grail" / "tools" / "data";
}

// Printable ASCII as it is, every other byte (and the backslash) as \xNN.
std::string Escaped(const void* bytes, int size) {
  std::string out;
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (int i = 0; i < size; ++i) {
    if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '\\') {
      out += static_cast<char>(p[i]);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", p[i]);
      out += hex;
    }
  }
  return out;
}

// Every row of the three tables, one line each, columns separated by " | ".
std::string Rows(const std::filesystem::path& db) {
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return "cannot open " + db.string();
  }
  std::string out;
  for (const char* sql :
       {"SELECT 'conference', id, description FROM conference ORDER BY id",
        "SELECT 'subject', id, conference_id, title FROM subject ORDER BY id",
        "SELECT 'message', id, subject_id, sent, flags, author, recipient, body FROM message "
        "ORDER BY id"}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &st, nullptr) != SQLITE_OK) {
      out += std::string("cannot read: ") + sqlite3_errmsg(handle) + "\n";
      continue;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        if (c > 0) out += " | ";
        if (sqlite3_column_type(st, c) == SQLITE_INTEGER)
          out += std::to_string(sqlite3_column_int64(st, c));
        else
          out += Escaped(sqlite3_column_blob(st, c), sqlite3_column_bytes(st, c));
      }
      out += '\n';
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(handle);
  return out;
}

// The import as a minimal system's cron job runs it (no locale at all) and as a desktop does;
// the stored bytes may not depend on which.
struct LocaleCase {
  const char* name;
  const char* lang;  // null: LANG, LC_ALL and LANGUAGE unset
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
  *os << c.name << ": LANG=" << (c.lang ? c.lang : "(unset)");
}

class ImportIdentityTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(ImportIdentityTest, StoredBytesEqualTheCheckedInRows) {
  for (const char* var : {"LANG", "LC_ALL", "LANGUAGE", "LC_CTYPE"}) ::unsetenv(var);
  if (GetParam().lang) ::setenv("LANG", GetParam().lang, 1);
  zeltest::TempHome home;
  const auto db = home.path() / "base.db";
  const GrailRun run = RunGrail({"import-mbox", "--db", Path(db), "--description", "identity",
                                 Path(DataDir() / "import_identity.mbox")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("19 messages imported, 0 skipped as duplicates, 1 broken"),
            std::string::npos)
      << run.out;

  const std::string expected = zeltest::ReadFile(DataDir() / "import_identity.rows");
  const std::string actual = Rows(db);
  // Kept in the home (ZEL_KEEP_TEST_HOME=1) to see a difference at leisure.
  if (actual != expected) zeltest::WriteFile(home.path() / "actual.rows", actual);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, ImportIdentityTest,
                         ::testing::Values(LocaleCase{"NoLocale", nullptr},
                                           LocaleCase{"PosixLocale", "C"},
                                           LocaleCase{"Utf8Locale", "C.UTF-8"}),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace grailtools
