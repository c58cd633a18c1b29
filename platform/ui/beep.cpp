#include "platform/ui/beep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/ui/recorder.h"
#include "platform/ui/sound_player.h"
#include "platform/ui/wav.h"

namespace platform::ui {

namespace {

constexpr unsigned kRate = 22050;

struct Note {
  double hz;  // 0 = silence
  int ms;
};

void Append(std::string& pcm, Note note) {
  const int frames = int(kRate * note.ms / 1000);
  const int ramp = int(kRate * 5 / 1000);  // 5 ms in and out against clicks
  const double pi = std::acos(-1.0);
  for (int i = 0; i < frames; ++i) {
    double env = std::min({1.0, double(i) / ramp, double(frames - 1 - i) / ramp});
    double v = note.hz > 0 ? 0.3 * env * std::sin(2 * pi * note.hz * i / kRate) : 0.0;
    auto s = std::int16_t(std::lround(v * 32767));
    pcm.push_back(char(s & 0xFF));
    pcm.push_back(char((s >> 8) & 0xFF));
  }
}

}  // namespace

std::string BeepWav(unsigned kind) {
  std::vector<Note> notes;
  switch (kind) {
    case MB_SIMPLEBEEP:
      notes = {{750, 80}};
      break;
    case MB_ICONHAND:  // low and falling: something failed
      notes = {{440, 90}, {0, 30}, {330, 180}};
      break;
    case MB_ICONQUESTION:  // rising: a question
      notes = {{660, 90}, {880, 120}};
      break;
    case MB_ICONEXCLAMATION:  // two sharp taps: attention
      notes = {{990, 70}, {0, 40}, {990, 70}};
      break;
    case MB_ICONASTERISK:  // a light chime: for information
      notes = {{1320, 60}, {1760, 120}};
      break;
    default:
      notes = {{600, 120}};
      break;
  }
  std::string pcm;
  for (Note n : notes) Append(pcm, n);
  return MakeWav(1, kRate, 16, pcm);
}

void MessageBeep(unsigned kind) {
  if (Recorder* rec = Recorder::Current()) {
    rec->RecordBeep(kind);
    return;
  }
  if (auto sound = ParseWav(BeepWav(kind)))
    SoundPlayer::Beeps().Play(std::move(*sound), false, SoundClientName());
}

}  // namespace platform::ui
