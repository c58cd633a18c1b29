/*
 * Works out where the program directory and the settings, help and configuration files lie, first
 * as DOS paths in a table, then as host paths in the program state. The table is built from the
 * program's own file name, PlaceFilesOfInstalledProgram may redirect some of its entries, and
 * ApplyPathTable converts it. A redirection must come before ApplyPathTable, which copies the
 * paths as they stand at that moment.
 */
#include "fmkeep/app/paths.h"

#include <unistd.h>

#include <system_error>

#include "fmkeep/app/help.h"
#include "platform/dosfs/dosfs.h"

namespace fmkeep {

std::optional<TPathTable> MakePathTable(std::string_view module_dos_path) {
  // For "C:\FMKEEP.EXE" the last backslash is at index 2, which leaves "C:" as the directory.
  const std::size_t slash = module_dos_path.rfind('\\');
  if (slash == std::string_view::npos) return std::nullopt;
  TPathTable table;
  table.ProgramDir = std::string(module_dos_path.substr(0, slash));
  table.IniPath = table.ProgramDir + "\\FMKEEP.INI";
  table.HelpPath = table.ProgramDir + "\\FMKEEP.HLP";
  table.ConfigPath = table.ProgramDir + "\\FMKEEP.CFG";
  return table;
}

std::optional<TPathTable> ProgramPathTable() {
  const std::optional<std::string> module = platform::GetModuleFileName();
  if (!module) return std::nullopt;
  return MakePathTable(*module);
}

namespace {

namespace fs = std::filesystem;

std::string HostDirOf(const TPathTable& table) {
  const std::string dir = table.ProgramDir.size() == 2 && table.ProgramDir[1] == ':'
                              ? table.ProgramDir + "\\"
                              : table.ProgramDir;
  const auto host = platform::ToHostPath(dir);
  return host ? host->string() : std::string();
}

bool IsFile(const fs::path& path) {
  std::error_code ec;
  // With the error code argument a missing or unreachable path gives false instead of an
  // exception.
  return fs::is_regular_file(path, ec);
}

}  // namespace

void PlaceFilesOfInstalledProgram(TPathTable& table) {
  const std::string dir = HostDirOf(table);
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) return;

  const auto own_help = platform::ToHostPath(table.HelpPath);
  const bool help_beside = own_help && IsFile(*own_help);
  // Normalizing folds the ".." of a relative data directory textually, so the path converted to
  // DOS form below has no detour through the program directory.
  const fs::path tree_help =
      (fs::path(dir) / FMKEEP_INSTALLED_HELP_DIR / kHelpFileName).lexically_normal();
  const bool help_in_tree = IsFile(tree_help);
  if (!help_beside && help_in_tree) {
    if (const auto dos = platform::ToDosPath(tree_help)) table.HelpPath = *dos;
  }

  const bool writable = ::access(dir.c_str(), W_OK) == 0;
  const bool installed_tree = !help_beside && help_in_tree;
  // Both tests are needed: root can usually write to a system's bin directory, and then only the
  // tree layout moves the settings away.
  if (writable && !installed_tree) return;
  table.IniPath = std::string(kUserSettingsDir) + "\\FMKEEP.INI";
  table.ConfigPath = std::string(kUserSettingsDir) + "\\FMKEEP.CFG";
  // A failure here shows when the settings are written, with the writers' own messages.
  if (const auto settings_dir = platform::ToHostPath(kUserSettingsDir)) {
    fs::create_directories(*settings_dir, ec);
  }
}

bool ApplyPathTable(const TPathTable& table, TProgramState& program) {
  // "C:" alone means the current directory of C:, which is its root.
  const std::string dir = table.ProgramDir.size() == 2 && table.ProgramDir[1] == ':'
                              ? table.ProgramDir + "\\"
                              : table.ProgramDir;
  const auto program_dir = platform::ToHostPath(dir);
  const auto ini = platform::ToHostPath(table.IniPath);
  const auto help = platform::ToHostPath(table.HelpPath);
  const auto config = platform::ToHostPath(table.ConfigPath);
  // Nothing is assigned until all four paths have mapped, so a failure cannot leave a mixture of
  // old and new paths.
  if (!program_dir || !ini || !help || !config) return false;
  program.ProgramDir = program_dir->string();
  program.IniPath = ini->string();
  program.HelpPath = help->string();
  program.ConfigPath = config->string();
  return true;
}

}  // namespace fmkeep
