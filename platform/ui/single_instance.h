#pragma once
// One running instance per program and platform home.
//
//   platform::ui::SingleInstance instance("fmkeep");
//   if (instance.Acquire() == SingleInstance::Claim::kAnotherRuns) return 0;  // it was raised
//   QObject::connect(&instance, &SingleInstance::RaiseRequested,
//                    [&] { platform::ui::RaiseMainWindow(&frame); });
//
// The first instance holds an advisory lock on <home>/run/<name>.lock (released by the kernel
// when the process ends in any way, so a killed instance never blocks the next start) and
// listens on a local socket beside it (or, when that path would be too long for a socket, in a
// short private directory keyed by the home). A later start finds the lock taken, sends the
// first one a raise request over the socket, and reports AnotherRuns.

#include <QObject>
#include <filesystem>
#include <string>
#include <string_view>

class QLocalServer;
class QWidget;

namespace platform::ui {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Claim {
    kFirst,        // this process is the instance; RaiseRequested may follow
    kAnotherRuns,  // end this process
    kFailed,       // the lock could not be made (unwritable home): go on as if kFirst
  };

  // name: the program's key, e.g. "fmkeep"; characters other than letters, digits, '.', '-'
  // and '_' become '_'.
  explicit SingleInstance(std::string_view name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Tries to become the instance. When another runs and ask_to_raise is set, asks it to bring
  // its window forward (waiting at most about two seconds for it to listen).
  Claim Acquire(bool ask_to_raise = true);
  bool IsFirst() const { return lock_fd_ >= 0; }

  const std::filesystem::path& LockPath() const { return lock_path_; }
  const std::filesystem::path& SocketPath() const { return socket_path_; }

 signals:
  // A later start asked for this instance's window (queued, never inside a socket slot).
  void RaiseRequested();

 private:
  [[nodiscard]] bool Listen();
  bool AskToRaise();

  std::filesystem::path lock_path_;
  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  QLocalServer* server_ = nullptr;
};

// What a program does on RaiseRequested: restores its window when minimised, else raises and
// activates it. Returns false (doing nothing) for a window that is not shown.
bool RaiseMainWindow(QWidget* window);

}  // namespace platform::ui
