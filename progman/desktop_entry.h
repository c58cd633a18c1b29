#pragma once
// The texts of the menu files: desktop entries (.desktop, .directory) and the merged menu
// (.menu), as the XDG desktop-entry and desktop-menu formats lay them out.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "progman/groups.h"

namespace progman {

// An item's command line on the host: the program's host path and its arguments (UTF-8).
struct HostCommand {
  std::filesystem::path program;
  std::vector<std::string> args;
};

// The DOS command line COMMAND_LINE (1252: an absolute program path X:\..., then arguments
// separated by blanks) on the host, through the drive table. The program path is the longest
// run of words that names an existing file (C:\My Dir\prog.exe /x); when none does, the first
// word, or for a line in quotes ("C:\My Dir\prog.exe") the whole of it. Nothing,
// with a reason, when the path is not absolute, its drive is not mapped, or the host path is
// not clean UTF-8.
[[nodiscard]] std::optional<HostCommand> ResolveCommandLine(std::string_view command_line,
                                                            std::string* error);

// The command line an AddItem argument stands for: a QUOTED argument is one program path,
// kept in quotes when it holds a blank.
std::string CommandLineOf(std::string_view argument, bool quoted);

// The title an item without one gets: the program's file name without its extension.
std::string DefaultTitle(std::string_view command_line);

// A value of type string or localestring (UTF-8): backslash, line breaks and tabs escaped,
// blanks at either end written \s so no reader trims them.
std::string EscapeValue(std::string_view utf8);

// The Exec value that runs ARGV: every argument quoted, '"', '`', '$' and '\' escaped inside
// the quotes, '%' doubled, then escaped as a string value.
std::string ExecValue(const std::vector<std::string>& argv);

// The file contents. PLATFORM_HOME is the platform home the item's program is started in.
std::string DirectoryFile(const Group& group);
std::string DesktopFile(const Item& item, const HostCommand& command,
                        const std::filesystem::path& platform_home);
std::string MenuFile(const Group& group);
// The .menu from its parts: MenuFile(group) is MenuFile(group, the MenuItemLine of every item
// in order), so a caller keeping the lines adds a new item's alone.
std::string MenuFile(const Group& group, std::string_view item_lines);
std::string MenuItemLine(const Group& group, const Item& item);

// File names (no directory) of a group's .directory and .menu and of an item's .desktop.
std::string DirectoryFileName(const Group& group);
std::string MenuFileName(const Group& group);
std::string DesktopFileName(const Group& group, const Item& item);

}  // namespace progman
