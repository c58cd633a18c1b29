// Transport: network conversations, bad frames from raw sockets, a misbehaving server, the
// runtime directory and deep platform homes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <cstring>
#include <filesystem>

#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_runtime.h"
#include "platform/dde/dde_server.h"
#include "tests/platform/dde/dde_fixture.h"

namespace {

using namespace platform;
using ddetest::ClientTest;
using ddetest::ServerProcess;
namespace fs = std::filesystem;
namespace wire = platform::dde::wire;

// A blocking raw socket to the test server, local or TCP, with a receive time-out.
class RawSocket {
 public:
  ~RawSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ConnectLocal(const fs::path& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address is zeroed and at most size - 1 bytes are copied, so the path stays
    // NUL-terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    return Finish(::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  }
  bool ConnectTcp(quint16 port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return Finish(::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  }
  // The server may already have closed its end; MSG_NOSIGNAL turns that into a false result
  // instead of a SIGPIPE that would end the test program. A partial send also counts as failure.
  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Ends only our sending side: the server sees the end of the stream, while its answer and its
  // close can still be read.
  void ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }
  // Reads until the server closes; false when it has not closed within the time-out.
  bool ReadUntilClosed(std::string* got) {
    char buf[4096];
    while (true) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n == 0) return true;
      // A reset is a close as well: TCP sends one when a socket is closed with unread input. A
      // time-out gives another errno and so returns false.
      if (n < 0) return errno == ECONNRESET;
      got->append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  // Shared end of both connects. The five seconds apply to each recv, so a server that never
  // closes fails the test instead of hanging it.
  bool Finish(int rc) {
    timeval tv{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return rc == 0;
  }
  int fd_ = -1;
};

std::string Hello(const std::string& service, const std::string& topic) {
  return wire::Encode(wire::MakeConnect(service, topic));
}

// A bare length prefix, low byte first. Sent alone it announces a body that never comes; bad
// frames are also built by appending hand-made bytes to it.
std::string LengthOnly(std::uint32_t length) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return s;
}

class DdeNetworkTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(server_.Start({"--share", "TEST$"}));
  }
  ServerProcess server_;
};

TEST_F(DdeNetworkTest, ShareReachesItsServiceAndTopic) {
  // Host, service and share must all match without regard to case.
  for (const char* service : {"\\\\LOCALHOST\\NDDE$", "\\\\localhost\\ndde$"}) {
    HCONV conv = Connect(service, "test$");
    ASSERT_NE(conv, 0u) << service;
    // The answer is service|topic|network|share. The 1 marks a network conversation, and the share
    // comes back as it was published, not as the client spelled it.
    EXPECT_EQ(Request(conv, "conv"), "TESTSRV|TOPIC|1|TEST$");
    UINT fmt = RegisterClipboardFormat("Grail");
    EXPECT_TRUE(Poke(conv, "message", "bytes", fmt));
    // The server reports the format as "Grail", so a registered format crosses the wire by name
    // and not by its local number.
    EXPECT_EQ(Request(conv, "last"), "poke|message|Grail|bytes");
    EXPECT_TRUE(DdeDisconnect(conv));
  }
}

TEST_F(DdeNetworkTest, UnknownShareOrHostIsRefused) {
  EXPECT_EQ(Connect("\\\\LOCALHOST\\NDDE$", "OTHER$"), 0u);
  // The .invalid domain is reserved and never resolves, so this fails at the host lookup on every
  // machine.
  EXPECT_EQ(Connect("\\\\no-such-host.invalid\\NDDE$", "TEST$"), 0u);
  // Only shares are reachable over the network: the plain service name is no share.
  EXPECT_EQ(Connect("\\\\LOCALHOST\\NDDE$", "TESTSRV"), 0u);
}

TEST_F(DdeNetworkTest, ServerEndSendsDisconnectOverTcp) {
  HCONV conv = Connect("\\\\LOCALHOST\\NDDE$", "TEST$");
  ASSERT_NE(conv, 0u);
  server_.Terminate();
  ASSERT_TRUE(ddetest::PumpUntil([&] { return CountNotices(XTYP_DISCONNECT) == 1; }));
  // An orderly end is a disconnect only; XTYP_ERROR is expected when the server breaks the
  // protocol, as in DdeBadServerTest.
  EXPECT_EQ(CountNotices(XTYP_ERROR), 0);
}

struct BadFrameCase {
  const char* name;
  std::string bytes;
  bool hello_first;  // a proper hello before the bad bytes
  bool close_after;  // the raw client stops writing after the bytes
};

// Some cases are broken frames, others sound frames in the wrong place: a request before the
// hello, or a data message, which only a server may send. The truncated request is a valid
// beginning that only the end of the stream makes bad, so it alone sets close_after. In
// unknown_type "ab" is a separate literal because both letters are hex digits.
std::vector<BadFrameCase> BadFrames() {
  std::string request = wire::Encode(wire::MakeRequest(1, "echo:x", "CF_TEXT"));
  return {
      {"oversize_length", LengthOnly(wire::kMaxFrameLength + 1), true, false},
      {"oversize_before_hello", LengthOnly(0xFFFFFFFF), false, false},
      {"zero_length", LengthOnly(0), true, false},
      {"truncated_at_close", request.substr(0, request.size() - 3), true, true},
      {"unknown_type", LengthOnly(3) + "\x7F" + "ab", true, false},
      {"garbage", "GET / HTTP/1.0\r\n\r\n", false, false},
      {"request_before_hello", request, false, false},
      {"server_message_from_client", wire::Encode(wire::MakeData(1, "CF_TEXT", "x")), true, false},
      {"short_body", LengthOnly(3) + std::string("\x10\x01\x00", 3), true, false},
  };
}

void PrintTo(const BadFrameCase& c, std::ostream* os) {
  *os << c.name;
}

// ClientTest is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DdeBadFrameTest : public ClientTest, public ::testing::WithParamInterface<BadFrameCase> {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(server_.Start({"--share", "TEST$"}));
  }
  // Runs one case on a connected raw socket; the caller supplies the hello that suits its
  // transport. It returns void because the ASSERT macros need that, and a failed ASSERT leaves
  // only this function.
  void Check(RawSocket& raw, const std::string& hello) {
    const BadFrameCase& c = GetParam();
    // Opened before the bad bytes are sent, so that it is live while the other conversation is
    // being ended.
    HCONV good = Connect("TESTSRV", "TOPIC");
    ASSERT_NE(good, 0u);
    if (c.hello_first) {
      ASSERT_TRUE(raw.Send(hello));
    }
    // Sent without waiting for the hello's answer, so the server may read the hello and the bad
    // bytes together.
    ASSERT_TRUE(raw.Send(c.bytes));
    if (c.close_after) raw.ShutdownWrite();
    std::string got;
    EXPECT_TRUE(raw.ReadUntilClosed(&got));  // the bad conversation is ended
    // At most the answer to the hello came back, nothing for the bad bytes.
    wire::Decoder decoder;
    decoder.Feed(got);
    wire::Message msg;
    std::string error;
    while (decoder.Next(&msg, &error) == wire::Decoder::Status::kMessage) {
      EXPECT_EQ(msg.type, wire::Type::kConnectAck);
    }
    // Catches a partial frame after the last whole message, which the loop would pass over.
    EXPECT_EQ(decoder.Pending(), 0u);
    // The server and its other conversation carry on.
    EXPECT_EQ(Request(good, "echo:alive"), "alive");
    EXPECT_TRUE(server_.Running());
  }
  ServerProcess server_;
};

TEST_P(DdeBadFrameTest, EndsOnlyThatConversationLocally) {
  std::string error;
  // With false the path is looked up as a client does it; servers pass true, which lets the
  // runtime directory be set up.
  auto path = dde::LocalSocketPath("TESTSRV", false, &error);
  ASSERT_TRUE(path) << error;
  RawSocket raw;
  ASSERT_TRUE(raw.ConnectLocal(*path));
  Check(raw, Hello("TESTSRV", "TOPIC"));
}

TEST_P(DdeBadFrameTest, EndsOnlyThatConversationOverTcp) {
  RawSocket raw;
  ASSERT_TRUE(raw.ConnectTcp(port_));
  // Over TCP the hello names NDDE$ and the share instead of the service and its topic.
  Check(raw, Hello("NDDE$", "TEST$"));
}

// Each case runs once per TEST_P above, locally and over TCP. The case name becomes part of the
// test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Frames, DdeBadFrameTest, ::testing::ValuesIn(BadFrames()),
                         [](const auto& info) { return std::string(info.param.name); });

// A server of our own in the test process that answers the hello and then speaks nonsense.
class DdeBadServerTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    std::string error;
    auto path = dde::LocalSocketPath("BADSRV", true, &error);
    ASSERT_TRUE(path) << error;
    ASSERT_TRUE(listener_.listen(QString::fromStdString(path->string())));
    // The listener lives in the test's own thread, so it answers only while the event loop runs,
    // which the client's waits have to do.
    QObject::connect(&listener_, &QLocalServer::newConnection, [this] {
      QLocalSocket* s = listener_.nextPendingConnection();
      QObject::connect(s, &QLocalSocket::readyRead, [this, s] {
        s->readAll();
        // The first bytes to arrive are taken for the hello and acknowledged; whatever comes later
        // gets reply_, unread. The flag belongs to the fixture and not to the connection, so a
        // test must clear it before each new connection.
        if (!hello_seen_) {
          hello_seen_ = true;
          std::string ack = wire::Encode(wire::MakeConnectAck());
          s->write(ack.data(), static_cast<qint64>(ack.size()));
        } else {
          s->write(reply_.data(), static_cast<qint64>(reply_.size()));
        }
      });
    });
  }
  QLocalServer listener_;
  bool hello_seen_ = false;
  std::string reply_;
};

TEST_F(DdeBadServerTest, ProtocolErrorGivesErrorNoticeAndEndsTheConversation) {
  // Three ways to break the protocol: a type that does not exist (length 4 = type byte + "xyz"), a
  // length over the limit, and a well-formed request, which a server may not send to a client.
  for (std::string reply :
       {std::string(LengthOnly(4) + "\x99xyz"), LengthOnly(wire::kMaxFrameLength + 1),
        wire::Encode(wire::MakeRequest(7, "x", "CF_TEXT"))}) {
    SCOPED_TRACE(reply.size());
    notices_.clear();
    hello_seen_ = false;
    reply_ = reply;
    HCONV conv = Connect("BADSRV", "ANY");
    ASSERT_NE(conv, 0u);
    EXPECT_EQ(Request(conv, "item", CF_TEXT, 5000), std::nullopt);
    ASSERT_TRUE(ddetest::PumpUntil([&] { return CountNotices(XTYP_ERROR) == 1; }));
    EXPECT_EQ(notices_.back().conv, conv);
    // The condition is never true, so this just runs the event loop for 200 ms, giving a wrong
    // disconnect notice time to arrive before the count is checked.
    ddetest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(CountNotices(XTYP_DISCONNECT), 0);
    EXPECT_EQ(Request(conv, "item"), std::nullopt);
  }
}

class DdeRuntimeTest : public ClientTest {};

// Uses lstat, so a link is reported as a link and not as what it points to. If the path is missing
// the result stays 0, which matches no file type.
mode_t Mode(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode;
}

TEST_F(DdeRuntimeTest, DirectoryIsPrivateAndSocketsOwnerOnly) {
  ServerProcess server;
  ASSERT_TRUE(server.Start({}));
  fs::path dir = home_.path() / "dde";
  EXPECT_TRUE(S_ISDIR(Mode(dir)));
  EXPECT_EQ(Mode(dir) & 0777, 0700u);
  std::string error;
  // The lower-case name must lead to the socket the server made for TESTSRV.
  auto sock = dde::LocalSocketPath("testsrv", false, &error);
  ASSERT_TRUE(sock) << error;
  EXPECT_EQ(sock->parent_path(), dir);
  EXPECT_TRUE(S_ISSOCK(Mode(*sock)));
  EXPECT_EQ(Mode(*sock) & 0777, 0600u);
}

TEST_F(DdeRuntimeTest, DeepHomeKeepsSocketsInAShortLinkedDirectory) {
  // A socket address holds a path of at most 107 bytes plus its NUL, so no socket can be bound by
  // its full path under a home of 160 characters or more.
  fs::path deep = home_.path();
  while (deep.string().size() < 160) deep /= "a-rather-long-directory-name";
  fs::create_directories(deep);
  ::setenv("PLATFORM_HOME", deep.c_str(), 1);
  // The new home has no settings of its own yet, so the test's port must be written there before
  // the server starts.
  ASSERT_TRUE(zeltest::WriteFile(deep / "platform.ini",
                                 "[NetDDE]\r\nPort=" + std::to_string(port_) + "\r\n"));
  {
    ServerProcess server;
    ASSERT_TRUE(server.Start({}));
    HCONV conv = Connect("TESTSRV", "TOPIC");
    ASSERT_NE(conv, 0u);
    EXPECT_EQ(Request(conv, "echo:deep"), "deep");
    fs::path link = deep / "dde";
    ASSERT_TRUE(S_ISLNK(Mode(link)));
    fs::path target = fs::read_symlink(link);
    // Room for the target, a slash and a socket name of 40 characters within 107 bytes, so the
    // target may have at most 66.
    EXPECT_LE(target.string().size() + 1 + 40, 107u);
    EXPECT_TRUE(S_ISDIR(Mode(target)));
    EXPECT_EQ(Mode(target) & 0777, 0700u);
    server.Terminate();
    // The target is too short a path to lie under the deep home, so it is removed by hand, and
    // only once the server using it has gone. With the error code a failed removal does not throw.
    server.WaitForExit();
    std::error_code ec;
    fs::remove_all(target, ec);
  }
}

struct UnsafeDirCase {
  const char* name;
  std::function<void(const fs::path& home)> make;
};

void PrintTo(const UnsafeDirCase& c, std::ostream* os) {
  *os << c.name;
}

class DdeUnsafeDirTest : public ClientTest, public ::testing::WithParamInterface<UnsafeDirCase> {};

// The client is asked first, since after the server's repair there would be nothing left to
// refuse. The client call must fail with a message; the server call must return a directory of
// mode 0700.
TEST_P(DdeUnsafeDirTest, ClientRefusesAndServerRepairs) {
  GetParam().make(home_.path());
  std::string error;
  EXPECT_FALSE(dde::RuntimeDirectory(false, &error));
  EXPECT_FALSE(error.empty());
  auto dir = dde::RuntimeDirectory(true, &error);
  ASSERT_TRUE(dir) << error;
  // Mode does not follow links, and on Linux a link itself shows 0777, so this also demands that
  // the returned path is the real directory.
  EXPECT_EQ(Mode(*dir) & 0777, 0700u);
  // If dde is still a link, its directory may lie outside the test's home and would outlive it.
  if (S_ISLNK(Mode(home_.path() / "dde"))) fs::remove_all(*dir);
}

INSTANTIATE_TEST_SUITE_P(Dirs, DdeUnsafeDirTest,
                         ::testing::Values(UnsafeDirCase{"open_directory",
                                                         [](const fs::path& h) {
                                                           // The mode is set by a separate chmod because the
                                                           // one given at creation depends on the umask.
                                                           fs::create_directory(h / "dde");
                                                           ::chmod((h / "dde").c_str(), 0755);
                                                         }},
                                           UnsafeDirCase{"link_to_open_directory",
                                                         [](const fs::path& h) {
                                                           fs::create_directory(h / "open");
                                                           ::chmod((h / "open").c_str(), 0777);
                                                           fs::create_directory_symlink(h / "open",
                                                                                        h / "dde");
                                                         }},
                                           UnsafeDirCase{"dangling_link",
                                                         [](const fs::path& h) {
                                                           // The link exists but its target does not, so a
                                                           // plain existence check, which follows links, would
                                                           // report nothing there.
                                                           fs::create_directory_symlink(
                                                               "/nonexistent/zel-dde-gone",
                                                               h / "dde");
                                                         }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DdeNames, FoldWithoutRegardToCase) {
  EXPECT_TRUE(dde::SameName("\\\\HOST\\ndde$", "\\\\host\\NDDE$"));
  EXPECT_TRUE(dde::SameName("\xC4rger", "\xE4RGER"));  // code page 1252 letters too
  // Only case is folded; a trailing space makes a different name.
  EXPECT_FALSE(dde::SameName("GRAIL", "GRAIL "));
  std::string host;
  EXPECT_TRUE(dde::ParseNetworkService("\\\\bbs1\\ndde$", &host));
  EXPECT_EQ(host, "bbs1");
  // In turn: no leading backslashes, an empty host, a service other than NDDE$, and one leading
  // backslash instead of two.
  for (const char* not_network : {"GRAIL", "\\\\\\NDDE$", "\\\\HOST\\OTHER$", "\\HOST\\NDDE$"})
    EXPECT_FALSE(dde::ParseNetworkService(not_network, &host)) << not_network;
}

// The limits count an IPv6 peer by its /64: its site may use every address in it.
TEST(DdeNames, AddressGroups) {
  // An IPv4 address is its own group, and its IPv6-mapped form must fall into the same one, or a
  // peer could be counted twice. For other IPv6 addresses the first four 16-bit parts remain:
  // 2001:db8:1:2:3:4:5:6 becomes 2001:db8:1:2::/64. The text "local" is no address and passes
  // unchanged.
  const struct {
    const char* address;
    const char* group;
  } cases[] = {
      {"127.0.0.2", "127.0.0.2"},
      {"::ffff:127.0.0.2", "127.0.0.2"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"fe80::1", "fe80::/64"},
      {"local", "local"},
  };
  for (const auto& c : cases) EXPECT_EQ(dde::AddressGroup(c.address), c.group) << c.address;
}

TEST_F(DdeRuntimeTest, SocketNamesStayInsideTheDirectory) {
  std::string error;
  // Creates the directory first, since the lookups below pass false and would be refused without
  // it. No server runs: a path is given whether or not its socket exists.
  auto dir = dde::RuntimeDirectory(true, &error);
  ASSERT_TRUE(dir) << error;
  // Names that would climb out of the directory or add a level if used as they stand, one too long
  // for a socket address, and one with a byte outside ASCII. Each must still give a usable path.
  for (std::string name : {std::string(".."), std::string("../x"), std::string("a/b"),
                           std::string(200, 'Z'), std::string("\xC4X")}) {
    auto path = dde::LocalSocketPath(name, false, &error);
    ASSERT_TRUE(path) << name;
    EXPECT_EQ(path->parent_path(), *dir) << name;
    EXPECT_LE(path->string().size(), 107u) << name;
  }
  // Both spellings must give one path, or a client could miss a server registered in another case.
  EXPECT_EQ(*dde::LocalSocketPath("Grail", false, &error),
            *dde::LocalSocketPath("GRAIL", false, &error));
}

}  // namespace
