// grail under clients that try to make it deaf, slow or fat for everyone: a real server, raw
// peers on its local socket and on loopback TCP, and well-behaved clients beside them.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "grail/password_check.h"
#include "platform/dde/dde_runtime.h"
#include "tests/grail/grail_fixture.h"
#include "tests/grail/raw_peer.h"

namespace grailtest {
namespace {

namespace wire = platform::dde::wire;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Appends OPTIONS to the sanitizer setting NAME (e.g. ASAN_OPTIONS) for the processes started
// while it lives; builds without the sanitizers ignore it.
class SanitizerOptions {
 public:
  SanitizerOptions(const char* name, const std::string& options) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv(name, (had_ && *old ? old_ + ":" : std::string()).append(options).c_str(), 1);
  }
  ~SanitizerOptions() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// The resident memory of a sanitized server should show what it holds, not the freed memory
// AddressSanitizer keeps back to catch use after free.
constexpr const char* kNoQuarantine = "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";

class HostileTest : public GrailTest {
 protected:
  void SetUp() override {
    GrailTest::SetUp();
    ASSERT_TRUE(store_->Begin());
    for (int i = 0; i < 100; ++i)
      ASSERT_TRUE(store_->AddConference("Conference " + std::to_string(i)));
    ASSERT_TRUE(store_->Post(1, "Foo", 10, "a", "b", "m1"));
    ASSERT_TRUE(store_->Commit());
  }

  // Waits up to MS until the server's log holds TEXT (the event loop of this process turns
  // meanwhile, for the clients here).
  bool WaitForLog(const std::string& text, int ms) {
    const Clock::time_point start = Clock::now();
    while (server_.Log().find(text) == std::string::npos) {
      if (MsSince(start) > ms) return false;
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  void SetPassword(const std::string& password) {
    zeltest::GrailRun run = zeltest::RunGrail({"passwd", "--db", db_.string()}, password + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // The longest of three checks of the right password, each on a new conversation, with
  // nobody else about: what one check takes on this machine as loaded as it is now.
  long long OneCheckMs() {
    long long slowest = 0;
    for (int i = 0; i < 3; ++i) {
      GrailClient c;
      if (!c.Connect()) return -1;
      const Clock::time_point t = Clock::now();
      if (!c.Execute("[password(right)]")) return -1;
      slowest = std::max(slowest, MsSince(t));
    }
    return slowest;
  }

  // How long a conversation's right password may take while another peer hammers wrong ones:
  // its own check and the other peer's one running, with room to spare, and never less than
  // 750 ms. Checked one after another as they came, a flood of 31 would take 31 checks.
  static long long LoginBoundMs(long long one_check_ms) {
    return std::max<long long>(750, 8 * one_check_ms);
  }

  static constexpr const char* kList = "conference id,description";
};

// Running out of descriptors pauses the listeners; they accept again once some are free, and
// a normal client is served, locally and over the network.
TEST_F(HostileTest, OutOfDescriptorsTheListenersPauseAndServeAgain) {
  zeltest::GrailStart how;
  how.network = true;
  how.max_descriptors = 32;
  ASSERT_TRUE(server_.Start(db_, how)) << server_.Log();
  std::vector<RawPeer> flood;
  for (int i = 0; i < 40; ++i) {
    RawPeer p;
    ASSERT_TRUE(p.ConnectLocal()) << i;
    ASSERT_TRUE(p.Send(wire::Encode(wire::MakeConnect("GRAIL", "GRAIL"))));
    flood.push_back(std::move(p));
  }
  ASSERT_TRUE(WaitForLog("cannot accept connections on /", 10000)) << server_.Log();
  RawPeer tcp;
  ASSERT_TRUE(tcp.ConnectTcp(server_.Port()));
  ASSERT_TRUE(tcp.Send(wire::Encode(wire::MakeConnect("NDDE$", "GRAIL$"))));
  ASSERT_TRUE(WaitForLog("cannot accept connections on port", 10000)) << server_.Log();
  // The socket file stays where clients look for it.
  std::string error;
  auto path = platform::dde::LocalSocketPath("GRAIL", false, &error);
  ASSERT_TRUE(path) << error;
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(*path)));

  flood.clear();
  tcp.Close();
  EXPECT_TRUE(WaitForLog("accepting connections on /", 10000)) << server_.Log();
  GrailClient local;
  Connect(local);
  EXPECT_EQ(U32At(local.Request(kList).value_or(""), 0), 100u);
  GrailClient net;
  ASSERT_TRUE(net.Connect("localhost")) << server_.Log();
  EXPECT_EQ(U32At(net.Request(kList).value_or(""), 0), 100u);
  EXPECT_TRUE(WaitForLog("accepting connections on port", 10000)) << server_.Log();
  EXPECT_TRUE(server_.Stop()) << server_.Log();
}

// A peer gets 32 conversations and the network 128 in all; over them the next one is refused
// and logged, and one that ends makes room.
TEST_F(HostileTest, ConversationsAreCappedPerPeerAndInAll) {
  StartServer(/*network=*/true);
  std::vector<RawPeer> held;
  for (int i = 0; i < 32; ++i) {
    RawPeer p;
    ASSERT_TRUE(p.ConnectLocal());
    ASSERT_EQ(p.Hello(), wire::Type::kConnectAck) << i;
    held.push_back(std::move(p));
  }
  RawPeer over;
  ASSERT_TRUE(over.ConnectLocal());
  EXPECT_EQ(over.Hello(), wire::Type::kConnectRefused);
  EXPECT_TRUE(
      WaitForLog("refused a conversation of local: over 32 conversations of this peer", 5000))
      << server_.Log();
  // A peer that keeps trying does not grow the log: further refusals are counted, not told.
  for (int i = 0; i < 20; ++i) {
    RawPeer again;
    ASSERT_TRUE(again.ConnectLocal());
    EXPECT_EQ(again.Hello(), wire::Type::kConnectRefused);
  }
  {
    const std::string log = server_.Log();
    size_t lines = 0;
    for (size_t at = log.find("refused a conversation"); at != std::string::npos;
         at = log.find("refused a conversation", at + 1))
      ++lines;
    EXPECT_EQ(lines, 1u) << log;
  }
  // Another peer is still served.
  GrailClient net;
  ASSERT_TRUE(net.Connect("localhost")) << server_.Log();
  EXPECT_TRUE(net.Request(kList));
  // Fill the network up to the limit in all from further loopback addresses.
  int accepted = 1;
  std::optional<wire::Type> last;
  std::vector<RawPeer> network;
  for (int source = 2; source <= 6 && accepted <= 128; ++source) {
    for (int i = 0; i < 32; ++i) {
      RawPeer p;
      ASSERT_TRUE(p.ConnectTcp(server_.Port(), "127.0.0." + std::to_string(source)));
      last = p.Hello();
      if (last != wire::Type::kConnectAck) break;
      ++accepted;
      network.push_back(std::move(p));
    }
    if (last != wire::Type::kConnectAck) break;
  }
  EXPECT_EQ(accepted, 128);
  EXPECT_EQ(last, wire::Type::kConnectRefused);
  EXPECT_TRUE(WaitForLog("over 128 network conversations in all", 5000)) << server_.Log();
  // A flood from the network never locks this machine's own clients out: a local one is
  // served once one of its own has ended.
  held.front().Close();
  held.erase(held.begin());
  GrailClient local;
  bool connected = false;
  for (int tries = 0; tries < 50 && !connected; ++tries) {
    connected = local.Connect();
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(connected) << server_.Log();
  EXPECT_TRUE(local.Request(kList));
  // And the network gets room again once one of its conversations ends.
  network.front().Close();
  network.erase(network.begin());
  bool again = false;
  for (int tries = 0; tries < 50 && !again; ++tries) {
    RawPeer p;
    ASSERT_TRUE(p.ConnectTcp(server_.Port(), "127.0.0.7"));
    again = p.Hello() == wire::Type::kConnectAck;
    if (again)
      network.push_back(std::move(p));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(again) << server_.Log();
}

// Clients that send a request and close before its answer comes (as a client killed while it
// reads does): each conversation ends and frees its place, so after 100 of them, three times
// the cap of one peer, the next client is served, locally and over the network.
TEST_F(HostileTest, ClientsGoneBeforeTheirAnswerLeaveNoConversationBehind) {
  StartServer(/*network=*/true);
  std::vector<std::unique_ptr<GrailClient>> served;  // open until the end: none of them ends
  for (const bool network : {false, true}) {
    SCOPED_TRACE(network ? "network" : "local");
    const std::string before = server_.Log();
    for (int i = 0; i < 100; ++i) {
      RawPeer p;
      ASSERT_TRUE(network ? p.ConnectTcp(server_.Port()) : p.ConnectLocal());
      ASSERT_EQ(p.Hello(), wire::Type::kConnectAck) << i << server_.Log();
      // Every other one closes with its request not yet read, the rest while it is answered.
      ASSERT_TRUE(p.Send(RequestFrame(1, i % 2 ? kList : "settings screendir")));
      p.Close();
    }
    GrailClient& next = *served.emplace_back(std::make_unique<GrailClient>());
    ASSERT_TRUE(network ? next.Connect("localhost") : next.Connect()) << server_.Log();
    EXPECT_EQ(U32At(next.Request(kList).value_or(""), 0), 100u);
    // Each of them was ended, and said so in the log.
    auto ended = [&] {
      const std::string log = server_.Log().substr(before.size());
      std::size_t n = 0;
      for (std::size_t at = log.find(" ended\n"); at != std::string::npos;
           at = log.find(" ended\n", at + 1))
        ++n;
      return n;
    };
    const Clock::time_point start = Clock::now();
    while (ended() < 100 && MsSince(start) < 10000) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ended(), 100u) << server_.Log();
  }
}

// One peer hammering wrong passwords holds nobody else up: the checks run off the event loop,
// a conversation is ended after three wrong ones, and the failing peer is slowed down.
TEST_F(HostileTest, WrongPasswordsStallNobody) {
  SetPassword("right");
  StartServer(/*network=*/true);
  GrailClient good;
  Connect(good);
  ASSERT_TRUE(good.Execute("[password(right)]"));
  const long long one_check_ms = OneCheckMs();
  ASSERT_GT(one_check_ms, 0) << server_.Log();

  // 300 wrong passwords in one write: three are checked, then the conversation ends.
  std::string burst;
  for (uint32_t t = 1; t <= 300; ++t)
    burst += ExecuteFrame(t, "[password(wrong" + std::to_string(t) + ")]");
  std::atomic<bool> stop{false};
  std::atomic<int> first_nacks{-1};
  std::atomic<long long> slowed_ms{-1};
  std::thread attacker([&] {
    RawPeer a;
    if (!a.ConnectTcp(server_.Port()) || a.Hello() != wire::Type::kConnectAck) return;
    if (!a.Send(burst)) return;
    int nacks = 0;
    while (auto m = a.Next(15000)) {
      if (m->type == wire::Type::kNack) ++nacks;
      if (m->type == wire::Type::kTerminate) break;
    }
    first_nacks = a.WaitForClose(5000) ? nacks : -2;
    // Past its free failures the peer waits for each further check.
    RawPeer b;
    if (!b.ConnectTcp(server_.Port()) || b.Hello() != wire::Type::kConnectAck) return;
    const Clock::time_point sent = Clock::now();
    if (!b.Send(ExecuteFrame(1, "[password(wrong)]"))) return;
    auto m = b.Next(15000);
    if (m && m->type == wire::Type::kNack) slowed_ms = MsSince(sent);
    // Then keeps at it from more conversations until told to stop.
    std::vector<RawPeer> more;
    for (int i = 0; i < 4 && !stop; ++i) {
      RawPeer c;
      if (c.ConnectTcp(server_.Port()) && c.Hello() == wire::Type::kConnectAck && c.Send(burst))
        more.push_back(std::move(c));
    }
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });

  // Meanwhile the good client's requests, and a new conversation's right password, are
  // answered in time: checked one after another on the event loop this would take seconds.
  long long worst_ms = 0, worst_login_ms = 0;
  const Clock::time_point start = Clock::now();
  int rounds = 0;
  while (MsSince(start) < 6000 || slowed_ms < 0) {
    if (MsSince(start) > 30000) break;
    Clock::time_point t = Clock::now();
    EXPECT_EQ(U32At(good.Request(kList).value_or(""), 0), 100u);
    worst_ms = std::max(worst_ms, MsSince(t));
    if (++rounds % 20 == 0) {
      GrailClient late;
      Connect(late);
      t = Clock::now();
      EXPECT_TRUE(late.Execute("[password(right)]"));
      worst_login_ms = std::max(worst_login_ms, MsSince(t));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop = true;
  attacker.join();
  EXPECT_LT(worst_ms, 2000) << server_.Log();
  EXPECT_LT(worst_login_ms, LoginBoundMs(one_check_ms))
      << "one check took " << one_check_ms << " ms\n"
      << server_.Log();
  EXPECT_EQ(first_nacks, 3) << server_.Log();
  // The fourth failure of the peer waited at least the first back-off.
  EXPECT_GE(slowed_ms, 450) << server_.Log();
  EXPECT_NE(server_.Log().find("ended after 3 wrong passwords"), std::string::npos);
  EXPECT_TRUE(good.Request(kList));
}

// One peer sending a wrong password from each of many conversations at once: its checks take
// turns, so another peer's password waits for one of them at most, and the failing peer gets
// its answers slowly.
TEST_F(HostileTest, ManyConversationsOfOnePeerHoldOthersUpByOneCheck) {
  SetPassword("right");
  StartServer(/*network=*/true);
  GrailClient good;
  Connect(good);
  ASSERT_TRUE(good.Execute("[password(right)]"));
  const long long one_check_ms = OneCheckMs();
  ASSERT_GT(one_check_ms, 0) << server_.Log();

  std::vector<RawPeer> attackers;
  for (int i = 0; i < 31; ++i) {
    RawPeer p;
    ASSERT_TRUE(p.ConnectTcp(server_.Port(), "127.0.0.2"));
    ASSERT_EQ(p.Hello(), wire::Type::kConnectAck) << i;
    attackers.push_back(std::move(p));
  }
  const Clock::time_point sent = Clock::now();
  for (RawPeer& p : attackers) ASSERT_TRUE(p.Send(ExecuteFrame(1, "[password(wrong)]")));

  GrailClient late;
  Connect(late);
  Clock::time_point t = Clock::now();
  EXPECT_TRUE(late.Execute("[password(right)]"));
  EXPECT_LT(MsSince(t), LoginBoundMs(one_check_ms)) << "one check took " << one_check_ms << " ms\n"
                                                    << server_.Log();
  t = Clock::now();
  EXPECT_EQ(U32At(good.Request(kList).value_or(""), 0), 100u);
  EXPECT_LT(MsSince(t), 2000);

  // The peer's first three failures are answered at once, the fourth half a second later, the
  // fifth a second after that: in 2.5 s no more than five (fewer on a slow machine, which
  // may need longer for the first).
  int answered = 0, in_time = 0;
  std::vector<bool> done(attackers.size(), false);
  while (MsSince(sent) < 2500 || (answered == 0 && MsSince(sent) < 30000)) {
    std::vector<pollfd> fds;
    std::vector<size_t> which;
    for (size_t i = 0; i < attackers.size(); ++i) {
      if (done[i]) continue;
      fds.push_back(pollfd{attackers[i].fd(), POLLIN, 0});
      which.push_back(i);
    }
    if (fds.empty()) break;
    if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
    for (size_t k = 0; k < fds.size(); ++k) {
      if (!(fds[k].revents & (POLLIN | POLLHUP))) continue;
      std::optional<wire::Message> m = attackers[which[k]].Next(100);
      done[which[k]] = true;
      if (!m || m->type != wire::Type::kNack) continue;
      ++answered;
      if (MsSince(sent) < 2500) ++in_time;
    }
  }
  EXPECT_GE(answered, 1) << server_.Log();
  EXPECT_LE(in_time, 5) << server_.Log();
}

// A flood of wrong passwords from 100 loopback addresses at once, each guessing again as soon
// as it is answered (and coming back when its conversation is ended): the checks of peers
// not known good are held to the global rate, however many addresses they come from, and a
// client whose address gave the right password before is let in within a fraction of a
// second all the while.
TEST_F(HostileTest, AFloodFromManyAddressesIsRateLimitedAndAKnownClientGoesFirst) {
  SetPassword("right");
  StartServer(/*network=*/true);
  // The good client's address is known good from its first login.
  GrailClient first;
  ASSERT_TRUE(first.Connect("localhost")) << server_.Log();
  ASSERT_TRUE(first.Execute("[password(right)]")) << server_.Log();
  long long one_check_ms = 0;
  for (int i = 0; i < 3; ++i) {
    GrailClient c;
    ASSERT_TRUE(c.Connect("localhost"));
    const Clock::time_point t = Clock::now();
    ASSERT_TRUE(c.Execute("[password(right)]"));
    one_check_ms = std::max(one_check_ms, MsSince(t));
  }

  constexpr int kAddresses = 100;
  struct Guesser {
    std::string source;
    RawPeer peer;
    uint32_t txid = 0;
  };
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0}, conversations{0};
  std::atomic<long long> flood_ms{0};
  std::thread flood([&] {
    std::vector<Guesser> guessers(kAddresses);
    auto Guess = [](Guesser& g) {
      ++g.txid;
      return ExecuteFrame(g.txid, "[password(guess" + std::to_string(g.txid) + ")]");
    };
    auto start = [&](Guesser& g) {
      g.peer = RawPeer();
      g.txid = 0;
      if (!g.peer.ConnectTcp(server_.Port(), g.source) || g.peer.Hello() != wire::Type::kConnectAck)
        return false;
      ++conversations;
      return g.peer.Send(Guess(g));
    };
    for (int i = 0; i < kAddresses; ++i) {
      guessers[i].source = "127.0.1." + std::to_string(i + 1);
      start(guessers[i]);
    }
    const Clock::time_point began = Clock::now();
    while (!stop) {
      std::vector<pollfd> fds;
      for (Guesser& g : guessers) fds.push_back(pollfd{g.peer.fd(), POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      for (size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Guesser& g = guessers[i];
        std::optional<wire::Message> m = g.peer.Next(100);
        if (m && m->type == wire::Type::kNack) {
          ++answered;
          g.peer.Send(Guess(g));
        } else {
          start(g);  // ended after its wrong passwords: again, from the same address
        }
      }
    }
    flood_ms = MsSince(began);
  });

  // Logins of the known client meanwhile, each on a new conversation.
  // Once the flood is under way.
  for (const Clock::time_point t = Clock::now(); answered == 0 && MsSince(t) < 10000;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<long long> logins;
  const Clock::time_point start = Clock::now();
  while (MsSince(start) < 6000) {
    GrailClient c;
    ASSERT_TRUE(c.Connect("localhost")) << server_.Log();
    const Clock::time_point t = Clock::now();
    EXPECT_TRUE(c.Execute("[password(right)]"));
    logins.push_back(MsSince(t));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  stop = true;
  flood.join();
  std::sort(logins.begin(), logins.end());
  ASSERT_FALSE(logins.empty());
  const long long median = logins[logins.size() / 2], worst = logins.back();
  const double seconds = static_cast<double>(flood_ms) / 1000;
  const double rate = answered / seconds;
  std::printf(
      "flood of %d addresses for %.1f s: %d wrong passwords checked (%.1f a second), %d "
      "conversations; the known client's login: median %lld ms, worst %lld ms of %zu (one "
      "check alone: %lld ms)\n",
      kAddresses, seconds, answered.load(), rate, conversations.load(), median, worst,
      logins.size(), one_check_ms);
  EXPECT_LT(worst, LoginBoundMs(one_check_ms)) << server_.Log();
  // The rate over all of them, with the burst a quiet server allows.
  EXPECT_LE(answered, static_cast<int>(grail::PasswordCheck::kChecksPerSecond * seconds +
                                       grail::PasswordCheck::kCheckBurst + 1));
  EXPECT_GT(answered, 0);
}

// Conversations that send a wrong password and close at once, while their checks wait out
// the peer's back-off: each ends at once, its place free, its check dropped unrun.
TEST_F(HostileTest, AClosedConversationsQueuedCheckIsDropped) {
  SetPassword("right");
  StartServer(/*network=*/true);
  const std::string source = "127.0.0.3";
  {
    RawPeer p;  // three wrong passwords: the peer's further checks wait
    ASSERT_TRUE(p.ConnectTcp(server_.Port(), source));
    ASSERT_EQ(p.Hello(), wire::Type::kConnectAck);
    for (uint32_t t = 1; t <= 3; ++t) ASSERT_TRUE(p.Send(ExecuteFrame(t, "[password(no)]")));
    EXPECT_TRUE(p.WaitForClose(15000)) << server_.Log();
  }
  auto count = [&](const std::string& text) {
    const std::string log = server_.Log();
    std::size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  // Its end logged first, so that the counts below start from there.
  for (const Clock::time_point t = Clock::now(); count(" ended\n") < 1 && MsSince(t) < 10000;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::size_t refused = count("password refused");
  const std::size_t ended = count(" ended\n");
  ASSERT_EQ(ended, 1u) << server_.Log();
  for (int i = 0; i < 32; ++i) {
    RawPeer p;
    ASSERT_TRUE(p.ConnectTcp(server_.Port(), source));
    ASSERT_EQ(p.Hello(), wire::Type::kConnectAck) << i << server_.Log();
    ASSERT_TRUE(p.Send(ExecuteFrame(1, "[password(no)]")));
    p.Close();
  }
  // All 32 ended, well before even the first back-off of 500 ms would have let one check run.
  const Clock::time_point start = Clock::now();
  while (count(" ended\n") < ended + 32 && MsSince(start) < 10000)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(count(" ended\n"), ended + 32) << server_.Log();
  // The peer has its places back: a full count of new conversations is let in.
  std::vector<RawPeer> again(32);
  for (RawPeer& p : again) {
    ASSERT_TRUE(p.ConnectTcp(server_.Port(), source));
    EXPECT_EQ(p.Hello(), wire::Type::kConnectAck) << server_.Log();
  }
  // The dropped checks never ran: the peer's checks take turns, so the answer to a wrong
  // password sent now comes after any of them that would have run.
  RawPeer last = std::move(again.back());
  again.pop_back();
  ASSERT_TRUE(last.Send(ExecuteFrame(1, "[password(no)]")));
  std::optional<wire::Message> m = last.Next(20000);
  ASSERT_TRUE(m) << server_.Log();
  EXPECT_EQ(m->type, wire::Type::kNack);
  EXPECT_EQ(count("password refused"), refused + 1) << server_.Log();
}

// A network conversation that is not let in within the admission time is ended; one that gave
// the password stays. (4 addresses x 32 idle conversations would otherwise shut the network
// out for good.)
TEST_F(HostileTest, NetworkConversationsNotAdmittedInTimeAreEnded) {
  SetPassword("right");
  zeltest::GrailStart how;
  how.network = true;
  how.extra_args = {"--admission-timeout", "3"};
  ASSERT_TRUE(server_.Start(db_, how)) << server_.Log();
  GrailClient admitted;
  ASSERT_TRUE(admitted.Connect("localhost")) << server_.Log();
  ASSERT_TRUE(admitted.Execute("[password(right)]"));
  std::vector<RawPeer> idle;
  for (int source = 2; source <= 5; ++source) {
    for (int i = 0; i < 31; ++i) {
      RawPeer p;
      ASSERT_TRUE(p.ConnectTcp(server_.Port(), "127.0.0." + std::to_string(source)));
      ASSERT_EQ(p.Hello(), wire::Type::kConnectAck) << source << " " << i << server_.Log();
      idle.push_back(std::move(p));
    }
  }
  RawPeer wrong;  // one that tried a wrong password is no more admitted than one that did not
  ASSERT_TRUE(wrong.ConnectTcp(server_.Port(), "127.0.0.6"));
  ASSERT_EQ(wrong.Hello(), wire::Type::kConnectAck);
  ASSERT_TRUE(wrong.Send(ExecuteFrame(1, "[password(no)]")));
  for (RawPeer& p : idle) EXPECT_TRUE(p.WaitForClose(10000)) << server_.Log();
  EXPECT_TRUE(wrong.WaitForClose(10000)) << server_.Log();
  EXPECT_TRUE(WaitForLog("not admitted within 3 s", 1000)) << server_.Log();
  // The network has room again, and the admitted conversation was left alone.
  GrailClient late;
  ASSERT_TRUE(late.Connect("localhost")) << server_.Log();
  EXPECT_TRUE(late.Execute("[password(right)]"));
  EXPECT_EQ(U32At(admitted.Request(kList).value_or(""), 0), 100u) << server_.Log();
}

// A request sent right behind the password waits for its check: the answers come in order,
// and the request is answered as admitted.
TEST_F(HostileTest, AnswersKeepTheirOrderWhileThePasswordIsChecked) {
  SetPassword("right");
  StartServer();
  RawPeer peer;
  ASSERT_TRUE(peer.ConnectLocal());
  ASSERT_EQ(peer.Hello(), wire::Type::kConnectAck);
  ASSERT_TRUE(peer.Send(ExecuteFrame(1, "[password(right)]") + RequestFrame(2, kList) +
                        ExecuteFrame(3, "[delete(message,1)]") + ExecuteFrame(4, "[password(no)]") +
                        RequestFrame(5, kList)));
  const std::pair<uint32_t, wire::Type> expected[] = {{1, wire::Type::kAck},
                                                      {2, wire::Type::kData},
                                                      {3, wire::Type::kAck},
                                                      {4, wire::Type::kNack},
                                                      {5, wire::Type::kNack}};
  for (const auto& [txid, type] : expected) {
    std::optional<wire::Message> m = peer.Next(10000);
    ASSERT_TRUE(m) << txid << "\n" << server_.Log();
    EXPECT_EQ(m->txid, txid);
    EXPECT_EQ(m->type, type) << txid;
  }
  EXPECT_FALSE(store_->MessageById(1).value());
}

// A client that sends requests and never reads their answers: grail stops reading it once its
// unsent answers pass the limit, stays small, serves others, and answers every request in
// order once the client reads.
TEST_F(HostileTest, ClientThatNeverReadsHoldsBoundedMemory) {
  SanitizerOptions asan("ASAN_OPTIONS", kNoQuarantine);
  StartServer();
  GrailClient other;
  Connect(other);
  ASSERT_TRUE(other.Request(kList));
  const size_t before = ResidentBytes(server_.Pid());
  ASSERT_GT(before, 0u);

  RawPeer greedy;
  ASSERT_TRUE(greedy.ConnectLocal());
  ASSERT_EQ(greedy.Hello(), wire::Type::kConnectAck);
  // Each answer is 6.5 KB: 40000 of them would be 260 MB in the server if it read on.
  constexpr uint32_t kMost = 40000;
  const size_t frame_size = RequestFrame(1, kList).size();
  uint32_t sent_frames = 0;
  std::string rest;  // of the frame being sent
  Clock::time_point stalled = Clock::now();
  const Clock::time_point start = Clock::now();
  while (sent_frames < kMost && MsSince(start) < 20000) {
    if (rest.empty()) rest = RequestFrame(sent_frames + 1, kList);
    size_t n = greedy.SendSome(rest);
    if (n > 0) {
      rest.erase(0, n);
      if (rest.empty()) ++sent_frames;
      stalled = Clock::now();
      continue;
    }
    if (MsSince(stalled) > 1500) break;  // the server has stopped reading
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_LT(sent_frames, kMost) << "the server read every request without answers leaving";
  size_t peak = 0;
  for (int i = 0; i < 10; ++i) {
    peak = std::max(peak, ResidentBytes(server_.Pid()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_LT(peak, before + (32u << 20)) << "before " << before << ", peak " << peak;
  // Others are served the while.
  EXPECT_EQ(U32At(other.Request(kList).value_or(""), 0), 100u);

  // Now it reads (and finishes its last frame): every request is answered, in order.
  uint32_t answered = 0;
  const uint32_t expected = sent_frames + (rest.empty() || rest.size() == frame_size ? 0 : 1);
  bool in_order = true;
  const Clock::time_point reading = Clock::now();
  while (answered < expected && MsSince(reading) < 60000) {
    if (!rest.empty() && rest.size() < frame_size) {
      size_t n = greedy.SendSome(rest);
      rest.erase(0, n);
    }
    std::optional<wire::Message> m = greedy.Next(200);
    if (!m) continue;
    if (m->type != wire::Type::kData || m->txid != answered + 1) in_order = false;
    ++answered;
  }
  EXPECT_EQ(answered, expected);
  EXPECT_TRUE(in_order);
}

// Many conversations each holding a large frame short by a few bytes: what they hold is
// bounded per peer and in all, others are served, and the frames time out.
TEST_F(HostileTest, PartialFramesHoldBoundedMemoryAndTimeOut) {
  SanitizerOptions asan("ASAN_OPTIONS", kNoQuarantine);
  StartServer(/*network=*/true);
  GrailClient other;
  Connect(other);
  ASSERT_TRUE(other.Request(kList));
  const size_t before = ResidentBytes(server_.Pid());
  ASSERT_GT(before, 0u);

  // A poke frame of the largest length, all but its last 5 bytes.
  std::string frame = wire::Encode(wire::MakePoke(
      1, "subject", "Grail", std::string(wire::MaxDataSize(wire::Type::kPoke, 7, 5), 'x')));
  ASSERT_EQ(frame.size(), wire::kMaxFrameLength + 4);
  frame.resize(frame.size() - 5);
  std::vector<RawPeer> peers;
  std::vector<size_t> sent;
  for (int source = 2; source <= 5; ++source) {
    for (int i = 0; i < 30; ++i) {
      RawPeer p;
      ASSERT_TRUE(p.ConnectTcp(server_.Port(), "127.0.0." + std::to_string(source)));
      ASSERT_EQ(p.Hello(), wire::Type::kConnectAck) << source << " " << i;
      peers.push_back(std::move(p));
      sent.push_back(0);
    }
  }
  // 120 MB on their way; the server takes what its limits allow, the system keeps the rest.
  const Clock::time_point start = Clock::now();
  bool progress = true;
  while (progress && MsSince(start) < 10000) {
    progress = false;
    for (size_t i = 0; i < peers.size(); ++i) {
      if (sent[i] == frame.size()) continue;
      size_t n = peers[i].SendSome(frame.substr(sent[i], 256 * 1024));
      sent[i] += n;
      progress = progress || n > 0;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  size_t peak = 0;
  for (int i = 0; i < 10; ++i) {
    peak = std::max(peak, ResidentBytes(server_.Pid()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_LT(peak, before + (64u << 20)) << "before " << before << ", peak " << peak;
  EXPECT_EQ(U32At(other.Request(kList).value_or(""), 0), 100u);

  // The frames stay incomplete: each conversation is ended (20 s after its frame began).
  int closed = 0;
  for (RawPeer& p : peers)
    closed += p.WaitForClose(45000 - static_cast<int>(std::min<long long>(MsSince(start), 40000)));
  EXPECT_EQ(closed, static_cast<int>(peers.size()));
  EXPECT_NE(server_.Log().find("a frame stayed incomplete for 20 s"), std::string::npos)
      << server_.Log();
  EXPECT_TRUE(other.Request(kList));
}

// A conversation's refusals are logged a few at a time; the rest are counted when it ends.
TEST_F(HostileTest, RepeatedRefusalsAreSummarised) {
  StartServer();
  GrailClient client;
  Connect(client);
  for (int i = 0; i < 40; ++i)
    EXPECT_FALSE(client.Execute("[delete(message," + std::to_string(900 + i) + ")]"));
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(client.Execute("[nonsense]"));
  EXPECT_TRUE(client.Execute("[delete(message,1)]"));
  client.Disconnect();
  ASSERT_TRUE(WaitForLog("conversation 1 ended", 10000)) << server_.Log();
  const std::string log = server_.Log();
  EXPECT_NE(log.find("conversation 1 ended: 1 message deleted (45 more refusals not logged)"),
            std::string::npos)
      << log;
  size_t refusal_lines = 0;
  for (size_t at = log.find("refused"); at != std::string::npos; at = log.find("refused", at + 1))
    ++refusal_lines;
  EXPECT_EQ(refusal_lines, 5u) << log;
}

}  // namespace
}  // namespace grailtest
