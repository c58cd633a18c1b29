/*
 * Checks the flags and the WAV image, then either logs the start in the current Recorder or hands
 * the sound to SoundPlayer::Sounds(). Parsing comes before that choice, so a malformed image is
 * refused under a recorder too. StopSound and SoundIsPlaying make the same choice.
 */
#include "platform/ui/sound.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/ui/recorder.h"
#include "platform/ui/sound_player.h"
#include "platform/ui/wav.h"

namespace platform::ui {

namespace {

std::string BytesId(std::string_view wav) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : wav) hash = (hash ^ std::uint8_t(c)) * 16777619u;
  char buf[48];
  std::snprintf(buf, sizeof buf, "bytes:%zu:%08x", wav.size(), hash);
  return buf;
}

}  // namespace

bool PlaySound(std::string_view wav, unsigned flags, std::string_view id) {
  const bool async = flags & SND_ASYNC;
  if ((flags & SND_LOOP) && !async) return false;
  std::optional<WavSound> sound = ParseWav(wav);
  if (!sound) return false;

  if (Recorder* rec = Recorder::Current()) {
    rec->RecordSoundStart(id.empty() ? BytesId(wav) : std::string(id), flags);
    return true;
  }
  SoundPlayer& player = SoundPlayer::Sounds();
  if ((flags & SND_NOSTOP) && player.IsPlaying()) return false;
  // Taken before the sound is moved into the player below.
  const double seconds = sound->Seconds();
  player.Play(std::move(*sound), flags & SND_LOOP, SoundClientName());
  if (!async) {
    // Bounded, so that a sound server that stopped answering cannot hang the caller.
    auto limit = std::chrono::milliseconds(static_cast<long>(seconds * 1000) + 2000);
    // A sound of 1.5 seconds gives a limit of 3500 ms. The result is ignored, so a time-out still
    // returns true.
    player.WaitIdle(limit);
  }
  return true;
}

void StopSound() {
  if (Recorder* rec = Recorder::Current()) {
    rec->RecordSoundStop();
    return;
  }
  SoundPlayer::Sounds().Stop();
}

bool SoundIsPlaying() {
  if (Recorder::Current()) return false;
  return SoundPlayer::Sounds().IsPlaying();
}

}  // namespace platform::ui
