// grail compact, check and backup on real bases, also while a real `grail serve` serves them
// and clients ask and change.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/grail/grail_fixture.h"
#include "tests/grail/killed_on_terminal.h"
#include "tests/grail/numbered_base.h"
#include "tests/grail/raw_peer.h"
#include "tests/support/small_disk.h"
#include "tests/support/sql_file.h"

namespace grailtest {
namespace {

namespace wire = platform::dde::wire;

uint64_t FileSize(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

int64_t Number(const std::filesystem::path& db, const std::string& query) {
  const std::string text = zeltest::SqlFile(db).Query(query);
  return text.empty() || text.starts_with("error") ? -1 : std::stoll(text);
}

// A base as grail made them before bases kept the page map: it gives nothing back by itself.
void WithoutPageMap(const std::filesystem::path& db) {
  ASSERT_EQ(zeltest::SqlFile(db).Exec("PRAGMA auto_vacuum = NONE; VACUUM;"), "");
  ASSERT_EQ(Number(db, "PRAGMA auto_vacuum"), 0);
}

// One conversation on a plain socket that asks ITEMS in turn, over and over, on a thread of
// its own, and counts the answers that differ from the first ones it got.
class SteadyAsker {
 public:
  explicit SteadyAsker(std::vector<std::string> items) : items_(std::move(items)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~SteadyAsker() { Stop(); }

  // Waits until N more rounds were asked (false when the asker stopped first).
  bool WaitRounds(uint64_t n) {
    std::unique_lock lock(mutex_);
    const uint64_t until = rounds_ + n;
    return cv_.wait_for(lock, std::chrono::seconds(60), [&] {
      return rounds_ >= until || done_;
    }) && rounds_ >= until;
  }
  void Stop() {
    busy_ = false;
    if (thread_.joinable()) thread_.join();
  }
  uint64_t rounds() const { return rounds_; }
  int differing() const { return differing_; }
  bool lost() const { return lost_; }

 private:
  void Run() {
    RawPeer peer;
    uint32_t txid = 0;
    std::vector<std::string> first;
    if (!peer.ConnectLocal() || peer.Hello() != wire::Type::kConnectAck) lost_ = true;
    while (busy_ && !lost_) {
      for (size_t i = 0; i < items_.size() && !lost_; ++i) {
        std::optional<wire::Message> m;
        if (peer.Send(RequestFrame(++txid, items_[i]))) m = peer.Next(20000);
        if (!m || m->txid != txid || m->type != wire::Type::kData) {
          lost_ = true;
          break;
        }
        if (first.size() <= i)
          first.push_back(m->data);
        else if (m->data != first[i])
          ++differing_;
      }
      std::lock_guard lock(mutex_);
      ++rounds_;
      cv_.notify_all();
    }
    std::lock_guard lock(mutex_);
    done_ = true;
    cv_.notify_all();
  }

  const std::vector<std::string> items_;
  std::thread thread_;
  std::atomic<bool> busy_{true};
  std::atomic<bool> lost_{false};
  std::atomic<int> differing_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t rounds_ = 0;
  bool done_ = false;
};

class UpkeepTest : public GrailTest {};

// Deletions through the server and a purge leave the pages free; compact gives them back
// while a client keeps asking about what stays, and its answers never change. The base, of
// the layout before the page map, is rebuilt once; from then on it gives pages back by itself.
TEST_F(UpkeepTest, CompactShrinksAServedBaseWhileAClientKeepsAsking) {
  constexpr uint32_t kSubjects = 40, kPer = 400;
  FillNumbered(*store_, "Upkeep", kSubjects, kPer);
  store_.reset();
  WithoutPageMap(db_);
  StartServer();
  std::vector<std::string> items = {"conference id,description", "subject id,title confid==1"};
  for (uint32_t s = 1; s <= 10; ++s) {
    items.push_back("message id,sent subjectid==" + std::to_string(s));
    items.push_back("subject all id==" + std::to_string(s));
    items.push_back("message all id==" + std::to_string(s * kPer));
  }
  SteadyAsker asker(items);
  ASSERT_TRUE(asker.WaitRounds(1));

  // Every message of subjects 11 to 40 deleted, journaled, then the journal purged.
  {
    GrailClient deleter;
    Connect(deleter);
    for (uint32_t id = 10 * kPer + 1; id <= kSubjects * kPer; ++id)
      ASSERT_TRUE(deleter.Execute("[delete(message," + std::to_string(id) + ")]")) << id;
    deleter.Disconnect();
  }
  const zeltest::GrailRun purge =
      zeltest::RunGrail({"set", "retention", "0", "--db", db_.string()});
  ASSERT_EQ(purge.status, 0) << purge.err;
  ASSERT_EQ(Number(db_, "SELECT count(*) FROM run"), 0);
  const int64_t free_pages = Number(db_, "PRAGMA freelist_count");
  const int64_t pages_before = Number(db_, "PRAGMA page_count");
  ASSERT_GT(free_pages * 2, pages_before) << "the deletions and the purge free most of the base";
  const std::string state = NumberedState(db_);

  const zeltest::GrailRun compact = zeltest::RunGrail({"compact", "--db", db_.string()});
  ASSERT_EQ(compact.status, 0) << compact.err;
  EXPECT_NE(compact.out.find(" bytes ("), std::string::npos) << compact.out;
  EXPECT_NE(compact.out.find(std::to_string(free_pages) + " free pages given back (the base was "
                                                          "rebuilt once"),
            std::string::npos)
      << compact.out;
  const uint64_t after = FileSize(db_);
  EXPECT_LT(after, static_cast<uint64_t>(pages_before - free_pages + 64) * 4096) << compact.out;
  EXPECT_EQ(NumberedState(db_), state);
  EXPECT_EQ(Number(db_, "PRAGMA auto_vacuum"), 2);
  ASSERT_TRUE(asker.WaitRounds(3));
  // The five subjects' messages are asked about: those answers change from here on.
  asker.Stop();
  EXPECT_FALSE(asker.lost()) << server_.Log();
  EXPECT_EQ(asker.differing(), 0);
  EXPECT_GE(asker.rounds(), 4u);

  // From now on the base gives pages back by itself when a conversation deleted much.
  ASSERT_EQ(Number(db_, "PRAGMA freelist_count"), 0);
  const int64_t pages = Number(db_, "PRAGMA page_count");
  {
    GrailClient deleter;
    Connect(deleter);
    for (uint32_t id = 5 * kPer + 1; id <= 10 * kPer; ++id)
      ASSERT_TRUE(deleter.Execute("[delete(message," + std::to_string(id) + ")]")) << id;
    deleter.Disconnect();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto given_back = [&] {
    return Number(db_, "PRAGMA freelist_count") < 64 &&
           Number(db_, "PRAGMA page_count") < pages * 3 / 4;
  };
  while (!given_back() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(given_back()) << Number(db_, "PRAGMA page_count") << " of " << pages << " pages, "
                            << Number(db_, "PRAGMA freelist_count") << " free";

  const zeltest::GrailRun check = zeltest::RunGrail({"check", "--db", db_.string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_TRUE(server_.Stop()) << server_.Log();
}

// A purge of a large run gives the pages back by itself; the runs' own work is untouched.
TEST_F(UpkeepTest, ALargePurgeGivesThePagesBackByItself) {
  FillNumbered(*store_, "Upkeep", 40, 150);
  grail::Run run;
  run.peer = "test";
  ASSERT_TRUE(store_->Begin());
  for (uint32_t id = 1; id <= 40 * 150; ++id)
    ASSERT_EQ(store_->DeleteMessage(id, &run), grail::Change::kDone);
  ASSERT_TRUE(store_->Commit());
  ASSERT_TRUE(store_->EndRun(run, 100));
  const int64_t pages = Number(db_, "PRAGMA page_count");
  EXPECT_LT(Number(db_, "PRAGMA freelist_count"), 64) << "the journal holds the messages";
  ASSERT_TRUE(store_->SetRetention(0));
  ASSERT_EQ(store_->PruneJournal(200), 1u);
  EXPECT_LT(Number(db_, "PRAGMA page_count"), pages / 4);
  EXPECT_LT(Number(db_, "PRAGMA freelist_count"), 64);
  EXPECT_EQ(Number(db_, "SELECT count(*) FROM message"), 0);
}

// kill -9 at any point of a compact, step by step or rebuilding, leaves the base whole and as
// it was; a compact let run gives every free page back.
TEST_F(UpkeepTest, KilledCompactLeavesAWholeBase) {
  for (const bool page_map : {true, false}) {
    SCOPED_TRACE(page_map ? "step by step" : "rebuilt");
    zeltest::TempHome home;
    const std::filesystem::path db = home.path() / "big.db";
    {
      std::unique_ptr<grail::Store> store = grail::Store::Open(db, nullptr);
      ASSERT_TRUE(store);
      FillNumbered(*store, "Upkeep", 90, 500);
    }
    if (!page_map) WithoutPageMap(db);
    // Deleted as a plain connection does, which gives nothing back.
    ASSERT_EQ(zeltest::SqlFile(db).Exec("DELETE FROM message WHERE subject_id > 30"), "");
    const int64_t free_pages = Number(db, "PRAGMA freelist_count");
    const int64_t pages = Number(db, "PRAGMA page_count");
    ASSERT_GT(free_pages, 8 * 512) << "several steps";
    const std::string state = NumberedState(db);
    // Killed at its first progress line, again and again: each time further on, as the steps
    // before were committed (the last may end before the kill lands). The rebuild is one
    // step: killed inside it.
    int kills = 0;
    for (int attempt = 0; attempt < (page_map ? 3 : 1); ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt));
      std::string output;
      const bool killed = grailtest::GrailKilledAt(
          {"compact", "--db", db.string()}, page_map ? "giving pages back: " : " 0 of ", &output);
      if (!killed) {
        ASSERT_GT(kills, 0) << output;
        EXPECT_EQ(Number(db, "PRAGMA freelist_count"), 0) << output;
      }
      kills += killed;
      EXPECT_EQ(NumberedState(db), state);
      const zeltest::GrailRun check = zeltest::RunGrail({"check", "--db", db.string()});
      EXPECT_EQ(check.status, 0) << check.out << check.err;
      if (!killed) break;
    }
    // The steps done before each kill stay done.
    if (page_map) {
      EXPECT_LT(Number(db, "PRAGMA freelist_count"), free_pages);
    }
    const zeltest::GrailRun compact = zeltest::RunGrail({"compact", "--db", db.string()});
    ASSERT_EQ(compact.status, 0) << compact.err;
    EXPECT_EQ(NumberedState(db), state);
    EXPECT_EQ(Number(db, "PRAGMA freelist_count"), 0);
    EXPECT_LT(FileSize(db), static_cast<uint64_t>(Number(db, "PRAGMA page_count") + 1) * 4096)
        << compact.out;
    EXPECT_LE(FileSize(db), static_cast<uint64_t>(pages - free_pages + 64) * 4096) << compact.out;
  }
}

// Each planted fault is found and said in words; status 1. A whole base: status 0. The check
// changes nothing.
TEST_F(UpkeepTest, CheckFindsWhatIsWrongInWords) {
  ASSERT_EQ(store_->AddConference("General"), 1u);
  ASSERT_EQ(store_->Post(1, "Hello", 10, "Anna", "All", "text"), 1u);
  ASSERT_EQ(store_->Post(1, "Hello", 20, "Bert", "All", "more"), 2u);
  ASSERT_TRUE(store_->SetRetention(30));
  store_.reset();
  const std::filesystem::path whole = home_.path() / "whole.db";
  std::filesystem::copy_file(db_, whole);
  struct Case {
    const char* what;
    const char* plant;
    const char* words;
  };
  const Case kCases[] = {
      {"an orphan message",
       "INSERT INTO message(id, subject_id, sent, author, recipient, body) "
       "VALUES (3, 99, 0, x'', x'', x'')",
       "message 3 is in subject 99, which does not exist"},
      {"a subject without its conference", "INSERT INTO subject VALUES (7, 42, x'41')",
       "subject 7 is in conference 42, which does not exist"},
      {"an id that would be given again",
       "UPDATE sqlite_sequence SET seq = 1 WHERE name = 'message'",
       "the next message id would be 2, but message 2 exists: ids would be given twice"},
      {"a deleted message there again",
       "INSERT INTO run(id, peer, started, last_change) VALUES (5, 'x', 0, 0);"
       "INSERT INTO journal(seq, run_id, kind, target, subject_before, sent, flags, author, "
       "recipient, body) VALUES (5 * 4294967296 + 1, 5, 3, 2, 1, 20, 0, x'', x'', x'')",
       "message 2 exists, but run 5 deleted it and no run brought it back: its id is used twice"},
      {"a journal row of no run",
       "INSERT INTO journal(seq, run_id, kind, target, title_before, title_after) "
       "VALUES (9, 77, 1, 1, x'41', x'42')",
       "journal row 9 names run 77, which does not exist"},
      {"a journal row outside its run",
       "INSERT INTO run(id, peer, started, last_change) VALUES (5, 'x', 0, 0);"
       "INSERT INTO journal(seq, run_id, kind, target, title_before, title_after) "
       "VALUES (6 * 4294967296 + 1, 5, 1, 1, x'41', x'42')",
       "journal row 25769803777 lies outside the rows of its run 5: undo would miss it"},
      {"a retention that is no number",
       "UPDATE settings SET value = CAST('30d' AS BLOB) WHERE name = 'retention'",
       "setting retention is not a number of days"},
      {"a password that is no hash", "INSERT INTO settings VALUES ('password', x'736563726574')",
       "setting password is not a password hash"},
      {"a title too long", "UPDATE subject SET title = CAST(printf('%050d', 0) AS BLOB)",
       "subject 1: its title of 50 bytes does not fit its field"},
      {"an imported message out of place", "INSERT INTO message_origin VALUES (1, 9, x'3C613E')",
       "message 1 was imported into conference 9 but lies in conference 1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(db_);
    std::filesystem::copy_file(whole, db_);
    ASSERT_EQ(zeltest::SqlFile(db_).Exec(c.plant), "");
    const std::string bytes = zeltest::ReadFile(db_);
    const zeltest::GrailRun check = zeltest::RunGrail({"check", "--db", db_.string()});
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    EXPECT_NE(check.out.find(c.words), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(db_.string() + " is not whole: 1 finding"), std::string::npos)
        << check.out;
    EXPECT_EQ(zeltest::ReadFile(db_), bytes) << "the check wrote to the base";
  }
  const zeltest::GrailRun check = zeltest::RunGrail({"check", "--db", whole.string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(
      check.out.find(whole.string() + " is whole: 1 conferences, 1 subjects, 2 messages, 0 runs"),
      std::string::npos)
      << check.out;
  const zeltest::GrailRun none =
      zeltest::RunGrail({"check", "--db", (home_.path() / "none.db").string()});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no message base at"), std::string::npos) << none.err;
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "none.db"));
}

// A file damaged on disk (a page of the message table overwritten) is never called whole.
TEST_F(UpkeepTest, CheckCallsADamagedFileNotWhole) {
  FillNumbered(*store_, "Upkeep", 10, 200);
  store_.reset();
  // A leaf page full of messages, overwritten after its header: cells and their pointers.
  const int64_t page = Number(db_,
                              "SELECT pageno FROM dbstat WHERE name = 'message' AND "
                              "pagetype = 'leaf' ORDER BY ncell DESC, pageno LIMIT 1");
  if (page < 0) GTEST_SKIP() << "SQLite without dbstat";
  ASSERT_GT(page, 2);
  {
    std::string bytes = zeltest::ReadFile(db_);
    ASSERT_GE(bytes.size(), static_cast<size_t>(page) * 4096);
    std::fill_n(bytes.begin() + (page - 1) * 4096 + 8, 4096 - 8, '\x55');
    ASSERT_TRUE(zeltest::WriteFile(db_, bytes));
  }
  const zeltest::GrailRun check = zeltest::RunGrail({"check", "--db", db_.string()});
  EXPECT_EQ(check.status, 1) << check.out << check.err;
  EXPECT_EQ(check.out.find("is whole"), std::string::npos) << check.out;
  EXPECT_TRUE(check.out.find("SQLite's integrity check: ") != std::string::npos ||
              check.out.find("the file is damaged (SQLite: database disk image is malformed); "
                             "restore the base from a backup") != std::string::npos)
      << check.out << check.err;
  EXPECT_NE(check.out.find(" is not whole: "), std::string::npos) << check.out;
}

// While the server serves and a client deletes, check reads a whole base and holds nobody up.
TEST_F(UpkeepTest, CheckRunsWhileServedAndChanged) {
  FillNumbered(*store_, "Upkeep", 20, 100);
  StartServer();
  GrailClient deleter;
  Connect(deleter);
  for (uint32_t round = 0; round < 3; ++round) {
    for (uint32_t id = 1 + round * 200; id <= 100 + round * 200; ++id)
      ASSERT_TRUE(deleter.Execute("[delete(message," + std::to_string(id) + ")]"));
    const zeltest::GrailRun check = zeltest::RunGrail({"check", "--db", db_.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("is whole: 1 conferences, 20 subjects"), std::string::npos)
        << check.out;
  }
  deleter.Disconnect();
  // The run given back, and given back in turn: deleted, restored, deleted again, each time
  // whole, ids used once.
  for (const char* counts : {"2000 messages, 2 runs", "1700 messages, 3 runs"}) {
    SCOPED_TRACE(counts);
    const zeltest::GrailRun undo = zeltest::RunGrail({"undo", "--last", "--db", db_.string()});
    ASSERT_EQ(undo.status, 0) << undo.err;
    const zeltest::GrailRun check = zeltest::RunGrail({"check", "--db", db_.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find(std::string("20 subjects, ") + counts), std::string::npos)
        << check.out;
  }
  EXPECT_TRUE(server_.Stop()) << server_.Log();
}

// A backup taken while one writer adds pairs of messages (two conferences, one transaction per
// pair) and a client deletes through the server holds the base of one moment: the same pairs
// in both conferences, the deletions a prefix. The copy is private, passes the check, and
// serves.
TEST_F(UpkeepTest, BackupOfABaseUnderWritesIsOneMomentAndServes) {
  ASSERT_EQ(store_->AddConference("Pairs A"), 1u);
  ASSERT_EQ(store_->AddConference("Pairs B"), 2u);
  ASSERT_EQ(store_->AddConference("Deleted in order"), 3u);
  std::vector<uint32_t> doomed;
  for (uint32_t i = 0; i < 400; ++i) {
    const auto id = store_->Post(3, "Old", i, "x", "y", std::string(300, 'o'));
    ASSERT_TRUE(id);
    doomed.push_back(*id);
  }
  StartServer();
  std::atomic<bool> writing{true};
  std::atomic<uint32_t> pairs{0};
  std::thread writer([&] {
    std::unique_ptr<grail::Store> store = grail::Store::Open(db_, nullptr);
    for (uint32_t k = 1; store && writing; ++k) {
      if (!store->Begin()) break;
      const bool ok = store->Post(1, "Pair", k, "a", "b", std::string(500, 'p')) &&
                      store->Post(2, "Pair", k, "a", "b", std::string(500, 'p'));
      if (!ok || !store->Commit()) break;
      pairs = k;
    }
  });
  GrailClient deleter;
  Connect(deleter);
  const std::filesystem::path copy = home_.path() / "backups" / "copy.db";
  std::filesystem::create_directories(copy.parent_path());
  size_t deleted = 0;
  for (int backup = 0; backup < 3; ++backup) {
    for (size_t n = 0; n < 50; ++n, ++deleted)
      ASSERT_TRUE(deleter.Execute("[delete(message," + std::to_string(doomed[deleted]) + ")]"));
    const zeltest::GrailRun run =
        zeltest::RunGrail({"backup", "--db", db_.string(), copy.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("copied to " + copy.string()), std::string::npos) << run.out;
  }
  // The backup ran while both kept writing.
  const uint32_t written = pairs;
  writing = false;
  writer.join();
  deleter.Disconnect();
  EXPECT_GT(written, 0u);
  EXPECT_TRUE(server_.Stop()) << server_.Log();

  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(copy.parent_path()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"copy.db"}) << "a temporary file was left";

  // One moment: both conferences hold pairs 1..k, conference 3 lost a prefix of its messages.
  const std::string a = zeltest::SqlFile(copy).Query(
      "SELECT group_concat(sent, ',') FROM (SELECT m.sent FROM message m JOIN subject s ON "
      "s.id = m.subject_id WHERE s.conference_id = 1 ORDER BY m.sent)");
  const std::string b = zeltest::SqlFile(copy).Query(
      "SELECT group_concat(sent, ',') FROM (SELECT m.sent FROM message m JOIN subject s ON "
      "s.id = m.subject_id WHERE s.conference_id = 2 ORDER BY m.sent)");
  EXPECT_EQ(a, b);
  const int64_t k = Number(copy,
                           "SELECT count(*) FROM message m JOIN subject s ON "
                           "s.id = m.subject_id WHERE s.conference_id = 1");
  EXPECT_EQ(Number(copy,
                   "SELECT count(*) FROM message m JOIN subject s ON s.id = m.subject_id "
                   "WHERE s.conference_id = 1 AND m.sent BETWEEN 1 AND " +
                       std::to_string(k)),
            k);
  const int64_t left = Number(copy,
                              "SELECT count(*) FROM message m JOIN subject s ON "
                              "s.id = m.subject_id WHERE s.conference_id = 3");
  EXPECT_EQ(left, static_cast<int64_t>(doomed.size() - deleted)) << "the last deletions";
  EXPECT_EQ(Number(copy,
                   "SELECT min(m.id) FROM message m JOIN subject s ON "
                   "s.id = m.subject_id WHERE s.conference_id = 3"),
            static_cast<int64_t>(doomed[deleted]));

  const zeltest::GrailRun check = zeltest::RunGrail({"check", "--db", copy.string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  // The copy serves: its lists are what it holds.
  zeltest::GrailProcess copy_server;
  ASSERT_TRUE(copy_server.Start(copy)) << copy_server.Log();
  GrailClient reader;
  ASSERT_TRUE(reader.Connect()) << copy_server.Log();
  const std::optional<std::string> conferences = reader.Request("conference id,description");
  ASSERT_TRUE(conferences);
  EXPECT_EQ(U32At(*conferences, 0), 3u);
  const std::optional<std::string> subjects = reader.Request("subject id,title confid==1");
  ASSERT_TRUE(subjects);
  ASSERT_EQ(U32At(*subjects, 0), 1u);
  const std::optional<std::string> list =
      reader.Request("message id,sent subjectid==" + std::to_string(U32At(*subjects, 4)));
  ASSERT_TRUE(list);
  EXPECT_EQ(U32At(*list, 0), static_cast<uint32_t>(k));
  reader.Disconnect();
  EXPECT_TRUE(copy_server.Stop()) << copy_server.Log();
}

// A backup onto a disk that fills up fails and says so; the copy made before stays as it was.
TEST_F(UpkeepTest, BackupOntoAFullDiskLeavesTheOldCopy) {
  zeltest::SmallDisk disk(home_.path() / "disk", 256 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  ASSERT_EQ(store_->AddConference("General"), 1u);
  const std::filesystem::path copy = disk.path() / "copy.db";
  const zeltest::GrailRun first =
      zeltest::RunGrail({"backup", "--db", db_.string(), copy.string()});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string old = zeltest::ReadFile(copy);
  ASSERT_FALSE(old.empty());
  grail::BulkWriter writer(*store_);
  const auto subject = writer.AddSubject(1, "Big");
  ASSERT_TRUE(subject);
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(writer.AddMessage(*subject, 1, "a", "b", std::string(600, 'x')));
  ASSERT_TRUE(writer.Commit());
  const zeltest::GrailRun full = zeltest::RunGrail({"backup", "--db", db_.string(), copy.string()});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("; nothing was written"), std::string::npos) << full.err;
  EXPECT_EQ(zeltest::ReadFile(copy), old);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(disk.path()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"copy.db"}) << "a temporary file was left";
}

// What a backup refuses, leaving nothing behind.
TEST_F(UpkeepTest, BackupRefusesWhatCannotBe) {
  ASSERT_EQ(store_->AddConference("General"), 1u);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* words;
  };
  const std::string dir = home_.path().string();
  const Case kCases[] = {
      {{"backup", "--db", db_.string(), db_.string()}, 1, "is the base itself"},
      {{"backup", "--db", db_.string(), dir}, 1, "is a directory"},
      {{"backup", "--db", db_.string(), dir + "/no/such/dir/copy.db"}, 1, "cannot make a file in"},
      {{"backup", "--db", dir + "/none.db", dir + "/copy.db"}, 1, "no message base at"},
      {{"backup", "--db", db_.string()}, 2, "name the file of the copy"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.words);
    const zeltest::GrailRun run = zeltest::RunGrail(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "copy.db"));
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "none.db"));
}

}  // namespace
}  // namespace grailtest
