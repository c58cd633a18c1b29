// The server as a process: shutdown, the network share, bad peers, crashes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/home/platform_home.h"
#include "platform/profile/profile.h"
#include "tests/grail/grail_fixture.h"
#include "tests/grail/raw_peer.h"
#include "tests/support/sql_file.h"

namespace grailtest {
namespace {

class ServeTest : public GrailTest {
 protected:
  void SetUp() override {
    GrailTest::SetUp();
    ASSERT_EQ(store_->AddConference("one"), 1u);
    ASSERT_EQ(store_->Post(1, "Foo", 10, "a", "b", "m1"), 1u);
  }
};

TEST_F(ServeTest, SigtermReachesClientsAsDisconnect) {
  StartServer();
  GrailClient a, b;
  Connect(a);
  Connect(b);
  ASSERT_TRUE(a.Request("conference id,description"));
  ::kill(server_.Pid(), SIGTERM);
  EXPECT_TRUE(a.WaitForDisconnect(10000));
  EXPECT_TRUE(b.WaitForDisconnect(10000));
  EXPECT_FALSE(a.Request("conference id,description"));
  EXPECT_TRUE(server_.Stop());  // reaps it: exit status 0
}

TEST_F(ServeTest, SigtermExitsWithZero) {
  StartServer();
  GrailClient a;
  Connect(a);
  EXPECT_TRUE(server_.Stop()) << server_.Log();
  EXPECT_TRUE(a.WaitForDisconnect(10000));
  EXPECT_NE(server_.Log().find("conversation 1 ended"), std::string::npos) << server_.Log();
}

// The next datagram on FD within TIMEOUT_MS, or nothing.
std::optional<std::string> ReceiveDatagram(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) != 1) return std::nullopt;
  char buffer[256];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

// Run by a service manager as a Type=notify service, grail says READY=1 once clients can
// connect and STOPPING=1 when SIGTERM ends it, to the socket $NOTIFY_SOCKET names: a path, or
// "@" and a name in the abstract namespace.
TEST_F(ServeTest, TellsTheServiceManagerWhenReadyAndWhenStopping) {
  const std::string path = (home_.path() / "notify").string();
  const std::string abstract = "@zel-grail-notify-" + std::to_string(::getpid());
  for (const std::string& name : {path, abstract}) {
    SCOPED_TRACE(name);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    if (name[0] == '@') address.sun_path[0] = '\0';
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())),
              0)
        << std::strerror(errno);
    ::setenv("NOTIFY_SOCKET", name.c_str(), 1);
    zeltest::GrailProcess server;
    const bool started = server.Start(db_);
    ::unsetenv("NOTIFY_SOCKET");
    ASSERT_TRUE(started) << server.Log();
    EXPECT_EQ(ReceiveDatagram(fd, 20000), "READY=1");
    GrailClient client;
    EXPECT_TRUE(client.Connect()) << server.Log();
    EXPECT_TRUE(server.Stop()) << server.Log();
    EXPECT_EQ(ReceiveDatagram(fd, 20000), "STOPPING=1");
    EXPECT_EQ(ReceiveDatagram(fd, 0), std::nullopt) << "one datagram each";
    ::close(fd);
  }
}

// Without $NOTIFY_SOCKET (started by hand or by a test) nothing is sent anywhere and the
// server serves as ever; a socket nobody listens on costs a log line, not the server.
TEST_F(ServeTest, AServiceManagerThatDoesNotListenIsNoFailure) {
  ::setenv("NOTIFY_SOCKET", (home_.path() / "nobody").c_str(), 1);
  const bool started = server_.Start(db_);
  ::unsetenv("NOTIFY_SOCKET");
  ASSERT_TRUE(started) << server_.Log();
  GrailClient client;
  Connect(client);
  EXPECT_TRUE(server_.Stop()) << server_.Log();
  EXPECT_NE(server_.Log().find("cannot tell the service manager READY=1"), std::string::npos)
      << server_.Log();
}

TEST_F(ServeTest, NetworkShare) {
  StartServer(/*network=*/true);
  GrailClient net;
  ASSERT_TRUE(net.Connect("LOCALHOST")) << server_.Log();
  EXPECT_EQ(U32At(net.Request("conference id,description").value_or(""), 0), 1u);
  EXPECT_TRUE(net.Execute("[delete(message,1)]"));
  EXPECT_FALSE(store_->MessageById(1).value());
  EXPECT_NE(server_.Log().find("through share GRAIL$"), std::string::npos) << server_.Log();
  // The local service stays there beside the share.
  GrailClient local;
  Connect(local);
  EXPECT_TRUE(local.Request("subject id,title confid==1"));
}

TEST_F(ServeTest, NoShareWithoutNetworkOption) {
  StartServer();
  GrailClient net;
  EXPECT_FALSE(net.Connect("localhost"));
}

// Sends BYTES on a fresh TCP connection to PORT and waits until the server closes it.
bool ServerCloses(uint16_t port, const std::string& bytes) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return false;
  }
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  bool closed = false;
  if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
    char buf[256];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) {
        closed = true;
        break;
      }
      if (n < 0) break;  // time-out
    }
  }
  ::close(fd);
  return closed;
}

TEST_F(ServeTest, GarbageFrameEndsOnlyThatConversation) {
  StartServer(/*network=*/true);
  GrailClient good;
  ASSERT_TRUE(good.Connect("localhost"));
  const std::string frames[] = {
      std::string("\xFF\xFF\xFF\xFF\x01", 5),          // a frame far over the limit
      std::string("\x00\x00\x00\x00", 4),              // an empty frame
      std::string("\x03\x00\x00\x00\x77\x01\x02", 7),  // unknown type
  };
  for (const std::string& f : frames) {
    EXPECT_TRUE(ServerCloses(server_.Port(), f));
    EXPECT_TRUE(good.Request("conference id,description")) << server_.Log();
  }
  EXPECT_FALSE(good.GotDisconnect());
  GrailClient later;
  EXPECT_TRUE(later.Connect("localhost"));
}

// Many clients at once, interleaved.
TEST_F(ServeTest, ManyClients) {
  StartServer();
  std::vector<std::unique_ptr<GrailClient>> clients;
  for (int i = 0; i < 12; ++i) {
    clients.push_back(std::make_unique<GrailClient>());
    Connect(*clients.back());
  }
  for (int round = 0; round < 3; ++round)
    for (auto& c : clients)
      EXPECT_EQ(c->Request("message id,sent subjectid==1"), U32(1) + U32(1) + U32(10));
}

// A client on a thread of its own that asks ITEM over PEER on and on, and counts the answers
// and those that were not ANSWER. It stops when destroyed, on a failed assertion's way out too.
class BusyAsker {
 public:
  BusyAsker(RawPeer& peer, std::string item, std::string answer)
      : thread_([this, &peer, item = std::move(item), answer = std::move(answer)] {
          namespace wire = platform::dde::wire;
          for (uint32_t txid = 1; !stop_; ++txid) {
            if (!peer.Send(RequestFrame(txid, item))) return;
            std::optional<wire::Message> m = peer.Next();
            if (!m || m->type == wire::Type::kTerminate) return;
            if (m->type != wire::Type::kData || m->txid != txid || m->data != answer) ++wrong_;
            ++answered_;
          }
        }) {}
  ~BusyAsker() { Stop(); }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Waits up to 10 s for MORE answers than came so far.
  bool WaitForAnswers(int more) {
    const int target = answered_ + more;
    const auto start = std::chrono::steady_clock::now();
    while (answered_ < target &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return answered_ >= target;
  }
  int Wrong() const { return wrong_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::atomic<int> wrong_{0};
  std::thread thread_;  // last: it starts once the counters stand
};

// A client that asks alone has the serving thread to itself, which waits on its socket for
// each next request. While it asks on and on, a second client is still let in and answered
// at once, and SIGTERM still ends the server at once.
TEST_F(ServeTest, AClientAskingOnAndOnLeavesRoomForAnotherAndForTheEnd) {
  namespace wire = platform::dde::wire;
  using Clock = std::chrono::steady_clock;
  const auto ms_since = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
  };
  StartServer();
  RawPeer busy;
  ASSERT_TRUE(busy.ConnectLocal());
  ASSERT_EQ(busy.Hello(), wire::Type::kConnectAck);
  const std::string item = "message id,sent subjectid==1";
  const std::string answer = U32(1) + U32(1) + U32(10);
  BusyAsker asker(busy, item, answer);
  ASSERT_TRUE(asker.WaitForAnswers(300));

  for (int round = 0; round < 3; ++round) {
    const Clock::time_point start = Clock::now();
    RawPeer second;
    ASSERT_TRUE(second.ConnectLocal());
    ASSERT_EQ(second.Hello(1000), wire::Type::kConnectAck) << round;
    ASSERT_TRUE(second.Send(RequestFrame(7, item)));
    std::optional<wire::Message> m = second.Next(1000);
    ASSERT_TRUE(m) << round;
    EXPECT_EQ(m->txid, 7u);
    EXPECT_EQ(m->data, answer);
    EXPECT_LT(ms_since(start), 1000) << round;
    second.Close();
    // The busy one asks alone again.
    ASSERT_TRUE(asker.WaitForAnswers(300)) << round;
  }

  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(server_.Stop()) << server_.Log();
  EXPECT_LT(ms_since(start), 2000);
  asker.Stop();
  EXPECT_EQ(asker.Wrong(), 0);
}

// While one client asks on and on, another conversation stays open and says nothing (the
// server then waits on the busy one's socket as if it were alone). When the quiet one asks
// again, whole, cut in two with a pause, or several requests in one write, it is answered at
// once and in order; SIGTERM still ends the server at once with both open.
TEST_F(ServeTest, AQuietConversationBesideABusyOneIsAnsweredWhenItAsksAgain) {
  namespace wire = platform::dde::wire;
  using Clock = std::chrono::steady_clock;
  const auto ms_since = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
  };
  StartServer();
  const std::string item = "message id,sent subjectid==1";
  const std::string answer = U32(1) + U32(1) + U32(10);
  RawPeer quiet;
  ASSERT_TRUE(quiet.ConnectLocal());
  ASSERT_EQ(quiet.Hello(), wire::Type::kConnectAck);
  RawPeer busy;
  ASSERT_TRUE(busy.ConnectLocal());
  ASSERT_EQ(busy.Hello(), wire::Type::kConnectAck);
  BusyAsker asker(busy, item, answer);

  struct Case {
    const char* name;
    bool cut;      // the request in two writes, 50 ms apart
    int together;  // requests in one write
  };
  const Case cases[] = {{"whole", false, 1}, {"cut in two", true, 1}, {"three at once", false, 3}};
  uint32_t txid = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Long enough quiet for the server to count the busy one as alone.
    ASSERT_TRUE(asker.WaitForAnswers(300));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(asker.WaitForAnswers(50));
    const Clock::time_point start = Clock::now();
    const uint32_t first = txid + 1;
    std::string bytes;
    for (int i = 0; i < c.together; ++i) bytes += RequestFrame(++txid, item);
    if (c.cut) {
      ASSERT_TRUE(quiet.Send(bytes.substr(0, bytes.size() / 2)));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(quiet.Send(bytes.substr(bytes.size() / 2)));
    } else {
      ASSERT_TRUE(quiet.Send(bytes));
    }
    for (uint32_t want = first; want <= txid; ++want) {
      std::optional<wire::Message> m = quiet.Next(1000);
      ASSERT_TRUE(m);
      EXPECT_EQ(m->type, wire::Type::kData);
      EXPECT_EQ(m->txid, want);
      EXPECT_EQ(m->data, answer);
    }
    EXPECT_LT(ms_since(start), c.cut ? 1050 : 1000);
  }

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(asker.WaitForAnswers(50));
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(server_.Stop()) << server_.Log();
  EXPECT_LT(ms_since(start), 2000);
  asker.Stop();
  EXPECT_EQ(asker.Wrong(), 0);
}

// A lone client's requests come whole, cut with pauses between the pieces, or several in one
// write: every one is answered, in order, whichever way the server's wait for the next one
// meets them.
TEST_F(ServeTest, ALoneClientIsAnsweredHoweverItsRequestsCome) {
  namespace wire = platform::dde::wire;
  StartServer();
  const std::string item = "message id,sent subjectid==1";
  const std::string answer = U32(1) + U32(1) + U32(10);
  const std::string frame = RequestFrame(1, item);
  struct Case {
    const char* name;
    std::size_t cut;  // where each request is cut in two (0: not cut)
    int pause_ms;     // before each piece
    int together;     // requests in one write
  };
  const Case cases[] = {
      {"whole, at once", 0, 0, 1},
      {"whole, after a pause", 0, 30, 1},
      {"cut in the length", 2, 5, 1},
      {"cut in the item", frame.size() / 2, 30, 1},
      {"cut before its last byte", frame.size() - 1, 1, 1},
      {"three in one write", 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawPeer peer;
    ASSERT_TRUE(peer.ConnectLocal());
    ASSERT_EQ(peer.Hello(), wire::Type::kConnectAck);
    uint32_t txid = 0;
    for (int turn = 0; turn < 4; ++turn) {
      std::string bytes;
      for (int i = 0; i < c.together; ++i) bytes += RequestFrame(++txid, item);
      const std::size_t cut = c.cut == 0 ? bytes.size() : c.cut;
      for (const std::string& piece : {bytes.substr(0, cut), bytes.substr(cut)}) {
        if (piece.empty()) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(c.pause_ms));
        ASSERT_TRUE(peer.Send(piece));
      }
      for (uint32_t want = txid - static_cast<uint32_t>(c.together) + 1; want <= txid; ++want) {
        std::optional<wire::Message> m = peer.Next(5000);
        ASSERT_TRUE(m) << "turn " << turn << ", request " << want;
        EXPECT_EQ(m->type, wire::Type::kData);
        EXPECT_EQ(m->txid, want);
        EXPECT_EQ(m->data, answer);
      }
    }
  }
}

// A kill -9 in the middle of changes leaves a base that opens and is consistent.
TEST_F(ServeTest, KillNineLeavesAConsistentBase) {
  ASSERT_TRUE(store_->Begin());
  for (int i = 0; i < 400; ++i)
    ASSERT_TRUE(
        store_->Post(1, "T" + std::to_string(i % 40), static_cast<uint32_t>(i), "", "", "b"));
  ASSERT_TRUE(store_->Commit());
  store_.reset();
  StartServer();
  std::atomic<bool> started{false}, killed{false};
  std::thread killer([&] {
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(server_.Pid(), SIGKILL);
    killed = true;
  });
  GrailClient client;
  Connect(client);
  started = true;
  // Moves, renames and deletes without pause until the server is gone.
  int changes = 0;
  for (uint32_t k = 0; !killed; ++k) {
    const uint32_t m = 2 + k % 400;
    std::string record = client.Request("message all id==" + std::to_string(m)).value_or("");
    if (record.size() == 96) {
      PutU32At(record, 4, 1 + k % 40);
      changes += client.Poke("message", record);
    }
    std::string subject =
        U32(1 + k % 40) + U32(1) + Field("R" + std::to_string(k), 41) + std::string(15, '\0');
    changes += client.Poke("subject", subject);
    if (k % 7 == 0) changes += client.Execute("[delete(message," + std::to_string(m) + ")]");
  }
  EXPECT_GT(changes, 0);
  killer.join();
  server_.Kill();
  std::string error;
  std::unique_ptr<grail::Store> reopened = grail::Store::Open(db_, &error);
  ASSERT_TRUE(reopened) << error;
  zeltest::SqlFile sql(db_);
  auto single = [&](const char* text) { return sql.Query(text); };
  EXPECT_EQ(single("PRAGMA integrity_check"), "ok;");
  EXPECT_EQ(single("PRAGMA foreign_key_check"), "");
  EXPECT_EQ(single("SELECT count(*) FROM message m LEFT JOIN subject s ON s.id = m.subject_id "
                   "WHERE s.id IS NULL"),
            "0;");
}

// A base that breaks under the server answers "no data", never an empty list that a client
// would take for the truth, and it admits nobody it cannot check.
TEST_F(ServeTest, BrokenBaseGivesNoDataAndAdmitsNobody) {
  ASSERT_TRUE(store_->SetSetting("screendir", "C:\\BBS"));
  StartServer();
  GrailClient client;
  Connect(client);
  ASSERT_TRUE(client.Request("conference id,description"));
  zeltest::SqlFile sql(db_);
  auto exec = [&](const char* text) { ASSERT_EQ(sql.Exec(text), "") << text; };
  exec("PRAGMA foreign_keys=OFF; DROP TABLE message; DROP TABLE subject; DROP TABLE conference");
  const char* lists[] = {"conference id,description", "subject id,title confid==1",
                         "message id,sent subjectid==1", "subject all id==1", "message all id==1"};
  for (const char* item : lists) EXPECT_FALSE(client.Request(item)) << item;
  EXPECT_FALSE(client.Execute("[delete(message,1)]"));
  EXPECT_EQ(client.Request("settings screendir"), std::string("C:\\BBS") + '\0');
  // Without its settings the server cannot tell whether a password is set.
  exec("DROP TABLE settings");
  EXPECT_FALSE(client.Request("settings screendir"));
  EXPECT_FALSE(client.Execute("[password(x)]"));
  EXPECT_NE(server_.Log().find("database:"), std::string::npos) << server_.Log();
}

// A look-up that fails in a broken base is a failure, logged as an error with the database's
// words; only a record that is not there is a refusal ("no such record").
TEST_F(ServeTest, AFailingLookUpIsLoggedAsAFailureNotARefusal) {
  StartServer();
  GrailClient client;
  Connect(client);
  auto rename = [](uint32_t subject) {
    return U32(subject) + U32(1) + Field("Bar", 41) + std::string(15, '\0');
  };
  // Waits (bounded) for TEXT in the log: the server writes it before it answers, the file
  // shows it at once.
  auto logged = [&](const std::string& text) {
    for (int i = 0; i < 1000 && server_.Log().find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server_.Log().find(text) != std::string::npos;
  };
  EXPECT_FALSE(client.Poke("subject", rename(9)));
  EXPECT_TRUE(logged("rename subject 9: refused (no such record)")) << server_.Log();
  zeltest::SqlFile sql(db_);
  ASSERT_EQ(sql.Exec("PRAGMA foreign_keys=OFF; DROP TABLE subject"), "");
  EXPECT_FALSE(client.Poke("subject", rename(1)));
  EXPECT_FALSE(client.Poke("message", U32(1) + U32(1) + std::string(88, '\0')));
  EXPECT_FALSE(client.Request("subject all id==1"));
  EXPECT_FALSE(client.Request("message all id==1"));
  EXPECT_TRUE(
      logged("rename subject 1: failed; database: cannot read the subject: no such "
             "table: subject"))
      << server_.Log();
  EXPECT_TRUE(logged("move message 1 to subject 1: failed; database: "));
  // The two requests: one error line each, with the words of the database (whole lines only:
  // the log may be read while a line is being written).
  auto request_errors = [&] {
    const std::string log = server_.Log();
    int n = 0;
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string_view line(log.data() + at, end - at);
      n += line.starts_with("grail: database: ") && line.ends_with("no such table: subject");
    }
    return n;
  };
  for (int i = 0; i < 1000 && request_errors() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(request_errors(), 2) << server_.Log();
  const std::string log = server_.Log();
  EXPECT_EQ(log.find("rename subject 1: refused"), std::string::npos) << log;
  EXPECT_EQ(log.find("move message 1 to subject 1: refused"), std::string::npos) << log;
  // Nothing was changed: the message is where it was.
  EXPECT_EQ(sql.Query("SELECT subject_id FROM message WHERE id = 1"), "1;");
}

// The mode bits of FILE; -1 when it is not there.
int Mode(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The base holds every message and the password hash: it and its -wal and -shm are the
// owner's alone, when made and when an existing base is served.
TEST_F(ServeTest, BaseFilesAreTheOwnersAlone) {
  const std::filesystem::path fresh = home_.path() / "fresh.db";
  zeltest::GrailRun run = zeltest::RunGrail({"init", "--db", fresh.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Mode(fresh), 0600);
  // The fixture holds the base open, so its -wal and -shm are there; made readable to all.
  const std::filesystem::path wal = db_.string() + "-wal", shm = db_.string() + "-shm";
  for (const auto& f : {db_, wal, shm}) ASSERT_EQ(::chmod(f.c_str(), 0644), 0) << f;
  StartServer();
  for (const auto& f : {db_, wal, shm}) EXPECT_EQ(Mode(f), 0600) << f;
  // A change while served keeps them so.
  GrailClient client;
  Connect(client);
  EXPECT_TRUE(client.Execute("[delete(message,1)]"));
  for (const auto& f : {db_, wal, shm}) EXPECT_EQ(Mode(f), 0600) << f;
}

// Made and served under a umask that lets everyone read, a new base and the -wal and -shm
// the server makes for it are still the owner's alone.
TEST_F(ServeTest, NewBaseIsPrivateUnderAPermissiveUmask) {
  const std::filesystem::path fresh = home_.path() / "open.db";
  const mode_t old = ::umask(0);
  zeltest::GrailRun run = zeltest::RunGrail({"init", "--db", fresh.string()});
  EXPECT_EQ(Mode(fresh), 0600);
  const std::filesystem::path wal = fresh.string() + "-wal", shm = fresh.string() + "-shm";
  std::error_code ec;
  std::filesystem::remove(wal, ec);
  std::filesystem::remove(shm, ec);
  const bool started = run.status == 0 && server_.Start(fresh);
  ::umask(old);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(started) << server_.Log();
  GrailClient client;
  Connect(client);
  EXPECT_TRUE(client.Request("conference id,description"));
  ASSERT_TRUE(std::filesystem::exists(wal));
  ASSERT_TRUE(std::filesystem::exists(shm));
  for (const auto& f : {fresh, wal, shm}) EXPECT_EQ(Mode(f), 0600) << f;
}

// Runs `grail ARGS` to its end, killed after 20 s (a server that serves instead of refusing).
zeltest::GrailRun RunBounded(const std::vector<std::string>& args) {
  zeltest::GrailRun run;
  const std::filesystem::path err = std::filesystem::path(std::getenv("PLATFORM_HOME")) / "err";
  pid_t pid = ::fork();
  if (pid == 0) {
    FILE* f = std::freopen(err.c_str(), "w", stderr);
    if (!f) ::_exit(127);
    std::vector<std::string> all{zeltest::GrailProgram().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  for (int waited = 0; waited < 20000; waited += 10) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
      run.err = zeltest::ReadFile(err);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  run.err = "still running after 20 s: " + zeltest::ReadFile(err);
  return run;
}

// A share that other computers reach, with no password set, is refused unless it is meant.
TEST_F(ServeTest, OpenNetworkShareNeedsAPasswordOrConsent) {
  const std::string port = std::to_string(zeltest::FreeTcpPort());
  for (const std::string& address :
       std::vector<std::string>{"0.0.0.0", "::", "[::]:" + port, "192.0.2.1:" + port}) {
    zeltest::GrailRun run = RunBounded({"serve", "--db", db_.string(), "--network", address});
    EXPECT_EQ(run.status, 1) << address << ": " << run.err;
    EXPECT_NE(run.err.find("no password is set"), std::string::npos) << address << ": " << run.err;
    EXPECT_NE(run.err.find("grail passwd"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--allow-no-password"), std::string::npos) << run.err;
  }
  // With the option, or with a password, it goes on (and here fails only because this
  // machine has no such address).
  zeltest::GrailRun run = RunBounded(
      {"serve", "--db", db_.string(), "--network", "192.0.2.1:" + port, "--allow-no-password"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cannot publish share"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("no password is set,"), std::string::npos) << run.err;
  run = zeltest::RunGrail({"passwd", "--db", db_.string()}, "pw\n");
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunBounded({"serve", "--db", db_.string(), "--network", "192.0.2.1:" + port});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cannot publish share"), std::string::npos) << run.err;
  // Loopback needs neither.
  ASSERT_EQ(zeltest::RunGrail({"passwd", "--db", db_.string(), "--clear"}).status, 0);
  StartServer(/*network=*/true);
  GrailClient net;
  ASSERT_TRUE(net.Connect("localhost")) << server_.Log();
  EXPECT_TRUE(net.Request("conference id,description"));
  EXPECT_EQ(server_.Log().find("warning"), std::string::npos) << server_.Log();
}

// An open share that is meant is served, with a warning in the log.
// Off loopback the share needs TLS (a certificate, and the client's pin) unless plain is
// allowed in so many words; either way no password is a warning.
TEST_F(ServeTest, OpenNetworkShareByConsentIsServedWithAWarning) {
  zeltest::GrailRun init = zeltest::RunGrail({"tls-init"});
  ASSERT_EQ(init.status, 0) << init.err;
  const std::size_t at = init.out.find("sha256:");
  ASSERT_NE(at, std::string::npos) << init.out;
  const std::string settings = platform::PlatformSettingsFile().string();
  ASSERT_TRUE(platform::WritePrivateProfileString(
      "NetDDE.Trust", "localhost", init.out.substr(at, init.out.find('\n', at) - at).c_str(),
      settings));
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain allowed" : "TLS");
    zeltest::GrailStart how;
    how.network = true;
    how.address = "0.0.0.0";
    how.extra_args = {"--allow-no-password"};
    if (plain) {
      ASSERT_TRUE(platform::WritePrivateProfileString("NetDDE", "TLS", "off", settings));
      ASSERT_TRUE(
          platform::WritePrivateProfileString("NetDDE.Trust", "localhost", nullptr, settings));
      how.extra_args.push_back("--allow-plain");
    }
    ASSERT_TRUE(server_.Start(db_, how)) << server_.Log();
    GrailClient net;
    ASSERT_TRUE(net.Connect("localhost")) << server_.Log();
    EXPECT_TRUE(net.Request("conference id,description"));
    EXPECT_NE(server_.Log().find("warning: no password is set: every peer that reaches 0.0.0.0"),
              std::string::npos)
        << server_.Log();
    EXPECT_NE(server_.Log().find(plain ? "TLS off" : "TLS required"), std::string::npos)
        << server_.Log();
    ASSERT_TRUE(server_.Stop());
  }
}

}  // namespace
}  // namespace grailtest
