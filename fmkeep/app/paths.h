#pragma once
// The path table: the program directory and the three files beside the program, as DOS paths
// (as the program thinks of them) and as host paths (as TProgramState holds them).

#include <optional>
#include <string>
#include <string_view>

#include "fmkeep/model/program_state.h"

namespace fmkeep {

struct TPathTable {
  // DOS paths. ProgramDir has no trailing backslash: a program in a root directory gives the
  // drive alone ("C:"), and IniPath is then "C:\FMKEEP.INI". Paths are never cut: a cut path
  // would name another file.
  std::string ProgramDir;
  std::string IniPath;
  std::string HelpPath;
  std::string ConfigPath;
};

// The table for a program file named MODULE_DOS_PATH ("C:\ZEL\FMKEEP.EXE"). Empty when the
// name has no backslash.
[[nodiscard]] std::optional<TPathTable> MakePathTable(std::string_view module_dos_path);

// The table of the running program (platform::GetModuleFileName). Empty when no drive holds it.
[[nodiscard]] std::optional<TPathTable> ProgramPathTable();

// Where FMKEEP.INI and FMKEEP.CFG go when the program directory is not the user's: the
// platform home's C:\ZEL, where a copy put there by the installer keeps them too.
inline constexpr char kUserSettingsDir[] = "C:\\ZEL";

// A program installed for the whole system (by a package, into a directory the user cannot
// write) must not keep its settings beside itself. When TABLE's program directory
//   - cannot be written by this user (access(W_OK): its permissions, a read-only file
//     system), or
//   - is the bin directory of an installed tree: no FMKEEP.HLP beside the program, but one in
//     the tree's data directory (FMKEEP_INSTALLED_HELP_DIR, relative to the program
//     directory, e.g. ../share/zel-forumkeeper),
// IniPath and ConfigPath move to kUserSettingsDir, which is made when missing. HelpPath moves
// to the tree's FMKEEP.HLP whenever none lies beside the program. A writable directory with
// its own FMKEEP.HLP keeps everything beside the program. A directory that does not exist or
// does not map to the host leaves TABLE as it is (ApplyPathTable reports it).
void PlaceFilesOfInstalledProgram(TPathTable& table);

// Fills ProgramDir, IniPath, HelpPath and ConfigPath of PROGRAM with the host paths of TABLE.
// False (PROGRAM unchanged) when a path does not map to the host.
[[nodiscard]] bool ApplyPathTable(const TPathTable& table, TProgramState& program);

}  // namespace fmkeep
