#pragma once
// Scroll bar control. As in the old system, the bar does not move by itself: each user action
// is reported to the dialog's OnScroll handler with its ScrollCode, and the bar shows the
// position the program sets. That makes it a spin control: line up/down from the arrows,
// the position and range from the program. The mouse wheel reports line up/down.

#include <QScrollBar>

namespace platform::ui {

class ScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  ScrollBar(Qt::Orientation orientation, QWidget* parent);

  // Sets the range; the position is kept inside it.
  void SetRange(int min, int max);
  int GetMin() const { return minimum(); }
  int GetMax() const { return maximum(); }
  // Positions outside the range are shown at its nearest end.
  void SetPosition(int pos);
  int GetPosition() const { return value(); }

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  void OnAction(int action);
  void Report(int code, int pos);
};

}  // namespace platform::ui
