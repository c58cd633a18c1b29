// The client against a real server process: conversations, transactions, notices.

#include <signal.h>

#include <QTimer>
#include <algorithm>

#include "tests/platform/dde/dde_fixture.h"

namespace {

using namespace platform;
using ddetest::ClientTest;
using ddetest::ServerProcess;

// The base SetUp runs first, so the port is in platform.ini before the server process starts. The
// server offers two topics and is told to refuse one of them, spelled in another case than it was
// offered.
class DdeClientTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(server_.Start({"--topic", "TOPIC", "--topic", "Other", "--refuse-topic", "other"}));
  }
  ServerProcess server_;
};

TEST_F(DdeClientTest, RequestPokeAndExecuteReachTheServer) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  EXPECT_EQ(Request(conv, "echo:hello"), "hello");

  UINT fmt = RegisterClipboardFormat("Grail");
  // The explicit length of 7 keeps the zero byte inside the text; built from the bare literal, the
  // string would end after "rec". The expected echo is 19 characters of prefix and these 7 bytes,
  // hence 26.
  EXPECT_TRUE(Poke(conv, "subject", std::string("rec\0ord", 7), fmt));
  EXPECT_EQ(Request(conv, "last"), std::string("poke|subject|Grail|rec\0ord", 26));
  // The server answers with the name of the format it was asked in, so the registered name, and
  // not just a number, is known on its side.
  EXPECT_EQ(Request(conv, "format", fmt), "Grail");

  // The terminating zero of an execute is not part of the command.
  EXPECT_TRUE(Execute(conv, "[delete(message,42)]"));
  EXPECT_EQ(Request(conv, "last"), "exec|[delete(message,42)]");
}

TEST_F(DdeClientTest, DataHandlesCopyBySizeAndOffset) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  HSZ item = DdeCreateStringHandle(inst_, "size:70000", CP_WINANSI);
  HDDEDATA data =
      DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, 5000, nullptr);
  ASSERT_NE(data, 0u);
  EXPECT_EQ(DdeGetDataSize(data), 70000u);
  // A null buffer asks for the size only; the fixture's Bytes relies on this to size its string
  // before copying.
  EXPECT_EQ(DdeGetData(data, nullptr, 0, 0), 70000u);
  char buf[8] = {};
  EXPECT_EQ(DdeGetData(data, buf, 3, 26), 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
  // The count returned is what was copied, not what was asked for: from offset 69998 only 2 of the
  // 70000 bytes remain, and at offset 70000 none do.
  EXPECT_EQ(DdeGetData(data, buf, 8, 69998), 2u);
  EXPECT_EQ(DdeGetData(data, buf, 8, 70000), 0u);
  // Read in place: the same bytes.
  DWORD size = 0;
  const BYTE* bytes = DdeAccessData(data, &size);
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(size, 70000u);
  std::string copy(70000, '\0');
  ASSERT_EQ(DdeGetData(data, copy.data(), 70000, 0), 70000u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), copy);
  EXPECT_TRUE(DdeUnaccessData(data));
  EXPECT_TRUE(DdeFreeDataHandle(data));
  // From here on the handle is dead. Freeing it again fails, and reading it gives size 0 or a null
  // pointer, not stale bytes.
  EXPECT_FALSE(DdeFreeDataHandle(data));
  EXPECT_EQ(DdeGetDataSize(data), 0u);
  // A value other than zero shows below that the failed call itself resets the size.
  size = 7;
  EXPECT_EQ(DdeAccessData(data, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(DdeUnaccessData(data));
  DdeFreeStringHandle(inst_, item);
}

struct ConnectCase {
  const char* name;
  const char* service;
  const char* topic;
  bool accepted;
};

void PrintTo(const ConnectCase& c, std::ostream* os) {
  *os << c.name;
}

class DdeConnectTest : public DdeClientTest, public ::testing::WithParamInterface<ConnectCase> {};

// A refused connection gives a zero handle and the same error whether the service is missing, the
// topic is not served or the handler says no. An accepted one reports the names as the server
// registered them, however the client spelled them.
TEST_P(DdeConnectTest, AcceptsOrRefuses) {
  const ConnectCase& c = GetParam();
  HCONV conv = Connect(c.service, c.topic);
  if (c.accepted) {
    ASSERT_NE(conv, 0u);
    EXPECT_EQ(Request(conv, "conv"), "TESTSRV|TOPIC|0|");  // registered spelling
  } else {
    EXPECT_EQ(conv, 0u);
    EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NO_CONV_ESTABLISHED);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, DdeConnectTest,
                         ::testing::Values(ConnectCase{"exact", "TESTSRV", "TOPIC", true},
                                           ConnectCase{"small", "testsrv", "topic", true},
                                           ConnectCase{"mixed", "TestSrv", "ToPiC", true},
                                           ConnectCase{"no_such_service", "NOSUCH", "TOPIC", false},
                                           ConnectCase{"unserved_topic", "TESTSRV", "ELSE", false},
                                           ConnectCase{"refused_by_handler", "TESTSRV", "OTHER",
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A null item stands for no item handle, as an execute has none, and null data is sent with size
// 0.
struct RefusalCase {
  const char* name;
  UINT type;
  const char* item;
  const char* data;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class DdeRefusalTest : public DdeClientTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DdeRefusalTest, AnswersNoData) {
  const RefusalCase& c = GetParam();
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  HSZ item = c.item ? DdeCreateStringHandle(inst_, c.item, CP_WINANSI) : 0;
  // Starts at 1 so that the zero expected below must have been written by the call.
  DWORD result = 1;
  // The terminating zero is counted, so "[refuse]" is sent as 9 bytes.
  DWORD size = c.data ? static_cast<DWORD>(std::strlen(c.data) + 1) : 0;
  EXPECT_EQ(DdeClientTransaction(c.data, size, conv, item, CF_TEXT, c.type, 5000, &result), 0u);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(DdeGetLastError(inst_), DMLERR_NOTPROCESSED);
  EXPECT_EQ(Request(conv, "echo:still"), "still");  // a refusal ends nothing
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DdeRefusalTest,
    ::testing::Values(RefusalCase{"request", XTYP_REQUEST, "refuse", nullptr},
                      RefusalCase{"unknown_item", XTYP_REQUEST, "nothing here", nullptr},
                      // Over one frame: refused, never cut.
                      RefusalCase{"oversized_reply", XTYP_REQUEST, "size:2000000", nullptr},
                      RefusalCase{"poke", XTYP_POKE, "refuse", "x"},
                      RefusalCase{"execute", XTYP_EXECUTE, nullptr, "[refuse]"}),
    [](const auto& info) { return std::string(info.param.name); });

// The server sleeps 1500 ms while the client gives up after 200, so the reply comes about 1300 ms
// too late. The next request has the default 5000 ms, enough to outlast that remainder even if the
// server answers strictly in turn.
TEST_F(DdeClientTest, TimeOutAnswersNoDataAndTheLateReplyIsDropped) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  EXPECT_EQ(Request(conv, "sleep:1500:late", CF_TEXT, 200), std::nullopt);
  EXPECT_EQ(DdeGetLastError(inst_), DMLERR_DATAACKTIMEOUT);
  // The next transaction gets its own answer, not the stranded one.
  EXPECT_EQ(Request(conv, "echo:next"), "next");
}

TEST_F(DdeClientTest, TransactionsOnAnEndedConversationFail) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  EXPECT_TRUE(DdeDisconnect(conv));
  EXPECT_EQ(Request(conv, "echo:x"), std::nullopt);
  EXPECT_FALSE(DdeDisconnect(conv));
  // The partner saw the end: a second client finds only itself.
  HCONV other = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(other, 0u);
  // The server learns of the disconnect in its own time, so its count may still be 2 at first.
  // Asking repeatedly until it says 1 avoids depending on that timing.
  EXPECT_TRUE(ddetest::PumpUntil([&] { return Request(other, "count") == "1"; }));
}

TEST_F(DdeClientTest, AsyncRequestCompletesThroughTheQueuedCallback) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  HSZ item = DdeCreateStringHandle(inst_, "echo:screens", CP_WINANSI);
  DWORD txid = 0;
  // With TIMEOUT_ASYNC the return value is 1 for a request that was started, not a data handle.
  // The reply comes later as a notice, matched to this call by the transaction id.
  ASSERT_EQ(
      DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &txid),
      1u);
  EXPECT_NE(txid, 0u);
  EXPECT_TRUE(notices_.empty());  // never from inside the call
  ASSERT_TRUE(ddetest::PumpUntil([&] { return !notices_.empty(); }));
  const ddetest::Notice& n = notices_.front();
  EXPECT_EQ(n.type, XTYP_XACT_COMPLETE);
  EXPECT_EQ(n.conv, conv);
  EXPECT_EQ(n.data, "screens");
  EXPECT_EQ(n.data1, txid);
  EXPECT_EQ(n.data2, DDE_FACK);
  EXPECT_EQ(n.topic, "TOPIC");
  EXPECT_EQ(n.item, "echo:screens");
  DdeFreeStringHandle(inst_, item);
}

TEST_F(DdeClientTest, CallbackHandlesAreReleasedAfterTheCallback) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  HSZ item = DdeCreateStringHandle(inst_, "echo:x", CP_WINANSI);
  DWORD txid = 0;
  ASSERT_NE(
      DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &txid),
      0u);
  ASSERT_TRUE(ddetest::PumpUntil([&] { return !notices_.empty(); }));
  // A zero handle would make the next check pass without proving anything, so the notice must
  // first be shown to have carried data.
  ASSERT_NE(notices_[0].handle, 0u);
  EXPECT_EQ(DdeGetDataSize(notices_[0].handle), 0u);
  // The item handle the callback saw is ours as well (same text), so it lives on until freed.
  char buf[16] = {};
  // The 6 is the length of "echo:x" without its terminator. Had the release after the callback
  // also taken the test's own reference, this would answer 0, as it does after the free below.
  EXPECT_EQ(DdeQueryString(inst_, item, buf, sizeof buf, CP_WINANSI), 6u);
  DdeFreeStringHandle(inst_, item);
  EXPECT_EQ(DdeQueryString(inst_, item, buf, sizeof buf, CP_WINANSI), 0u);
}

TEST_F(DdeClientTest, NoticesNeverNestEvenWhenACallbackWaits) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  auto async_request = [&](const char* text) {
    HSZ item = DdeCreateStringHandle(inst_, text, CP_WINANSI);
    DWORD txid = 0;
    EXPECT_NE(
        DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &txid),
        0u);
    // The item handle is freed while the request is still under way; the completion must arrive
    // all the same.
    DdeFreeStringHandle(inst_, item);
    return txid;
  };
  // The first completion starts a second one and then waits for a slow synchronous request;
  // the second completion arrives during that wait and must be held until the first returns.
  std::optional<std::string> inner;
  bool first_returned = false;
  bool second_saw_first_returned = false;
  DWORD second = 0;
  // Set before the first request is sent, so no completion can slip past it. It refers to local
  // variables of this test, which stay alive while the events are pumped below.
  on_notice_ = [&](const ddetest::Notice& n) {
    if (n.data == "one") {
      second = async_request("echo:two");
      inner = Request(conv, "sleep:300:inner");
      first_returned = true;
    } else if (n.data == "two") {
      // Copies the flag at the moment the second notice arrives. Reading first_returned after the
      // pumping would show true in either order.
      second_saw_first_returned = first_returned;
    }
  };
  DWORD first = async_request("echo:one");
  ASSERT_TRUE(ddetest::PumpUntil([&] { return notices_.size() == 2; }));
  EXPECT_EQ(inner, "inner");
  EXPECT_TRUE(second_saw_first_returned);
  EXPECT_EQ(notices_[0].data1, first);
  EXPECT_EQ(notices_[1].data1, second);
  // The fixture counts the callbacks running at the time, so a notice delivered inside another
  // would have depth 2.
  for (const ddetest::Notice& n : notices_) EXPECT_EQ(n.depth, 1);
}

TEST_F(DdeClientTest, DataNoticeArrivesAsAdvData) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  UINT fmt = RegisterClipboardFormat("Grail");
  // The "ok" is the reply to the request itself. The data follows as a separate notice that
  // belongs to no transaction of the client, under the item name "adv".
  EXPECT_EQ(Request(conv, "advise:news", fmt), "ok");
  ASSERT_TRUE(ddetest::PumpUntil([&] { return CountNotices(XTYP_ADVDATA) == 1; }));
  const ddetest::Notice& n = notices_.back();
  EXPECT_EQ(n.conv, conv);
  EXPECT_EQ(n.fmt, fmt);
  EXPECT_EQ(n.item, "adv");
  EXPECT_EQ(n.data, "news");
}

// One way for a conversation to end from the server's side. The server process is passed
// separately because it is a protected member of the fixture, which the functions in the table
// cannot reach.
struct EndCase {
  const char* name;
  std::function<void(ServerProcess&, DdeClientTest&, HCONV)> end;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class DdeServerEndTest : public DdeClientTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DdeServerEndTest, ClientGetsOneDisconnectNotice) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  GetParam().end(server_, *this, conv);
  ASSERT_TRUE(ddetest::PumpUntil([&] { return CountNotices(XTYP_DISCONNECT) == 1; }));
  EXPECT_EQ(notices_.back().conv, conv);
  EXPECT_EQ(CountNotices(XTYP_ERROR), 0);
  // A transaction on the lost conversation must fail without raising a second disconnect notice,
  // which the count at the end confirms.
  EXPECT_EQ(Request(conv, "echo:x"), std::nullopt);
  // The condition never holds, so this simply runs events for 200 ms and gives a surplus notice
  // time to show up.
  ddetest::PumpUntil([] { return false; }, 200);
  EXPECT_EQ(CountNotices(XTYP_DISCONNECT), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, DdeServerEndTest,
                         ::testing::Values(EndCase{"sigterm", [](ServerProcess& s, DdeClientTest&,
                                                                 HCONV) { s.Terminate(); }},
                                           EndCase{"killed", [](ServerProcess& s, DdeClientTest&,
                                                                HCONV) { s.Kill(); }},
                                           EndCase{"server_drops_conversation",
                                                   [](ServerProcess&, DdeClientTest& t, HCONV c) {
                                                     // The execute succeeds: the server acknowledges the
                                                     // command, and the conversation ends after that.
                                                     EXPECT_TRUE(t.Execute(c, "[drop]"));
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DdeClientTest, SigtermEndsTheServerCleanly) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  server_.Terminate();
  // Called directly after the signal, with no events run in between, because QProcess reports
  // false when asked to wait for a process it already knows has finished.
  EXPECT_TRUE(server_.WaitForExit());
  EXPECT_FALSE(server_.Running());
}

TEST_F(DdeClientTest, SynchronousWaitDuringDisconnectAnswersNoData) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  // The timer can fire only because the synchronous wait below runs the event loop. Killing at 100
  // ms falls well inside the 3000 ms sleep, and the limit of 20000 ms rules out a time-out as the
  // cause of the failure.
  QTimer::singleShot(100, [&] { server_.Kill(); });
  EXPECT_EQ(Request(conv, "sleep:3000:never", CF_TEXT, 20000), std::nullopt);
  EXPECT_EQ(DdeGetLastError(inst_), DMLERR_SERVER_DIED);
}

// The notice of a partner lost during a transaction waits in the queue; DdeDeliverNotices
// hands it over at once, before the caller's next step.
TEST_F(DdeClientTest, DeliverNoticesHandsOverTheDisconnectOfAFailedTransaction) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  QTimer::singleShot(100, [&] { server_.Kill(); });
  EXPECT_EQ(Request(conv, "sleep:3000:never", CF_TEXT, 20000), std::nullopt);
  EXPECT_EQ(DdeGetLastError(inst_), DMLERR_SERVER_DIED);
  // Counts anew at each call, so the same check serves before and after the delivery.
  auto disconnects = [this] {
    return std::count_if(notices_.begin(), notices_.end(),
                         [](const ddetest::Notice& n) { return n.type == XTYP_DISCONNECT; });
  };
  EXPECT_EQ(disconnects(), 0) << "not yet: the message loop has not run";
  DdeDeliverNotices(inst_);
  EXPECT_EQ(disconnects(), 1);
  DdeDeliverNotices(inst_);  // nothing more, and nothing twice
  ddetest::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(disconnects(), 1);
  DdeDeliverNotices(0x7FFF);  // an unknown instance: nothing
}

TEST_F(DdeClientTest, ExitEndsEveryWaitAtOnce) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  // The exit comes while the request below is waiting. Both that request and the one after it
  // allow 60000 ms, so a wait that ignored the exit would show as a long delay or another error.
  QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
  EXPECT_EQ(Request(conv, "sleep:2000:never", CF_TEXT, 60000), std::nullopt);
  EXPECT_EQ(DdeGetLastError(inst_), DMLERR_SYS_ERROR);
  // Later waits give up too, rather than running to their time-out.
  EXPECT_EQ(Request(conv, "echo:after", CF_TEXT, 60000), std::nullopt);
  EXPECT_EQ(DdeGetLastError(inst_), DMLERR_SYS_ERROR);
}

TEST_F(DdeClientTest, UninitializeInsideTheCallbackIsSafe) {
  HCONV conv = Connect("TESTSRV", "TOPIC");
  ASSERT_NE(conv, 0u);
  HSZ item = DdeCreateStringHandle(inst_, "echo:x", CP_WINANSI);
  DWORD txid = 0;
  ASSERT_NE(
      DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &txid),
      0u);
  // A second request is left outstanding on purpose. Its id overwrites the first, which does not
  // matter, as neither is looked at.
  ASSERT_NE(
      DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &txid),
      0u);
  // Ends the instance from within its own callback. The layer must finish this callback and then
  // deliver nothing more.
  on_notice_ = [&](const ddetest::Notice&) { EXPECT_TRUE(DdeUninitialize(inst_)); };
  ddetest::PumpUntil([&] { return !notices_.empty(); });
  // Gives the second completion 300 ms in which it would arrive if it were still delivered.
  ddetest::PumpUntil([] { return false; }, 300);
  EXPECT_EQ(notices_.size(), 1u);  // the second completion died with the instance
  EXPECT_FALSE(DdeUninitialize(inst_));
  EXPECT_EQ(DdeCreateStringHandle(inst_, "x", CP_WINANSI), 0u);
  // TearDown skips an instance of 0, so it does not try to end this one again.
  inst_ = 0;
}

}  // namespace
