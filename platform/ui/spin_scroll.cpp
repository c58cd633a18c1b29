/*
 * Makes Qt's scroll bar report user actions and leave the position to the program. Steps and the
 * end of a drag come through OnAction, the drag itself through sliderMoved and the wheel through
 * wheelEvent; all of them end in Report, which sends the code to the response table found from the
 * parent. When IsSpin finds no room for a thumb, paintEvent draws the two arrow buttons itself,
 * from the held state that the mouse handlers keep through SetHeld.
 */
#include "platform/ui/spin_scroll.h"

#include <qdrawutil.h>

#include <QPainter>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include "platform/ui/controls.h"

namespace platform::ui {

TScrollBar::TScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
  // Without tracking, a drag moves only the slider position; value() keeps the program's position
  // until the release.
  setTracking(false);
  setRange(0, 0);
  setSingleStep(1);
  setPageStep(1);
  connect(this, &QAbstractSlider::actionTriggered, this, &TScrollBar::OnAction);
  // The thumb follows the mouse while it is dragged; its end is reported as ThumbPosition.
  connect(this, &QAbstractSlider::sliderMoved, this,
          [this](int pos) { Report(static_cast<int>(TScrollCode::kThumbTrack), pos); });
}

void TScrollBar::SetRange(int min, int max) {
  // A max below min collapses the range onto min: SetRange(5, 2) gives 5 to 5.
  setRange(min, std::max(min, max));
}

void TScrollBar::SetPosition(int pos) {
  setValue(pos);
}

void TScrollBar::OnAction(int action) {
  // Qt emits actionTriggered after moving the slider position but before changing the value, so
  // value() is still the old position here.
  const int before = value();
  TScrollCode code;
  switch (action) {
    case SliderSingleStepSub:
      code = TScrollCode::kLineUp;
      break;
    case SliderSingleStepAdd:
      code = TScrollCode::kLineDown;
      break;
    case SliderPageStepSub:
      code = TScrollCode::kPageUp;
      break;
    case SliderPageStepAdd:
      code = TScrollCode::kPageDown;
      break;
    case SliderToMinimum:
      code = TScrollCode::kTop;
      break;
    case SliderToMaximum:
      code = TScrollCode::kBottom;
      break;
    case SliderMove:
      // A drag in progress is reported by the sliderMoved connection; the release brings
      // SliderMove with the slider up.
      if (isSliderDown()) return;
      code = TScrollCode::kThumbPosition;
      break;
    default:
      return;
  }
  const int proposed = sliderPosition();
  // Undo Qt's own move: the handler decides the position.
  setSliderPosition(before);
  // Reported after the reset, so a SetPosition made by the handler stays. From position 5, line
  // down proposes 6, goes back to 5 and reports 5; only a thumb release reports the proposed
  // position.
  Report(static_cast<int>(code), code == TScrollCode::kThumbPosition ? proposed : before);
}

void TScrollBar::Report(int code, int pos) {
  const int id = ControlId(this);
  TResponseTable* table = FindResponseTable(parent());
  // Without a control id or a response table the action is dropped.
  if (id != -1 && table) table->DispatchScroll(id, static_cast<TScrollCode>(code), pos);
}

void TScrollBar::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  if (dy != 0)
    Report(static_cast<int>(dy > 0 ? TScrollCode::kLineUp : TScrollCode::kLineDown), value());
  // Accepted even when nothing was reported, so the wheel does not go on to a parent. The base
  // class is not called, as it would move the bar.
  event->accept();
}

QRect TScrollBar::PartRect(QStyle::SubControl part) const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  return style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, this);
}

bool TScrollBar::IsSpin() const {
  if (orientation() != Qt::Vertical) return false;
  // Counts the rows strictly between the buttons: a bottom of 15 and a top of 20 leave 4 rows, 16
  // to 19.
  const int between = PartRect(QStyle::SC_ScrollBarAddLine).top() -
                      PartRect(QStyle::SC_ScrollBarSubLine).bottom() - 1;
  return between < style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, this);
}

void TScrollBar::SetHeld(QStyle::SubControl part, bool pointer_on_it) {
  // Mouse moves that change nothing cause no repaint.
  if (part == held_ && pointer_on_it == held_inside_) return;
  held_ = part;
  held_inside_ = pointer_on_it;
  if (IsSpin()) update();
}

void TScrollBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    // This only notes which arrow to draw pressed; the base class call below still runs the scroll
    // action.
    for (QStyle::SubControl part : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine})
      if (PartRect(part).contains(at)) SetHeld(part, true);
  }
  QScrollBar::mousePressEvent(event);
}

void TScrollBar::mouseMoveEvent(QMouseEvent* event) {
  if (held_ != QStyle::SC_None)
    SetHeld(held_, PartRect(held_).contains(event->position().toPoint()));
  QScrollBar::mouseMoveEvent(event);
}

void TScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SetHeld(QStyle::SC_None, false);
  QScrollBar::mouseReleaseEvent(event);
}

void TScrollBar::hideEvent(QHideEvent* event) {
  // Hiding ends the hold, so that the button is not drawn pressed when the bar is shown again.
  SetHeld(QStyle::SC_None, false);
  QScrollBar::hideEvent(event);
}

void TScrollBar::paintEvent(QPaintEvent* event) {
  if (!IsSpin()) {
    QScrollBar::paintEvent(event);
    return;
  }
  QPainter p(this);
  p.fillRect(rect(), palette().brush(QPalette::Button));
  const struct {
    QStyle::SubControl part;
    bool up;
  } buttons[] = {{QStyle::SC_ScrollBarSubLine, true}, {QStyle::SC_ScrollBarAddLine, false}};
  for (const auto& b : buttons) {
    const QRect r = PartRect(b.part);
    if (!r.isEmpty()) PaintArrowButton(p, r, b.up, held_ == b.part && held_inside_);
  }
}

void TScrollBar::PaintArrowButton(QPainter& p, const QRect& r, bool up, bool pressed) const {
  const QPalette& pal = palette();
  if (pressed) {
    // Flat, outlined in the shadow colour, as the style's own scroll arrows when held.
    p.setPen(pal.color(QPalette::Dark));
    p.setBrush(pal.brush(QPalette::Button));
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size, so it is
    // shrunk to stay inside the button.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  } else {
    // Raised: the style's scroll arrow edges (face and white above, grey and black below).
    QPalette edges(pal);
    edges.setColor(QPalette::Button, pal.color(QPalette::Light));
    edges.setColor(QPalette::Light, pal.color(QPalette::Button));
    qDrawWinButton(&p, r, edges, false, &pal.brush(QPalette::Button));
  }
  // A solid triangle of H rows, the tip row one pixel wide, each further row two wider.
  const int h = std::max(1, std::min((r.height() - 3) / 2, (r.width() - 2) / 4));
  const int shift = pressed ? 1 : 0;
  const int cx = r.left() + (r.width() - 1) / 2 + shift;
  const int top = r.top() + (r.height() - h) / 2 + shift;
  // For a 16 by 16 button h is min(6, 3) = 3, giving rows 1, 3 and 5 pixels wide. Row 0 is the
  // tip: the top row for up, the bottom row for down.
  auto draw = [&](const QColor& colour, int offset) {
    for (int i = 0; i < h; ++i) {
      const int y = up ? top + i : top + h - 1 - i;
      p.fillRect(QRect(cx - i + offset, y + offset, 2 * i + 1, 1), colour);
    }
  };
  if (isEnabled()) {
    draw(pal.color(QPalette::Active, QPalette::ButtonText), 0);
  } else {
    // The light copy, one pixel right and down, goes first so that the disabled colour covers all
    // but its edge, which looks etched.
    draw(pal.color(QPalette::Light), 1);
    draw(pal.color(QPalette::Disabled, QPalette::ButtonText), 0);
  }
}

}  // namespace platform::ui
