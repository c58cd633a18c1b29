#include "fmkeep/app/paths.h"

#include "platform/dosfs/dosfs.h"

namespace fmkeep {

std::optional<TPathTable> MakePathTable(std::string_view module_dos_path) {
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

bool ApplyPathTable(const TPathTable& table, TProgramState& program) {
  // "C:" alone means the current directory of C:, which is its root.
  const std::string dir = table.ProgramDir.size() == 2 && table.ProgramDir[1] == ':'
                              ? table.ProgramDir + "\\"
                              : table.ProgramDir;
  const auto program_dir = platform::ToHostPath(dir);
  const auto ini = platform::ToHostPath(table.IniPath);
  const auto help = platform::ToHostPath(table.HelpPath);
  const auto config = platform::ToHostPath(table.ConfigPath);
  if (!program_dir || !ini || !help || !config) return false;
  program.ProgramDir = program_dir->string();
  program.IniPath = ini->string();
  program.HelpPath = help->string();
  program.ConfigPath = config->string();
  return true;
}

}  // namespace fmkeep
