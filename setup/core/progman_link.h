#pragma once
// The link to Program Manager over DDE (service and topic PROGMAN): at start-up an
// asynchronous request for its group names, after the copy the commands that create and show
// the group and add one item per marked file. When Program Manager is not there the installer
// says so once and goes on without it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dde/dde.h"
#include "setup/core/setup_script.h"

namespace setup {

// A report to the user: a beep of kind BEEP, then a message box with FLAGS.
using TReportFn = std::function<void(unsigned beep, const std::string& text, unsigned flags)>;

// The most bytes of a group reply that are looked at.
inline constexpr std::size_t kMaxGroupReply = 1000000;

// The group names of a "Groups" reply: each line up to CR LF, stopping at the first empty line
// (or the terminating zero); a last name without its CR LF is taken too. Names are cut to 255
// characters.
std::vector<std::string> ParseGroupList(std::string_view reply);

// The command texts, each ending in CR LF. An argument holding a comma, a parenthesis or a
// bracket is put in double quotes, so that the command still parses (a double quote inside
// one is dropped: the command language has no way to write it).
std::string CreateGroupCommand(const std::string& group);
std::string ShowGroupCommand(const std::string& group);
// COMMAND_LINE is the item's program: its directory + "\" + its name.
std::string AddItemCommand(const std::string& command_line, const std::string& title);

class TProgmanLink {
 public:
  TProgmanLink(TReportFn report, bool german);
  ~TProgmanLink();
  TProgmanLink(const TProgmanLink&) = delete;
  TProgmanLink& operator=(const TProgmanLink&) = delete;

  // Registers with DDE, connects to PROGMAN/PROGMAN and asks for "Groups" without waiting.
  // A failure is reported and leaves the link down; false then.
  [[nodiscard]] bool Open();
  [[nodiscard]] bool LinkUp() const { return conv_ != 0; }
  // Whether the reply to "Groups" has come (with or without names).
  [[nodiscard]] bool GroupsArrived() const { return arrived_; }
  const std::vector<std::string>& Groups() const { return groups_; }

  // Create group, show group, then for each marked file (after PUMP) an item whose command
  // line is TARGET_DIR(entry) + "\" + its name and whose title is its description; an entry
  // without a target directory gets no item. Nothing is sent when the link is down. Returns
  // the number of commands Program Manager took (a refused or timed-out one is not counted).
  int SendGroupCommands(
      const std::string& group, const std::vector<FileEntry>& files,
      const std::function<std::optional<std::string>(const FileEntry&)>& target_dir,
      const std::function<void()>& pump = {});

  // Disconnects and unregisters; safe to call twice.
  void Close();

 private:
  static platform::HDDEDATA CallBack(platform::UINT type, platform::UINT fmt, platform::HCONV conv,
                                     platform::HSZ hsz1, platform::HSZ hsz2,
                                     platform::HDDEDATA data, platform::DWORD data1,
                                     platform::DWORD data2);
  platform::HDDEDATA OnCallBack(platform::UINT type, platform::HCONV conv, platform::HDDEDATA data);
  void TakeGroupData(platform::HDDEDATA data);
  [[nodiscard]] bool Execute(const std::string& command);
  void Report(unsigned beep, const std::string& text, unsigned flags);

  TReportFn report_;
  bool german_;
  platform::DWORD inst_ = 0;
  platform::HSZ service_ = 0, topic_ = 0, item_ = 0;
  platform::HCONV conv_ = 0;
  bool arrived_ = false;
  std::vector<std::string> groups_;
};

}  // namespace setup
