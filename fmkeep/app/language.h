#pragma once
// The language at start: German when WIN.INI [intl] sLanguage is "DEU" (any case), then
// overridden by FMKEEP.INI [Settings] Language 1 (English) or 2 (German). SetLanguage, which
// applies a choice to the main window and writes it back, is the main window's.

#include <string>

namespace fmkeep {

// WIN.INI's choice alone (sLanguage read into 10 characters at most).
[[nodiscard]] bool SystemWantsGerman();

// The start language: INI_HOST_PATH is TProgramState::IniPath.
[[nodiscard]] bool ChooseGerman(const std::string& ini_host_path);

}  // namespace fmkeep
