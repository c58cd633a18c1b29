#include "platform/ui/wait_cursor.h"

#include <QApplication>
#include <QCursor>

namespace platform::ui {

WaitCursor::WaitCursor() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // Override cursors form a stack, which gives the nesting.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  active_ = true;
}

WaitCursor::~WaitCursor() {
  if (active_ && QCoreApplication::instance()) QApplication::restoreOverrideCursor();
}

}  // namespace platform::ui
