#pragma once
// Where the menu files and the state file live, and writing them as one batch that is undone
// when any part of it fails.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "progman/groups.h"

namespace progman {

struct MenuDirs {
  std::filesystem::path applications;  // $XDG_DATA_HOME/applications
  std::filesystem::path directories;   // $XDG_DATA_HOME/desktop-directories
  std::filesystem::path menus;         // $XDG_CONFIG_HOME/menus/applications-merged
  std::filesystem::path state;         // $XDG_DATA_HOME/zel-progman
};

// From $XDG_DATA_HOME and $XDG_CONFIG_HOME (an unset, empty or relative one counts as unset:
// ~/.local/share and ~/.config).
MenuDirs MenuDirsFromEnvironment();

std::filesystem::path StateFile(const MenuDirs& dirs);  // <state>/groups.json
std::filesystem::path StateLog(const MenuDirs& dirs);   // <state>/groups.log, its journal
std::filesystem::path LockFile(const MenuDirs& dirs);   // <state>/lock

// Takes the lock that one progman at a time holds on DIRS; -1 when another holds it (or it
// cannot be made), else the descriptor that keeps it (released when closed).
int TakeLock(const MenuDirs& dirs, std::string* error);

// The groups of the state file and its journal: an empty list when there is none yet, nothing
// (with a reason) when either cannot be read or is damaged.
[[nodiscard]] std::optional<GroupList> LoadState(const MenuDirs& dirs, std::string* error);

// Files written or removed together. Each write replaces its file atomically; Rollback puts
// back every file touched so far as it was before. A symbolic link at one of the paths is
// replaced (or removed) itself, never followed: nothing outside the menu directories changes.
// Any other kind of file there (a directory, a FIFO) is refused.
class FileBatch {
 public:
  ~FileBatch() = default;
  [[nodiscard]] bool Write(const std::filesystem::path& file, const std::string& bytes,
                           std::string* error);
  [[nodiscard]] bool Remove(const std::filesystem::path& file, std::string* error);
  // Adds BYTES to the end of FILE (made when missing) and syncs it; Rollback cuts it back.
  [[nodiscard]] bool Append(const std::filesystem::path& file, const std::string& bytes,
                            std::string* error);
  void Rollback();

 private:
  struct Before {
    std::filesystem::path file;
    bool existed = false;
    std::string bytes;
    std::string link;              // the target, when a symbolic link stood there
    long long appended_from = -1;  // an Append: the size to cut back to (0: remove)
  };
  [[nodiscard]] bool Remember(const std::filesystem::path& file, std::string* error);
  std::vector<Before> touched_;
  std::set<std::string> seen_;  // the files of touched_: a batch of thousands stays linear
};

}  // namespace progman
