/*
 * Holds one picture for a control and draws it over the parent's background. Both setters store
 * the icon together with its id before repainting, so paintEvent sees the new state.
 */
#include "platform/ui/icon_control.h"

#include <QPainter>

#include "platform/ui/resources.h"

namespace platform::ui {

TIconControl::TIconControl(QWidget* parent, const ResourceModule* module)
    : QWidget(parent), module_(module) {
  // Qt no longer clears the widget first, so paintEvent must fill the whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TIconControl::SetIcon(const ResId& id) {
  const ResourceModule& m = module_ ? *module_ : AppResources();
  icon_ = m.LoadIcon(id);
  // A failed load also drops the picture shown before.
  id_ = icon_.isNull() ? ResId() : id;
  repaint();
  return !icon_.isNull();
}

void TIconControl::SetIcon(const QIcon& icon) {
  icon_ = icon;
  id_ = ResId();
  repaint();
}

void TIconControl::ClearIcon() {
  SetIcon(QIcon());
}

void TIconControl::paintEvent(QPaintEvent*) {
  ++paints_;
  // Draw background and icon in one pass so that a change of frame does not flicker.
  QPainter p(this);
  const QWidget* bg = parentWidget() ? parentWidget() : this;
  p.fillRect(rect(), bg->palette().brush(bg->backgroundRole()));
  if (!icon_.isNull()) icon_.paint(&p, QRect(QPoint(0, 0), StandardSize()));
}

}  // namespace platform::ui
