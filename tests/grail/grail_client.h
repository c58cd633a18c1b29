#pragma once
// A DDE client for grail tests: one platform/dde instance with one conversation, the way
// fmkeep talks to grail (format "Grail", executes as CF_TEXT with the terminating zero).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dde/dde.h"

namespace grailtest {

class GrailClient {
 public:
  GrailClient();
  ~GrailClient();
  GrailClient(const GrailClient&) = delete;
  GrailClient& operator=(const GrailClient&) = delete;

  // Local GRAIL/GRAIL, or with HOST the share GRAIL$ of \\HOST\NDDE$.
  bool Connect(const std::string& host = {});
  bool Connected() const { return conv_ != 0; }
  void Disconnect();

  // The reply, or none for "no data".
  std::optional<std::string> Request(const std::string& item, const char* format = "Grail");
  // Asks for ITEMS at once (DdeRequestAhead); Request then takes their replies in turn.
  // Returns how many were sent.
  std::size_t RequestAhead(const std::vector<std::string>& items, const char* format = "Grail");
  void DropAhead();
  bool Poke(const std::string& item, const std::string& data, const char* format = "Grail");
  // Sends COMMAND with its terminating zero.
  bool Execute(const std::string& command);
  bool ExecuteRaw(const std::string& bytes);

  // Pumps the event loop until the server ends the conversation (true) or MS pass.
  bool WaitForDisconnect(int ms);
  bool GotDisconnect() const { return disconnected_; }

 private:
  platform::DWORD inst_ = 0;
  platform::HCONV conv_ = 0;
  platform::HSZ service_ = 0, topic_ = 0;
  bool disconnected_ = false;
};

// Little-endian helpers for reading and writing records.
uint32_t U32At(const std::string& bytes, size_t at);
void PutU32At(std::string& bytes, size_t at, uint32_t value);
std::string U32(uint32_t value);
// TEXT zero-filled to a field of WIDTH bytes.
std::string Field(const std::string& text, size_t width);

}  // namespace grailtest
