#pragma once
// The file name of the running program as a DOS path.

#include <optional>
#include <string>

namespace platform {

// The DOS path of /proc/self/exe through the drive table (with Z: = / there is always one).
// Empty only when no drive holds the program file.
[[nodiscard]] std::optional<std::string> GetModuleFileName();

}  // namespace platform
