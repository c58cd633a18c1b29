#pragma once
// The platform home: the one directory under which the platform keeps everything of its own
// (drive table, drive C:, the Windows directory, DDE runtime directory, settings).
//
// It is $PLATFORM_HOME when that is set and not empty, else $XDG_DATA_HOME/zel-platform,
// else ~/.local/share/zel-platform. Tests and users who want several independent setups
// point PLATFORM_HOME at a directory of their own.

#include <filesystem>

namespace platform {

// The platform home as an absolute path. Made (with parents) on first use, mode 0700.
// Never fails: when it cannot be made, the path is still returned and later file
// operations report the error.
std::filesystem::path PlatformHome();

// The platform's own settings file, <home>/platform.ini (a profile file).
std::filesystem::path PlatformSettingsFile();

}  // namespace platform
