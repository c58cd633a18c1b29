#pragma once
// The 3-D controls library of the old system: needed before version 3.12 (major 3, minor 11
// or less), where the installer would load it by name and bring its own copy if need be. This
// platform reports 3.95, so the library falls away and nothing of it is loaded.

#include "platform/dosfs/windows_version.h"

namespace setup {

// Whether a system of VERSION needs the library: major 3 or less and minor 11 or less.
[[nodiscard]] bool NeedsCtl3d(const platform::WindowsVersion& version);

// The decision for the system we run on.
[[nodiscard]] inline bool NeedsCtl3d() {
  return NeedsCtl3d(platform::GetWindowsVersion());
}

}  // namespace setup
