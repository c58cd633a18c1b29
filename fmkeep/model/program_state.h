#pragma once
// The program-wide state: one instance, owned by the application, read and written by the
// model, the runs and the dialogs. Paths are host paths.

#include <cstdint>
#include <string>

namespace fmkeep {

struct TProgramState {
  bool UseGerman = false;
  bool AutoExecute = false;
  bool Preview = false;      // unattended: print the plan of pack and delete instead of running it
  bool PreviewJson = false;  // as JSON
  bool UpdateAlways = false;
  bool PackSubjects = false;
  std::uint16_t Days = 90;
  std::string ProgramDir;
  std::string IniPath;
  std::string HelpPath;
  std::string ConfigPath;
  std::string ScreenDirs;
  std::string BbsDir;
};

}  // namespace fmkeep
