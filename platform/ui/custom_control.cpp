#include "platform/ui/custom_control.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform::ui {

TCustomControl::TCustomControl(QWidget* parent) : QWidget(parent) {}

void TCustomControl::paintEvent(QPaintEvent*) {
  if (!paint_) return;
  QPainter p(this);
  paint_(p, rect());
}

void TCustomControl::mousePressEvent(QMouseEvent* event) {
  if (press_) {
    press_(event);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

}  // namespace platform::ui
