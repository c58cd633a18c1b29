// An unattended maintenance run taken back: a demo base served by grail, fmkeep EXECUTE packs
// and deletes, `grail undo --last` reverts that run, and the base dumps as before, to the byte.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/fmkeep/e2e/e2e_fixture.h"
#include "tests/support/sql_file.h"

namespace e2etest {
namespace {

constexpr char kFakeNow[] = "2021-07-01 12:00:00";

// Every column of every row, beyond what the dump shows.
std::string Everything(const std::filesystem::path& db) {
  zeltest::SqlFile sql(db);
  return sql.Query("SELECT id, hex(description) FROM conference ORDER BY id") + "\n" +
         sql.Query("SELECT id, conference_id, hex(title) FROM subject ORDER BY id") + "\n" +
         sql.Query(
             "SELECT id, subject_id, sent, hex(author), hex(recipient), hex(body), flags "
             "FROM message ORDER BY id");
}

class UndoRun : public E2eTest {};

TEST_F(UndoRun, PackAndDeleteUndoneLeavesTheBaseAsBefore) {
  MakeDemoBase(4, 20, 6, "2019-01-01", "2021-06-30");
  const std::string dump_before = Grail({"dump", "--json"});
  const std::string everything_before = Everything(db_);
  const Base before = Dump();
  ASSERT_EQ(before.size(), 4u);
  // Packing and deleting in every conference, with limits that leave some and take some.
  const std::vector<Setting> settings = SettingsFor(before, [](const Conference& c, size_t i) {
    const std::uint16_t days[] = {365, 10, 200, 600};
    return Setting{c.id, c.description, i % 2 == 0, days[i % 4], true};
  });
  WriteSettings(settings);
  WriteMarkers({"AW:", "Re:", "RE:", "WG:"});
  Serve();

  ChildOptions options;
  options.prefix = {"faketime", kFakeNow};
  const FmkeepRun run = Fmkeep({"EXECUTE"}, options);
  ASSERT_TRUE(run.ended) << run.err;
  ASSERT_EQ(run.status, 0) << Messages(run.err);
  const std::string dump_after = Grail({"dump", "--json"});
  ASSERT_NE(dump_after, dump_before);

  // The run is the only one in the history, with changes of every kind.
  const QJsonDocument history =
      QJsonDocument::fromJson(QByteArray::fromStdString(Grail({"history", "--json"})));
  const QJsonArray runs = history.object().value("runs").toArray();
  ASSERT_EQ(runs.size(), 1) << history.toJson().toStdString();
  for (const char* kind :
       {"subjects_renamed", "messages_moved", "messages_deleted", "subjects_deleted"})
    EXPECT_GT(runs[0][kind].toInt(), 0) << kind;
  EXPECT_EQ(runs[0]["messages_restored"].toInt(), 0);

  // The undo runs while grail serves, as a sysop would run it.
  const std::string undo = Grail({"undo", "--last"});
  EXPECT_NE(undo.find("undone"), std::string::npos) << undo;
  EXPECT_EQ(Grail({"dump", "--json"}), dump_before);
  EXPECT_EQ(Everything(db_), everything_before);
  // And the base still serves fmkeep: a second run does the same work again.
  const FmkeepRun again = Fmkeep({"EXECUTE"}, options);
  ASSERT_TRUE(again.ended) << again.err;
  EXPECT_EQ(again.status, 0) << Messages(again.err);
  EXPECT_EQ(Grail({"dump", "--json"}), dump_after);
}

}  // namespace
}  // namespace e2etest
