#pragma once
// Playing a WAV image held in memory, in the manner of the old PlaySound:
//
//   PlaySound(alert_bytes, SND_ASYNC | SND_MEMORY, "ALERT");   // returns at once
//   StopSound();                                              // or the next PlaySound
//
// The bytes are copied, so the caller may free them at once. A malformed or unsupported WAV
// (see wav.h) is refused: false, nothing plays, the sound before it goes on. Without a sound
// server the play is accepted and silent (sound_player.h). Under a ui::Recorder the start and
// the stop are logged and nothing is played.

#include <string_view>

namespace platform::ui {

inline constexpr unsigned SND_SYNC = 0x0000;       // wait until the sound has ended
inline constexpr unsigned SND_ASYNC = 0x0001;      // return at once
inline constexpr unsigned SND_NODEFAULT = 0x0002;  // accepted; a refused sound never beeps
inline constexpr unsigned SND_MEMORY = 0x0004;     // the argument is a WAV image (always so here)
inline constexpr unsigned SND_LOOP = 0x0008;       // repeat until stopped; needs SND_ASYNC
inline constexpr unsigned SND_NOSTOP = 0x0010;     // refuse when a sound is still playing

// id names the sound in the recorder's log (a resource name such as "ALERT"); without one the
// log shows "bytes:<size>:<hash>". Returns false when the sound is refused.
bool PlaySound(std::string_view wav, unsigned flags, std::string_view id = {});

// Stops the sound that PlaySound started, if any.
void StopSound();

// True while a sound started by PlaySound is still playing (always false under a Recorder).
bool SoundIsPlaying();

}  // namespace platform::ui
