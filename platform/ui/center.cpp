#include "platform/ui/center.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform::ui {

void CenterOnScreen(QWidget* widget) {
  if (!widget) return;
  QWidget* window = widget->window();
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  const QSize size = window->frameGeometry().size();
  window->move(s.x() + (s.width() - size.width()) / 2, s.y() + (s.height() - size.height()) / 2);
}

}  // namespace platform::ui
