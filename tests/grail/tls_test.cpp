// The network share inside TLS: a real grail on loopback with certificates made here, the
// platform's client trusting it by a pin or by a CA file, the refusals a user meets, what
// crosses the wire (through a capturing proxy), and peers that stall their handshakes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/dde/dde_tls.h"
#include "platform/home/platform_home.h"
#include "platform/profile/profile.h"
#include "tests/grail/grail_fixture.h"
#include "tests/grail/raw_peer.h"

namespace grailtest {
namespace {

namespace dde = platform::dde;
namespace wire = platform::dde::wire;
using Clock = std::chrono::steady_clock;
using Kind = dde::TlsRefusal::Kind;

constexpr char kPassword[] = "Quokka-Pass-7319";
constexpr char kTitle[] = "Zebrafinch Title 4711";

// Forwards every connection to 127.0.0.1:TARGET and keeps a copy of all bytes both ways.
class CapturingProxy {
 public:
  explicit CapturingProxy(uint16_t target) : target_(target) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_, 8) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~CapturingProxy() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listen_);
  }
  uint16_t port() const { return port_; }
  std::string Captured() {
    std::lock_guard lock(mutex_);
    return captured_;
  }

 private:
  void Run() {
    std::vector<std::pair<int, int>> pairs;
    while (!stop_) {
      std::vector<pollfd> fds{{listen_, POLLIN, 0}};
      for (auto& [a, b] : pairs) {
        fds.push_back({a, POLLIN, 0});
        fds.push_back({b, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int in = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        const int out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(target_);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (in >= 0 && ::connect(out, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
          pairs.emplace_back(in, out);
        } else {
          ::close(in);
          ::close(out);
        }
      }
      // The pairs polled: one accepted just now waits for the next turn.
      for (std::size_t i = 0; i < (fds.size() - 1) / 2; ++i) {
        for (int side = 0; side < 2; ++side) {
          if (!(fds[1 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          const int from = side ? pairs[i].second : pairs[i].first;
          const int to = side ? pairs[i].first : pairs[i].second;
          char buf[65536];
          const ssize_t n = ::read(from, buf, sizeof buf);
          if (n <= 0) {
            ::shutdown(to, SHUT_WR);
            continue;
          }
          {
            std::lock_guard lock(mutex_);
            captured_.append(buf, static_cast<std::size_t>(n));
          }
          for (ssize_t at = 0; at < n;) {
            const ssize_t w = ::write(to, buf + at, static_cast<std::size_t>(n - at));
            if (w <= 0) break;
            at += w;
          }
        }
      }
    }
    for (auto& [a, b] : pairs) {
      ::close(a);
      ::close(b);
    }
  }

  uint16_t target_;
  uint16_t port_ = 0;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::string captured_;
};

class TlsTest : public GrailTest {
 public:  // for the cases' lambdas
  void SetUp() override {
    GrailTest::SetUp();
    ASSERT_TRUE(store_->Begin());
    std::optional<uint32_t> conf = store_->AddConference("Network");
    ASSERT_TRUE(conf);
    ASSERT_TRUE(store_->Post(*conf, kTitle, 1000, "author", "all", "body"));
    ASSERT_TRUE(store_->Commit());
    conference_ = *conf;
  }

  void Set(const char* section, const char* key, const std::string& value) {
    ASSERT_TRUE(platform::WritePrivateProfileString(section, key,
                                                    value.empty() ? nullptr : value.c_str(),
                                                    platform::PlatformSettingsFile().string()));
  }

  // grail tls-init: the fingerprint it printed.
  std::string TlsInit(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"tls-init"};
    args.insert(args.end(), more.begin(), more.end());
    zeltest::GrailRun run = zeltest::RunGrail(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::size_t at = run.out.find("SHA-256 fingerprint: ");
    EXPECT_NE(at, std::string::npos) << run.out;
    if (at == std::string::npos) return {};
    return run.out.substr(at + 21, run.out.find('\n', at) - at - 21);
  }

  std::filesystem::path Dir() { return home_.path() / "certs"; }

  // A certificate made with the library: signed by the test CA when SIGNED, else self-signed.
  void MakeLeaf(const std::string& name, bool signed_by_ca, std::vector<std::string> dns,
                std::vector<std::string> ips, std::time_t not_after = 0) {
    dde::CertificateRequest r;
    r.common_name = name;
    r.dns_names = std::move(dns);
    r.ip_addresses = std::move(ips);
    if (not_after) {
      r.not_before = not_after - 30 * 24 * 3600;
      r.not_after = not_after;
    }
    if (signed_by_ca) {
      r.issuer_certificate = Dir() / "ca.pem";
      r.issuer_key = Dir() / "ca.key";
    }
    std::string error;
    ASSERT_TRUE(dde::MakeCertificate(r, Dir() / (name + ".pem"), Dir() / (name + ".key"), &error))
        << error;
    Set("NetDDE", "Certificate", (Dir() / (name + ".pem")).string());
    Set("NetDDE", "Key", (Dir() / (name + ".key")).string());
  }

  void MakeCa() {
    dde::CertificateRequest r;
    r.common_name = "Test BBS CA";
    r.ca = true;
    std::string error;
    ASSERT_TRUE(dde::MakeCertificate(r, Dir() / "ca.pem", Dir() / "ca.key", &error)) << error;
  }

  void StartTlsServer(const std::string& mode = "required") {
    Set("NetDDE", "TLS", mode);
    StartServer(true);
  }

  // Connects to the share at 127.0.0.1; false with the refusal in *REFUSAL.
  bool ConnectNetwork(GrailClient& client, dde::TlsRefusal* refusal = nullptr) {
    const bool ok = client.Connect("127.0.0.1");
    if (refusal) *refusal = dde::LastTlsRefusal();
    return ok;
  }

  bool WaitForLog(const std::string& text, int ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (server_.Log().find(text) == std::string::npos) {
      if (Clock::now() > end) return false;
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  std::string SubjectItem() const {
    return "subject id,title confid==" + std::to_string(conference_);
  }

  uint32_t conference_ = 0;
};

TEST_F(TlsTest, PinnedClientWorksAndNoPasswordOrTitleCrossesInTheClear) {
  const std::string fp = TlsInit();
  ASSERT_TRUE(dde::ParseFingerprint(fp)) << fp;
  // The key is the server's secret alone.
  struct stat st {};
  ASSERT_EQ(::stat(dde::DefaultKeyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  zeltest::GrailRun passwd =
      zeltest::RunGrail({"passwd", "--db", db_.string()}, std::string(kPassword) + "\n");
  ASSERT_EQ(passwd.status, 0) << passwd.err;
  StartTlsServer();
  EXPECT_TRUE(WaitForLog("share GRAIL$: TLS required, certificate " + fp, 5000)) << server_.Log();
  Set("NetDDE.Trust", "127.0.0.1", fp);
  CapturingProxy proxy(server_.Port());
  ASSERT_NE(proxy.port(), 0);
  Set("NetDDE", "Port", std::to_string(proxy.port()));

  GrailClient client;
  ASSERT_TRUE(ConnectNetwork(client)) << dde::LastTlsRefusal().text << server_.Log();
  ASSERT_TRUE(client.Execute(std::string("[password(") + kPassword + ")]")) << server_.Log();
  EXPECT_TRUE(WaitForLog("through share GRAIL$ over TLS", 5000)) << server_.Log();
  std::optional<std::string> subjects = client.Request(SubjectItem());
  ASSERT_TRUE(subjects);
  EXPECT_NE(subjects->find(kTitle), std::string::npos);
  client.Disconnect();

  const std::string wire = proxy.Captured();
  ASSERT_GT(wire.size(), 200u);
  EXPECT_EQ(wire.substr(0, 2), std::string("\x16\x03", 2)) << "not a TLS handshake first";
  EXPECT_EQ(wire.find(kPassword), std::string::npos) << "the password crossed in the clear";
  EXPECT_EQ(wire.find("password("), std::string::npos);
  EXPECT_EQ(wire.find(kTitle), std::string::npos) << "a title crossed in the clear";
  EXPECT_EQ(wire.find("Zebrafinch"), std::string::npos);
  EXPECT_EQ(wire.find("GRAIL$"), std::string::npos) << "the hello crossed in the clear";
}

TEST_F(TlsTest, CaFileTrustsACertificateSignedForTheHostName) {
  MakeCa();
  MakeLeaf("leaf", true, {"localhost"}, {"127.0.0.1"});
  Set("NetDDE", "CAFile", (Dir() / "ca.pem").string());
  StartTlsServer();
  GrailClient client;
  ASSERT_TRUE(ConnectNetwork(client)) << dde::LastTlsRefusal().text << server_.Log();
  std::optional<std::string> subjects = client.Request(SubjectItem());
  ASSERT_TRUE(subjects);
  EXPECT_NE(subjects->find(kTitle), std::string::npos);
}

// Each way a client meets a server it must not trust, or one that does not speak as it does,
// ends in a refusal with its own message: on the client (LastTlsRefusal), on the server (its
// log), and the server serves on.
TEST_F(TlsTest, UntrustedOrMismatchedPartnersAreRefusedWithTheirMessage) {
  struct Case {
    const char* name;
    std::function<void(TlsTest&)> prepare;  // before the server starts
    std::function<void(TlsTest&)> client;   // after it started: the client's settings
    Kind kind;
    std::vector<std::string> client_says;
    const char* server_says;  // empty: nothing asked of the log
    const char* server_mode = "required";
  };
  const std::time_t past = std::time(nullptr) - 3 * 24 * 3600;
  const Case cases[] = {
      {"wrong pin",
       [](TlsTest& t) { t.TlsInit(); },
       [](TlsTest& t) { t.Set("NetDDE.Trust", "127.0.0.1", "sha256:" + std::string(64, 'A')); },
       Kind::kChanged,
       {"HAS CHANGED", "sha256:AA:AA", "refused"},
       "closed the connection of"},
      {"unknown host, unattended",
       [](TlsTest& t) { t.TlsInit(); },
       [](TlsTest& t) { t.Set("NetDDE", "TLS", "required"); },
       Kind::kUnknownHost,
       {"not known here", "[NetDDE.Trust]", "127.0.0.1=sha256:"},
       "closed the connection of"},
      {"expired, pinned",
       [past](TlsTest& t) { t.MakeLeaf("old", false, {"localhost"}, {"127.0.0.1"}, past); },
       [](TlsTest& t) {
         std::string error;
         t.Set("NetDDE.Trust", "127.0.0.1",
               *dde::CertificateFileFingerprint(t.Dir() / "old.pem", &error));
       },
       Kind::kExpired,
       {"expired on"},
       ""},
      {"expired, signed by the CA",
       [past](TlsTest& t) {
         t.MakeCa();
         t.MakeLeaf("old", true, {"localhost"}, {"127.0.0.1"}, past);
       },
       [](TlsTest& t) { t.Set("NetDDE", "CAFile", (t.Dir() / "ca.pem").string()); },
       Kind::kExpired,
       {"expired on"},
       ""},
      {"signed by the CA for another name",
       [](TlsTest& t) {
         t.MakeCa();
         t.MakeLeaf("other", true, {"bbs.example"}, {});
       },
       [](TlsTest& t) { t.Set("NetDDE", "CAFile", (t.Dir() / "ca.pem").string()); },
       Kind::kUntrusted,
       {"not trusted", "mismatch"},
       ""},
      {"self-signed, not the CA's",
       [](TlsTest& t) {
         t.MakeCa();
         t.MakeLeaf("stray", false, {"localhost"}, {"127.0.0.1"});
       },
       [](TlsTest& t) { t.Set("NetDDE", "CAFile", (t.Dir() / "ca.pem").string()); },
       Kind::kUntrusted,
       {"not trusted"},
       ""},
      {"plain client to a server that requires TLS",
       [](TlsTest& t) { t.TlsInit(); },
       [](TlsTest& t) { t.Set("NetDDE", "TLS", "off"); },
       Kind::kPlainRefused,
       {"refused the plain conversation", "[NetDDE.Trust]"},
       "refused a plain conversation of 127.0.0.1"},
      {"TLS client to a plain server",
       [](TlsTest& t) { t.TlsInit(); },
       [](TlsTest& t) { t.Set("NetDDE.Trust", "127.0.0.1", "sha256:" + std::string(64, '0')); },
       Kind::kNoTls,
       {"offers no TLS", "never falls back to plain"},
       "",
       "off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    std::filesystem::remove_all(Dir(), ec);
    std::filesystem::remove_all(home_.path() / "netdde", ec);
    std::filesystem::remove(platform::PlatformSettingsFile(), ec);
    c.prepare(*this);
    Set("NetDDE", "TLS", c.server_mode);
    ASSERT_TRUE(server_.Start(db_, true)) << server_.Log();
    c.client(*this);
    GrailClient client;
    dde::TlsRefusal refusal;
    EXPECT_FALSE(ConnectNetwork(client, &refusal));
    EXPECT_EQ(refusal.kind, c.kind) << refusal.text;
    for (const std::string& text : c.client_says)
      EXPECT_NE(refusal.text.find(text), std::string::npos) << refusal.text;
    if (*c.server_says) {
      EXPECT_TRUE(WaitForLog(c.server_says, 5000)) << server_.Log();
    }
    EXPECT_TRUE(server_.Running());
    ASSERT_TRUE(server_.Stop()) << server_.Log();
  }
}

TEST_F(TlsTest, ACertificateChangedOnTheServerIsRefusedLoudly) {
  const std::string first = TlsInit();
  Set("NetDDE.Trust", "127.0.0.1", first);
  StartTlsServer();
  {
    GrailClient client;
    ASSERT_TRUE(ConnectNetwork(client)) << dde::LastTlsRefusal().text;
  }
  ASSERT_TRUE(server_.Stop());
  // Without --force the old key stays.
  zeltest::GrailRun again = zeltest::RunGrail({"tls-init"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
  const std::string second = TlsInit({"--force"});
  ASSERT_NE(first, second);
  StartTlsServer();
  GrailClient client;
  dde::TlsRefusal refusal;
  EXPECT_FALSE(ConnectNetwork(client, &refusal));
  EXPECT_EQ(refusal.kind, Kind::kChanged);
  EXPECT_NE(refusal.text.find(second), std::string::npos) << refusal.text;
  EXPECT_NE(refusal.text.find(first), std::string::npos) << refusal.text;
  // Trusting it for this process does not override a pin.
  dde::TrustOnce("127.0.0.1", second);
  EXPECT_FALSE(ConnectNetwork(client, &refusal));
  EXPECT_EQ(refusal.kind, Kind::kChanged);
}

TEST_F(TlsTest, FirstContactAsksAndOnceTrustsThisProcessAlwaysWritesThePin) {
  const std::string fp = TlsInit();
  StartTlsServer();
  std::vector<std::string> asked;
  dde::TrustAnswer answer = dde::TrustAnswer::kCancel;
  dde::SetTrustPrompt([&](const std::string& host, const std::string& fingerprint) {
    asked.push_back(host + " " + fingerprint);
    return answer;
  });
  GrailClient cancelled;
  EXPECT_FALSE(ConnectNetwork(cancelled));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "127.0.0.1 " + fp);
  EXPECT_FALSE(dde::PinnedFingerprint("127.0.0.1"));

  // Once: trusted for this process, nothing written; not asked again meanwhile.
  answer = dde::TrustAnswer::kOnce;
  {
    GrailClient once;
    EXPECT_TRUE(ConnectNetwork(once)) << dde::LastTlsRefusal().text;
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(dde::PinnedFingerprint("127.0.0.1"));
    GrailClient again;
    EXPECT_TRUE(ConnectNetwork(again)) << dde::LastTlsRefusal().text;
    EXPECT_EQ(asked.size(), 2u);
  }
  // Another host name of the same server is another first contact.
  answer = dde::TrustAnswer::kAlways;
  GrailClient always;
  EXPECT_TRUE(always.Connect("localhost")) << dde::LastTlsRefusal().text;
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2], "localhost " + fp);
  EXPECT_EQ(dde::PinnedFingerprint("localhost").value_or(""), fp);
  // Pinned: not asked again.
  GrailClient later;
  EXPECT_TRUE(later.Connect("localhost"));
  EXPECT_EQ(asked.size(), 3u);
  dde::SetTrustPrompt(nullptr);
}

TEST_F(TlsTest, ServerRefusesToStartWithoutWhatTlsNeeds) {
  // TLS required and no certificate: the message says how to make one.
  Set("NetDDE", "TLS", "required");
  zeltest::GrailProcess none;
  EXPECT_FALSE(none.Start(db_, true));
  EXPECT_NE(none.Log().find("grail tls-init"), std::string::npos) << none.Log();
  EXPECT_NE(none.Log().find("no TLS certificate at"), std::string::npos) << none.Log();

  // A key others can read is no secret.
  TlsInit();
  ASSERT_EQ(::chmod(dde::DefaultKeyPath().c_str(), 0644), 0);
  zeltest::GrailProcess readable;
  EXPECT_FALSE(readable.Start(db_, true));
  EXPECT_NE(readable.Log().find("chmod 600"), std::string::npos) << readable.Log();
  ASSERT_EQ(::chmod(dde::DefaultKeyPath().c_str(), 0600), 0);

  // Other computers without TLS need the explicit option (checked before anything listens).
  zeltest::GrailRun passwd = zeltest::RunGrail({"passwd", "--db", db_.string()}, "pw\n");
  ASSERT_EQ(passwd.status, 0);
  for (const char* mode : {"off", "optional"}) {
    Set("NetDDE", "TLS", mode);
    zeltest::GrailRun run =
        zeltest::RunGrail({"serve", "--db", db_.string(), "--network",
                           "0.0.0.0:" + std::to_string(zeltest::FreeTcpPort())});
    EXPECT_EQ(run.status, 1) << mode;
    EXPECT_NE(run.err.find("--allow-plain"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("in the clear"), std::string::npos) << run.err;
  }
  Set("NetDDE", "TLS", "sometimes");
  zeltest::GrailRun bad = zeltest::RunGrail({"serve", "--db", db_.string(), "--network"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("TLS=sometimes"), std::string::npos) << bad.err;
}

// Optional (auto on loopback with a certificate): plain and TLS clients on one port.
TEST_F(TlsTest, OptionalTakesPlainAndTlsClientsOnOnePort) {
  const std::string fp = TlsInit();
  StartTlsServer("auto");
  EXPECT_TRUE(WaitForLog("share GRAIL$: TLS optional", 5000)) << server_.Log();
  GrailClient plain;
  ASSERT_TRUE(ConnectNetwork(plain)) << dde::LastTlsRefusal().text;
  Set("NetDDE.Trust", "127.0.0.1", fp);
  GrailClient secured;
  ASSERT_TRUE(ConnectNetwork(secured)) << dde::LastTlsRefusal().text;
  EXPECT_TRUE(plain.Request(SubjectItem()));
  EXPECT_TRUE(secured.Request(SubjectItem()));
}

// Requests asked ahead over TLS, more than one read of the server's takes: answered in turn,
// each as when asked alone.
TEST_F(TlsTest, RequestsAskedAheadOverTlsComeInTurn) {
  const std::string fp = TlsInit();
  StartTlsServer();
  Set("NetDDE.Trust", "127.0.0.1", fp);
  GrailClient client;
  ASSERT_TRUE(ConnectNetwork(client)) << dde::LastTlsRefusal().text << server_.Log();
  const std::vector<std::string> kinds = {SubjectItem(), "conference id,description",
                                          "settings screendir"};
  std::vector<std::optional<std::string>> alone;
  for (const std::string& item : kinds) alone.push_back(client.Request(item));
  ASSERT_TRUE(alone[0] && alone[1]) << server_.Log();
  std::vector<std::string> items;
  for (std::size_t i = 0; i < 600; ++i) items.push_back(kinds[i % kinds.size()]);
  ASSERT_EQ(client.RequestAhead(items), items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    ASSERT_EQ(client.Request(items[i]), alone[i % kinds.size()]) << i << server_.Log();
}

// Handshakes that stall count against the caps, cost the server nothing meanwhile (a good
// client is served at once), and are closed after the handshake's time-out; a broken one is
// closed at once; the server lives on.
TEST_F(TlsTest, StalledAndBrokenHandshakesAreCappedTimedOutAndCostNothing) {
  const std::string fp = TlsInit();
  Set("NetDDE.Trust", "127.0.0.1", fp);
  StartTlsServer();
  std::vector<RawPeer> stalled(32);
  for (std::size_t i = 0; i < stalled.size(); ++i) {
    ASSERT_TRUE(stalled[i].ConnectTcp(server_.Port(), "127.0.0.2"));
    // Half of them begin a handshake record and stop; the others send nothing.
    if (i % 2) {
      ASSERT_TRUE(stalled[i].Send(std::string("\x16\x03\x01\x00\xf0\x01\x00", 7)));
    }
  }
  // The 33rd of that peer is over the cap.
  RawPeer over;
  ASSERT_TRUE(over.ConnectTcp(server_.Port(), "127.0.0.2"));
  EXPECT_TRUE(over.WaitForClose(5000));
  EXPECT_TRUE(WaitForLog("over 32 conversations of this peer", 5000)) << server_.Log();
  // A client from elsewhere is served while they stall.
  const Clock::time_point start = Clock::now();
  GrailClient good;
  ASSERT_TRUE(ConnectNetwork(good)) << dde::LastTlsRefusal().text;
  EXPECT_TRUE(good.Request(SubjectItem()));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  // A handshake of garbage is refused at once.
  RawPeer broken;
  ASSERT_TRUE(broken.ConnectTcp(server_.Port(), "127.0.0.3"));
  ASSERT_TRUE(broken.Send(std::string("\x16\x03\x03\x00\x05garbage-garbage", 20)));
  EXPECT_TRUE(broken.WaitForClose(3000));
  EXPECT_TRUE(WaitForLog("the TLS handshake failed", 5000)) << server_.Log();
  // The stalled ones go after the handshake's time-out (5 s), well before the hello's (10 s).
  for (RawPeer& p : stalled) EXPECT_TRUE(p.WaitForClose(9000));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(9));
  EXPECT_TRUE(WaitForLog("its TLS handshake did not end in 5000 ms", 2000)) << server_.Log();
  // Their places are free again.
  RawPeer again;
  ASSERT_TRUE(again.ConnectTcp(server_.Port(), "127.0.0.2"));
  GrailClient after;
  EXPECT_TRUE(ConnectNetwork(after)) << dde::LastTlsRefusal().text;
  EXPECT_TRUE(after.Request(SubjectItem()));
  EXPECT_TRUE(server_.Running());
}

// A client that offers only TLS 1.2 (a downgrade a man in the middle might try) is refused on
// both ends with the reason, and the server serves on.
TEST_F(TlsTest, ADowngradedHandshakeIsRefusedOnBothEnds) {
  TlsInit();
  StartTlsServer();
  RawPeer tcp;
  ASSERT_TRUE(tcp.ConnectTcp(server_.Port()));
  const int fd = tcp.fd();
  ASSERT_EQ(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK), 0);
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  ERR_clear_error();
  EXPECT_NE(SSL_connect(ssl), 1);
  const char* reason = ERR_reason_error_string(ERR_peek_last_error());
  EXPECT_NE(std::string(reason ? reason : "").find("protocol version"), std::string::npos)
      << (reason ? reason : "no reason");
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  EXPECT_TRUE(WaitForLog("the TLS handshake failed: unsupported protocol", 5000)) << server_.Log();
  GrailClient good;
  std::string error;
  const std::optional<std::string> fp =
      dde::CertificateFileFingerprint(dde::DefaultCertificatePath(), &error);
  ASSERT_TRUE(fp) << error;
  Set("NetDDE.Trust", "127.0.0.1", *fp);
  EXPECT_TRUE(ConnectNetwork(good)) << dde::LastTlsRefusal().text;
}

}  // namespace
}  // namespace grailtest
