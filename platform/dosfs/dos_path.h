#pragma once
// DOS paths (C:\ZEL\FMKEEP.INI) and host paths, through the drive table.
//
// DOS paths are code page 1252 bytes, as every text of the programs; host paths are UTF-8.
// Backslashes and forward slashes both separate components. Every drive's current directory is
// its root and the current drive is C:, so "\X", "X" and "C:X" all mean C:\X.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The host path of DOS_PATH. Each component that exists on the host is matched without regard
// to case (of several matches the exact one, else the first in byte order); the first
// component that does not exist and all after it keep the case given. "." is dropped, ".."
// goes one component up but never above the drive root.
// Empty for a drive the table does not map, a UNC name (\\host\share), a malformed drive
// prefix, a colon anywhere but after the drive letter, or a NUL byte.
[[nodiscard]] std::optional<std::filesystem::path> ToHostPath(std::string_view dos_path);

// The DOS path of HOST_PATH (made absolute against the working directory and with symbolic
// links resolved as far as it exists), through the drive whose root is its longest leading
// run of whole components: upper-case letter, backslashes, host case of each component kept;
// a drive root gives "X:\". Empty when no drive holds it, or when a component cannot be
// written in code page 1252 or holds a backslash or a colon.
[[nodiscard]] std::optional<std::string> ToDosPath(const std::filesystem::path& host_path);

// Splits DOS_PATH into its drive letter (upper case) and its components after "." and ".."
// are applied. Empty for the malformed paths that ToHostPath refuses.
struct DosPathParts {
  char drive = 0;
  std::vector<std::string> components;
};
[[nodiscard]] std::optional<DosPathParts> SplitDosPath(std::string_view dos_path);

}  // namespace platform
