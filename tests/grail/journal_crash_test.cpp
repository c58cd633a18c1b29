// grail undo killed with SIGKILL halfway through a large run leaves none of the undo behind;
// left alone, it gives all of the run back. Its progress on a terminal says how far it is,
// so each kill lands inside the undo's transaction.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "grail/store.h"
#include "tests/grail/killed_on_terminal.h"
#include "tests/grail/numbered_base.h"
#include "tests/grail/raw_peer.h"
#include "tests/support/grail_process.h"
#include "tests/support/sql_file.h"
#include "tests/support/temp_home.h"

namespace grailtest {
namespace {

constexpr uint32_t kSubjects = 150;
constexpr uint32_t kPerSubject = 200;  // 30,000 messages of 600 bytes each

TEST(JournalCrashTest, KilledUndoLeavesAllOrNothing) {
  zeltest::TempHome home;
  const std::filesystem::path db = home.path() / "big.db";
  {
    std::string error;
    std::unique_ptr<grail::Store> store = grail::Store::Open(db, &error);
    ASSERT_TRUE(store) << error;
    FillNumbered(*store, "big", kSubjects, kPerSubject);
  }
  const std::string original = NumberedState(db);
  {
    // One large run, as a maintenance run that deletes everything makes it.
    std::unique_ptr<grail::Store> store = grail::Store::Open(db, nullptr);
    ASSERT_TRUE(store);
    grail::Run run;
    run.peer = "local, conversation 1";
    ASSERT_TRUE(store->Begin());
    for (uint32_t id = 1; id <= kSubjects * kPerSubject; ++id)
      ASSERT_EQ(store->DeleteMessage(id, &run), grail::Change::kDone) << id;
    for (uint32_t s = 1; s <= kSubjects; ++s) {
      ASSERT_EQ(store->RenameSubject(s, "gone " + std::to_string(s), &run), grail::Change::kDone);
      ASSERT_EQ(store->DeleteSubject(s, &run), grail::Change::kDone);
    }
    ASSERT_TRUE(store->Commit()) << store->LastError();
    ASSERT_TRUE(store->EndRun(run, std::time(nullptr))) << store->LastError();
  }
  const std::string emptied = NumberedState(db);
  ASSERT_NE(emptied, original);

  for (size_t at : {1000u, 12000u, 30000u}) {
    SCOPED_TRACE("killed at " + std::to_string(at));
    std::string output;
    ASSERT_TRUE(grailtest::GrailKilledAt({"undo", "--last", "--db", db.string()},
                                         " " + std::to_string(at) + " of ", &output))
        << output;
    EXPECT_EQ(NumberedState(db), emptied);
  }
  const zeltest::GrailRun undo = zeltest::RunGrail({"undo", "--last", "--db", db.string()});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.out.find("30300 changes reverted"), std::string::npos) << undo.out;
  EXPECT_EQ(NumberedState(db), original);
}

// grail serve killed with SIGKILL while a client's deletes pour in: the run holds every change
// that was committed, and nothing else; the next server ends it, counted from its rows, and its
// undo gives back every message.
TEST(JournalCrashTest, ServerKilledInTheMiddleOfARunLeavesItWhole) {
  zeltest::TempHome home;
  const std::filesystem::path db = home.path() / "grail.db";
  constexpr uint32_t kMessages = 4000;
  {
    std::unique_ptr<grail::Store> store = grail::Store::Open(db, nullptr);
    ASSERT_TRUE(store);
    FillNumbered(*store, "c", 40, kMessages / 40);
  }
  const std::string original = NumberedState(db);
  zeltest::GrailProcess server;
  ASSERT_TRUE(server.Start(db)) << server.Log();
  RawPeer client;
  ASSERT_TRUE(client.ConnectLocal());
  ASSERT_EQ(client.Hello(), platform::dde::wire::Type::kConnectAck);
  // Every delete sent at once; the server works through them while it is killed.
  std::string frames;
  for (uint32_t id = 1; id <= kMessages; ++id)
    frames += ExecuteFrame(id, "[delete(message," + std::to_string(id) + ")]");
  ASSERT_TRUE(client.Send(frames));
  zeltest::SqlFile sql(db);
  bool mid_run = false;
  for (int i = 0; i < 20000 && !mid_run; ++i) {
    const std::string rows = sql.Query("SELECT count(*) FROM journal");
    mid_run = !rows.starts_with("error") && std::stoul(rows) >= kMessages / 20;
    if (!mid_run) usleep(1000);
  }
  ASSERT_TRUE(mid_run);
  server.Kill();
  client.Close();
  const std::string deleted =
      sql.Query("SELECT " + std::to_string(kMessages) + " - count(*) FROM message");
  ASSERT_NE(deleted, std::to_string(kMessages) + ";") << "the server had finished";
  EXPECT_EQ(sql.Query("SELECT count(*) FROM journal"), deleted);
  ASSERT_TRUE(server.Start(db)) << server.Log();
  EXPECT_EQ(sql.Query("SELECT message_deletes FROM run WHERE ended = last_change"), deleted);
  ASSERT_TRUE(server.Stop());
  const zeltest::GrailRun undo = zeltest::RunGrail({"undo", "--last", "--db", db.string()});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(NumberedState(db), original);
}

}  // namespace
}  // namespace grailtest
