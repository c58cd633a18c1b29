#pragma once
// The unattended fallback for programs started without a display (cron, ssh).
//
// Qt aborts when it finds no display, so programs call EnsureDisplayPlatform() first thing in
// main(), before they build their QApplication. When neither DISPLAY nor WAYLAND_DISPLAY is set
// (or set but empty) and QT_QPA_PLATFORM is not chosen either, it selects the offscreen
// platform and remembers that the program now runs unattended. In that mode message boxes
// print their caption and text to stderr and take their default button, and modal dialogs may
// ask IsHeadlessFallback() to take their defined default instead of waiting for a user.
//
// A process that sets QT_QPA_PLATFORM itself (tests use offscreen) is never in the fallback:
// its boxes and dialogs behave normally.

namespace platform::ui {

// Returns true when it selected the fallback (now or in an earlier call).
bool EnsureDisplayPlatform();

// For a program asked to run without a user (an installer's --silent): selects the offscreen
// platform whatever the display, and the unattended mode with it. Call before the
// QApplication is built.
void EnsureUnattendedPlatform();

// True after EnsureDisplayPlatform() selected the offscreen fallback in this process, or
// EnsureUnattendedPlatform() was called.
bool IsHeadlessFallback();

}  // namespace platform::ui
