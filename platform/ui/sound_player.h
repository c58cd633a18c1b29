#pragma once
// The PCM player under PlaySound and MessageBeep: one worker thread per channel writes the
// samples to the sound server through PulseAudio's simple API (PipeWire serves it too).
//
// Nothing here blocks the caller: Play and Stop hand their request to the worker and return.
// A new Play ends the sound before it. When no sound server can be reached the play ends at
// once, silently; the first such failure in the process is reported once on stderr. Stopping
// takes effect within a fraction of a second (the server buffers about 150 ms).

#include <chrono>
#include <memory>
#include <string>

#include "platform/ui/wav.h"

namespace platform::ui {

class SoundPlayer {
 public:
  explicit SoundPlayer(std::string stream_name);
  // Asks the worker to end; waits briefly and leaves it to finish alone when it is stuck
  // connecting to an unresponsive server.
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // Plays the sound (again and again with loop) until it ends, Stop, or the next Play.
  // app_name names the client to the sound server.
  void Play(WavSound sound, bool loop, std::string app_name);
  void Stop();
  // True from Play until the sound has ended, been stopped, or failed to start.
  bool IsPlaying() const;
  // Waits until IsPlaying() is false; false on time-out.
  bool WaitIdle(std::chrono::milliseconds timeout) const;

  // The channel of PlaySound and the channel of MessageBeep (separate, so that a beep does not
  // cut a sound short and a sound does not swallow a beep).
  static SoundPlayer& Sounds();
  static SoundPlayer& Beeps();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// Process-wide counts, for diagnostics and tests.
struct SoundDiagnostics {
  int streams_opened = 0;    // connections to a sound server that were made
  int connect_failures = 0;  // plays that found no sound server
  int reports = 0;           // failures reported on stderr (at most one)
};
SoundDiagnostics GetSoundDiagnostics();

// The name a player gives the sound server: the program title.
std::string SoundClientName();

}  // namespace platform::ui
