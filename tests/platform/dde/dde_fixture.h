/*
 * Lets a test drive the client side with plain strings while a child process plays the server.
 * SetUp writes the port into the settings file before it opens the client instance; a test then
 * starts the server, connects and sends transactions through helpers that free the handles they
 * create. Notices come in through OnCallback, which copies them into notices_ and then runs the
 * test's own hook. They arrive while events are being run, so a test pumps until the notice it
 * expects is there.
 */
#pragma once
// Shared pieces of the DDE tests: a real dde_test_server child on a private platform home, a
// client instance whose callback records every notice, and event-loop pumping.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpServer>
#include <functional>
#include <string>
#include <vector>

#include "platform/dde/dde.h"
#include "tests/support/temp_home.h"

namespace ddetest {

// Runs the event loop until PRED holds or MS pass; returns PRED.
inline bool PumpUntil(const std::function<bool()>& pred, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  // A condition that already holds returns without running any events. It is evaluated again for
  // the result, so PRED must bear being called more than once, also when it sends a request
  // itself.
  while (!pred() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return pred();
}

// A free TCP port on loopback, for one test's network-DDE port.
inline quint16 FreePort() {
  // Port 0 lets the system choose. The probe stops listening when it goes out of scope, which
  // leaves the port open for the layer to use; 0 as the result means failure, and SetUp checks for
  // it.
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// Owns the child process. The destructor kills it, so a test that stops early at a failed
// assertion leaves no server behind.
class ServerProcess {
 public:
  ~ServerProcess() { Kill(); }

  // Starts dde_test_server with ARGS and waits for its "ready" line.
  bool Start(const QStringList& args) {
    proc_.setProgram(QString(ZEL_BIN_DIR) + "/dde_test_server");
    proc_.setArguments(args);
    // Errors of the child show up in the test's own output, while its standard output stays
    // readable here for the "ready" line.
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start();
    if (!proc_.waitForStarted(5000)) return false;
    QByteArray out;
    // One read may bring only part of the line, so the output is gathered up to the newline. The
    // 10 seconds apply to each read, not to the whole wait.
    while (!out.contains('\n')) {
      if (!proc_.waitForReadyRead(10000)) return false;
      out += proc_.readAllStandardOutput();
    }
    return out.startsWith("ready");
  }
  void Terminate() { proc_.terminate(); }
  void Kill() {
    // A process that has already ended is left alone, so the destructor may follow an explicit
    // Kill. Waiting afterwards means the child is normally gone when this returns.
    if (proc_.state() != QProcess::NotRunning) {
      proc_.kill();
      proc_.waitForFinished(5000);
    }
  }
  bool WaitForExit(int ms = 5000) { return proc_.waitForFinished(ms); }
  bool Running() const { return proc_.state() == QProcess::Running; }

 private:
  QProcess proc_;
};

// Text and data are copied out because the handles end with the callback. has_data tells a notice
// with empty data from one with none.
struct Notice {
  platform::UINT type = 0;
  platform::UINT fmt = 0;
  platform::HCONV conv = 0;
  std::string topic;
  std::string item;
  bool has_data = false;
  std::string data;
  platform::DWORD data1 = 0;
  platform::DWORD data2 = 0;
  platform::HDDEDATA handle = 0;  // valid only during the callback
  int depth = 0;                  // callbacks of the layer running at the time, this one included
};

// A client instance on a private home whose network-DDE port is a free one.
class ClientTest : public ::testing::Test {
 public:
  void SetUp() override {
    port_ = FreePort();
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(zeltest::WriteFile(home_.path() / "platform.ini",
                                   "[NetDDE]\r\nPort=" + std::to_string(port_) + "\r\n"));
    platform::PFNCALLBACK cb = [this](platform::UINT type, platform::UINT fmt, platform::HCONV conv,
                                      platform::HSZ hsz1, platform::HSZ hsz2,
                                      platform::HDDEDATA data, platform::DWORD data1,
                                      platform::DWORD data2) {
      return OnCallback(type, fmt, conv, hsz1, hsz2, data, data1, data2);
    };
    ASSERT_EQ(platform::DdeInitialize(&inst_, cb, platform::APPCMD_CLIENTONLY, 0),
              platform::DMLERR_NO_ERROR);
  }
  void TearDown() override {
    // A test that ended the instance itself sets inst_ to 0 to skip this. Otherwise the instance
    // must end here, as its callback points to this object.
    if (inst_) platform::DdeUninitialize(inst_);
  }

  platform::HDDEDATA OnCallback(platform::UINT type, platform::UINT fmt, platform::HCONV conv,
                                platform::HSZ hsz1, platform::HSZ hsz2, platform::HDDEDATA data,
                                platform::DWORD data1, platform::DWORD data2) {
    ++depth_;
    Notice n;
    n.type = type;
    n.fmt = fmt;
    n.conv = conv;
    n.topic = Text(hsz1);
    n.item = Text(hsz2);
    if (data) {
      n.has_data = true;
      n.data = Bytes(data);
    }
    n.handle = data;
    n.data1 = data1;
    n.data2 = data2;
    n.depth = depth_;
    // Recorded before the hook runs, so the hook finds its own notice in the list. The hook gets
    // the local copy, which stays in place if the list grows meanwhile.
    notices_.push_back(n);
    if (on_notice_) on_notice_(n);
    --depth_;
    // Data notices are acknowledged; the other types get 0.
    return type == platform::XTYP_ADVDATA ? platform::DDE_FACK : 0;
  }

  std::string Text(platform::HSZ hsz) {
    if (!hsz) return {};
    char buf[256];
    platform::DdeQueryString(inst_, hsz, buf, sizeof buf, platform::CP_WINANSI);
    return buf;
  }
  static std::string Bytes(platform::HDDEDATA data) {
    // The first call only asks for the size, the second copies. Zero bytes inside the data are
    // kept.
    std::string s(platform::DdeGetData(data, nullptr, 0, 0), '\0');
    platform::DdeGetData(data, s.data(), static_cast<platform::DWORD>(s.size()), 0);
    return s;
  }

  platform::HCONV Connect(const std::string& service, const std::string& topic) {
    platform::HSZ s = platform::DdeCreateStringHandle(inst_, service.c_str(), platform::CP_WINANSI);
    platform::HSZ t = platform::DdeCreateStringHandle(inst_, topic.c_str(), platform::CP_WINANSI);
    platform::HCONV conv = platform::DdeConnect(inst_, s, t, nullptr);
    platform::DdeFreeStringHandle(inst_, s);
    platform::DdeFreeStringHandle(inst_, t);
    return conv;
  }

  // A synchronous request; nullopt for "no data".
  std::optional<std::string> Request(platform::HCONV conv, const std::string& item,
                                     platform::UINT fmt = platform::CF_TEXT,
                                     platform::DWORD timeout = 5000) {
    platform::HSZ hsz = platform::DdeCreateStringHandle(inst_, item.c_str(), platform::CP_WINANSI);
    platform::HDDEDATA data = platform::DdeClientTransaction(
        nullptr, 0, conv, hsz, fmt, platform::XTYP_REQUEST, timeout, nullptr);
    platform::DdeFreeStringHandle(inst_, hsz);
    if (!data) return std::nullopt;
    // The bytes must be copied before the handle is freed.
    std::string s = Bytes(data);
    platform::DdeFreeDataHandle(data);
    return s;
  }

  bool Execute(platform::HCONV conv, const std::string& command) {
    // The size counts the terminating zero, so a command of 5 characters is sent as 6 bytes. An
    // execute names no item, hence the 0.
    return platform::DdeClientTransaction(
               command.c_str(), static_cast<platform::DWORD>(command.size() + 1), conv, 0,
               platform::CF_TEXT, platform::XTYP_EXECUTE, 5000, nullptr) != 0;
  }

  bool Poke(platform::HCONV conv, const std::string& item, const std::string& bytes,
            platform::UINT fmt = platform::CF_TEXT) {
    platform::HSZ hsz = platform::DdeCreateStringHandle(inst_, item.c_str(), platform::CP_WINANSI);
    // Sends exactly the bytes given, without a terminating zero, unlike Execute.
    platform::HDDEDATA r =
        platform::DdeClientTransaction(bytes.data(), static_cast<platform::DWORD>(bytes.size()),
                                       conv, hsz, fmt, platform::XTYP_POKE, 5000, nullptr);
    platform::DdeFreeStringHandle(inst_, hsz);
    return r != 0;
  }

  int CountNotices(platform::UINT type) const {
    int n = 0;
    for (const Notice& x : notices_) n += x.type == type;
    return n;
  }

  zeltest::TempHome home_;
  quint16 port_ = 0;
  platform::DWORD inst_ = 0;
  std::vector<Notice> notices_;
  std::function<void(const Notice&)> on_notice_;
  int depth_ = 0;
};

}  // namespace ddetest
