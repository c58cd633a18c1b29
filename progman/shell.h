#pragma once
// The shell itself: the groups, the group each conversation last created or showed, and the
// commands of an execute applied to both and to the menu files, all or nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "progman/desktop_entry.h"
#include "progman/groups.h"
#include "progman/menu_files.h"

namespace progman {

class Shell {
 public:
  using Log = std::function<void(const std::string& line)>;

  // GROUPS as loaded from the state file of DIRS; items start in PLATFORM_HOME.
  Shell(MenuDirs dirs, GroupList groups, std::filesystem::path platform_home, Log log);

  // Applies the commands of TEXT (an execute without its terminating zero) for conversation
  // CONV. True when every command was valid and the menu files and the state file were
  // written; otherwise nothing changed (files, state, the conversation's group) and the log
  // says why.
  [[nodiscard]] bool Execute(std::uint32_t conv, std::string_view text);
  void EndConversation(std::uint32_t conv) { current_.erase(conv); }

  // Removes group NAME with its items and files. False (logged) when there is no such group or
  // the files cannot be changed.
  [[nodiscard]] bool RemoveGroup(std::string_view name);

  const GroupList& groups() const { return groups_; }

 private:
  // An item an execute made or replaced, with the host command its check resolved.
  struct NewItem {
    std::string group;  // group id
    std::string item;   // item id
    HostCommand host;
  };
  // The item lines of a group's .menu as last built, so a new item adds its line instead of
  // every item's being escaped again. Valid while items are only appended (ids never change);
  // dropped when an execute is taken back or the group removed.
  struct MenuLines {
    std::size_t items = 0;
    std::string lines;
  };

  [[nodiscard]] bool Commit(GroupList& next, const std::vector<std::string>& touched_groups,
                            const std::vector<NewItem>& new_items,
                            const std::vector<std::filesystem::path>& removed);

  [[nodiscard]] bool WriteState(FileBatch& batch, GroupList& next,
                                const std::vector<std::string>& touched_groups,
                                const std::vector<NewItem>& new_items, bool whole,
                                std::string* error);
  std::string MenuOf(const Group& group);

  MenuDirs dirs_;
  GroupList groups_;
  std::filesystem::path platform_home_;
  Log log_;
  std::map<std::uint32_t, std::string> current_;  // conversation -> group id
  std::map<std::string, MenuLines> menu_lines_;   // group id -> its .menu's item lines
  bool journal_started_ = false;  // this process wrote the state whole and its journal's head
};

}  // namespace progman
