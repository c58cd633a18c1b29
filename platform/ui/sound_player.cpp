/*
 * Plays PCM sounds on a detached worker thread that shares its state with the SoundPlayer through
 * a shared_ptr. Play and Stop bump a generation number and set or clear the one pending job under
 * the mutex. The worker takes the job with its generation, and RunJob writes it to PulseAudio in
 * small chunks until it ends, the generation changes or quit is set. One condition variable serves
 * both ways: work for the worker, idle and exit for those who wait.
 */
#include "platform/ui/sound_player.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/codepage/codepage.h"
#include "platform/ui/headless.h"
#include "platform/ui/program_title.h"

namespace platform::ui {

namespace {

std::atomic<int> g_streams_opened{0};
std::atomic<int> g_connect_failures{0};
std::atomic<int> g_reports{0};
// Set by the first failed connect, even when a headless run keeps it quiet, so at most one line is
// printed.
std::atomic<bool> g_reported{false};

struct Job {
  WavSound sound;
  bool loop = false;
  std::string app_name;
};

}  // namespace

struct SoundPlayer::Shared {
  std::string stream_name;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  // One slot, not a queue: a Play that comes before the worker wakes replaces the job waiting
  // here.
  std::optional<Job> pending;
  std::atomic<std::uint64_t> generation{0};  // bumped by every Play and Stop
  std::atomic<bool> quit{false};
  bool running = false;  // the worker has a job in hand
  bool exited = false;

  bool Busy() const { return running || pending.has_value(); }
};

namespace {

void RunJob(SoundPlayer::Shared& s, const Job& job, std::uint64_t generation) {
  // Read between writes without the mutex, which is why both fields are atomic.
  auto cancelled = [&] { return s.generation.load() != generation || s.quit.load(); };
  const WavSound& w = job.sound;
  pa_sample_spec spec;
  spec.format = w.bits_per_sample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  spec.rate = w.sample_rate;
  spec.channels = std::uint8_t(w.channels);
  if (!pa_sample_spec_valid(&spec) || w.samples.empty()) return;

  // A short server-side buffer keeps Stop prompt.
  pa_buffer_attr attr;
  attr.maxlength = std::uint32_t(-1);
  // 150 ms of sound: at 44100 Hz in 16-bit stereo that is 6615 frames of 4 bytes, 26460 bytes.
  attr.tlength = std::uint32_t(pa_usec_to_bytes(150 * 1000, &spec));
  attr.prebuf = std::uint32_t(-1);
  attr.minreq = std::uint32_t(-1);
  attr.fragsize = std::uint32_t(-1);

  int err = 0;
  pa_simple* pa = pa_simple_new(nullptr, job.app_name.c_str(), PA_STREAM_PLAYBACK, nullptr,
                                s.stream_name.c_str(), &spec, nullptr, &attr, &err);
  if (!pa) {
    ++g_connect_failures;
    // Without a display nobody is there to hear it, so that needs no word.
    if (!g_reported.exchange(true) && !IsHeadlessFallback()) {
      ++g_reports;
      std::fprintf(stderr, "sound: no sound server (%s); sounds stay silent\n", pa_strerror(err));
    }
    return;
  }
  ++g_streams_opened;

  const std::size_t frame = w.FrameBytes();
  std::size_t chunk = pa_usec_to_bytes(40 * 1000, &spec);
  // Whole frames, and at least one, so that the write loop advances. At 11025 Hz in 16-bit mono,
  // 40 ms is 441 frames or 882 bytes, the longest stretch written between two looks at
  // cancelled().
  chunk = std::max(frame, chunk - chunk % frame);
  const std::uint8_t* data = w.samples.data();
  const std::size_t size = w.samples.size();
  bool ok = true;
  do {
    for (std::size_t at = 0; ok && at < size && !cancelled(); at += chunk)
      ok = pa_simple_write(pa, data + at, std::min(chunk, size - at), &err) >= 0;
  } while (ok && job.loop && !cancelled());

  // Flush drops what the server still holds, so a stopped sound does not play out its buffer;
  // drain waits until the tail has been heard. After a failed write that was not cancelled,
  // neither is called.
  if (cancelled())
    pa_simple_flush(pa, &err);
  else if (ok)
    pa_simple_drain(pa, &err);
  pa_simple_free(pa);
}

void Worker(std::shared_ptr<SoundPlayer::Shared> s) {
  for (;;) {
    Job job;
    std::uint64_t generation = 0;
    {
      std::unique_lock lock(s->mutex);
      s->changed.wait(lock, [&] { return s->quit.load() || s->pending.has_value(); });
      if (s->quit) break;
      job = std::move(*s->pending);
      s->pending.reset();
      // Set under the same lock that empties the slot, so Busy() has no false gap between waiting
      // and playing.
      s->running = true;
      // Read together with the job: a later Play or Stop makes the number differ and cancels this
      // job, not the next one.
      generation = s->generation.load();
    }
    RunJob(*s, job, generation);
    {
      std::lock_guard lock(s->mutex);
      s->running = false;
    }
    s->changed.notify_all();
  }
  {
    std::lock_guard lock(s->mutex);
    s->running = false;
    s->exited = true;
  }
  s->changed.notify_all();
}

}  // namespace

SoundPlayer::SoundPlayer(std::string stream_name) : shared_(std::make_shared<Shared>()) {
  shared_->stream_name = std::move(stream_name);
  std::thread(Worker, shared_).detach();
}

SoundPlayer::~SoundPlayer() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
    shared_->pending.reset();
  }
  shared_->changed.notify_all();
  // The worker owns its share of the state, so leaving it behind after the wait is safe.
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return shared_->exited; });
}

void SoundPlayer::Play(WavSound sound, bool loop, std::string app_name) {
  {
    std::lock_guard lock(shared_->mutex);
    // The new number cancels the job in hand. Storing the new job under the same lock keeps the
    // worker from pairing it with the old number.
    ++shared_->generation;
    shared_->pending = Job{std::move(sound), loop, std::move(app_name)};
  }
  shared_->changed.notify_all();
}

void SoundPlayer::Stop() {
  {
    std::lock_guard lock(shared_->mutex);
    ++shared_->generation;
    // A job not yet taken is dropped here. One already running ends when RunJob sees the new
    // number, so IsPlaying() can stay true for a moment after Stop.
    shared_->pending.reset();
  }
  shared_->changed.notify_all();
}

bool SoundPlayer::IsPlaying() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->Busy();
}

bool SoundPlayer::WaitIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, timeout, [&] { return !shared_->Busy(); });
}

SoundPlayer& SoundPlayer::Sounds() {
  static SoundPlayer player("sound");
  return player;
}

SoundPlayer& SoundPlayer::Beeps() {
  static SoundPlayer player("beep");
  return player;
}

std::string SoundClientName() {
  std::string name = Cp1252ToUtf8(ProgramTitle());
  return name.empty() ? "ZEL" : name;
}

SoundDiagnostics GetSoundDiagnostics() {
  return {g_streams_opened.load(), g_connect_failures.load(), g_reports.load()};
}

}  // namespace platform::ui
