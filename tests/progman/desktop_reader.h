#pragma once
// Reading the files progman writes the way a desktop reads them, written from the XDG formats
// (not from progman's writer): key values unescaped, Exec split into its arguments, and
// desktop-file-validate run on a file.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace progmantest {

// The keys of the [Desktop Entry] group with their values unescaped (\s \n \t \r \\); nothing
// when the file is not a well-formed single-group desktop entry (a line that is neither a
// comment, a group header nor key=value; a key twice; an unknown escape).
std::optional<std::map<std::string, std::string>> ReadDesktopEntry(
    const std::filesystem::path& file);

// The arguments of an (unescaped) Exec value: quoted arguments with \" \` \$ \\ undone, %% a
// literal %, any other field code or a quoting error gives nothing.
std::optional<std::vector<std::string>> SplitExec(const std::string& exec);

struct Validation {
  int status = -1;
  std::string output;
};
// desktop-file-validate FILE.
Validation ValidateDesktopFile(const std::filesystem::path& file);

}  // namespace progmantest
