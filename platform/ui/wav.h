#pragma once
// RIFF/WAVE parsing for the sound player: uncompressed PCM, 8 bit (unsigned) or 16 bit
// (signed, little-endian), one or two channels, any rate from 1 000 to 192 000 Hz.
//
// The parser never reads outside the bytes it is given. A file is refused (nullopt, and a
// reason in *error) when it is not RIFF/WAVE, has no "fmt " or no "data" chunk, when a chunk
// runs past the end, or when the format is not one of the above. The RIFF size in the header
// is not trusted (writers often leave it wrong); chunk sizes are. A trailing partial frame in
// "data" is dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct WavSound {
  unsigned channels = 0;              // 1 or 2
  unsigned sample_rate = 0;           // frames per second
  unsigned bits_per_sample = 0;       // 8 or 16
  std::vector<std::uint8_t> samples;  // interleaved frames, as in the file

  unsigned FrameBytes() const { return channels * (bits_per_sample / 8); }
  std::size_t Frames() const { return FrameBytes() ? samples.size() / FrameBytes() : 0; }
  double Seconds() const { return sample_rate ? double(Frames()) / sample_rate : 0.0; }
};

[[nodiscard]] std::optional<WavSound> ParseWav(std::string_view bytes,
                                               std::string* error = nullptr);

// A complete WAV file around PCM samples (for generated sounds and tests).
std::string MakeWav(unsigned channels, unsigned sample_rate, unsigned bits_per_sample,
                    std::string_view samples);

}  // namespace platform::ui
