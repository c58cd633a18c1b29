#include "fmkeep/dialogs/scroll_text.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/ui/controls.h"
#include "platform/ui/dialog_units.h"

namespace fmkeep {

namespace {

// A horizontal or vertical line from FROM towards TO, without TO itself.
void LineTo(QPainter& painter, QPoint from, QPoint to) {
  if (from == to) return;
  const QPoint step((to.x() > from.x()) - (to.x() < from.x()),
                    (to.y() > from.y()) - (to.y() < from.y()));
  painter.drawLine(from, to - step);
}

}  // namespace

TScrollText::TScrollText(QWidget* parent, int id, std::optional<QString> text, int speed,
                         int format)
    : QWidget(parent), text_(std::move(text)), speed_(speed), format_(format) {
  platform::ui::SetControlId(this, id);
  // Each step paints the whole control, frame and window.
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&timer_, &QTimer::timeout, this, &TScrollText::Tick);
  Render();
}

int TScrollText::Flags() const {
  return (format_ & kCentered ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
}

void TScrollText::StartTimer() {
  timer_.start(1000 / speed_);
  ++timer_starts_;
}

void TScrollText::Render() {
  picture_ = QImage();
  timer_.stop();
  text_height_ = 0;
  offset_ = 0;
  max_offset_ = 0;
  if (!text_) return;
  QString text = *text_;
  text.replace("\r\n", "\n");
  const QFont font = platform::ui::SystemFont();
  const int w = width(), h = height();
  const QRect bounds = QFontMetrics(font).boundingRect(QRect(0, 0, w, 1 << 20), Flags(), text);
  text_height_ = bounds.height();
  if (w > 0 && 2 * h + text_height_ > 0) {
    picture_ = QImage(w, 2 * h + text_height_, QImage::Format_RGB32);
    picture_.fill(Qt::white);
    QPainter painter(&picture_);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, h, w, text_height_), Flags(), text);
  }
  max_offset_ = h + text_height_;
  repaint();
  if (speed_ > 0 && max_offset_ > 0) StartTimer();
}

void TScrollText::SetSpeed(int speed) {
  if (speed == speed_) return;
  timer_.stop();
  speed_ = speed;
  if (speed_ > 0) StartTimer();
}

void TScrollText::SetText(std::optional<QString> text, int speed) {
  text_ = std::move(text);
  if (speed >= 0) speed_ = speed;
  Render();
}

void TScrollText::Tick() {
  if (offset_ < max_offset_) {
    ++offset_;
  } else {
    platform::ui::CommandParent(this);
    offset_ = 0;
  }
  repaint();
}

void TScrollText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Render();
}

void TScrollText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  const QWidget* dialog = parentWidget() ? parentWidget() : this;
  painter.fillRect(rect(), dialog->palette().brush(QPalette::Window));
  // Sunken frame: grey and black above and left, white below and right. Each stroke runs
  // from its first point up to, not including, its last, as the old line drawing did.
  painter.setPen(QColor(128, 128, 128));
  LineTo(painter, {0, h - 1}, {0, 0});
  LineTo(painter, {0, 0}, {w - 1, 0});
  painter.setPen(Qt::black);
  LineTo(painter, {1, h - 3}, {1, 1});
  LineTo(painter, {1, 1}, {w - 2, 1});
  painter.setPen(Qt::white);
  LineTo(painter, {0, h - 1}, {w - 1, h - 1});
  LineTo(painter, {w - 1, h - 1}, {w - 1, 0});
  if (picture_.isNull() || w <= 4 || h <= 4) return;
  // Rows offset + 4 to offset + H - 1 of the picture fill the inner area.
  painter.drawImage(QRect(2, 2, w - 4, h - 4), picture_, QRect(0, offset_ + 4, w - 4, h - 4));
}

}  // namespace fmkeep
