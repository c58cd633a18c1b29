// grail::Store on its own: the bulk writer, the walk, and the layout of a new base.
#include "grail/store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "grail/schema.h"
#include "tests/support/grail_process.h"
#include "tests/support/sql_file.h"
#include "tests/support/temp_home.h"

namespace grailtest {
namespace {

// Runs grail::Store on base files in a temporary home and checks what lands on disk through
// separate SQLite connections. One fixture opens a fresh base before a case and flattens its
// contents to a string by way of the visitor walk. The other opens nothing itself: its cases write
// an old or too new layout with raw SQL, let Store::Open or the grail program meet it, and compare
// rows and table layout before and after. Connections used to build a base sit in their own block,
// so they are closed before grail opens the file.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store_ = grail::Store::Open(db_, &error);
    ASSERT_TRUE(store_) << error;
  }

  // "c1[s1(m1 m2) s2()] c2[]" in walk order.
  std::string Walked() {
    // The callbacks append as the walk reaches them, so the string shows order and nesting as well
    // as content. A message ends in a space and subjects have nothing between them, which is why
    // expected strings read like "m1@5:a )s2:Bar(".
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
    // EXPECT and not ASSERT: a gtest ASSERT returns void from the enclosing function, and this one
    // returns a string. After a failed walk the caller still gets what was collected up to then.
    EXPECT_EQ(store_->Walk(collect), grail::WalkEnd::kDone) << store_->LastError();
    return collect.out;
  }

  // The order of these members matters. The initializer of db_ reads home_, so home_ must come
  // first; and as members are destroyed in reverse, the store is closed before the directory goes.
  zeltest::TempHome home_;
  std::filesystem::path db_ = home_.path() / "base.db";
  std::unique_ptr<grail::Store> store_;
};

TEST_F(StoreTest, BulkWriterCommitsAllAtOnce) {
  {
    // The block ends the writer's life before the store is walked below.
    grail::BulkWriter writer(*store_);
    ASSERT_TRUE(writer.ok()) << writer.LastError();
    // Seventy characters on purpose: the walk below gives back sixty, so the description is cut on
    // its way in or out.
    const auto c = writer.AddConference(std::string(70, 'd'));
    ASSERT_TRUE(c);
    const auto s1 = writer.AddSubject(*c, "Foo");
    const auto s2 = writer.AddSubject(*c, "Foo");  // a second subject of the same title
    ASSERT_TRUE(s1 && s2);
    // AddSubject makes a new subject at each call, even for a title already there. Post, used
    // further down, instead puts a second message of the same title into the existing subject.
    EXPECT_NE(*s1, *s2);
    EXPECT_TRUE(writer.AddMessage(*s2, 7, "Anna", "All", "text"));
    // Nothing shows to another connection before the commit.
    EXPECT_EQ(zeltest::SqlFile(db_).Query("SELECT count(*) FROM message"), "0;");
    ASSERT_TRUE(writer.Commit()) << writer.LastError();
  }
  // The message sits under s2 alone, which shows that the writer went by the id given and not by
  // the title the two subjects share.
  EXPECT_EQ(Walked(), "c1:" + std::string(60, 'd') + "[s1:Foo()s2:Foo(m1@7:Anna )]");
  // The walk doesn't hand out recipient and body, so they are read by SQL. Query writes a
  // semicolon after each value and marks no row ends.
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
    // The same for a subject whose conference does not exist: an empty result, with the
    // transaction still open.
    EXPECT_FALSE(writer.AddSubject(42, "no conference"));
    // The reason for a refused row can be read from the store too, not just from the writer.
    EXPECT_FALSE(store_->LastError().empty());
  }
  // The valid conference, subject and message are gone as well: the writer's destruction without
  // Commit rolled back the whole batch, not just the refused rows.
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
    // The count goes up before the comparison, so the first message gives 1 < 1, which is false,
    // and asks the walk to stop. A walk that ignored the answer would leave a count of 2.
    bool Message(uint32_t, uint32_t, std::string_view) override { return ++messages < 1; }
    bool EndSubject() override { return true; }
    bool EndConference() override { return true; }
  } stop;
  EXPECT_EQ(store_->Walk(stop), grail::WalkEnd::kStopped);
  EXPECT_EQ(stop.messages, 1);
  // The read transaction is over: a write goes through at once.
  EXPECT_TRUE(store_->Post(1, "Bar", 7, "a", "b", "z"));
  // A new walk begins at the start again, whatever the stopped one had reached. The two Foo
  // messages share s1, since Post found the subject by its title.
  EXPECT_EQ(Walked(), "c1:one[s1:Foo(m1@5:a m2@6:a )s2:Bar(m3@7:a )]");
}

TEST_F(StoreTest, WalkOfABrokenBaseFails) {
  ASSERT_EQ(store_->AddConference("one"), 1u);
  ASSERT_TRUE(store_->Post(1, "Foo", 5, "a", "b", "x"));
  ASSERT_EQ(zeltest::SqlFile(db_).Exec("PRAGMA foreign_keys=OFF; DROP TABLE message"), "");
  // Agrees to everything, so a walk that ends early can't be taken for one the visitor stopped.
  struct Nothing : grail::BaseVisitor {
    bool Conference(uint32_t, std::string_view) override { return true; }
    bool Subject(uint32_t, std::string_view) override { return true; }
    bool Message(uint32_t, uint32_t, std::string_view) override { return true; }
    bool EndSubject() override { return true; }
    bool EndConference() override { return true; }
  } nothing;
  EXPECT_EQ(store_->Walk(nothing), grail::WalkEnd::kFailed);
  // The error has to name the table that is gone, not just say that the walk failed.
  EXPECT_NE(store_->LastError().find("message"), std::string::npos) << store_->LastError();
}

}  // namespace
}  // namespace grailtest

namespace grailtest {
namespace {

// The layout of version 1, the one before the journal, as grail wrote it.
constexpr char kVersion1[] = R"sql(
CREATE TABLE conference (
  id          INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id BETWEEN 1 AND 4294967294),
  description BLOB    NOT NULL);
CREATE TABLE subject (
  id            INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id BETWEEN 1 AND 4294967294),
  conference_id INTEGER NOT NULL REFERENCES conference(id),
  title         BLOB    NOT NULL);
CREATE INDEX subject_by_conference ON subject(conference_id, id);
CREATE INDEX subject_by_title ON subject(conference_id, title);
CREATE TABLE message (
  id         INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id BETWEEN 1 AND 4294967294),
  subject_id INTEGER NOT NULL REFERENCES subject(id),
  sent       INTEGER NOT NULL CHECK (sent BETWEEN 0 AND 4294967295),
  author     BLOB    NOT NULL,
  recipient  BLOB    NOT NULL,
  body       BLOB    NOT NULL,
  flags      INTEGER NOT NULL DEFAULT 0 CHECK (flags BETWEEN 0 AND 4294967295));
CREATE INDEX message_by_subject ON message(subject_id, id, sent);
CREATE INDEX message_by_sent ON message(subject_id, sent);
CREATE TABLE settings (
  name  TEXT PRIMARY KEY,
  value BLOB NOT NULL);
PRAGMA user_version = 1;
)sql";

// Leaves db_ uncreated, so that a case can put an old layout there before grail first opens it.
class LayoutTest : public ::testing::Test {
 protected:
  zeltest::TempHome home_;
  std::filesystem::path db_ = home_.path() / "old.db";
};

// The rows as one string, the tables parted by '|'. Blobs go through hex so that zero bytes and
// bytes outside ASCII compare exactly, and columns are named so that the query suits old and new
// layouts alike. The id counters from sqlite_sequence must stay last: a case below cuts them off
// at the last '|'.
std::string Rows(const std::filesystem::path& db) {
  zeltest::SqlFile sql(db);
  return sql.Query("SELECT id, hex(description) FROM conference ORDER BY id") + "|" +
         sql.Query("SELECT id, conference_id, hex(title) FROM subject ORDER BY id") + "|" +
         sql.Query(
             "SELECT id, subject_id, sent, hex(author), hex(recipient), hex(body), flags "
             "FROM message ORDER BY id") +
         "|" + sql.Query("SELECT name, hex(value) FROM settings ORDER BY name") + "|" +
         sql.Query("SELECT name, seq FROM sqlite_sequence ORDER BY name");
}

// The tables and indexes as SQLite keeps them, without the text that made them.
std::string Layout(const std::filesystem::path& db) {
  zeltest::SqlFile sql(db);
  std::string out;
  // A table that isn't there gives no rows rather than an error, so it shows as a bare "journal:"
  // line and differs from a full one. Indexes are compared by name. The quotes around notnull are
  // needed because SQLite has a keyword of that spelling.
  for (const char* table :
       {"conference", "subject", "message", "settings", "run", "journal", "message_origin"})
    out += std::string(table) + ":" +
           sql.Query(std::string("SELECT name, type, \"notnull\", ifnull(dflt_value, ''), pk "
                                 "FROM pragma_table_info('") +
                     table + "')") +
           sql.Query(std::string("SELECT name FROM pragma_index_list('") + table +
                     "') ORDER BY name") +
           "\n";
  return out;
}

TEST_F(LayoutTest, ABaseOfVersion1IsUpgradedInPlaceWithItsMessagesIntact) {
  {
    zeltest::SqlFile sql(db_);
    ASSERT_EQ(sql.Exec(kVersion1), "");
    // Awkward data on purpose: an empty title, a body with a zero byte inside, and a byte above 7F
    // in the author. Message 21 is deleted again, so the highest id left is 20 while the
    // AUTOINCREMENT counter stays at 21; the upgrade must keep the counter, not work it out from
    // the rows.
    ASSERT_EQ(sql.Exec("INSERT INTO conference VALUES (3, x'416C6C67656D65696E6573');"
                       "INSERT INTO subject VALUES (8, 3, x'52653A20466F6F'), (9, 3, x'');"
                       "INSERT INTO message VALUES (20, 8, 1048215600, x'4A7EF67267', x'416C6C',"
                       " x'48616C6C6F0D0A00E4', 5), (21, 9, 0, x'', x'', x'', 0);"
                       "DELETE FROM message WHERE id = 21;"
                       "INSERT INTO settings VALUES ('screendir', x'433A5C4242535C');"),
              "");
  }
  const std::string before = Rows(db_);
  // The program's first open upgrades it: its dump is the base as it was.
  const zeltest::GrailRun dump = zeltest::RunGrail({"dump", "--json", "--db", db_.string()});
  ASSERT_EQ(dump.status, 0) << dump.err;
  // The author's single byte F6 comes out of the dump as the character U+00F6.
  EXPECT_NE(dump.out.find("{\"id\":20,\"sent\":1048215600,\"author\":\"J~\u00F6rg\"}"),
            std::string::npos)
      << dump.out;
  // This covers the id counters too, so the upgrade may neither reset them nor leave counter rows
  // for the tables it adds.
  EXPECT_EQ(Rows(db_), before);
  EXPECT_EQ(zeltest::SqlFile(db_).Query("PRAGMA user_version"),
            std::to_string(grail::schema::kVersion) + ";");
  EXPECT_EQ(zeltest::SqlFile(db_).Query("PRAGMA integrity_check"), "ok;");
  // Made new or upgraded, a base has the same layout.
  zeltest::TempHome other;
  // The returned store is dropped at once, which closes the file before Layout reads it. A null
  // error pointer is allowed here.
  ASSERT_TRUE(grail::Store::Open(other.path() / "new.db", nullptr));
  EXPECT_EQ(Layout(db_), Layout(other.path() / "new.db"));
  // The upgraded base journals and undoes; ids go on from where they were.
  std::string error;
  std::unique_ptr<grail::Store> store = grail::Store::Open(db_, &error);
  ASSERT_TRUE(store) << error;
  grail::Run run;
  run.peer = "test";
  // Both deletions are given the same Run, so its one id is enough to undo them together.
  ASSERT_EQ(store->DeleteMessage(20, &run), grail::Change::kDone);
  ASSERT_EQ(store->DeleteSubject(8, &run), grail::Change::kDone);
  // The counter stood at 21, so this message gets 22, though 20 was the highest id before the
  // deletions. Its new subject likewise follows 9 and gets 10.
  EXPECT_EQ(store->Post(3, "Neu", 5, "a", "b", "c"), 22u);
  grail::Run undo;
  undo.peer = "undo";
  const grail::UndoResult r = store->Undo(run.id, undo);
  ASSERT_TRUE(r.ok) << r.message;
  // Message 22 and subject 10 came after the snapshot and belong to no undone run, so they are
  // removed by hand before the rows are compared.
  ASSERT_EQ(store->DeleteMessage(22), grail::Change::kDone);
  ASSERT_EQ(zeltest::SqlFile(db_).Exec("DELETE FROM subject WHERE id = 10"), "");
  // Rows must equal the snapshot; only the counters have moved. Messages went from 21 to 22 and
  // subjects from 9 to 10. Runs stand at 2, one for the deletions and one for the undo: the
  // deletion without a Run added none.
  EXPECT_EQ(Rows(db_),
            before.substr(0, before.rfind('|')) + "|conference;3;message;22;run;2;subject;10;");
}

// The base of the grail before origins of imports were kept, made from the steps before that
// one, with data in it: upgraded in place, its rows as they were, its layout a new base's.
TEST_F(LayoutTest, ABaseOfTheVersionBeforeOriginsIsUpgradedWithItsRows) {
  {
    zeltest::SqlFile sql(db_);
    int version = 0;
    for (int i = 0; i < grail::schema::kStepCount; ++i) {
      const grail::schema::Step& step = grail::schema::kSteps[i];
      // Stops at the first step that mentions message_origin instead of at a fixed number, so
      // steps added later don't change which old layout is built.
      if (std::string_view(step.sql).find("message_origin") != std::string_view::npos) break;
      ASSERT_EQ(sql.Exec(step.sql), "");
      version = step.to;
    }
    // Fails if no step was held back, for then the open below would have nothing to upgrade.
    ASSERT_LT(version, grail::schema::kVersion);
    // The version is set by hand to match the steps just run, as Store::Open picks up from there.
    // The journal's seq is the run's id times 4294967296 plus the row's number in the run: 1 *
    // 4294967296 + 1 = 4294967297. Its title_after equals the title of subject 8, so journal and
    // subject agree.
    ASSERT_EQ(sql.Exec("PRAGMA user_version = " + std::to_string(version) + ";" +
                       "INSERT INTO conference VALUES (3, x'416C6C67656D65696E6573');"
                       "INSERT INTO subject VALUES (8, 3, x'52653A20466F6F');"
                       "INSERT INTO message VALUES (20, 8, 1048215600, x'4A7E', x'41', x'48', 5);"
                       "INSERT INTO run(id, peer, started, ended, last_change, renames) "
                       "VALUES (1, 'p', 1, 2, 2, 1);"
                       "INSERT INTO journal(seq, run_id, kind, target, title_before, title_after) "
                       "VALUES (4294967297, 1, 1, 8, x'41', x'52653A20466F6F');"),
              "");
  }
  const std::string before = Rows(db_);
  // Taken with * so that a column added, dropped or reordered by the upgrade shows up as well as a
  // changed value.
  const std::string journal = zeltest::SqlFile(db_).Query("SELECT * FROM journal");
  std::string error;
  ASSERT_TRUE(grail::Store::Open(db_, &error)) << error;
  EXPECT_EQ(zeltest::SqlFile(db_).Query("PRAGMA user_version"),
            std::to_string(grail::schema::kVersion) + ";");
  EXPECT_EQ(Rows(db_), before);
  EXPECT_EQ(zeltest::SqlFile(db_).Query("SELECT * FROM journal"), journal);
  // The table must exist for this query to answer, and it starts empty: messages already there get
  // no origin made up for them.
  EXPECT_EQ(zeltest::SqlFile(db_).Query("SELECT count(*) FROM message_origin"), "0;");
  zeltest::TempHome other;
  ASSERT_TRUE(grail::Store::Open(other.path() / "new.db", nullptr));
  EXPECT_EQ(Layout(db_), Layout(other.path() / "new.db"));
  const zeltest::GrailRun check = zeltest::RunGrail({"check", "--db", db_.string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST_F(LayoutTest, ABaseOfANewerVersionIsRefusedAndLeftAsItIs) {
  // Counted from the current version, so the case stays one ahead as the layout grows. The tables
  // beneath are those of version 1; only user_version marks the base as newer.
  const int kNewer = grail::schema::kVersion + 1;
  {
    zeltest::SqlFile sql(db_);
    ASSERT_EQ(sql.Exec(kVersion1), "");
    ASSERT_EQ(sql.Exec("INSERT INTO conference VALUES (1, x'41'); PRAGMA user_version = " +
                       std::to_string(kNewer) + ";"),
              "");
  }
  const std::string rows = Rows(db_);
  // Reading, serving and undoing must all refuse. The serve command has to exit with status 1 too,
  // instead of going on to serve the base.
  for (const char* command : {"dump", "history", "serve", "undo"}) {
    std::vector<std::string> args{command, "--db", db_.string()};
    if (std::string(command) == "dump") args.push_back("--json");
    if (std::string(command) == "undo") args.push_back("--last");
    const zeltest::GrailRun r = zeltest::RunGrail(args);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find(db_.string() + " was made by a newer grail (layout version " +
                         std::to_string(kNewer) + "; this grail knows up to version " +
                         std::to_string(grail::schema::kVersion) + "); it is left as it is"),
              std::string::npos)
        << command << ": " << r.err;
  }
  EXPECT_EQ(zeltest::SqlFile(db_).Query("PRAGMA user_version"), std::to_string(kNewer) + ";");
  EXPECT_EQ(Rows(db_), rows);
  // Rows doesn't look at these two tables, so this checks apart that no upgrade step ran before
  // the refusal.
  EXPECT_EQ(zeltest::SqlFile(db_).Query("SELECT count(*) FROM sqlite_master WHERE name IN "
                                        "('run', 'journal')"),
            "0;");
}

// A base of the layout before runs were kept whole: its runs and journal rows come through,
// each run's bytes counted from its rows, the journal without AUTOINCREMENT and without the
// index by target; its runs still undo, an ended one and an open one alike.
TEST_F(LayoutTest, JournalRowsComeThroughTheUpgradeToWholeRuns) {
  {
    zeltest::SqlFile sql(db_);
    // The old steps and the rows go in as one transaction; its COMMIT is at the end of the long
    // statement below.
    ASSERT_EQ(sql.Exec("BEGIN"), "");
    // Relies on step i leading to version i + 1. If kWholeRunsVersion were 3, steps 0 and 1 would
    // run and leave a base of version 2.
    for (int i = 0; i < grail::schema::kWholeRunsVersion - 1; ++i)
      ASSERT_EQ(sql.Exec(grail::schema::kSteps[i].sql), "") << i;
    // Run 1 renamed subject 1 and deleted message 2; run 2, still open, moved message 1.
    ASSERT_EQ(
        sql.Exec(
            "INSERT INTO conference VALUES (1, x'41');"
            "INSERT INTO subject VALUES (1, 1, x'4E6577'), (2, 1, x'42');"
            "INSERT INTO message VALUES (1, 2, 10, x'61', x'62', x'63', 0);"
            "INSERT INTO run(id, peer, started, ended, last_change, renames, message_deletes) "
            "VALUES (1, 'local, conversation 1', 100, 200, 200, 1, 1);"
            "INSERT INTO run(id, peer, started, last_change, moves) "
            "VALUES (2, 'local, conversation 2', 300, 300, 1);"
            "INSERT INTO journal(seq, run_id, kind, target, title_before, title_after) "
            "VALUES (7, 1, 1, 1, x'4F6C64', x'4E6577');"
            "INSERT INTO journal(seq, run_id, kind, target, subject_before, sent, flags, author, "
            "recipient, body) VALUES (8, 1, 3, 2, 1, 20, 1, x'4175', x'5265', x'426F6479');"
            "INSERT INTO journal(seq, run_id, kind, target, subject_before, subject_after) "
            "VALUES (9, 2, 2, 1, 1, 2);"
            "PRAGMA user_version = " +
            std::to_string(grail::schema::kWholeRunsVersion - 1) + "; COMMIT;"),
        "");
  }
  std::string error;
  // Opening renumbers the journal by run. The old seq 7 and 8 of run 1 become 4294967297 and
  // 4294967298, and 9, the first row of run 2, becomes 8589934593.
  std::unique_ptr<grail::Store> store = grail::Store::Open(db_, &error);
  ASSERT_TRUE(store) << error;
  // A second connection, kept open beside the store: what it reads after the undos is what the
  // store has committed.
  zeltest::SqlFile sql(db_);
  EXPECT_EQ(sql.Query("PRAGMA user_version"), std::to_string(grail::schema::kVersion) + ";");
  EXPECT_EQ(sql.Query("PRAGMA integrity_check"), "ok;");
  // Each run's rows in their order, numbered in the run.
  EXPECT_EQ(sql.Query("SELECT seq - run_id * 4294967296, run_id, kind FROM journal ORDER BY seq"),
            "1;1;1;2;1;3;1;2;2;");
  // 42 a row beside its texts: (42 + 3 + 3) + (42 + 2 + 2 + 4), then 42.
  EXPECT_EQ(sql.Query("SELECT id, bytes, ifnull(cut, '-') FROM run ORDER BY id"), "1;98;-;2;42;-;");
  EXPECT_EQ(sql.Query("SELECT count(*) FROM sqlite_sequence WHERE name = 'journal'"), "0;");
  EXPECT_EQ(sql.Query("SELECT count(*) FROM pragma_index_list('journal')"), "0;");
  // The run_id of a journal row is a plain number after the upgrade; SQLite itself no longer ties
  // it to a row of run.
  EXPECT_EQ(sql.Query("SELECT count(*) FROM pragma_foreign_key_list('journal')"), "0;");
  zeltest::TempHome other;
  ASSERT_TRUE(grail::Store::Open(other.path() / "new.db", nullptr));
  EXPECT_EQ(Layout(db_), Layout(other.path() / "new.db"));
  // The open run is undone when named; then the ended one.
  grail::Run undo;
  undo.peer = "undo";
  grail::UndoResult r = store->Undo(2, undo);
  ASSERT_TRUE(r.ok) << r.message;
  // An undo is recorded as a run of its own, so the second one gets a fresh Run.
  grail::Run again;
  again.peer = "undo";
  r = store->Undo(1, again);
  ASSERT_TRUE(r.ok) << r.message;
  // Undoing run 2 moved message 1 back from subject 2 to subject 1. Undoing run 1 brought message
  // 2 back under its old id, with author and body as the journal kept them.
  EXPECT_EQ(sql.Query("SELECT id, subject_id, hex(author), hex(body) FROM message ORDER BY id"),
            "1;1;61;63;2;1;4175;426F6479;");
  // Subject 1 has its title_before again; subject 2, which no run renamed, is unchanged.
  EXPECT_EQ(sql.Query("SELECT id, hex(title) FROM subject ORDER BY id"), "1;4F6C64;2;42;");
}

}  // namespace
}  // namespace grailtest
