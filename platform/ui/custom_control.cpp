#include "platform/ui/custom_control.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform::ui {

CustomControl::CustomControl(QWidget* parent) : QWidget(parent) {}

void CustomControl::paintEvent(QPaintEvent*) {
  if (!paint_) return;
  QPainter p(this);
  paint_(p, rect());
}

void CustomControl::mousePressEvent(QMouseEvent* event) {
  if (press_) {
    press_(event);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

}  // namespace platform::ui
