#pragma once
// MessageBeep: a short signal before a message box, of the same kind as the box's icon.
//
// Kinds: MB_SIMPLEBEEP (0xFFFFFFFF), MB_OK (0, the default sound), MB_ICONHAND,
// MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK (message_box_flags.h); any other value
// sounds like MB_OK. Each kind is a short generated tone of its own, played on its own channel
// (it does not cut a PlaySound short) and silent when no sound server runs. Returns at once.
// Under a ui::Recorder the beep is logged and not played.

#include <string>

#include "platform/msgbox/message_box_flags.h"

namespace platform::ui {

void MessageBeep(unsigned kind);

// The WAV image MessageBeep plays for a kind.
std::string BeepWav(unsigned kind);

}  // namespace platform::ui
