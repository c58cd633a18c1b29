// What grail import-mbox asks of the store to append to a conference without duplicates.

#include "grail/store.h"
#include "grail/store_sql.h"

namespace grail {

// Returns the ids in ascending order. An empty list means that no conference has this description,
// while no value means that the base failed, so a caller must tell the two apart.
std::optional<std::vector<uint32_t>> Store::ConferencesDescribed(std::string_view description) {
  // The lookup uses the text as cut to the field, because a longer description would equal no
  // stored one that was cut.
  const std::string fitted = FitField(description, kDescriptionField);
  Statement st(Prepare("SELECT id FROM conference WHERE description = ?1 ORDER BY id"));
  if (!st) return std::nullopt;
  BindBytes(st.st, 1, fitted);
  std::vector<uint32_t> ids;
  int rc;
  while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) ids.push_back(ColumnU32(st.st, 0));
  // Ids gathered before an error are dropped, so a partial list is not taken for the whole.
  if (rc != SQLITE_DONE) {
    Fail("cannot look up the conference");
    return std::nullopt;
  }
  return ids;
}

// The view given to `visit` points at the current row and ends with the next step, so the callback
// must copy what it keeps. A false result can come after some origins were visited.
bool Store::EachOrigin(uint32_t conference,
                       const std::function<void(std::string_view origin)>& visit) {
  // Only the messages there now: a deleted message may be imported again.
  Statement st(
      Prepare("SELECT o.origin FROM message_origin o JOIN message m ON m.id = o.message_id "
              "WHERE o.conference_id = ?1"));
  if (!st) return false;
  sqlite3_bind_int64(st.st, 1, conference);
  int rc;
  while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) visit(ColumnView(st.st, 0));
  return rc == SQLITE_DONE || Fail("cannot read the origins of the conference's messages");
}

bool Store::EachMessageWithoutOrigin(
    uint32_t conference,
    const std::function<void(uint32_t id, std::string_view title, uint32_t sent,
                             std::string_view author, std::string_view recipient,
                             std::string_view body)>& visit) {
  // The title comes from the subject through the join, the rest from the message itself. No order
  // is asked for, so callers must not rely on one.
  Statement st(
      Prepare("SELECT m.id, s.title, m.sent, m.author, m.recipient, m.body FROM subject s "
              "JOIN message m ON m.subject_id = s.id "
              "WHERE s.conference_id = ?1 AND NOT EXISTS "
              "(SELECT 1 FROM message_origin o WHERE o.message_id = m.id)"));
  if (!st) return false;
  sqlite3_bind_int64(st.st, 1, conference);
  int rc;
  while ((rc = sqlite3_step(st.st)) == SQLITE_ROW)
    visit(ColumnU32(st.st, 0), ColumnView(st.st, 1), ColumnU32(st.st, 2), ColumnView(st.st, 3),
          ColumnView(st.st, 4), ColumnView(st.st, 5));
  return rc == SQLITE_DONE || Fail("cannot read the conference's messages");
}

}  // namespace grail
