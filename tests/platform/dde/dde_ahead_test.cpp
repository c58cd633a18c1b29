// Requests sent ahead (DdeRequestAhead) against a real server process, locally and over the
// network: taken in turn without asking again, dropped by anything else, failed with the
// partner that dies under them.

#include <QTimer>
#include <string>
#include <vector>

#include "tests/platform/dde/dde_fixture.h"

namespace {

using namespace platform;
using ddetest::ClientTest;
using ddetest::ServerProcess;

struct Transport {
  const char* name;
  bool network;
};

void PrintTo(const Transport& t, std::ostream* os) {
  *os << t.name;
}

constexpr Transport kTransports[] = {{"unix", false}, {"tcp", true}};

class DdeAheadTest : public ClientTest, public ::testing::WithParamInterface<Transport> {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(server_.Start({"--share", "TEST$"}));
    conv_ =
        GetParam().network ? Connect("\\\\LOCALHOST\\NDDE$", "TEST$") : Connect("TESTSRV", "TOPIC");
    ASSERT_NE(conv_, 0u);
  }
  std::size_t Ahead(const std::vector<std::string>& items, UINT fmt = CF_TEXT) {
    return DdeRequestAhead(conv_, items, fmt);
  }
  ServerProcess server_;
  HCONV conv_ = 0;
};

// Each request asked ahead is answered once, in turn, with its own reply: the server counts
// three requests for the three, and the next one is asked anew.
TEST_P(DdeAheadTest, RepliesAreTakenInTurnWithoutAskingAgain) {
  ASSERT_EQ(Ahead({"echo:a", "echo:b", "asked"}), 3u);
  EXPECT_EQ(Request(conv_, "echo:a"), "a");
  EXPECT_EQ(Request(conv_, "ECHO:b"), "b");  // item names are the same in any case
  EXPECT_EQ(Request(conv_, "asked"), "3");
  EXPECT_EQ(Request(conv_, "asked"), "4");
  // A second batch after the first, larger than one read of the server's.
  std::vector<std::string> many;
  for (int i = 0; i < 400; ++i) many.push_back("size:" + std::to_string(100 + i));
  ASSERT_EQ(Ahead(many), many.size());
  for (int i = 0; i < 400; ++i) {
    const std::optional<std::string> got = Request(conv_, many[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(got) << i;
    EXPECT_EQ(got->size(), static_cast<std::size_t>(100 + i));
  }
  EXPECT_EQ(Request(conv_, "asked"), "405");
}

// Whatever else the client does first drops the requests still ahead: the next request for
// one of them asks again, and no reply of a dropped one is ever taken for another.
TEST_P(DdeAheadTest, AnythingElseDropsWhatIsAhead) {
  struct Case {
    const char* name;
    std::function<void()> other;
    int requests;  // the server takes for OTHER
  };
  const Case cases[] = {
      {"the second one first", [] {}, 0},
      {"another item", [&] { EXPECT_EQ(Request(conv_, "echo:y"), "y"); }, 1},
      {"the item in another format",
       [&] { EXPECT_EQ(Request(conv_, "echo:x", RegisterClipboardFormat("Grail")), "x"); }, 1},
      {"a poke", [&] { EXPECT_TRUE(Poke(conv_, "item", "data")); }, 0},
      {"an execute", [&] { EXPECT_TRUE(Execute(conv_, "[cmd]")); }, 0},
      {"DdeDropAhead", [&] { DdeDropAhead(conv_); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> before = Request(conv_, "asked");
    ASSERT_TRUE(before);
    const int base = std::stoi(*before);
    ASSERT_EQ(Ahead({"echo:x", "asked"}), 2u);
    c.other();
    // Asked anew: the two ahead, what OTHER asked, and this one.
    EXPECT_EQ(Request(conv_, "asked"), std::to_string(base + 2 + c.requests + 1));
    EXPECT_EQ(Request(conv_, "echo:x"), "x");
    EXPECT_EQ(Request(conv_, "echo:z"), "z");
  }
}

// The server dies under requests asked ahead: those it did not answer fail as a lost partner
// (not as a time-out, never with another's reply), and nothing is asked after.
TEST_P(DdeAheadTest, APartnerKilledUnderThemFailsThem) {
  ASSERT_EQ(Ahead({"echo:a", "die", "echo:b"}), 3u);
  // The first may have gone out before the server died, or may have waited for the others.
  const std::optional<std::string> first = Request(conv_, "echo:a", CF_TEXT, 4000);
  if (first)
    EXPECT_EQ(*first, "a");
  else
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_SERVER_DIED);
  EXPECT_EQ(Request(conv_, "die", CF_TEXT, 4000), std::nullopt);
  EXPECT_NE(DdeGetLastError(inst_), DMLERR_DATAACKTIMEOUT);
  EXPECT_EQ(Request(conv_, "echo:b", CF_TEXT, 4000), std::nullopt);
  EXPECT_NE(DdeGetLastError(inst_), DMLERR_DATAACKTIMEOUT);
  DdeDeliverNotices(inst_);
  EXPECT_EQ(CountNotices(XTYP_DISCONNECT), 1);
}

// SIGKILL while the client waits for a slow one of them.
TEST_P(DdeAheadTest, APartnerKilledWhileOneIsAwaitedFailsTheRest) {
  ASSERT_EQ(Ahead({"sleep:3000:late", "echo:b"}), 2u);
  QTimer::singleShot(100, [&] { server_.Kill(); });
  EXPECT_EQ(Request(conv_, "sleep:3000:late", CF_TEXT, 20000), std::nullopt);
  EXPECT_EQ(DdeGetLastError(inst_), DMLERR_SERVER_DIED);
  EXPECT_EQ(Request(conv_, "echo:b", CF_TEXT, 4000), std::nullopt);
  EXPECT_EQ(Ahead({"echo:c"}), 0u) << "no conversation to send on";
}

// A request asked ahead that times out is the one that fails; the others are still taken.
TEST_P(DdeAheadTest, ATimeOutFailsOnlyItsOwn) {
  ASSERT_EQ(Ahead({"sleep:600:late", "echo:b"}), 2u);
  EXPECT_EQ(Request(conv_, "sleep:600:late", CF_TEXT, 100), std::nullopt);
  EXPECT_EQ(DdeGetLastError(inst_), DMLERR_DATAACKTIMEOUT);
  EXPECT_EQ(Request(conv_, "echo:b"), "b");
  EXPECT_EQ(Request(conv_, "echo:c"), "c");
}

INSTANTIATE_TEST_SUITE_P(Over, DdeAheadTest, ::testing::ValuesIn(kTransports),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
