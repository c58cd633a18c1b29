#include "tools/fmkeep_assets/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/fmkeep_assets/bytes.h"
#include "tools/fmkeep_assets/canvas.h"

namespace assets {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// Frequency of a note given in semitones from A4 (440 Hz), without library powers.
double NoteHz(int semitones_from_a4) {
  constexpr double kSemitone = 1.05946309435929526456;  // 2^(1/12)
  double f = 440.0;
  for (int i = 0; i < semitones_from_a4; ++i) f *= kSemitone;
  for (int i = 0; i > semitones_from_a4; --i) f /= kSemitone;
  return f;
}

// Adds one tone into MIX: START and LENGTH in samples; a short linear attack, then a decay
// that reaches zero at the end (no click); a few harmonics for a bell or plucked colour.
void AddTone(std::vector<double>& mix, unsigned rate, std::size_t start, std::size_t length,
             double hz, double level, const std::vector<double>& harmonics, double attack_s) {
  const std::size_t attack = std::max<std::size_t>(1, static_cast<std::size_t>(attack_s * rate));
  for (std::size_t i = 0; i < length && start + i < mix.size(); ++i) {
    const double t = double(i) / rate;
    const double rest = 1.0 - double(i) / double(length);
    double env = rest * rest;
    if (i < attack) env *= double(i) / double(attack);
    double v = 0;
    for (std::size_t h = 0; h < harmonics.size(); ++h)
      v += harmonics[h] * Sine(kTwoPi * hz * double(h + 1) * t);
    mix[start + i] += level * env * v;
  }
}

std::string Wav(unsigned rate, unsigned bits, const std::string& samples) {
  std::string out;
  out += "RIFF";
  Put32(out, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + samples.size()));
  out += "WAVE";
  out += "fmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, rate);
  Put32(out, rate * bits / 8);
  Put16(out, bits / 8);
  Put16(out, bits);
  out += "data";
  Put32(out, static_cast<std::uint32_t>(samples.size()));
  out += samples;
  return out;
}

int Round(double v) {
  return static_cast<int>(std::floor(v + 0.5));
}

}  // namespace

std::string AlertSound() {
  std::vector<double> mix(kAlertSamples, 0.0);
  const std::vector<double> bell = {1.0, 0.35, 0.12, 0.05};
  // E5, then A5 from 0.15 s on, ringing out to the end.
  AddTone(mix, kAlertRate, 0, 8820, NoteHz(7), 0.42, bell, 0.004);
  AddTone(mix, kAlertRate, 6615, kAlertSamples - 6615, NoteHz(12), 0.42, bell, 0.004);
  std::string samples;
  for (double v : mix)
    Put16(samples, static_cast<std::uint16_t>(std::clamp(Round(v * 32767), -32767, 32767)));
  return Wav(kAlertRate, 16, samples);
}

std::string AboutSound() {
  // Sixteen beats; each note is (semitones from A4, beats).
  struct Note {
    int pitch;
    int beats;
  };
  const Note melody[] = {{-2, 1}, {3, 1},  {7, 1}, {10, 1},      // G4 C5 E5 G5
                         {12, 1}, {10, 1}, {7, 2},               // A5 G5 E5
                         {8, 1},  {7, 1},  {5, 1}, {-2, 1},      // F5 E5 D5 G4
                         {3, 4}};                                // C5
  const Note bass[] = {{-21, 4}, {-24, 4}, {-26, 4}, {-21, 4}};  // C3 A2 G2 C3
  constexpr std::size_t kBeat = kAboutSamples / 16;
  std::vector<double> mix(kAboutSamples, 0.0);
  const std::vector<double> pluck = {1.0, 0.5, 0.25, 0.12, 0.06};
  const std::vector<double> soft = {1.0, 0.2};
  std::size_t at = 0;
  for (const Note& n : melody) {
    const std::size_t len = n.beats * kBeat;
    AddTone(mix, kAboutRate, at, std::min(len + kBeat / 2, kAboutSamples - at), NoteHz(n.pitch),
            0.45, pluck, 0.006);
    at += len;
  }
  at = 0;
  for (const Note& n : bass) {
    const std::size_t len = n.beats * kBeat;
    AddTone(mix, kAboutRate, at, len, NoteHz(n.pitch + 12), 0.25, soft, 0.02);
    at += len;
  }
  std::string samples;
  for (double v : mix)
    Put8(samples, static_cast<unsigned>(std::clamp(128 + Round(v * 100), 1, 255)));
  return Wav(kAboutRate, 8, samples);
}

}  // namespace assets
