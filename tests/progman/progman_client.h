#pragma once
// A DDE client of progman, as the installer talks to it: "Groups" in the text format, executes
// as text with their terminating zero.

#include <optional>
#include <string>

#include "platform/dde/dde.h"

namespace progmantest {

class ProgmanClient {
 public:
  ProgmanClient();
  ~ProgmanClient();
  ProgmanClient(const ProgmanClient&) = delete;
  ProgmanClient& operator=(const ProgmanClient&) = delete;

  bool Connect(const std::string& topic = "PROGMAN");
  void Disconnect();
  // The reply to ITEM (default "Groups") in FORMAT, or none for "no data".
  std::optional<std::string> Request(const std::string& item = "Groups",
                                     const char* format = "CF_TEXT");
  // Sends COMMANDS with a terminating zero; true when the server processed them.
  bool Execute(const std::string& commands);
  bool ExecuteRaw(const std::string& bytes);
  bool WaitForDisconnect(int ms);

 private:
  platform::DWORD inst_ = 0;
  platform::HCONV conv_ = 0;
  platform::HSZ service_ = 0, topic_ = 0;
  bool disconnected_ = false;
};

}  // namespace progmantest
