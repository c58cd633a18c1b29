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
std::optional<TPathTable> MakePathTable(std::string_view module_dos_path);

// The table of the running program (platform::GetModuleFileName). Empty when no drive holds it.
std::optional<TPathTable> ProgramPathTable();

// Fills ProgramDir, IniPath, HelpPath and ConfigPath of PROGRAM with the host paths of TABLE.
// False (PROGRAM unchanged) when a path does not map to the host.
bool ApplyPathTable(const TPathTable& table, TProgramState& program);

}  // namespace fmkeep
