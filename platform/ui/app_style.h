#pragma once
// The look of the old programs under Qt: the "Windows" style with the grey 3-D palette of
// dialogs of that era, and the dialog font as the program's default font.

namespace platform::ui {

// Call once after the QApplication exists and before the first window is made.
// Safe to call again (tests do).
void ApplyAppStyle();

}  // namespace platform::ui
