#include "platform/ui/wait_cursor.h"

#include <QApplication>
#include <QCursor>
#include <vector>

namespace platform::ui {
namespace {

class THourglass final : public TWaitCursorPort {
 public:
  void BeginWaitCursor() override {
    const bool shown = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    // Override cursors form a stack, which gives the nesting.
    if (shown) QApplication::setOverrideCursor(Qt::WaitCursor);
    shown_.push_back(shown);
  }

  void EndWaitCursor() override {
    if (shown_.empty()) return;
    const bool shown = shown_.back();
    shown_.pop_back();
    if (shown && QCoreApplication::instance()) QApplication::restoreOverrideCursor();
  }

 private:
  std::vector<bool> shown_;  // per wait begun: whether it set an override cursor
};

}  // namespace

TWaitCursorPort& Hourglass() {
  static THourglass hourglass;
  return hourglass;
}

}  // namespace platform::ui
