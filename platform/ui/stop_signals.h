#pragma once
// SIGTERM, SIGINT and SIGHUP as events of the Qt event loop. While a StopSignals object
// lives, these signals no longer end the program at once: each one reaches Received on the
// thread's event loop (also inside the nested loop of a DDE transaction), so the program can
// finish what it is doing and end in order. At most one object may exist at a time.

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace platform::ui {

class StopSignals : public QObject {
  Q_OBJECT
 public:
  StopSignals();
  ~StopSignals() override;  // the old dispositions come back
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // "SIGTERM", "SIGINT", "SIGHUP" (or "signal N").
  static const char* Name(int signo);

 signals:
  void Received(int signo);

 private:
  void Drain();
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform::ui
