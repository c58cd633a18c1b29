#include "platform/ui/spin_scroll.h"

#include <QWheelEvent>

#include "platform/ui/controls.h"

namespace platform::ui {

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
  setTracking(false);
  setRange(0, 0);
  setSingleStep(1);
  setPageStep(1);
  connect(this, &QAbstractSlider::actionTriggered, this, &ScrollBar::OnAction);
  // The thumb follows the mouse while it is dragged; its end is reported as ThumbPosition.
  connect(this, &QAbstractSlider::sliderMoved, this,
          [this](int pos) { Report(static_cast<int>(ScrollCode::ThumbTrack), pos); });
}

void ScrollBar::SetRange(int min, int max) {
  setRange(min, std::max(min, max));
}

void ScrollBar::SetPosition(int pos) {
  setValue(pos);
}

void ScrollBar::OnAction(int action) {
  const int before = value();
  ScrollCode code;
  switch (action) {
    case SliderSingleStepSub:
      code = ScrollCode::LineUp;
      break;
    case SliderSingleStepAdd:
      code = ScrollCode::LineDown;
      break;
    case SliderPageStepSub:
      code = ScrollCode::PageUp;
      break;
    case SliderPageStepAdd:
      code = ScrollCode::PageDown;
      break;
    case SliderToMinimum:
      code = ScrollCode::Top;
      break;
    case SliderToMaximum:
      code = ScrollCode::Bottom;
      break;
    case SliderMove:
      if (isSliderDown()) return;
      code = ScrollCode::ThumbPosition;
      break;
    default:
      return;
  }
  const int proposed = sliderPosition();
  // Undo Qt's own move: the handler decides the position.
  setSliderPosition(before);
  Report(static_cast<int>(code), code == ScrollCode::ThumbPosition ? proposed : before);
}

void ScrollBar::Report(int code, int pos) {
  const int id = ControlId(this);
  ResponseTable* table = FindResponseTable(parent());
  if (id != -1 && table) table->DispatchScroll(id, static_cast<ScrollCode>(code), pos);
}

void ScrollBar::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  if (dy != 0)
    Report(static_cast<int>(dy > 0 ? ScrollCode::LineUp : ScrollCode::LineDown), value());
  event->accept();
}

}  // namespace platform::ui
