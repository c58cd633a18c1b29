#pragma once
// FMKEEP.HLP, by full path (HelpPath: the main window's Help menu, the preferences and
// marker dialogs) or by the bare name "FMKEEP.HLP" (the remapping dialog), which is looked for
// in the program directory, then in the Windows directory.

#include <cstdint>

#include "fmkeep/model/program_state.h"

class QWidget;

namespace fmkeep {

inline constexpr char kHelpFileName[] = "FMKEEP.HLP";

// Sets the directories searched for the bare name: PROGRAM.ProgramDir, the directory of
// PROGRAM.HelpPath when it is another (an installed program's), then the host path of the
// Windows directory. Call once the paths are fixed.
void SetUpHelpSearch(const TProgramState& program);

// COMMAND and DATA as platform::ui::WinHelp takes them (HELP_CONTENTS, HELP_CONTEXT, ...);
// HELP_PARTIALKEY opens the keyword search with an empty key.
[[nodiscard]] bool ShowHelp(QWidget* owner, const TProgramState& program, unsigned command,
                            std::uint32_t data = 0);
[[nodiscard]] bool ShowHelpByName(QWidget* owner, unsigned command, std::uint32_t data = 0);

}  // namespace fmkeep
