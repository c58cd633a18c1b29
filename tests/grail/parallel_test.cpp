// grail serve with its readers: many conversations asking at once and one changing the base,
// against the serial server (ZEL_GRAIL_READERS=0) on the same base.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/grail/grail_fixture.h"
#include "tests/grail/raw_peer.h"

namespace grailtest {
namespace {

namespace wire = platform::dde::wire;

// The replies of one conversation on a plain socket: the data, or none for a refusal.
class Asker {
 public:
  bool Open() { return peer_.ConnectLocal() && peer_.Hello() == wire::Type::kConnectAck; }

  // The answer to a request for ITEM; *LOST set when no answer came at all.
  std::optional<std::string> Ask(const std::string& item, bool* lost) {
    return Answer(RequestFrame(++txid_, item), wire::Type::kData, lost);
  }
  bool Poke(const std::string& item, const std::string& record, bool* lost) {
    return Answer(wire::Encode(wire::MakePoke(++txid_, item, "Grail", record)), wire::Type::kAck,
                  lost)
        .has_value();
  }
  bool Execute(const std::string& command, bool* lost) {
    return Answer(ExecuteFrame(++txid_, command), wire::Type::kAck, lost).has_value();
  }

 private:
  // The data of the answer when it is of type YES (empty for an ACK); none for a NACK.
  std::optional<std::string> Answer(const std::string& frame, wire::Type yes, bool* lost) {
    std::optional<wire::Message> m;
    if (peer_.Send(frame)) m = peer_.Next(20000);
    if (!m || m->txid != txid_ || (m->type != yes && m->type != wire::Type::kNack)) {
      *lost = true;
      return std::nullopt;
    }
    if (m->type == wire::Type::kNack) return std::nullopt;
    return std::move(m->data);
  }

  RawPeer peer_;
  uint32_t txid_ = 0;
};

// Sets (or with no value removes) an environment variable for the servers this test starts.
void SetReaders(const char* value) {
  if (value)
    ::setenv("ZEL_GRAIL_READERS", value, 1);
  else
    ::unsetenv("ZEL_GRAIL_READERS");
}

// Three conversations that ask ITEMS over and over, each from its own place, until Stop (or
// the end of the scope), so that the readers are busy with others.
class BusyAskers {
 public:
  explicit BusyAskers(std::vector<std::string> items) : items_(std::move(items)) {
    for (int t = 0; t < 3; ++t)
      threads_.emplace_back([this, t] {
        Asker a;
        if (!a.Open()) return (void)++lost_;
        bool gone = false;
        for (size_t k = static_cast<size_t>(t); busy_ && !gone; ++k)
          a.Ask(items_[k % items_.size()], &gone);
        if (gone) ++lost_;
      });
  }
  ~BusyAskers() { Stop(); }
  BusyAskers(const BusyAskers&) = delete;
  BusyAskers& operator=(const BusyAskers&) = delete;

  // Ends the asking; how many of the three could not open their conversation or lost it.
  int Stop() {
    busy_ = false;
    for (auto& th : threads_)
      if (th.joinable()) th.join();
    return lost_;
  }

 private:
  const std::vector<std::string> items_;
  std::atomic<bool> busy_{true};
  std::atomic<int> lost_{0};
  std::vector<std::thread> threads_;
};

class ParallelTest : public GrailTest {
 protected:
  static constexpr int kClients = 8;

  void SetUp() override {
    GrailTest::SetUp();
    // Conferences 1 and 2 are only read; conference 3 is the writer's.
    ASSERT_TRUE(store_->Begin());
    for (uint32_t conf = 1; conf <= 3; ++conf) {
      ASSERT_EQ(store_->AddConference("Conference " + std::to_string(conf)), conf);
      for (uint32_t i = 0; i < 60; ++i)
        ASSERT_TRUE(store_->Post(conf, "Subject " + std::to_string(i % 6), 1000 * conf + i,
                                 "From " + std::to_string(i), "To " + std::to_string(i % 3),
                                 std::string(50 + i, 'x')));
    }
    ASSERT_TRUE(store_->SetSetting("screendir", "C:\\BBS"));
    ASSERT_TRUE(store_->Commit());
    for (uint32_t conf = 1; conf <= 3; ++conf) {
      auto subjects = store_->Subjects(conf, 100);
      ASSERT_TRUE(subjects);
      for (const auto& s : *subjects) {
        (conf == 3 ? writer_subjects_ : read_subjects_).push_back(s.id);
        auto messages = store_->Messages(s.id, 100);
        ASSERT_TRUE(messages);
        for (const auto& m : *messages)
          (conf == 3 ? writer_messages_ : read_messages_).push_back(m.id);
      }
    }
  }

  void TearDown() override { SetReaders(nullptr); }

  // Every item about the subjects and messages given, and the lists above them.
  static std::vector<std::string> Items(const std::vector<uint32_t>& confs,
                                        const std::vector<uint32_t>& subjects,
                                        const std::vector<uint32_t>& messages) {
    std::vector<std::string> items = {"conference id,description", "settings screendir",
                                      "message all id==999999"};
    for (uint32_t c : confs) items.push_back("subject id,title confid==" + std::to_string(c));
    for (uint32_t s : subjects) {
      items.push_back("message id,sent subjectid==" + std::to_string(s));
      items.push_back("subject all id==" + std::to_string(s));
    }
    for (uint32_t m : messages) items.push_back("message all id==" + std::to_string(m));
    return items;
  }

  void Start(const char* readers) {
    SetReaders(readers);
    StartServer();
  }

  // The answers to ITEMS from one conversation asking them one after another; empty (after a
  // failure) when it could not open or lost its link.
  std::vector<std::optional<std::string>> AskedAlone(const std::vector<std::string>& items) {
    Asker a;
    if (!a.Open()) {
      ADD_FAILURE() << server_.Log();
      return {};
    }
    std::vector<std::optional<std::string>> answers(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      bool lost = false;
      answers[i] = a.Ask(items[i], &lost);
      if (lost) {
        ADD_FAILURE() << items[i];
        return {};
      }
    }
    return answers;
  }

  // The answers to ITEMS from KCLIENTS conversations asking at once, each in its own order,
  // ROUNDS times: they must agree with each other; the first one's answers come back.
  std::vector<std::optional<std::string>> AskAtOnce(const std::vector<std::string>& items,
                                                    int rounds) {
    std::vector<std::vector<std::optional<std::string>>> got(kClients);
    std::atomic<int> lost{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t)
      threads.emplace_back([&, t] {
        Asker a;
        if (!a.Open()) return (void)++lost;
        got[t].assign(items.size(), std::nullopt);
        for (int r = 0; r < rounds; ++r)
          for (size_t k = 0; k < items.size(); ++k) {
            const size_t i =
                (k + static_cast<size_t>(t) * 7 + static_cast<size_t>(r)) % items.size();
            bool gone = false;
            std::optional<std::string> answer = a.Ask(items[i], &gone);
            if (gone) return (void)++lost;
            if (r == 0)
              got[t][i] = std::move(answer);
            else if (answer != got[t][i])
              ++lost;  // the same question twice on an unchanged base, two answers
          }
      });
    for (auto& th : threads) th.join();
    EXPECT_EQ(lost.load(), 0) << server_.Log();
    for (int t = 1; t < kClients; ++t) EXPECT_TRUE(got[t] == got[0]) << "client " << t;
    return got[0];
  }

  std::vector<uint32_t> read_subjects_, read_messages_, writer_subjects_, writer_messages_;
};

// Eight conversations read while a ninth renames, moves and deletes: every answer to a reader
// is the serial server's on the same base, byte for byte; the writer sees each of its changes
// in the order it made them; and afterwards both servers give the same answers on the base
// the changes left.
TEST_F(ParallelTest, ReadersAndAWriterAnswerAsTheSerialServer) {
  const std::vector<std::string> read_items = Items({1, 2}, read_subjects_, read_messages_);
  const std::vector<std::string> all_items = Items(
      {1, 2, 3},
      [&] {
        auto v = read_subjects_;
        v.insert(v.end(), writer_subjects_.begin(), writer_subjects_.end());
        return v;
      }(),
      [&] {
        auto v = read_messages_;
        v.insert(v.end(), writer_messages_.begin(), writer_messages_.end());
        return v;
      }());

  Start("0");
  std::vector<std::optional<std::string>> serial(read_items.size());
  {
    Asker a;
    ASSERT_TRUE(a.Open()) << server_.Log();
    for (size_t i = 0; i < read_items.size(); ++i) {
      bool lost = false;
      serial[i] = a.Ask(read_items[i], &lost);
      ASSERT_FALSE(lost) << read_items[i];
    }
  }
  ASSERT_TRUE(server_.Stop()) << server_.Log();
  ASSERT_TRUE(serial[0] && serial[1]) << "the lists answer";
  ASSERT_FALSE(serial[2]) << "no such message";

  Start("4");
  std::atomic<bool> writing{true};
  std::vector<std::string> writer_faults;
  std::thread writer([&] {
    auto fault = [&](const std::string& what) {
      if (writer_faults.size() < 10) writer_faults.push_back(what);
    };
    Asker w;
    if (!w.Open()) return fault("no conversation"), writing.store(false);
    bool lost = false;
    const uint32_t subject = writer_subjects_[0], other = writer_subjects_[1];
    for (int k = 1; k <= 150 && !lost; ++k) {
      const std::string title = "Renamed " + std::to_string(k);
      if (!w.Poke("subject", U32(subject) + U32(3) + Field(title, 41) + std::string(15, '\0'),
                  &lost))
        fault("rename " + std::to_string(k) + " refused");
      std::optional<std::string> s = w.Ask("subject all id==" + std::to_string(subject), &lost);
      if (!s || s->substr(8, title.size() + 1) != title + '\0')
        fault("rename " + std::to_string(k) + " not seen next");
      // A message moved to the other subject and back, then one deleted.
      const uint32_t m = writer_messages_[static_cast<size_t>(k) % writer_messages_.size()];
      std::optional<std::string> record = w.Ask("message all id==" + std::to_string(m), &lost);
      if (record && record->size() == 96 && k % 3 != 0) {
        const uint32_t from = U32At(*record, 4), to = from == subject ? other : subject;
        PutU32At(*record, 4, to);
        if (!w.Poke("message", *record, &lost)) fault("move " + std::to_string(m) + " refused");
        std::optional<std::string> moved = w.Ask("message all id==" + std::to_string(m), &lost);
        if (!moved || U32At(*moved, 4) != to) fault("move " + std::to_string(m) + " not seen");
      } else if (record && k % 3 == 0) {
        if (!w.Execute("[delete(message," + std::to_string(m) + ")]", &lost))
          fault("delete " + std::to_string(m) + " refused");
        if (w.Ask("message all id==" + std::to_string(m), &lost))
          fault("deleted " + std::to_string(m) + " still answered");
      }
    }
    if (lost) fault("an answer did not come");
    writing = false;
  });
  // Readers, until the writer is done and at least twice over.
  int rounds = 0;
  std::vector<std::optional<std::string>> parallel;
  while (writing || rounds < 2) {
    parallel = AskAtOnce(read_items, 1);
    ++rounds;
    ASSERT_EQ(parallel.size(), serial.size());
    for (size_t i = 0; i < serial.size(); ++i)
      ASSERT_EQ(parallel[i], serial[i]) << read_items[i] << " (round " << rounds << ")";
  }
  writer.join();
  EXPECT_TRUE(writer_faults.empty()) << writer_faults.front() << "\n" << server_.Log();
  std::optional<grail::SubjectRow> renamed = store_->SubjectById(writer_subjects_[0]).value();
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->title, "Renamed 150") << "the last rename is the one that stays";

  // The base the changes left: the readers and the serial server agree on every item.
  const std::vector<std::optional<std::string>> after = AskAtOnce(all_items, 2);
  ASSERT_TRUE(server_.Stop()) << server_.Log();
  Start("0");
  Asker a;
  ASSERT_TRUE(a.Open()) << server_.Log();
  for (size_t i = 0; i < all_items.size(); ++i) {
    bool lost = false;
    EXPECT_EQ(a.Ask(all_items[i], &lost), after[i]) << all_items[i];
    ASSERT_FALSE(lost);
  }
}

// A password set, changed or cleared while eight conversations ask at once counts from each
// one's next request on, whichever reader answers it: a request sent after `grail passwd`
// returned is refused to a conversation that did not send the new password, and answered to
// one that did.
TEST_F(ParallelTest, APasswordChangeReachesEveryReader) {
  Start("4");
  const std::string item = "subject id,title confid==1";
  // 0: no password; 1: set, conversation 0 sent it; 2: changed, nobody sent it; 3: cleared.
  std::atomic<int> phase{0};
  std::atomic<bool> changing{false};  // `grail passwd` runs: answers could go either way
  std::atomic<bool> admitted_zero{false};
  std::atomic<int> done{0}, lost{0};
  std::atomic<int> counted[4][2] = {};  // per phase, answered / refused ones sent within it
  std::atomic<int> faults{0};
  std::atomic<int> zero_answered{0};  // answers to conversation 0 under the password it sent
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t)
    threads.emplace_back([&, t] {
      Asker a;
      if (!a.Open()) return (void)++lost;
      bool gone = false;
      while (phase.load() < 4 && !gone) {
        if (t == 0 && phase.load() == 1 && !admitted_zero) {
          if (!a.Execute("[password(first secret)]", &gone)) ++faults;
          admitted_zero = true;
        }
        const int before = phase.load();
        const bool unsure = changing.load();
        const bool admitted = t == 0 && admitted_zero && before == 1;
        const bool answered = a.Ask(item, &gone).has_value();
        if (gone) break;
        if (unsure || changing.load() || phase.load() != before) continue;
        ++counted[before][answered ? 0 : 1];
        if (admitted && answered) ++zero_answered;
        const bool expected = before == 0 || before == 3 || admitted;
        if (answered != expected) ++faults;
      }
      if (gone) ++lost;
      ++done;
    });
  auto enough = [&](int p) {
    for (int i = 0; i < 2000 && counted[p][0] + counted[p][1] < 200; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  auto passwd = [&](const std::vector<std::string>& args, const std::string& input) {
    changing = true;
    zeltest::GrailRun run = zeltest::RunGrail(args, input);
    EXPECT_EQ(run.status, 0) << run.err;
  };
  enough(0);
  passwd({"passwd", "--db", db_.string()}, "first secret\n");
  phase = 1;
  changing = false;
  enough(1);
  for (int i = 0; i < 4000 && zero_answered < 20; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  passwd({"passwd", "--db", db_.string()}, "second secret\n");
  phase = 2;
  changing = false;
  enough(2);
  passwd({"passwd", "--db", db_.string(), "--clear"}, "");
  phase = 3;
  changing = false;
  enough(3);
  phase = 4;
  for (auto& th : threads) th.join();
  EXPECT_EQ(lost.load(), 0) << server_.Log();
  EXPECT_EQ(faults.load(), 0) << server_.Log();
  EXPECT_GT(counted[0][0], 0);
  EXPECT_GT(counted[1][1], 0) << "set: those without it refused";
  EXPECT_GT(counted[1][0], 0) << "set: the one that sent it answered";
  EXPECT_GT(counted[2][1], 0);
  EXPECT_EQ(counted[2][0], 0) << "changed: nobody answered";
  EXPECT_GT(counted[3][0], 0);
  EXPECT_EQ(counted[3][1], 0) << "cleared: nobody refused";
}

// A conversation that sends requests ahead of its answers while the readers are busy with
// others (so that its requests go to them): frames written together, and a frame written while
// the one before it is still with a reader, are answered in the order sent, each as when asked
// alone; afterwards the conversation asks one at a time again and is still answered.
TEST_F(ParallelTest, AConversationThatSendsAheadIsAnsweredInOrderThenInTurn) {
  const std::vector<std::string> items = Items({1, 2}, read_subjects_, read_messages_);
  Start("4");
  const std::vector<std::optional<std::string>> alone = AskedAlone(items);
  ASSERT_EQ(alone.size(), items.size());
  BusyAskers others(items);

  RawPeer peer;
  ASSERT_TRUE(peer.ConnectLocal());
  ASSERT_EQ(peer.Hello(), wire::Type::kConnectAck);
  uint32_t txid = 0;
  std::vector<size_t> asked;  // item of each request sent and not yet answered, in order
  auto send = [&](size_t item) {
    asked.push_back(item % items.size());
    return peer.Send(RequestFrame(++txid, items[item % items.size()]));
  };
  int faults = 0;
  auto take = [&](size_t n) {
    for (size_t k = 0; k < n; ++k) {
      std::optional<wire::Message> m = peer.Next(20000);
      const uint32_t want = txid - static_cast<uint32_t>(asked.size()) + 1;
      const size_t item = asked.front();
      asked.erase(asked.begin());
      if (!m || m->txid != want) return ++faults, false;
      const std::optional<std::string> got =
          m->type == wire::Type::kData ? std::optional(m->data) : std::nullopt;
      if (got != alone[item]) ++faults;
    }
    return true;
  };
  for (size_t round = 0; round < 30 && faults == 0; ++round) {
    // Five frames in one write.
    std::string frames;
    for (size_t k = 0; k < 5; ++k) {
      asked.push_back((round * 5 + k) % items.size());
      frames += RequestFrame(++txid, items[asked.back()]);
    }
    ASSERT_TRUE(peer.Send(frames));
    ASSERT_TRUE(take(5)) << "round " << round << "\n" << server_.Log();
    // One frame, and the next while the first is being answered.
    ASSERT_TRUE(send(round));
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_TRUE(send(round + 1));
    ASSERT_TRUE(take(2)) << "round " << round << "\n" << server_.Log();
    // Then in turn.
    for (size_t k = 0; k < 3; ++k) {
      ASSERT_TRUE(send(round + k));
      ASSERT_TRUE(take(1)) << "round " << round << "\n" << server_.Log();
    }
  }
  const int lost = others.Stop();
  EXPECT_EQ(faults, 0) << server_.Log();
  EXPECT_EQ(lost, 0) << server_.Log();
}

// Answers longer than the socket holds, asked ahead by a conversation that does not read for
// a while, while the readers are busy with others: a reader's write of an answer is cut short
// by the full socket, and what is left of it, the answers behind it and the short ones between
// them come byte for byte and in the order asked once the client reads.
TEST_F(ParallelTest, LongAnswersToAClientThatReadsLateComeWholeAndInOrder) {
  ASSERT_TRUE(store_->Begin());
  const std::optional<uint32_t> conf = store_->AddConference("Long");
  ASSERT_TRUE(conf);
  for (uint32_t i = 0; i < 8000; ++i)
    ASSERT_TRUE(store_->Post(*conf, "Long subject", 5000 + i, "a", "b", "c"));
  ASSERT_TRUE(store_->Commit());
  auto subjects = store_->Subjects(*conf, 10);
  ASSERT_TRUE(subjects && subjects->size() == 1u);
  const std::vector<std::string> items = {
      "message id,sent subjectid==" + std::to_string(subjects->front().id),  // 64 KB
      "subject all id==" + std::to_string(read_subjects_.front()), "conference id,description"};
  Start("4");
  const std::vector<std::optional<std::string>> alone = AskedAlone(items);
  ASSERT_EQ(alone.size(), items.size());
  ASSERT_TRUE(alone[0] && alone[0]->size() > 60000u);
  const std::vector<std::string> small = Items({1, 2}, read_subjects_, read_messages_);
  BusyAskers others(small);

  RawPeer peer;
  ASSERT_TRUE(peer.ConnectLocal());
  ASSERT_EQ(peer.Hello(), wire::Type::kConnectAck);
  uint32_t txid = 0;
  int faults = 0;
  for (size_t round = 0; round < 6 && faults == 0; ++round) {
    // Long, short, long, ..., in two writes, the second while the first is being answered.
    std::vector<size_t> asked;
    std::string frames[2];
    for (size_t k = 0; k < 16; ++k) {
      asked.push_back(k % 2 == 0 ? 0 : 1 + (k / 2 + round) % 2);
      frames[k / 8] += RequestFrame(++txid, items[asked.back()]);
    }
    ASSERT_TRUE(peer.Send(frames[0]));
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 2 ? 1 : 100));
    ASSERT_TRUE(peer.Send(frames[1]));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (size_t k = 0; k < asked.size(); ++k) {
      std::optional<wire::Message> m = peer.Next(20000);
      ASSERT_TRUE(m) << "round " << round << ", answer " << k << "\n" << server_.Log();
      const uint32_t want = txid - static_cast<uint32_t>(asked.size() - k) + 1;
      const std::optional<std::string> got =
          m->type == wire::Type::kData ? std::optional(m->data) : std::nullopt;
      if (m->txid != want || got != alone[asked[k]]) ++faults;
    }
  }
  const int lost = others.Stop();
  EXPECT_EQ(faults, 0) << server_.Log();
  EXPECT_EQ(lost, 0) << server_.Log();
}

// A conversation a reader keeps for its requests (the readers busy with others, so that it is
// not answered on the serving thread) sends a change and the requests around it in one write,
// in two writes the second right behind the first, and a frame in two pieces: the request
// before the change sees the base before it, the one after sees the change at once, whichever
// thread answers it, and every answer comes in the order asked. Alone, the answers to the
// frames of one write may go out together: the same holds.
class ParallelChangeTest : public ParallelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ParallelChangeTest, AChangeAmongRequestsSentAheadIsSeenByTheNextOne) {
  const std::vector<std::string> items = Items({1, 2}, read_subjects_, read_messages_);
  const bool busy = GetParam();
  Start(busy ? "4" : "1");
  std::optional<BusyAskers> others;
  if (busy) others.emplace(items);
  RawPeer peer;
  ASSERT_TRUE(peer.ConnectLocal());
  ASSERT_EQ(peer.Hello(), wire::Type::kConnectAck);
  const uint32_t subject = writer_subjects_[0];
  const std::string ask = "subject all id==" + std::to_string(subject);
  uint32_t txid = 0;
  auto rename = [&](const std::string& title) {
    return wire::Encode(
        wire::MakePoke(++txid, "subject", "Grail",
                       U32(subject) + U32(3) + Field(title, 41) + std::string(15, '\0')));
  };
  // The answers to the last N frames, in order: a title for each request, "ack" for a poke.
  auto take = [&](int n) {
    std::vector<std::string> got;
    for (int k = 0; k < n; ++k) {
      std::optional<wire::Message> m = peer.Next(20000);
      const uint32_t want = txid - static_cast<uint32_t>(n - k) + 1;
      if (!m || m->txid != want) return got.push_back("lost"), got;
      if (m->type == wire::Type::kAck)
        got.push_back("ack");
      else if (m->type == wire::Type::kData && m->data.size() > 8)
        got.push_back(m->data.substr(8, m->data.find('\0', 8) - 8));
      else
        got.push_back("refused");
    }
    return got;
  };
  std::string title = "Subject 0";
  {
    ASSERT_TRUE(peer.Send(RequestFrame(++txid, ask)));
    ASSERT_EQ(take(1), std::vector<std::string>{title}) << server_.Log();
  }
  for (int round = 1; round <= 60; ++round) {
    const std::string next = "Round " + std::to_string(round);
    const std::vector<std::string> want = {title, "ack", next};
    std::string a = RequestFrame(++txid, ask);
    std::string b = rename(next);
    std::string c = RequestFrame(++txid, ask);
    switch (round % 3) {
      case 0:  // one write
        ASSERT_TRUE(peer.Send(a + b + c));
        break;
      case 1:  // the change and its reader right behind the first request
        ASSERT_TRUE(peer.Send(a));
        ASSERT_TRUE(peer.Send(b + c));
        break;
      default: {  // the change in two pieces, the second a moment later
        const std::string both = a + b + c;
        const size_t cut = a.size() + b.size() / 2;
        ASSERT_TRUE(peer.Send(both.substr(0, cut)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(peer.Send(both.substr(cut)));
      }
    }
    ASSERT_EQ(take(3), want) << "round " << round << "\n" << server_.Log();
    title = next;
    // Then in turn: the next request alone sees the change too.
    ASSERT_TRUE(peer.Send(RequestFrame(++txid, ask)));
    ASSERT_EQ(take(1), std::vector<std::string>{title}) << "round " << round;
  }
  if (others) {
    EXPECT_EQ(others->Stop(), 0) << server_.Log();
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, ParallelChangeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Kept" : "Alone"; });

// Conversations that readers keep (eight asking on and on with four readers) are ended by
// SIGTERM as any other: each gets the notice and its socket closes, and the server exits with
// 0 at once.
TEST_F(ParallelTest, SigtermEndsTheConversationsTheReadersKeep) {
  const std::vector<std::string> items = Items({1, 2}, read_subjects_, read_messages_);
  Start("4");
  std::atomic<int> asked{0}, told{0}, faults{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t)
    threads.emplace_back([&, t] {
      RawPeer p;
      if (!p.ConnectLocal() || p.Hello() != wire::Type::kConnectAck) return (void)++faults;
      for (uint32_t k = 1;; ++k) {
        // A request may meet the closed socket: the notice is there to read all the same.
        const bool sent =
            p.Send(RequestFrame(k, items[(k + static_cast<uint32_t>(t)) % items.size()]));
        std::optional<wire::Message> m = p.Next(20000);
        if (m && m->type == wire::Type::kTerminate) {
          // The close follows the notice.
          if (p.WaitForClose(10000)) ++told;
          return;
        }
        if (!sent || !m || m->txid != k) return (void)++faults;
        ++asked;
        if (stop && k > 1000000) return;
      }
    });
  for (int i = 0; i < 4000 && asked < 2000; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(asked.load(), 2000) << server_.Log();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(server_.Stop()) << server_.Log();  // SIGTERM, and reaps it: exit status 0
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  stop = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(faults.load(), 0) << server_.Log();
  EXPECT_EQ(told.load(), kClients) << server_.Log();
}

// A client that sends requests and does not read while the readers are busy with others (so
// that a reader keeps it and writes its answers): once its socket is full the answers wait in
// the server, which stops reading the client at the limit and serves the others; every
// answer comes in order once the client reads.
TEST_F(ParallelTest, AKeptClientThatDoesNotReadIsHeldBackAndAnsweredInOrder) {
  const std::vector<std::string> items = Items({1, 2}, read_subjects_, read_messages_);
  Start("4");
  BusyAskers others(items);
  RawPeer greedy;
  ASSERT_TRUE(greedy.ConnectLocal());
  ASSERT_EQ(greedy.Hello(), wire::Type::kConnectAck);
  const std::string list = "message id,sent subjectid==" + std::to_string(read_subjects_[0]);
  // Asked in turn first, so that a reader keeps the conversation.
  for (uint32_t k = 1; k <= 20; ++k) {
    ASSERT_TRUE(greedy.Send(RequestFrame(k, list)));
    std::optional<wire::Message> m = greedy.Next(20000);
    ASSERT_TRUE(m && m->txid == k && m->type == wire::Type::kData) << server_.Log();
  }
  uint32_t sent = 20;
  constexpr uint32_t kMost = 200000;
  std::string rest;
  auto stalled = std::chrono::steady_clock::now();
  while (sent < kMost) {
    if (rest.empty()) rest = RequestFrame(sent + 1, list);
    const size_t n = greedy.SendSome(rest);
    if (n > 0) {
      rest.erase(0, n);
      if (rest.empty()) ++sent;
      stalled = std::chrono::steady_clock::now();
      continue;
    }
    if (std::chrono::steady_clock::now() - stalled > std::chrono::milliseconds(1500)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_LT(sent, kMost) << "the server read every request without answers leaving";
  // The others are answered the while.
  {
    Asker a;
    ASSERT_TRUE(a.Open()) << server_.Log();
    bool lost = false;
    EXPECT_TRUE(a.Ask(list, &lost)) << server_.Log();
    EXPECT_FALSE(lost);
  }
  const uint32_t frames = sent + (rest.empty() ? 0 : 1);
  uint32_t answered = 20;
  bool in_order = true;
  while (answered < frames) {
    if (!rest.empty()) rest.erase(0, greedy.SendSome(rest));
    std::optional<wire::Message> m = greedy.Next(20000);
    if (!m) break;
    if (m->type != wire::Type::kData || m->txid != answered + 1) in_order = false;
    ++answered;
  }
  EXPECT_EQ(answered, frames) << server_.Log();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(others.Stop(), 0) << server_.Log();
}

// Conversations that readers keep, whose clients close all at once: each ends and frees its
// place, so that the same peer's next conversations are let in at once, up to the cap of one
// peer (32, with the three busy ones), round after round.
TEST_F(ParallelTest, KeptConversationsWhoseClientsCloseFreeTheirPlacesAtOnce) {
  const std::vector<std::string> items = Items({1, 2}, read_subjects_, read_messages_);
  Start("4");
  BusyAskers others(items);
  constexpr int kMore = 29;
  for (int round = 0; round < 5; ++round) {
    std::vector<RawPeer> peers(kMore);
    for (int i = 0; i < kMore; ++i) {
      RawPeer& p = peers[static_cast<size_t>(i)];
      ASSERT_TRUE(p.ConnectLocal());
      ASSERT_EQ(p.Hello(), wire::Type::kConnectAck) << "round " << round << ", " << i << "\n"
                                                    << server_.Log();
      ASSERT_TRUE(p.Send(RequestFrame(1, items[static_cast<size_t>(i) % items.size()])));
      std::optional<wire::Message> m = p.Next(20000);
      ASSERT_TRUE(m && m->txid == 1u) << server_.Log();
    }
    for (RawPeer& p : peers) p.Close();
  }
  EXPECT_EQ(others.Stop(), 0) << server_.Log();
}

// A network conversation that asks on and on without the password, while the readers are
// busy with others (so that a reader keeps it, refusing each request), is still ended when its
// admission time is up.
TEST_F(ParallelTest, AKeptNetworkConversationNotAdmittedInTimeIsEnded) {
  zeltest::GrailRun run = zeltest::RunGrail({"passwd", "--db", db_.string()}, "right\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> items = Items({1, 2}, read_subjects_, read_messages_);
  SetReaders("4");
  zeltest::GrailStart how;
  how.network = true;
  how.extra_args = {"--admission-timeout", "1"};
  ASSERT_TRUE(server_.Start(db_, how)) << server_.Log();
  BusyAskers others(items);
  RawPeer peer;
  ASSERT_TRUE(peer.ConnectTcp(server_.Port()));
  ASSERT_EQ(peer.Hello(), wire::Type::kConnectAck) << server_.Log();
  const auto start = std::chrono::steady_clock::now();
  uint32_t refused = 0;
  bool ended = false;
  for (uint32_t k = 1; std::chrono::steady_clock::now() - start < std::chrono::seconds(15); ++k) {
    if (!peer.Send(RequestFrame(k, items[k % items.size()]))) {
      ended = true;
      break;
    }
    std::optional<wire::Message> m = peer.Next(10000);
    if (!m || m->type == wire::Type::kTerminate) {
      ended = true;
      break;
    }
    if (m->type == wire::Type::kNack) ++refused;
  }
  EXPECT_TRUE(ended) << server_.Log();
  EXPECT_GT(refused, 10u) << "its requests were refused";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(others.Stop(), 0) << server_.Log();
  EXPECT_NE(server_.Log().find("not admitted within 1 s"), std::string::npos) << server_.Log();
}

}  // namespace

// Readers confined with the serving thread to one processor never run beside it: a server
// that may run on one processor only answers on the serving thread, and its answers to eight
// conversations at once are those of one conversation asking alone. With more processors
// allowed it has its readers.
TEST_F(ParallelTest, OnOneProcessorTheServingThreadAnswers) {
  const std::vector<std::string> items = Items({1, 2}, read_subjects_, read_messages_);
  SetReaders(nullptr);
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) > 1) {
    StartServer();
    EXPECT_NE(server_.Log().find("requests answered on "), std::string::npos) << server_.Log();
    EXPECT_EQ(server_.Log().find("requests answered on the serving thread"), std::string::npos)
        << server_.Log();
    ASSERT_TRUE(server_.Stop()) << server_.Log();
  }
  // The server started from this thread inherits its processor.
  int cpu = 0;
  while (!CPU_ISSET(cpu, &allowed)) ++cpu;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const bool started = server_.Start(db_);
  ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
  ASSERT_TRUE(started) << server_.Log();
  EXPECT_NE(server_.Log().find("requests answered on the serving thread"), std::string::npos)
      << server_.Log();
  const std::vector<std::optional<std::string>> alone = AskedAlone(items);
  ASSERT_EQ(alone.size(), items.size());
  EXPECT_EQ(AskAtOnce(items, 2), alone);
}

}  // namespace grailtest
