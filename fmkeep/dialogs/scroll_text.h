#pragma once
// TScrollText: rolls a text upwards through its window, one pixel per tick, inside a sunken
// frame. The text is rendered once into a picture of W x (2H + T) pixels (T the text's
// height), with the text between rows H and H + T, so that it enters at the lower edge and
// leaves at the top. At the end of a roll the parent gets a command with the control's id and
// the roll starts again from the beginning.

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace fmkeep {

class TScrollText : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCentered = 1;  // format: lines centred

  // SPEED: steps per second (0 stopped). TEXT may be none.
  TScrollText(QWidget* parent, int id, std::optional<QString> text, int speed, int format);

  void SetSpeed(int speed);
  // SPEED < 0 keeps the speed.
  void SetText(std::optional<QString> text, int speed = -1);

  const std::optional<QString>& Text() const { return text_; }
  int Speed() const { return speed_; }
  int Offset() const { return offset_; }
  int MaxOffset() const { return max_offset_; }
  int TextHeight() const { return text_height_; }
  const QImage& Picture() const { return picture_; }
  [[nodiscard]] bool TimerActive() const { return timer_.isActive(); }
  int TimerInterval() const { return timer_.interval(); }
  int TimerStarts() const { return timer_starts_; }

  // One step, as the timer makes it.
  void Tick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Render();
  void StartTimer();
  int Flags() const;

  std::optional<QString> text_;
  int speed_;
  int format_;
  QImage picture_;
  int text_height_ = 0;
  int offset_ = 0;
  int max_offset_ = 0;
  QTimer timer_;
  int timer_starts_ = 0;
};

}  // namespace fmkeep
