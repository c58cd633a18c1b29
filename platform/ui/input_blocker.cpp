/*
 * Filters events for the whole application: the constructor records the top-level windows and
 * installs the filter, and eventFilter swallows user input whose widget belongs to a recorded
 * window.
 */
#include "platform/ui/input_blocker.h"

#include <QApplication>
#include <QEvent>

namespace platform::ui {

InputBlocker::InputBlocker(QWidget* keep) : keep_(keep) {
  // QPointer entries turn null when their window is destroyed, so the filter skips them instead of
  // comparing stale addresses.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != keep) blocked_.emplace_back(w);
  qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
  if (qApp) qApp->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      break;
    case QEvent::Close:
      // A close the program itself requests still goes through; only one from the window system is
      // held back.
      if (!event->spontaneous()) return false;
      break;
    default:
      return false;
  }
  QWidget* w = qobject_cast<QWidget*>(watched);
  if (!w) {
    // Window-level events (QWindow) reach their widgets afterwards; judge them there.
    return false;
  }
  QWidget* top = w->window();
  for (const QPointer<QWidget>& b : blocked_) {
    if (b && b == top) {
      ++swallowed_;
      event->ignore();
      return true;
    }
  }
  return false;
}

}  // namespace platform::ui
