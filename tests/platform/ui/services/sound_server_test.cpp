// Playing through a real sound server: a private PulseAudio daemon with a null sink, started
// for each test when the machine has one (skipped otherwise). The null sink consumes samples
// in real time, so the length of a play shows that the samples really went to the server.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>

#include "platform/ui/sound.h"
#include "platform/ui/sound_player.h"
#include "platform/ui/wav.h"

using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

class SoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString exe = QStandardPaths::findExecutable("pulseaudio");
    if (exe.isEmpty()) GTEST_SKIP() << "no pulseaudio on this machine";
    ASSERT_TRUE(dir_.isValid());
    const QString socket = dir_.filePath("native");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir_.path());
    env.insert("XDG_RUNTIME_DIR", dir_.path());
    server_.setProcessEnvironment(env);
    server_.start(exe, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--system=no", "-L", "module-null-sink", "-L",
                        "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
    ASSERT_TRUE(server_.waitForStarted());
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(socket) && t.elapsed() < 10000) QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(socket)) << server_.readAllStandardError().toStdString();
    setenv("PULSE_SERVER", ("unix:" + socket).toUtf8().constData(), 1);
  }
  void TearDown() override {
    if (server_.state() != QProcess::NotRunning) {
      server_.kill();
      server_.waitForFinished();
    }
  }

  static std::string Silence(unsigned channels, unsigned rate, unsigned bits, double seconds) {
    std::size_t bytes = std::size_t(rate * seconds) * channels * (bits / 8);
    return MakeWav(channels, rate, bits, std::string(bytes, bits == 8 ? '\x80' : '\0'));
  }

  QTemporaryDir dir_;
  QProcess server_;
};

TEST_F(SoundServer, SoundPlaysForItsLengthInEachFormat) {
  for (auto [channels, rate, bits] : {std::tuple{1u, 11025u, 8u}, std::tuple{2u, 44100u, 16u}}) {
    const int opened = GetSoundDiagnostics().streams_opened;
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(PlaySound(Silence(channels, rate, bits, 0.6), SND_ASYNC | SND_MEMORY));
    EXPECT_LT(t.elapsed(), 100);  // asynchronous: the caller goes on at once
    ASSERT_TRUE(SoundPlayer::Sounds().WaitIdle(5s));
    EXPECT_GE(t.elapsed(), 450) << channels << "/" << bits;  // the server took its time
    EXPECT_EQ(GetSoundDiagnostics().streams_opened, opened + 1);
  }
  EXPECT_EQ(GetSoundDiagnostics().connect_failures, 0);
}

TEST_F(SoundServer, LoopPlaysUntilStopped) {
  ASSERT_TRUE(PlaySound(Silence(1, 8000, 8, 0.2), SND_ASYNC | SND_MEMORY | SND_LOOP, "ALERT"));
  EXPECT_FALSE(SoundPlayer::Sounds().WaitIdle(1000ms));  // several rounds of a 0.2 s sound
  EXPECT_TRUE(SoundIsPlaying());
  QElapsedTimer t;
  t.start();
  StopSound();
  ASSERT_TRUE(SoundPlayer::Sounds().WaitIdle(2s));
  EXPECT_LT(t.elapsed(), 1000);
}

TEST_F(SoundServer, NewPlayAndNoStop) {
  const std::string longer = Silence(1, 8000, 16, 20.0);
  ASSERT_TRUE(PlaySound(longer, SND_ASYNC | SND_MEMORY));
  QThread::msleep(200);
  EXPECT_FALSE(PlaySound(longer, SND_ASYNC | SND_MEMORY | SND_NOSTOP));  // one is playing
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(PlaySound(Silence(1, 8000, 16, 0.2), SND_ASYNC | SND_MEMORY));  // cuts the 20 s
  // The null sink is slow to start a stream (about two seconds), far below the 20 s.
  ASSERT_TRUE(SoundPlayer::Sounds().WaitIdle(10s));
  EXPECT_LT(t.elapsed(), 10000);
}

}  // namespace
