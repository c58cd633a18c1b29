// The two sounds: RIFF WAVE files of PCM in exactly the formats the dialogs were made for.
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdlib>
#include <string>

#include "platform/ui/wav.h"
#include "tests/fmkeep/resources/fmkeep_module.h"

namespace fmkeeptest {
namespace {

unsigned U16(const QByteArray& b, qsizetype at) {
  return unsigned(quint8(b[at])) | unsigned(quint8(b[at + 1])) << 8;
}
quint32 U32(const QByteArray& b, qsizetype at) {
  return U16(b, at) | quint32(U16(b, at + 2)) << 16;
}

struct Chunks {
  QByteArray fmt;
  QByteArray data;
};

// Walks the chunks of a RIFF WAVE file; fails the test when the structure is broken.
Chunks ReadChunks(const QByteArray& wav) {
  Chunks c;
  EXPECT_GE(wav.size(), 12);
  if (wav.size() < 12) return c;
  EXPECT_EQ(wav.left(4), "RIFF");
  EXPECT_EQ(wav.mid(8, 4), "WAVE");
  EXPECT_EQ(U32(wav, 4), quint32(wav.size() - 8));
  qsizetype at = 12;
  while (at + 8 <= wav.size()) {
    const QByteArray id = wav.mid(at, 4);
    const quint32 size = U32(wav, at + 4);
    EXPECT_LE(at + 8 + qsizetype(size), wav.size()) << id.toStdString() << " runs past the end";
    if (id == "fmt ") c.fmt = wav.mid(at + 8, size);
    if (id == "data") c.data = wav.mid(at + 8, size);
    at += 8 + size + (size & 1);
  }
  EXPECT_EQ(at, wav.size());
  return c;
}

struct SoundCase {
  const char* name;
  unsigned bits;
  unsigned rate;
  qsizetype data_bytes;  // exact, or 0
  double min_s, max_s;   // duration
};

TEST(Sounds, HaveTheirFormatsAndLengths) {
  const SoundCase cases[] = {
      {"ALERT", 16, 44100, 0, 0.35, 0.45},
      {"ABOUT", 8, 11025, 59760, 5.4, 5.45},
  };
  for (const SoundCase& s : cases) {
    SCOPED_TRACE(s.name);
    const auto wav = FmkeepResources().LoadData("WAV", s.name);
    ASSERT_TRUE(wav);
    const Chunks c = ReadChunks(*wav);
    ASSERT_EQ(c.fmt.size(), 16);
    EXPECT_EQ(U16(c.fmt, 0), 1u);  // PCM
    EXPECT_EQ(U16(c.fmt, 2), 1u);  // mono
    EXPECT_EQ(U32(c.fmt, 4), s.rate);
    EXPECT_EQ(U32(c.fmt, 8), s.rate * s.bits / 8);  // bytes per second
    EXPECT_EQ(U16(c.fmt, 12), s.bits / 8);          // block align
    EXPECT_EQ(U16(c.fmt, 14), s.bits);
    if (s.data_bytes) {
      EXPECT_EQ(c.data.size(), s.data_bytes);
    }
    const double seconds = double(c.data.size()) / (s.rate * s.bits / 8);
    EXPECT_GE(seconds, s.min_s);
    EXPECT_LE(seconds, s.max_s);

    // The player of the platform takes it as it is.
    std::string error;
    const auto parsed = platform::ui::ParseWav(
        std::string_view(wav->constData(), std::size_t(wav->size())), &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->sample_rate, s.rate);
  }
}

TEST(Sounds, AreAudibleWithoutClippingAndEndInSilence) {
  // Centre and full scale of each sample format; a sound that stops away from the centre
  // ends in a click.
  for (const char* name : {"ALERT", "ABOUT"}) {
    SCOPED_TRACE(name);
    const auto wav = FmkeepResources().LoadData("WAV", name);
    ASSERT_TRUE(wav);
    const Chunks c = ReadChunks(*wav);
    ASSERT_EQ(c.fmt.size(), 16);
    const bool wide = U16(c.fmt, 14) == 16;
    const int full = wide ? 32767 : 127;
    auto sample = [&](qsizetype i) {
      return wide ? int(static_cast<qint16>(U16(c.data, 2 * i))) : int(quint8(c.data[i])) - 128;
    };
    const qsizetype n = c.data.size() / (wide ? 2 : 1);
    ASSERT_GT(n, 0);
    int peak = 0;
    for (qsizetype i = 0; i < n; ++i) peak = std::max(peak, std::abs(sample(i)));
    EXPECT_GT(peak, full / 4);
    EXPECT_LT(peak, full);
    EXPECT_LE(std::abs(sample(0)), full / 50);
    EXPECT_LE(std::abs(sample(n - 1)), full / 50);
  }
}

}  // namespace
}  // namespace fmkeeptest
