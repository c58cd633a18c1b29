/*
 * Turns SIGTERM, SIGINT and SIGHUP into the Received signal, emitted from the Qt event loop.
 * OnSignal writes the signal number as one byte into a pipe, a notifier wakes on the read end, and
 * Drain emits once for each byte. Pipe and saved handlers are process-wide, so only one
 * StopSignals may live at a time.
 */
#include "platform/ui/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace platform::ui {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The self-pipe: the handler may only write(2); the event loop reads the other end.
int g_pipe[2] = {-1, -1};
struct sigaction g_old[3];

void OnSignal(int signo) {
  // The write may change errno, which the interrupted code may still need.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
  // Non-blocking, so a full pipe cannot stall the handler and Drain stops when the pipe is empty.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("stop signals: pipe");
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &g_old[i]);
}

StopSignals::~StopSignals() {
  if (g_pipe[0] < 0) return;
  // Handlers go back first, so none writes to a closed descriptor.
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &g_old[i], nullptr);
  notifier_.reset();
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

const char* StopSignals::Name(int signo) {
  switch (signo) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

void StopSignals::Drain() {
  unsigned char byte = 0;
  while (::read(g_pipe[0], &byte, 1) == 1) emit Received(byte);
}

}  // namespace platform::ui
