// WAV parsing, the generated beeps, and playing without a sound server: accepted, silent,
// over at once, reported once.
#include "platform/ui/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/ui/beep.h"
#include "platform/ui/sound_player.h"
#include "platform/ui/wav.h"

using namespace platform::ui;
using Clock = std::chrono::steady_clock;

namespace {

std::string Le32(std::uint32_t v) {
  // The lowest byte comes first whatever the host's order: 11025 (0x2B11) gives 11 2B 00 00. The
  // braced list builds the string from single characters, so zero bytes are kept.
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
std::string Le16(std::uint16_t v) {
  return {char(v & 0xFF), char(v >> 8)};
}

// Builds a fmt chunk that can be wrong on purpose: an align of 0 or more is stored as given, -1
// computes the right one, and size sets the length of the body.
std::string Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                int align = -1, std::uint32_t size = 16) {
  // 16 bit stereo gives 2 * 16 / 8 = 4 bytes for a frame, and from it 44100 * 4 = 176400 bytes per
  // second in the body below.
  std::uint16_t a = align < 0 ? std::uint16_t(channels * bits / 8) : std::uint16_t(align);
  std::string body =
      Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * a) + Le16(a) + Le16(bits);
  // The fields fill 16 bytes. A size of 18 adds two zero bytes, and 14 cuts off the bits field.
  body.resize(size, '\0');
  return "fmt " + Le32(size) + body;
}
std::string Chunk(const char* id, const std::string& body) {
  std::string c = std::string(id) + Le32(std::uint32_t(body.size())) + body;
  // RIFF chunks start at even offsets, but the size field leaves the pad byte out: "abc" is stored
  // with size 3 and takes 4 bytes.
  if (body.size() & 1) c.push_back('\0');
  return c;
}
std::string Riff(const std::string& chunks) {
  // The size counts what follows it: the 4 bytes of "WAVE" and the chunks, not "RIFF" or the field
  // itself.
  return "RIFF" + Le32(std::uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

TEST(ParseWav, AcceptsPcmOfTheKindsPlayed) {
  struct Case {
    const char* name;
    std::string file;
    unsigned channels, rate, bits;
    std::size_t bytes;
  };
  // The last number is the count of sample bytes expected after parsing: 5 bytes of 16 bit mono
  // hold two whole frames, so 4 remain. Empty data is accepted with 0.
  const Case cases[] = {
      {"8 bit mono", Riff(Fmt(1, 1, 11025, 8) + Chunk("data", std::string(59, '\x80'))), 1, 11025,
       8, 59},
      {"16 bit stereo", Riff(Fmt(1, 2, 44100, 16) + Chunk("data", std::string(400, 'x'))), 2, 44100,
       16, 400},
      {"16 bit mono, partial frame dropped",
       Riff(Fmt(1, 1, 22050, 16) + Chunk("data", std::string(5, 'x'))), 1, 22050, 16, 4},
      {"extension bytes in fmt, odd LIST chunk skipped",
       Riff(Fmt(1, 1, 8000, 8, -1, 18) + Chunk("LIST", "abc") + Chunk("data", "zz")), 1, 8000, 8,
       2},
      {"empty data", Riff(Fmt(1, 1, 8000, 8) + Chunk("data", "")), 1, 8000, 8, 0},
      {"MakeWav", MakeWav(2, 48000, 16, std::string(8, 'q')), 2, 48000, 16, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto wav = ParseWav(c.file, &error);
    ASSERT_TRUE(wav) << error;
    EXPECT_EQ(wav->channels, c.channels);
    EXPECT_EQ(wav->sample_rate, c.rate);
    EXPECT_EQ(wav->bits_per_sample, c.bits);
    EXPECT_EQ(wav->samples.size(), c.bytes);
  }
  // The header's RIFF size is not trusted.
  std::string wrong = MakeWav(1, 8000, 8, "abcd");
  // Offset 4 is the size field right behind "RIFF"; the parser has to go by the real length of the
  // file.
  wrong.replace(4, 4, Le32(0xFFFFFFF0));
  EXPECT_TRUE(ParseWav(wrong));
}

TEST(ParseWav, RefusesMalformedFiles) {
  const std::string data = Chunk("data", "abcd");
  struct Case {
    const char* name;
    std::string file;
  };
  // Built by hand because Chunk writes only true sizes. An offset plus 0xFFFFFFFF wraps around in
  // 32 bits, so this also covers a bounds check that adds the two.
  std::string overrun = Riff(Fmt(1, 1, 8000, 8)) + "data" + Le32(0xFFFFFFFF) + "ab";
  // "no channels" passes an align of 1 because the computed one would be 0, and "block align
  // wrong" stores 2 where 16 bit stereo needs 4.
  const Case cases[] = {
      {"empty", ""},
      {"short", "RIFF"},
      {"not RIFF", "RIFX" + Le32(4) + "WAVE" + Fmt(1, 1, 8000, 8) + data},
      {"not WAVE", "RIFF" + Le32(4) + "AVI " + Fmt(1, 1, 8000, 8) + data},
      {"no chunks", Riff("")},
      {"no fmt", Riff(data)},
      {"no data", Riff(Fmt(1, 1, 8000, 8))},
      {"fmt too short", Riff(Fmt(1, 1, 8000, 8, -1, 14) + data)},
      {"float", Riff(Fmt(3, 1, 8000, 32) + data)},
      {"extensible", Riff(Fmt(0xFFFE, 1, 8000, 16) + data)},
      {"no channels", Riff(Fmt(1, 0, 8000, 8, 1) + data)},
      {"three channels", Riff(Fmt(1, 3, 8000, 8) + data)},
      {"24 bit", Riff(Fmt(1, 1, 8000, 24) + data)},
      {"rate zero", Riff(Fmt(1, 1, 0, 8) + data)},
      {"rate huge", Riff(Fmt(1, 1, 500000, 8) + data)},
      {"block align wrong", Riff(Fmt(1, 2, 8000, 16, 2) + data)},
      {"data overruns file", overrun},
      {"fmt overruns file", Riff("fmt " + Le32(100) + "xx")},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so that the text found afterwards comes from this call.
    std::string error;
    EXPECT_FALSE(ParseWav(c.file, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(ParseWav, EveryTruncationIsHandled) {
  // The data body has an even length and so no pad byte. Even the longest prefix therefore lacks a
  // sample byte and must be refused, whereas with an odd body it would lose only padding.
  const std::string full =
      Riff(Fmt(1, 1, 8000, 16) + Chunk("LIST", "info") + Chunk("data", std::string(64, 'x')));
  for (std::size_t n = 0; n < full.size(); ++n) {
    auto wav = ParseWav(std::string_view(full).substr(0, n));
    EXPECT_FALSE(wav) << "prefix of " << n << " bytes";
  }
  EXPECT_TRUE(ParseWav(full));
}

TEST(Beeps, EachKindIsItsOwnShortTone) {
  const unsigned kinds[] = {MB_SIMPLEBEEP,      MB_OK,          MB_ICONHAND, MB_ICONQUESTION,
                            MB_ICONEXCLAMATION, MB_ICONASTERISK};
  std::vector<std::string> seen;
  for (unsigned kind : kinds) {
    std::string wav = BeepWav(kind);
    auto parsed = ParseWav(wav);
    ASSERT_TRUE(parsed) << kind;
    EXPECT_GE(parsed->Seconds(), 0.05) << kind;
    EXPECT_LE(parsed->Seconds(), 0.4) << kind;
    // Each tone is compared with all the earlier ones, which makes 15 pairs for the six kinds.
    for (const std::string& other : seen) EXPECT_NE(wav, other) << kind;
    seen.push_back(wav);
  }
  EXPECT_EQ(BeepWav(0x50), BeepWav(MB_OK));  // an unknown kind sounds like the default
}

class NoSoundServer : public ::testing::Test {
 protected:
  void SetUp() override { setenv("PULSE_SERVER", "unix:/nonexistent/zel-test-socket", 1); }
  // Longer than the 3 s limits used below, so a play that took its real length would fail the
  // tests.
  const std::string wav_ = MakeWav(1, 11025, 8, std::string(11025 * 5, '\x80'));  // 5 s
};

TEST_F(NoSoundServer, PlayIsAcceptedSilentAndOverAtOnce) {
  const SoundDiagnostics before = GetSoundDiagnostics();
  auto start = Clock::now();
  // True means that the request was accepted, not that anything is heard; the failed connection
  // shows only in the diagnostics.
  EXPECT_TRUE(PlaySound(wav_, SND_ASYNC | SND_MEMORY, "ABOUT"));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));  // the caller never waits
  EXPECT_TRUE(SoundPlayer::Sounds().WaitIdle(std::chrono::seconds(3)));
  EXPECT_FALSE(SoundIsPlaying());

  EXPECT_TRUE(PlaySound(wav_, SND_ASYNC | SND_MEMORY | SND_LOOP, "ALERT"));
  // A loop would never end by itself, so waiting before StopSound shows that the failed connection
  // ends it.
  EXPECT_TRUE(SoundPlayer::Sounds().WaitIdle(std::chrono::seconds(3)));
  StopSound();

  SoundDiagnostics after = GetSoundDiagnostics();
  // One failed connection for each of the two plays. The count of reports is compared as it
  // stands, which holds because each test case has its own process.
  EXPECT_EQ(after.connect_failures - before.connect_failures, 2);
  EXPECT_EQ(after.reports, 1);  // reported once for the whole process
  EXPECT_EQ(after.streams_opened, before.streams_opened);
}

TEST_F(NoSoundServer, SyncPlayAndBeepsReturnPromptly) {
  auto start = Clock::now();
  // A synchronous play waits for its end, so without a server it must give up early instead of
  // sitting out the 5 s.
  EXPECT_TRUE(PlaySound(wav_, SND_SYNC | SND_MEMORY));
  MessageBeep(MB_ICONEXCLAMATION);
  MessageBeep(MB_SIMPLEBEEP);
  // Beeps have a player of their own, so this is the one to wait for; the 3 s below cover the play
  // and both beeps together.
  EXPECT_TRUE(SoundPlayer::Beeps().WaitIdle(std::chrono::seconds(3)));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

TEST_F(NoSoundServer, RefusedRequests) {
  EXPECT_FALSE(PlaySound("not a wav", SND_ASYNC | SND_MEMORY));
  EXPECT_FALSE(PlaySound(wav_, SND_SYNC | SND_MEMORY | SND_LOOP));  // a loop needs async
}

TEST(SoundPlayer, StopEndsPlayWhateverTheServer) {
  // Whether a sound server runs here or not, Stop and a new Play end the old sound promptly.
  SoundPlayer player("test");
  // Ten seconds, looped, so the player cannot become idle within 3 s by playing to the end. The
  // second Play also has to replace a sound that may still be starting.
  auto wav = ParseWav(MakeWav(1, 8000, 8, std::string(8000 * 10, '\x80')));
  ASSERT_TRUE(wav);
  player.Play(*wav, true, "zel-test");
  player.Play(*wav, true, "zel-test");
  player.Stop();
  EXPECT_TRUE(player.WaitIdle(std::chrono::seconds(3)));
  EXPECT_FALSE(player.IsPlaying());
}

}  // namespace
