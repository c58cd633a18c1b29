// A peer that is killed (SIGKILL: no disconnect notice, the kernel just closes its sockets)
// is seen at once by every wait of the other end, locally and over TCP: the client's direct
// wait on its socket, its nested event loop and its idle event loop; the server's event loop,
// its wait on a lone client's socket, a write inside the read handler and a conversation that
// awaits its answer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <cstring>

#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_runtime.h"
#include "tests/platform/dde/dde_fixture.h"

namespace {

using namespace platform;
using ddetest::ClientTest;
using ddetest::ServerProcess;
namespace wire = platform::dde::wire;

struct Transport {
  const char* name;
  bool network;
};

void PrintTo(const Transport& t, std::ostream* os) {
  *os << t.name;
}

constexpr Transport kTransports[] = {{"unix", false}, {"tcp", true}};

class DdeLostPeerTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(server_.Start({"--share", "TEST$"}));
  }
  HCONV ConnectOver(bool network) {
    return network ? Connect("\\\\LOCALHOST\\NDDE$", "TEST$") : Connect("TESTSRV", "TOPIC");
  }
  ServerProcess server_;
};

// ---- the server killed under a waiting client -------------------------------------------

class DdeKilledServerTest : public DdeLostPeerTest,
                            public ::testing::WithParamInterface<Transport> {};

// The server dies on reading the request: the end comes while the client waits on its socket
// alone for a prompt reply. The transaction fails as a lost partner, not as a time-out.
TEST_P(DdeKilledServerTest, DirectWaitSeesTheEnd) {
  HCONV conv = ConnectOver(GetParam().network);
  ASSERT_NE(conv, 0u);
  EXPECT_EQ(Request(conv, "die", CF_TEXT, 4000), std::nullopt);
  EXPECT_EQ(DdeGetLastError(inst_), DMLERR_SERVER_DIED);
  DdeDeliverNotices(inst_);
  EXPECT_EQ(CountNotices(XTYP_DISCONNECT), 1);
  EXPECT_EQ(Request(conv, "echo:x"), std::nullopt);
}

// The server is killed while the client waits in its nested event loop for a slow answer.
TEST_P(DdeKilledServerTest, NestedLoopSeesTheEnd) {
  HCONV conv = ConnectOver(GetParam().network);
  ASSERT_NE(conv, 0u);
  QTimer::singleShot(100, [&] { server_.Kill(); });
  EXPECT_EQ(Request(conv, "sleep:3000:never", CF_TEXT, 20000), std::nullopt);
  EXPECT_EQ(DdeGetLastError(inst_), DMLERR_SERVER_DIED);
}

// Killed while the client does nothing: the event loop gives the disconnect notice.
TEST_P(DdeKilledServerTest, IdleLoopSeesTheEnd) {
  HCONV conv = ConnectOver(GetParam().network);
  ASSERT_NE(conv, 0u);
  ASSERT_EQ(Request(conv, "echo:x"), "x");
  server_.Kill();
  EXPECT_TRUE(ddetest::PumpUntil([&] { return CountNotices(XTYP_DISCONNECT) == 1; }));
  EXPECT_EQ(Request(conv, "echo:x"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Over, DdeKilledServerTest, ::testing::ValuesIn(kTransports),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a client killed under the server ------------------------------------------------------

// What the killed client does before it dies.
enum class Before {
  kIdle,          // said hello, then nothing
  kAfterAnswer,   // its answer read: the server waits on the lone client's socket
  kBeforeAnswer,  // a slow request sent: the server's answer meets a closed socket
  kAwaiting,      // an execute answered only after a minute: the server awaits it
};

struct KilledClientCase {
  const char* name;
  Before before;
  bool network;
};

void PrintTo(const KilledClientCase& c, std::ostream* os) {
  *os << c.name;
}

// Every byte the child needs is framed before the fork; the child makes system calls only.
struct Script {
  sockaddr_storage addr{};
  socklen_t addr_len = 0;
  std::string hello;
  std::string request;
  std::size_t expect = 0;  // bytes to read (the hello's answer, and the answer if awaited)
};

[[noreturn]] void RunAndDie(const Script& s) {
  const int fd = ::socket(s.addr.ss_family, SOCK_STREAM, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&s.addr), s.addr_len) == 0) {
    [[maybe_unused]] ssize_t n = ::send(fd, s.hello.data(), s.hello.size(), MSG_NOSIGNAL);
    char buf[256];
    std::size_t got = 0;
    const std::size_t ack = wire::Encode(wire::MakeConnectAck()).size();
    while (got < ack && (n = ::recv(fd, buf, sizeof buf, 0)) > 0) got += static_cast<size_t>(n);
    if (!s.request.empty()) n = ::send(fd, s.request.data(), s.request.size(), MSG_NOSIGNAL);
    while (got < s.expect && (n = ::recv(fd, buf, sizeof buf, 0)) > 0)
      got += static_cast<size_t>(n);
  }
  ::kill(::getpid(), SIGKILL);
  ::_exit(1);
}

class DdeKilledClientTest : public DdeLostPeerTest,
                            public ::testing::WithParamInterface<KilledClientCase> {
 protected:
  // Conversations the server holds, asked on a conversation of our own (which is one).
  std::optional<int> Count(HCONV conv) {
    std::optional<std::string> n = Request(conv, "count");
    if (!n) return std::nullopt;
    return std::stoi(*n);
  }

  Script MakeScript(const KilledClientCase& c, quint16 tcp_port) {
    Script s;
    if (c.network) {
      auto* in = reinterpret_cast<sockaddr_in*>(&s.addr);
      in->sin_family = AF_INET;
      in->sin_port = htons(tcp_port);
      in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      s.addr_len = sizeof(sockaddr_in);
      s.hello = wire::Encode(wire::MakeConnect("NDDE$", "TEST$"));
    } else {
      std::string error;
      auto path = dde::LocalSocketPath("TESTSRV", false, &error);
      EXPECT_TRUE(path) << error;
      auto* un = reinterpret_cast<sockaddr_un*>(&s.addr);
      un->sun_family = AF_UNIX;
      std::strncpy(un->sun_path, path ? path->c_str() : "", sizeof un->sun_path - 1);
      s.addr_len = sizeof(sockaddr_un);
      s.hello = wire::Encode(wire::MakeConnect("TESTSRV", "TOPIC"));
    }
    s.expect = wire::Encode(wire::MakeConnectAck()).size();
    switch (c.before) {
      case Before::kIdle:
        break;
      case Before::kAfterAnswer:
        s.request = wire::Encode(wire::MakeRequest(1, "echo:x", "CF_TEXT"));
        s.expect += wire::Encode(wire::MakeData(1, "CF_TEXT", "x")).size();
        break;
      case Before::kBeforeAnswer:
        s.request = wire::Encode(wire::MakeRequest(1, "sleep:300:x", "CF_TEXT"));
        break;
      case Before::kAwaiting:
        s.request = wire::Encode(wire::MakeExecute(1, std::string("[later:60000]\0", 15)));
        break;
    }
    return s;
  }
};

TEST_P(DdeKilledClientTest, ServerFreesTheConversationAtOnce) {
  const KilledClientCase& c = GetParam();
  // The port the server listens on is the one of the platform settings.
  const Script script = MakeScript(c, port_);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) RunAndDie(script);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  // Only now a conversation of ours, so that the killed one was the server's lone client.
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  std::optional<int> count;
  ddetest::PumpUntil([&] { return (count = Count(conv)) == 1; }, 5000);
  EXPECT_EQ(count, 1) << "the killed client's conversation is still held";
  EXPECT_TRUE(server_.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DdeKilledClientTest,
    ::testing::Values(KilledClientCase{"idle_unix", Before::kIdle, false},
                      KilledClientCase{"idle_tcp", Before::kIdle, true},
                      KilledClientCase{"after_answer_unix", Before::kAfterAnswer, false},
                      KilledClientCase{"after_answer_tcp", Before::kAfterAnswer, true},
                      KilledClientCase{"before_answer_unix", Before::kBeforeAnswer, false},
                      KilledClientCase{"before_answer_tcp", Before::kBeforeAnswer, true},
                      KilledClientCase{"awaiting_unix", Before::kAwaiting, false},
                      KilledClientCase{"awaiting_tcp", Before::kAwaiting, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
