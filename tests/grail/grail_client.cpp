/*
 * Wraps the DDE client calls for the tests: the constructor opens an instance, Connect starts its
 * one conversation, and requests, pokes and executes then run as blocking transactions of up to 60
 * seconds. The callback and the methods share conv_ and disconnected_, through which a
 * conversation ended by the other side becomes known. Transactions report failure by their result
 * and leave judging it to the test. The free functions at the end build and read the little-endian
 * records sent through it.
 */
#include "tests/grail/grail_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace grailtest {

using namespace platform;

GrailClient::GrailClient() {
  // Without it every later call fails, and the test with it; this says why.
  const UINT status = DdeInitialize(
      &inst_,
      [this](UINT type, UINT, HCONV conv, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA {
        // Only the current conversation counts. Clearing conv_ keeps Disconnect from ending it a
        // second time.
        if ((type == XTYP_DISCONNECT || type == XTYP_ERROR) && conv == conv_ && conv_ != 0) {
          disconnected_ = true;
          conv_ = 0;
        }
        return 0;
      },
      APPCMD_CLIENTONLY);
  if (status != DMLERR_NO_ERROR)
    std::fprintf(stderr, "GrailClient: DdeInitialize failed (%u)\n", status);
}

// Disconnect comes first because freeing the string handles needs the instance.
GrailClient::~GrailClient() {
  Disconnect();
  if (inst_) DdeUninitialize(inst_);
}

// With host "srv" the service is \\srv\NDDE$ and the topic GRAIL$. Both handles are kept until
// Disconnect.
bool GrailClient::Connect(const std::string& host) {
  const std::string service = host.empty() ? "GRAIL" : "\\\\" + host + "\\NDDE$";
  const std::string topic = host.empty() ? "GRAIL" : "GRAIL$";
  service_ = DdeCreateStringHandle(inst_, service.c_str(), CP_WINANSI);
  topic_ = DdeCreateStringHandle(inst_, topic.c_str(), CP_WINANSI);
  disconnected_ = false;
  conv_ = DdeConnect(inst_, service_, topic_, nullptr);
  return conv_ != 0;
}

// Handles are zeroed once released, so the destructor can call this again after a test did.
void GrailClient::Disconnect() {
  if (conv_) DdeDisconnect(conv_);
  conv_ = 0;
  if (service_) DdeFreeStringHandle(inst_, service_);
  if (topic_) DdeFreeStringHandle(inst_, topic_);
  service_ = topic_ = 0;
}

std::optional<std::string> GrailClient::Request(const std::string& item, const char* format) {
  HSZ hsz = DdeCreateStringHandle(inst_, item.c_str(), CP_WINANSI);
  UINT fmt = std::string(format) == "CF_TEXT" ? CF_TEXT : RegisterClipboardFormat(format);
  HDDEDATA data = DdeClientTransaction(nullptr, 0, conv_, hsz, fmt, XTYP_REQUEST, 60000, nullptr);
  DdeFreeStringHandle(inst_, hsz);
  // No data, a refusal and a timeout all end here.
  if (!data) return std::nullopt;
  // The size is asked first, and the bytes are copied whole, zeros included, before the handle is
  // freed.
  std::string out(DdeGetDataSize(data), '\0');
  DdeGetData(data, out.data(), static_cast<DWORD>(out.size()), 0);
  DdeFreeDataHandle(data);
  return out;
}

std::size_t GrailClient::RequestAhead(const std::vector<std::string>& items, const char* format) {
  UINT fmt = std::string(format) == "CF_TEXT" ? CF_TEXT : RegisterClipboardFormat(format);
  return DdeRequestAhead(conv_, items, fmt);
}

void GrailClient::DropAhead() {
  DdeDropAhead(conv_);
}

bool GrailClient::Poke(const std::string& item, const std::string& bytes, const char* format) {
  HSZ hsz = DdeCreateStringHandle(inst_, item.c_str(), CP_WINANSI);
  UINT fmt = std::string(format) == "CF_TEXT" ? CF_TEXT : RegisterClipboardFormat(format);
  DWORD result = 0;
  HDDEDATA ok = DdeClientTransaction(bytes.data(), static_cast<DWORD>(bytes.size()), conv_, hsz,
                                     fmt, XTYP_POKE, 60000, &result);
  DdeFreeStringHandle(inst_, hsz);
  return ok != 0;
}

bool GrailClient::Execute(const std::string& command) {
  // The length is explicit, so zeros inside the command are sent too; 19 characters become 20
  // bytes.
  return ExecuteRaw(std::string(command.c_str(), command.size() + 1));
}

bool GrailClient::ExecuteRaw(const std::string& bytes) {
  DWORD result = 0;
  return DdeClientTransaction(bytes.data(), static_cast<DWORD>(bytes.size()), conv_, 0, CF_TEXT,
                              XTYP_EXECUTE, 60000, &result) != 0;
}

// Returns at once if the end was already seen. Events must be processed here for the callback to
// run.
bool GrailClient::WaitForDisconnect(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!disconnected_ && timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return disconnected_;
}

uint32_t U32At(const std::string& bytes, size_t at) {
  if (bytes.size() < at + 4) return 0xDEADBEEF;
  // Going through uint8_t prevents sign extension: byte 0xFC must give 252, not 0xFFFFFFFC.
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

// The caller must make sure that four bytes exist from AT on.
void PutU32At(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string U32(uint32_t v) {
  std::string s(4, '\0');
  PutU32At(s, 0, v);
  return s;
}

// Text of WIDTH bytes or more is cut and gets no terminating zero.
std::string Field(const std::string& text, size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, '\0');
  return s;
}

}  // namespace grailtest
