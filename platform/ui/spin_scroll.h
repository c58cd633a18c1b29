#pragma once
// Scroll bar control. As in the old system, the bar does not move by itself: each user action
// is reported to the dialog's OnScroll handler with its TScrollCode, and the bar shows the
// position the program sets. That makes it a spin control: line up/down from the arrows,
// the position and range from the program. The mouse wheel reports line up/down.

#include <QScrollBar>
#include <QStyle>

class QPainter;

namespace platform::ui {

class TScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  TScrollBar(Qt::Orientation orientation, QWidget* parent);

  // Sets the range; the position is kept inside it.
  void SetRange(int min, int max);
  int GetMin() const { return minimum(); }
  int GetMax() const { return maximum(); }
  // Positions outside the range are shown at its nearest end.
  void SetPosition(int pos);
  int GetPosition() const { return value(); }

  // True when the bar is drawn as two arrow buttons only (vertical, too short for a thumb).
  bool IsSpin() const;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void OnAction(int action);
  void Report(int code, int pos);
  void PaintArrowButton(QPainter& p, const QRect& r, bool up, bool pressed) const;
  QRect PartRect(QStyle::SubControl part) const;
  void SetHeld(QStyle::SubControl part, bool pointer_on_it);

  // The arrow button the left mouse button went down on, and whether the pointer is on it.
  QStyle::SubControl held_ = QStyle::SC_None;
  bool held_inside_ = false;
};

}  // namespace platform::ui
