#pragma once
// TDIBControl: shows a device-independent bitmap of at most 8 bits per pixel with its own
// palette, in one of four layouts. An image found as a file by its name wins over the
// program's bitmap resource of that name; an image of more bits per pixel is not shown.
//
// Layout modes:
//   0  own size at the top-left corner, clipped
//   1  own size centred when it fits, else as 3
//   2  stretched over the whole control
//   3  scaled with its aspect kept, centred
// A left click sends the parent a command with the control's id when NOTIFY is set.

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

namespace fmkeep {

class TDIBControl : public QWidget {
  Q_OBJECT
 public:
  TDIBControl(QWidget* parent, int id, const QString& name, int mode, bool notify);

  // Loads another image; MODE < 0 keeps the layout mode. False (and no image) when there is
  // none by that name or it has more than 8 bits per pixel.
  [[nodiscard]] bool LoadImage(const QString& name, int mode = -1);
  // Takes IMAGE as if it had been loaded (same rules).
  [[nodiscard]] bool SetImage(const QImage& image, int mode = -1);
  void SetMode(int mode);
  void ClearImage();

  [[nodiscard]] bool HasImage() const { return !image_.isNull(); }
  int Mode() const { return mode_; }
  // Each 0 x 0 without an image.
  QSize ImageSize() const;
  QSize DrawnSize() const;
  QRect DrawRect() const { return HasImage() ? draw_ : QRect(); }

  // The rectangle an image of IMAGE size is drawn in, in a control of CLIENT size.
  static QRect Layout(int mode, QSize image, QSize client);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void DoLayout();

  int mode_;
  bool notify_;
  QImage image_;
  QRect draw_;
};

}  // namespace fmkeep
