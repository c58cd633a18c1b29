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
  TReportFn Report;                                 // a beep and a message box
  std::function<void()> Pump;                       // processes pending window messages
  std::function<void(const std::string&)> BarText;  // the bar's text (with its dots)
  std::function<void(std::size_t done)> Done;       // files handled so far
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

enum class TInstallEnd {
  kDone,       // every entry was handled (some may have failed: see Failed)
  kFileInUse,  // stopped at a file in use; later entries were not handled
};

struct TInstallOutcome {
  TInstallEnd End = TInstallEnd::kDone;
  std::size_t Handled = 0;          // entries handled
  std::vector<std::string> Failed;  // destination names of entries not installed
  std::string InUse;                // with kFileInUse: the file's destination name
  // Directories that could not be made, each with why ("C:\APPS: Permission denied").
  std::vector<std::string> Unmade;

  [[nodiscard]] bool Complete() const {
    return End == TInstallEnd::kDone && Failed.empty() && Unmade.empty();
  }
};

// Makes DOS_PATH with every missing level above it (C:\APPS\FMKEEP makes C:\APPS first).
// Done when the directory is there afterwards; else the words of the level that failed.
platform::Result<> MakeDirectories(const std::string& dos_path);

// Makes the destination directory and the subdirectories (rewriting each SubDirEntry as its
// full path; those that cannot be made are in `Unmade`, and their files then fail), then installs
// every file in order, reporting a file in use and stopping there. Each installed entry's
// InstalledDir names where it went.
TInstallOutcome InstallFiles(SetupScript& script, const TSetupPaths& paths, bool german,
                             const TInstallPorts& ports);

}  // namespace setup
