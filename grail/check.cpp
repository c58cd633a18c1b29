/*
 * Checks a message base without changing it and gathers the findings in a CheckReport. CheckBase
 * first settles whether the file is a base of a layout it knows, then runs four groups of rules in
 * turn, SQL queries whose rows become findings, and last takes the record counts. They share one
 * Checker, which holds the connection, the open transaction and the tally per rule. A rule
 * function returns false when a query could not be carried out, not when it finds something; the
 * groups after it are then skipped.
 */
#include "grail/check.h"

#include <sqlite3.h>

#include <functional>
#include <map>
#include <optional>

#include "grail/schema.h"
#include "grail/store_sql.h"
#include "protocol/grail/records.h"

namespace grail {

namespace {

// Findings of one rule past this many are counted, not listed.
constexpr int kListedPerRule = 20;

// Keeps a reference to the report, which must outlive it. Closing the connection in the destructor
// also ends the transaction that Open began.
class Checker {
 public:
  explicit Checker(CheckReport& report) : report_(report) {}
  ~Checker() {
    if (db_) sqlite3_close_v2(db_);
  }

  bool Open(const std::filesystem::path& path) {
    // Read-only and never created: a check writes nothing, not even a new empty file.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
      return Failed("cannot open " + path.string());
    sqlite3_busy_timeout(db_, 10000);
    // The transaction stays open for the whole check, so from the first read on the queries see
    // one committed state. Otherwise a run writing meanwhile could make the journal and the
    // records seem to disagree.
    return Exec("BEGIN") || Failed("cannot read " + path.string());
  }

  // Runs SQL and hands each row over; false (with report_.error) when it fails.
  bool Rows(const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      return Failed("cannot read the base");
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
    // The low byte of an extended result code is its primary code, so variants such as
    // SQLITE_CORRUPT_INDEX (779 = 11 + 3 * 256) count as damage too.
    if ((rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB) damaged_ = true;
    return rc == SQLITE_DONE || Failed("cannot read the base");
  }
  // The first column of the last row, 0 when the query gives no row, and nullopt when it fails.
  // Rows has set report_.error by then, so a caller need only return.
  std::optional<int64_t> Number(const std::string& sql) {
    std::optional<int64_t> value = 0;
    if (!Rows(sql, [&](sqlite3_stmt* st) { value = sqlite3_column_int64(st, 0); }))
      return std::nullopt;
    return value;
  }
  // NAME goes into the SQL as it is, so it must be a plain table name like the literals the
  // callers pass. Tables a base may lack are asked for here first, because preparing a query on a
  // missing table fails.
  bool HasTable(const char* name) {
    return Number(std::string("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                              "name = '") +
                  name + "'")
               .value_or(0) > 0;
  }

  // RULE is the key of the tally, TEXT the finding itself. Of 25 findings under one rule the first
  // 20 are listed, and Summarize adds "... and 5 more". Functions that pass the same RULE share
  // its 20 places, as SqliteChecks and IdRules do for missing rows.
  void Problem(const std::string& rule, const std::string& text) {
    if (++counts_[rule] <= kListedPerRule) report_.problems.push_back(text);
  }
  // The findings of each rule that were counted but not listed.
  void Summarize() {
    for (const auto& [rule, count] : counts_)
      if (count > kListedPerRule)
        report_.problems.push_back("... and " + std::to_string(count - kListedPerRule) +
                                   " more: " + rule);
  }

  // The last failure was SQLite finding the file damaged.
  bool Damaged() const { return damaged_; }

  // Returns false in every case, so that callers can write "return Failed(...)" or "ok ||
  // Failed(...)". It must come before any further call on db_, since sqlite3_errmsg tells of the
  // latest one. A null db_ means SQLite could not allocate the connection.
  bool Failed(const std::string& what) {
    report_.error = what + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    return false;
  }

 private:
  bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == 0; }

  CheckReport& report_;
  sqlite3* db_ = nullptr;
  std::map<std::string, int> counts_;
  bool damaged_ = false;
};

// An SQL NULL comes back as a null pointer, from which no std::string may be built; it becomes an
// empty text.
std::string Text(sqlite3_stmt* st, int col) {
  const unsigned char* p = sqlite3_column_text(st, col);
  return p ? reinterpret_cast<const char*>(p) : "";
}

std::string Id(sqlite3_stmt* st, int col) {
  return std::to_string(sqlite3_column_int64(st, col));
}

// SQLite's own checks: the file's structure, CHECK and NOT NULL constraints, indexes that
// match their tables; then every reference.
bool SqliteChecks(Checker& c) {
  bool ok = c.Rows("PRAGMA integrity_check", [&](sqlite3_stmt* st) {
    const std::string line = Text(st, 0);
    if (line != "ok") c.Problem("SQLite's integrity check", "SQLite's integrity check: " + line);
  });
  if (!ok) return false;
  // Each broken reference in words: what refers to what that is missing.
  struct Reference {
    const char* table;
    const char* sql;  // the missing parent's id of row ?1
    const char* words;
  };
  // Broken rows of other tables keep the general words. For these two the row's id is appended to
  // the query and the answer fills %2: "message 7 is in subject 3, which does not exist".
  const Reference kReferences[] = {
      {"message", "SELECT subject_id FROM message WHERE id = ",
       "message %1 is in subject %2, "
       "which does not exist"},
      {"subject", "SELECT conference_id FROM subject WHERE id = ",
       "subject %1 is in conference %2, which does not exist"},
  };
  std::vector<std::pair<std::string, int64_t>> broken;
  ok = c.Rows("PRAGMA foreign_key_check", [&](sqlite3_stmt* st) {
    broken.emplace_back(Text(st, 0), sqlite3_column_int64(st, 1));
  });
  if (!ok) return false;
  for (const auto& [table, rowid] : broken) {
    std::string words = "row " + std::to_string(rowid) + " of table " + table +
                        " refers to a row that does not exist";
    for (const Reference& r : kReferences) {
      if (table != r.table) continue;
      const std::optional<int64_t> parent = c.Number(r.sql + std::to_string(rowid));
      if (!parent) return false;
      words = r.words;
      words.replace(words.find("%1"), 2, std::to_string(rowid));
      words.replace(words.find("%2"), 2, std::to_string(*parent));
    }
    c.Problem("references to rows that do not exist", words);
  }
  return true;
}

// No id is given twice: AUTOINCREMENT's counter is past every id in use, and no record a
// run deleted (and no later run brought back) is there again.
bool IdRules(Checker& c) {
  const char* const kTables[] = {"conference", "subject", "message", "run"};
  for (const char* table : kTables) {
    if (!c.HasTable(table)) continue;
    // max over an empty table is NULL, which ifnull turns into 0.
    const std::optional<int64_t> highest =
        c.Number(std::string("SELECT ifnull(max(rowid), 0) FROM ") + table);
    // SQLite adds a table's row to sqlite_sequence with its first insert, so a table never used
    // compares 0 with 0 and passes. A counter equal to the highest id passes too.
    const std::optional<int64_t> counter =
        c.Number(std::string("SELECT ifnull(max(seq), 0) FROM sqlite_sequence WHERE name = '") +
                 table + "'");
    if (!highest || !counter) return false;
    if (*highest > *counter)
      c.Problem("ids that would be given twice",
                std::string("the next ") + table + " id would be " + std::to_string(*counter + 1) +
                    ", but " + table + " " + std::to_string(*highest) +
                    " exists: ids would be given twice");
  }
  if (!c.HasTable("journal")) return true;
  // A journal row's number is its run's id times 2^32 plus the change's number in the run
  // (the journal keeps no foreign key: the store removes a run's rows with it).
  bool ok = c.Rows("SELECT seq, run_id FROM journal WHERE run_id NOT IN (SELECT id FROM run)",
                   [&](sqlite3_stmt* st) {
                     c.Problem("references to rows that do not exist",
                               "journal row " + Id(st, 0) + " names run " + Id(st, 1) +
                                   ", which does not exist");
                   });
  // Only rows whose run exists are looked at here; the others were reported by the query above and
  // would otherwise appear twice.
  ok = ok && c.Rows(
                 "SELECT seq, run_id FROM journal WHERE run_id IN (SELECT id FROM run) AND "
                 "NOT (" GRAIL_ROWS_OF("run_id") ")",
                 [&](sqlite3_stmt* st) {
                   c.Problem("journal rows outside their run",
                             "journal row " + Id(st, 0) + " lies outside the rows of its run " +
                                 Id(st, 1) + ": undo would miss it");
                 });
  if (!ok) return false;
  struct Kinds {
    const char* table;
    int deleted, restored;
  };
  // The numbers are the journal kinds for deleting and for restoring a record of that table.
  for (const Kinds& k : {Kinds{"message", 3, 5}, Kinds{"subject", 4, 6}}) {
    const std::string d = std::to_string(k.deleted), r = std::to_string(k.restored);
    // For each target the latest deletion is compared with the latest restoration. seq grows with
    // the run id, so the larger one came later: deleted by run 2 (2 * 2^32 + 1) and restored by
    // run 3 (3 * 2^32 + 1) is no finding, while without a restoration ifnull gives 0 and an
    // existing record is reported. The join finds the run of that deletion, and drops targets that
    // were only restored, whose deleted is NULL.
    const bool ok = c.Rows(
        "SELECT g.target, j.run_id FROM (SELECT target, max(CASE WHEN kind = " + d +
            " THEN seq END) AS deleted, max(CASE WHEN kind = " + r +
            " THEN seq END) AS restored FROM journal WHERE kind IN (" + d + ", " + r +
            ") GROUP BY target) g JOIN journal j ON j.seq = g.deleted "
            "WHERE g.deleted > ifnull(g.restored, 0) AND g.target IN (SELECT id FROM " +
            k.table + ")",
        [&](sqlite3_stmt* st) {
          c.Problem("ids used twice",
                    std::string(k.table) + " " + Id(st, 0) + " exists, but run " + Id(st, 1) +
                        " deleted it and no run brought it back: " + "its id is used twice");
        });
    if (!ok) return false;
  }
  return true;
}

// Texts within their reply fields, and where an import recorded a message it lies.
bool RecordRules(Checker& c) {
  // The longest text allowed is one byte less than its field. A zero byte inside is a finding at
  // any length.
  const std::string longest_description = std::to_string(grail_format::kDescriptionField - 1);
  const std::string longest_title = std::to_string(grail_format::kTitleField - 1);
  bool ok = c.Rows("SELECT id, length(description) FROM conference WHERE length(description) > " +
                       longest_description + " OR instr(description, x'00') > 0",
                   [&](sqlite3_stmt* st) {
                     c.Problem("texts longer than their fields",
                               "conference " + Id(st, 0) + ": its description of " + Id(st, 1) +
                                   " bytes does not fit its field (at most " + longest_description +
                                   ", no zero byte)");
                   });
  ok = ok && c.Rows("SELECT id, length(title) FROM subject WHERE length(title) > " + longest_title +
                        " OR instr(title, x'00') > 0",
                    [&](sqlite3_stmt* st) {
                      c.Problem("texts longer than their fields",
                                "subject " + Id(st, 0) + ": its title of " + Id(st, 1) +
                                    " bytes does not fit its field (at most " + longest_title +
                                    ", no zero byte)");
                    });
  // A base without this table has no recorded origins to compare, so the rules end here with
  // success.
  if (!ok || !c.HasTable("message_origin")) return ok;
  // Conferences are compared, not subjects, so a message moved to another subject of the same
  // conference passes. The inner joins leave out origins whose message is gone.
  return c.Rows(
      "SELECT o.message_id, o.conference_id, s.conference_id FROM message_origin o "
      "JOIN message m ON m.id = o.message_id JOIN subject s ON s.id = m.subject_id "
      "WHERE s.conference_id <> o.conference_id",
      [&](sqlite3_stmt* st) {
        c.Problem("imported messages out of place",
                  "message " + Id(st, 0) + " was imported into conference " + Id(st, 1) +
                      " but lies in conference " + Id(st, 2));
      });
}

bool SettingRules(Checker& c, CheckReport& report) {
  return c.Rows("SELECT name, value FROM settings ORDER BY name", [&](sqlite3_stmt* st) {
    const std::string name = Text(st, 0);
    // The value is read as a blob with its length, so zero bytes inside it survive for the
    // screendir rule. An empty blob comes back as a null pointer, hence the "" with length 0.
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, 1));
    const std::string value(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    if (name == "retention") {
      // At most nine digits, so an accepted number fits in 32 bits. Signs and blanks are refused,
      // leading zeros are not.
      const bool number = !value.empty() && value.size() <= 9 &&
                          value.find_first_not_of("0123456789") == std::string::npos;
      if (!number)
        c.Problem("settings out of range",
                  "setting retention is not a number of days (0 to 999999999)");
    } else if (name == "password") {
      // Only the start of the value is compared, and the finding leaves the value out of the
      // report.
      if (!value.starts_with("$argon2"))
        c.Problem("settings out of range",
                  "setting password is not a password hash: no password would be accepted");
    } else if (name == "screendir") {
      if (value.find('\0') != std::string::npos)
        c.Problem("settings out of range", "setting screendir holds a zero byte");
    } else {
      // A note, not a problem: it bypasses the tally, so each unknown setting is listed.
      report.notes.push_back("setting '" + name + "' is not one this grail knows; left alone");
    }
  });
}

}  // namespace

// ran becomes true only when the checks came to a result, which may include problems. On the other
// returns error says why.
CheckReport CheckBase(const std::filesystem::path& db) {
  CheckReport report;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(db, ec)) {
    report.error = "no message base at " + db.string();
    return report;
  }
  Checker c(report);
  if (!c.Open(db)) return report;
  const std::optional<int64_t> version = c.Number("PRAGMA user_version");
  if (!version) return report;
  // Tested before any table is looked at, since a newer layout may have other tables or meanings.
  if (*version > schema::kVersion) {
    report.error = db.string() + " was made by a newer grail (layout version " +
                   std::to_string(*version) + "; this grail knows up to version " +
                   std::to_string(schema::kVersion) + "); it is not checked";
    return report;
  }
  // A SQLite file whose user_version was never set reads 0, so databases of other programs usually
  // end here.
  if (*version == 0 || !c.HasTable("message")) {
    report.error = db.string() + " is not a grail message base";
    return report;
  }
  if (*version < schema::kVersion)
    report.notes.push_back("layout version " + std::to_string(*version) +
                           ": the next subcommand that opens it upgrades it to version " +
                           std::to_string(schema::kVersion));
  if (!SqliteChecks(c) || !IdRules(c) || !RecordRules(c) || !SettingRules(c, report)) {
    // Without damage, error already holds the reason. With it, the part after the last ": "
    // becomes the finding: "cannot read the base: database disk image is malformed" gives
    // "database disk image is malformed".
    if (!c.Damaged()) return report;
    // So damaged that the checks cannot go on: that is the finding.
    report.problems.push_back(
        "the file is damaged (SQLite: " + report.error.substr(report.error.rfind(": ") + 2) +
        "); restore the base from a backup");
    report.ran = true;
    return report;
  }
  // Called once, after the last rule, because the tallies are final only then.
  c.Summarize();
  // Counted in the same transaction as the rules, so the numbers belong to the state that was
  // checked.
  const std::optional<int64_t> conferences = c.Number("SELECT count(*) FROM conference");
  const std::optional<int64_t> subjects = c.Number("SELECT count(*) FROM subject");
  const std::optional<int64_t> messages = c.Number("SELECT count(*) FROM message");
  const std::optional<int64_t> runs =
      c.HasTable("run") ? c.Number("SELECT count(*) FROM run") : std::optional<int64_t>(0);
  // A count that fails leaves ran false, though problems found so far stay in the report.
  if (!conferences || !subjects || !messages || !runs) return report;
  report.conferences = static_cast<uint64_t>(*conferences);
  report.subjects = static_cast<uint64_t>(*subjects);
  report.messages = static_cast<uint64_t>(*messages);
  report.runs = static_cast<uint64_t>(*runs);
  report.ran = true;
  return report;
}

}  // namespace grail
