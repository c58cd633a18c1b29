#pragma once
// The program's sounds as complete WAV files (PCM, mono).

#include <string>

namespace assets {

// The confirmation alert: two chime tones, a fourth apart, rising; 16 bit, 44100 Hz, 0.4 s.
std::string AlertSound();

// The about box tune: a short melody on a plucked tone; 8 bit, 11025 Hz, 59,760 samples.
std::string AboutSound();

inline constexpr unsigned kAlertRate = 44100;
inline constexpr unsigned kAlertSamples = 17640;  // 0.4 s
inline constexpr unsigned kAboutRate = 11025;
inline constexpr unsigned kAboutSamples = 59760;

}  // namespace assets
