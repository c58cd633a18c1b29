/*
 * Turns WAV bytes held in memory into a checked sound description, and builds such bytes from raw
 * samples. Parsing checks the 12-byte header, then walks the chunks in file order and returns at
 * the first data chunk that follows an accepted format chunk. Numbers are read and written byte by
 * byte, low byte first, so the machine's own byte order and alignment do not matter. Each refusal
 * leaves through one helper that records the reason.
 */
#include "platform/ui/wav.h"

namespace platform::ui {

namespace {

// The view's index operator checks nothing, so the caller must know that four bytes exist at this
// offset. Each byte goes through an unsigned 8-bit type first, because a signed char of 0xFF would
// otherwise spread ones over the upper bits.
std::uint32_t Le32(std::string_view b, std::size_t at) {
  auto u = [&](std::size_t i) { return std::uint32_t(std::uint8_t(b[at + i])); };
  return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

std::uint16_t Le16(std::string_view b, std::size_t at) {
  return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

std::optional<WavSound> Refuse(std::string* error, const char* why) {
  if (error) *error = why;
  return std::nullopt;
}

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

void Put16(std::string& out, std::uint16_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char(v >> 8));
}

}  // namespace

std::optional<WavSound> ParseWav(std::string_view bytes, std::string* error) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
    return Refuse(error, "not a RIFF/WAVE file");

  WavSound sound;
  bool have_fmt = false;
  std::size_t pos = 12;
  // Fewer than 8 bytes left cannot hold a chunk header; such a tail ends the walk without an error
  // of its own.
  while (pos + 8 <= bytes.size()) {
    std::string_view id = bytes.substr(pos, 4);
    std::uint64_t size = Le32(bytes, pos + 4);
    std::size_t body = pos + 8;
    // The loop condition keeps body within the view, so this subtraction cannot wrap.
    if (size > bytes.size() - body) return Refuse(error, "chunk runs past the end of the file");

    if (id == "fmt ") {
      if (size < 16) return Refuse(error, "format chunk too short");
      std::uint16_t tag = Le16(bytes, body);
      sound.channels = Le16(bytes, body + 2);
      sound.sample_rate = Le32(bytes, body + 4);
      std::uint16_t block_align = Le16(bytes, body + 12);
      sound.bits_per_sample = Le16(bytes, body + 14);
      if (tag != 1) return Refuse(error, "not PCM");
      if (sound.channels != 1 && sound.channels != 2)
        return Refuse(error, "only mono and stereo are played");
      if (sound.bits_per_sample != 8 && sound.bits_per_sample != 16)
        return Refuse(error, "only 8 and 16 bit samples are played");
      if (sound.sample_rate < 1000 || sound.sample_rate > 192000)
        return Refuse(error, "sample rate out of range");
      // Channels and sample width have passed their checks, so a frame is 1, 2 or 4 bytes and the
      // remainder taken in the data branch never divides by zero.
      if (block_align != sound.FrameBytes()) return Refuse(error, "block size does not match");
      have_fmt = true;
    } else if (id == "data") {
      if (!have_fmt) return Refuse(error, "data before format");
      // With 4-byte frames, a size of 10 keeps 8 bytes.
      std::size_t usable = std::size_t(size) - std::size_t(size) % sound.FrameBytes();
      sound.samples.assign(bytes.begin() + body, bytes.begin() + body + usable);
      return sound;
    }
    // Chunks are padded to an even size.
    pos = body + std::size_t(size) + (size & 1);
  }
  return Refuse(error, have_fmt ? "no data chunk" : "no format chunk");
}

std::string MakeWav(unsigned channels, unsigned sample_rate, unsigned bits_per_sample,
                    std::string_view samples) {
  std::string out = "RIFF";
  std::uint32_t data = std::uint32_t(samples.size());
  // This size counts what follows the first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36. Five sample bytes give 42, the pad byte included, while the data
  // chunk's own size stays 5.
  Put32(out, 36 + data + (data & 1));
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, std::uint16_t(channels));
  Put32(out, sample_rate);
  std::uint16_t align = std::uint16_t(channels * bits_per_sample / 8);
  Put32(out, sample_rate * align);
  Put16(out, align);
  Put16(out, std::uint16_t(bits_per_sample));
  out += "data";
  Put32(out, data);
  out.append(samples);
  if (data & 1) out.push_back('\0');
  return out;
}

}  // namespace platform::ui
