#pragma once
// The installer's resources (dialogs, icons) are compiled into the program under ":/setup/";
// the script is ":/setup/setup.rcs".

// Makes the compiled-in resources available; call once before
// platform::ui::LoadAppResources("setup"). Safe to call again.
void InitSetupResources();
