#pragma once
// The Forumkeeper's resources (dialogs, menus, icons, logo, sounds, credits) are compiled into
// the program under ":/fmkeep/"; the script is ":/fmkeep/fmkeep.rcs".

#include <QString>

// Makes the compiled-in resources available. The resources live in a static library, so the
// program calls this once, before platform::ui::LoadAppResources("fmkeep"). Safe to call again.
void InitFmkeepResources();

namespace fmkeep {

// The dialog template NAME in the chosen language: every dialog with labels has its German
// twin NAME_DE in the script, as the menus have (1 English, 2 German).
inline QString DialogName(const char* name, bool german) {
  return german ? QString::fromLatin1(name) + QStringLiteral("_DE") : QString::fromLatin1(name);
}

}  // namespace fmkeep
