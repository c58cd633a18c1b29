#pragma once
// Unique temporary file names, as GetTempFileName made them.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The temporary directory, C:\TEMP, made when missing; its DOS path without a trailing
// backslash, or empty when C: is unmapped or the directory cannot be made.
[[nodiscard]] std::optional<std::string> GetTempDirectory();

// A name "C:\TEMP\~" + the first three characters of PREFIX + the unique number as four
// upper-case hex digits + ".TMP".
// UNIQUE 0: a number is chosen such that the file did not exist, and the file is created
// (empty) so that the name stays reserved; the caller deletes it.
// UNIQUE non-zero: that number (its low 16 bits) is used and nothing is created.
// Empty when the temporary directory is not available, the prefix holds a path separator,
// ':' or a NUL, or every number is taken.
[[nodiscard]] std::optional<std::string> GetTempFileName(std::string_view prefix,
                                                         unsigned unique = 0);

}  // namespace platform
