#pragma once
// Custom control: a rectangle of a dialog that the program draws itself (an owner-drawn
// static, a picture, a scrolling text). Hooks for painting and mouse presses; the program
// may also replace the control by a widget class of its own (TDialog::BindControl).

#include <QWidget>
#include <functional>

class QPainter;

namespace platform::ui {

class TCustomControl : public QWidget {
  Q_OBJECT
 public:
  explicit TCustomControl(QWidget* parent);

  // PAINT gets a painter on the control and its client rectangle. Without one the control
  // shows the dialog's background.
  void SetPaint(std::function<void(QPainter&, const QRect&)> paint) { paint_ = std::move(paint); }
  // Called for each mouse press; a handler may report a command with CommandParent(this).
  void SetMousePress(std::function<void(QMouseEvent*)> press) { press_ = std::move(press); }

  const QString& Text() const { return text_; }
  void SetText(const QString& text) {
    text_ = text;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void(QPainter&, const QRect&)> paint_;
  std::function<void(QMouseEvent*)> press_;
  QString text_;
};

}  // namespace platform::ui
