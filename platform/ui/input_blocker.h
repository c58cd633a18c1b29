#pragma once
// Keeps the user's input (mouse, keys, wheel, close requests) away from every window of the
// program that existed when the blocker was made, except the one it serves. Windows opened
// later (a message box during a run) get their input as usual. The old programs reached the
// same by capturing the mouse for a progress window.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace platform::ui {

class InputBlocker : public QObject {
  Q_OBJECT
 public:
  // KEEP is the window that still gets input.
  explicit InputBlocker(QWidget* keep);
  ~InputBlocker() override;

  // Number of input events swallowed so far.
  int Swallowed() const { return swallowed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> keep_;
  std::vector<QPointer<QWidget>> blocked_;
  int swallowed_ = 0;
};

}  // namespace platform::ui
