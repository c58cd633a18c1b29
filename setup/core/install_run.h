#pragma once
// The installation run: the free-space check, the directories, and every file of the script
// through the platform's version-aware install (expanding SZDD files). The run reaches the
// user only through the ports it is given, so that the window around it stays out of the
// way.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result/result.h"
#include "setup/core/progman_link.h"
#include "setup/core/setup_paths.h"
#include "setup/core/setup_script.h"

namespace setup {

struct TInstallPorts {
  ReportFn report;                                   // a beep and a message box
  std::function<void()> pump;                        // processes pending window messages
  std::function<void(const std::string&)> bar_text;  // the bar's text (with its dots)
  std::function<void(std::size_t done)> done;        // files handled so far
};

// The free-space check: the free bytes of the destination path's drive (its first character),
// as a signed 32-bit count (-1 for a drive that does not exist), against the script's minimum.
[[nodiscard]] bool HasEnoughSpace(const SetupScript& script);
// The check with its report (stop beep and box) when it fails.
[[nodiscard]] bool CheckFreeSpace(const SetupScript& script, bool german,
                                  const TInstallPorts& ports);

// The directory (DOS path) that ENTRY's destination code names: the destination path for "0",
// the system or Windows directory for "S"/"W" (either case), the full path of the k-th
// subdirectory for a digit k. Empty for any other code or a digit that names no subdirectory.
[[nodiscard]] std::optional<std::string> TargetDirectory(const FileEntry& entry,
                                                         const SetupScript& script,
                                                         const TSetupPaths& paths);

enum class InstallEnd {
  kDone,       // every entry was handled (some may have failed: see failed)
  kFileInUse,  // stopped at a file in use; later entries were not handled
};

struct InstallOutcome {
  InstallEnd end = InstallEnd::kDone;
  std::size_t handled = 0;          // entries handled
  std::vector<std::string> failed;  // destination names of entries not installed
  std::string in_use;               // with kFileInUse: the file's destination name
  // Directories that could not be made, each with why ("C:\APPS: Permission denied").
  std::vector<std::string> unmade;

  [[nodiscard]] bool Complete() const {
    return end == InstallEnd::kDone && failed.empty() && unmade.empty();
  }
};

// Makes DOS_PATH with every missing level above it (C:\APPS\FMKEEP makes C:\APPS first).
// Done when the directory is there afterwards; else the words of the level that failed.
platform::Result<> MakeDirectories(const std::string& dos_path);

// Makes the destination directory and the subdirectories (rewriting each SubDirEntry as its
// full path; those that cannot be made are in `unmade`, and their files then fail), then installs
// every file in order, reporting a file in use and stopping there. Each installed entry's
// InstalledDir names where it went.
InstallOutcome InstallFiles(SetupScript& script, const TSetupPaths& paths, bool german,
                            const TInstallPorts& ports);

}  // namespace setup
