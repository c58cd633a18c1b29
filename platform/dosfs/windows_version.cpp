/*
 * Reports one fixed version pair and packs it into the old form, 95 * 256 + 3 = 24323.
 */
#include "platform/dosfs/windows_version.h"

namespace platform {

WindowsVersion GetWindowsVersion() {
  return {3, 95};
}

std::uint32_t GetVersion() {
  const WindowsVersion v = GetWindowsVersion();
  return static_cast<std::uint32_t>(v.major & 0xFF) |
         (static_cast<std::uint32_t>(v.minor & 0xFF) << 8);
}

}  // namespace platform
