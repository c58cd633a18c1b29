/*
 * Holds one DDE conversation with progman and turns the platform's handles and transactions into
 * strings and booleans. The constructor obtains the instance that the other calls pass on; Connect
 * sets the conversation that Request and Execute then use. The callback clears it when the server
 * ends it, which WaitForDisconnect notices while it processes Qt events.
 */
#include "tests/progman/progman_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace progmantest {

using namespace platform;

ProgmanClient::ProgmanClient() {
  // Without it every later call fails, and the test with it; this says why.
  const UINT status = DdeInitialize(
      &inst_,
      [this](UINT type, UINT, HCONV conv, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA {
        // Handle 0 stands for no conversation, so an event carrying 0 must not match a conv_ that
        // is itself 0.
        if ((type == XTYP_DISCONNECT || type == XTYP_ERROR) && conv == conv_ && conv_ != 0) {
          disconnected_ = true;
          conv_ = 0;
        }
        return 0;
      },
      APPCMD_CLIENTONLY);
  if (status != DMLERR_NO_ERROR)
    std::fprintf(stderr, "ProgmanClient: DdeInitialize failed (%u)\n", status);
}

ProgmanClient::~ProgmanClient() {
  Disconnect();
  if (inst_) DdeUninitialize(inst_);
}

bool ProgmanClient::Connect(const std::string& topic) {
  service_ = DdeCreateStringHandle(inst_, "PROGMAN", CP_WINANSI);
  topic_ = DdeCreateStringHandle(inst_, topic.c_str(), CP_WINANSI);
  // A flag left from an earlier conversation would make WaitForDisconnect return true at once.
  disconnected_ = false;
  conv_ = DdeConnect(inst_, service_, topic_, nullptr);
  return conv_ != 0;
}

void ProgmanClient::Disconnect() {
  if (conv_) DdeDisconnect(conv_);
  conv_ = 0;
  if (service_) DdeFreeStringHandle(inst_, service_);
  if (topic_) DdeFreeStringHandle(inst_, topic_);
  service_ = topic_ = 0;
}

std::optional<std::string> ProgmanClient::Request(const std::string& item, const char* format) {
  HSZ hsz = DdeCreateStringHandle(inst_, item.c_str(), CP_WINANSI);
  UINT fmt = std::string(format) == "CF_TEXT" ? CF_TEXT : RegisterClipboardFormat(format);
  HDDEDATA data = DdeClientTransaction(nullptr, 0, conv_, hsz, fmt, XTYP_REQUEST, 10000, nullptr);
  DdeFreeStringHandle(inst_, hsz);
  if (!data) return std::nullopt;
  // The reply keeps its terminating zero, so an empty group list is one zero byte and stays
  // distinct from nullopt.
  std::string out(DdeGetDataSize(data), '\0');
  DdeGetData(data, out.data(), static_cast<DWORD>(out.size()), 0);
  DdeFreeDataHandle(data);
  return out;
}

bool ProgmanClient::Execute(const std::string& commands) {
  // The extra byte is the zero that std::string keeps behind its characters: "[A]" goes out as
  // four bytes.
  return ExecuteRaw(std::string(commands.data(), commands.size() + 1));
}

bool ProgmanClient::ExecuteRaw(const std::string& bytes) {
  DWORD result = 0;
  return DdeClientTransaction(bytes.data(), static_cast<DWORD>(bytes.size()), conv_, 0, CF_TEXT,
                              XTYP_EXECUTE, 10000, &result) != 0;
}

bool ProgmanClient::WaitForDisconnect(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!disconnected_ && timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return disconnected_;
}

}  // namespace progmantest
