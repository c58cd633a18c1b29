#pragma once
// A base whose every message can be checked from its id alone: the upkeep and crash tests
// fill one, run a command on it (or kill it half-way) and compare what the base holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "grail/store.h"
#include "tests/support/sql_file.h"

namespace grailtest {

// Conference 1 (named CONFERENCE) with SUBJECTS subjects of PER messages, 600 bytes of body
// each (message N's body is N in 600 digits), in one transaction.
inline void FillNumbered(grail::Store& store, const std::string& conference_name, uint32_t subjects,
                         uint32_t per) {
  grail::BulkWriter writer(store);
  const auto conference = writer.AddConference(conference_name);
  ASSERT_EQ(conference, 1u);
  for (uint32_t s = 0; s < subjects; ++s) {
    const auto subject = writer.AddSubject(*conference, "Subject " + std::to_string(s));
    ASSERT_TRUE(subject);
    for (uint32_t m = 0; m < per; ++m) {
      const uint32_t id = s * per + m + 1;
      char body[601];
      std::snprintf(body, sizeof body, "%0600u", id);
      ASSERT_EQ(writer.AddMessage(*subject, id * 7, "author", "All", body, id % 5), id);
    }
  }
  ASSERT_TRUE(writer.Commit()) << writer.LastError();
}

// What the base holds, in a few numbers that any lost, doubled or altered row changes.
inline std::string NumberedState(const std::filesystem::path& db) {
  zeltest::SqlFile sql(db);
  return sql.Query(
             "SELECT count(*), ifnull(sum(id), 0), ifnull(sum(id * subject_id), 0), "
             "ifnull(sum(id * sent), 0), ifnull(sum(flags), 0), "
             "ifnull(sum(body != CAST(printf('%0600d', id) AS BLOB)), 0) FROM message") +
         sql.Query(
             "SELECT count(*), ifnull(sum(id), 0), group_concat(hex(title), '') FROM subject") +
         sql.Query("PRAGMA integrity_check") + sql.Query("PRAGMA foreign_key_check");
}

}  // namespace grailtest
