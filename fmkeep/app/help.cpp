/*
 * Builds the directory list in which a bare help file name is searched, and opens help either by
 * the full path or by that name.
 */
#include "fmkeep/app/help.h"

#include "platform/dosfs/dosfs.h"
#include "platform/ui/help_viewer.h"

namespace fmkeep {

void SetUpHelpSearch(const TProgramState& program) {
  std::vector<std::filesystem::path> dirs;
  if (!program.ProgramDir.empty()) dirs.emplace_back(program.ProgramDir);
  // An installed program's help file lies in the tree's data directory.
  if (!program.HelpPath.empty()) {
    const std::filesystem::path help_dir = std::filesystem::path(program.HelpPath).parent_path();
    // With the program in /usr/bin and the help file in /usr/share/fmkeep, both are searched, in
    // that order; equal paths are listed once.
    if (help_dir != std::filesystem::path(program.ProgramDir)) dirs.push_back(help_dir);
  }
  if (const auto windows = platform::GetWindowsDirectory()) {
    if (const auto host = platform::ToHostPath(*windows)) dirs.push_back(*host);
  }
  platform::ui::SetHelpSearchPath(std::move(dirs));
}

bool ShowHelp(QWidget* owner, const TProgramState& program, unsigned command, std::uint32_t data) {
  // The keyword search opens with an empty key.
  if (command == platform::ui::HELP_PARTIALKEY || command == platform::ui::HELP_KEY) {
    // DATA is not used for these two commands, since WinHelp takes a text as the key here and not
    // a number.
    return platform::ui::WinHelp(owner, program.HelpPath, command, std::string_view());
  }
  return platform::ui::WinHelp(owner, program.HelpPath, command, data);
}

bool ShowHelpByName(QWidget* owner, unsigned command, std::uint32_t data) {
  return platform::ui::WinHelp(owner, kHelpFileName, command, data);
}

}  // namespace fmkeep
