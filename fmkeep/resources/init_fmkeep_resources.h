#pragma once
// The Forumkeeper's resources (dialogs, menus, icons, logo, sounds, credits) are compiled into
// the program under ":/fmkeep/"; the script is ":/fmkeep/fmkeep.rcs".

// Makes the compiled-in resources available. The resources live in a static library, so the
// program calls this once, before platform::ui::LoadAppResources("fmkeep"). Safe to call again.
void InitFmkeepResources();
