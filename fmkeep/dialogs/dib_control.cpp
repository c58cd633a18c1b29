/*
 * Finds an image by name, accepts it only with a colour table, and paints it in a rectangle that
 * depends on the layout mode. File and resource images both pass through SetImage, which decides
 * whether an image is shown. The rectangle draw_ is derived from the mode, the image and the
 * control's size, so a change to one of these must be followed by DoLayout; paintEvent only reads
 * the result.
 */
#include "fmkeep/dialogs/dib_control.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dosfs/dos_path.h"
#include "platform/dosfs/windows_dir.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"

namespace fmkeep {

namespace {

// NAME in DIR: the exact name first, else the first entry that matches without regard to case,
// as the old file system matched names.
QString FindInDir(const QString& dir, const QString& name) {
  // QDir takes an empty path as the current directory, so a directory that could not be resolved
  // has to be skipped here.
  if (dir.isEmpty()) return {};
  const QDir d(dir);
  const QFileInfo exact(d, name);
  if (exact.isFile()) return exact.filePath();
  QStringList entries = d.entryList(QDir::Files | QDir::Hidden);
  // The sort is by character code and makes the choice repeatable: when logo.bmp is asked for and
  // both LOGO.BMP and Logo.bmp exist, LOGO.BMP is taken.
  entries.sort();
  for (const QString& entry : entries)
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return d.filePath(entry);
  return {};
}

// Empty when there is no such directory or it has no host path; FindInDir then finds nothing and
// the search goes on.
QString HostDir(const std::optional<std::string>& dos_dir) {
  if (!dos_dir) return {};
  const std::optional<std::filesystem::path> host = platform::ToHostPath(*dos_dir);
  return host ? QString::fromStdString(host->string()) : QString();
}

// The old file search: a name with a directory as given; a bare name in the current
// directory, the Windows directory, the system directory, the program's directory and the
// directories of PATH, in this order.
QString FindImageFile(const QString& name) {
  if (name.isEmpty()) return {};
  // A slash marks a host path, used unchanged; a backslash or colon marks a DOS path, which is
  // mapped to the host first. Neither is looked for in the search directories.
  if (name.contains('/')) return QFileInfo(name).isFile() ? name : QString();
  if (name.contains('\\') || name.contains(':')) {
    const std::optional<std::filesystem::path> host = platform::ToHostPath(name.toStdString());
    if (!host) return {};
    const QString file = QString::fromStdString(host->string());
    return QFileInfo(file).isFile() ? file : QString();
  }
  QStringList dirs{QDir::currentPath(), HostDir(platform::GetWindowsDirectory()),
                   HostDir(platform::GetSystemDirectory()), QCoreApplication::applicationDirPath()};
  dirs += qEnvironmentVariable("PATH").split(':', Qt::SkipEmptyParts);
  for (const QString& dir : dirs)
    if (QString file = FindInDir(dir, name); !file.isEmpty()) return file;
  return {};
}

}  // namespace

// The mode is set before the image is loaded, because LoadImage without a mode keeps the present
// one for its layout.
TDIBControl::TDIBControl(QWidget* parent, int id, const QString& name, int mode, bool notify)
    : QWidget(parent), mode_(mode), notify_(notify) {
  platform::ui::SetControlId(this, id);
  (void)LoadImage(name);  // an image that does not load leaves the control empty
}

bool TDIBControl::LoadImage(const QString& name, int mode) {
  QImage image;
  const QString file = FindImageFile(name);
  if (!file.isEmpty()) image.load(file);
  // The resource is tried only when no file was found. A file that is found but cannot be read
  // leaves the image null, and the control becomes empty.
  if (file.isEmpty()) image = platform::ui::AppResources().LoadBitmap(name);
  return SetImage(image, mode);
}

// The old image is dropped before the new one is checked, so a refused image leaves the control
// empty. A MODE of 0 or more takes effect even then.
bool TDIBControl::SetImage(const QImage& image, int mode) {
  if (mode >= 0) mode_ = mode;
  image_ = QImage();
  // A palette is made from the colour table; deeper images have none and are not shown.
  if (!image.isNull() && image.depth() <= 8 && image.colorCount() > 0) image_ = image;
  DoLayout();
  update();
  return HasImage();
}

void TDIBControl::SetMode(int mode) {
  mode_ = mode;
  DoLayout();
  update();
}

void TDIBControl::ClearImage() {
  image_ = QImage();
  DoLayout();
  update();
}

QSize TDIBControl::ImageSize() const {
  return HasImage() ? image_.size() : QSize(0, 0);
}

QSize TDIBControl::DrawnSize() const {
  return HasImage() ? draw_.size() : QSize(0, 0);
}

QRect TDIBControl::Layout(int mode, QSize image, QSize client) {
  const int iw = image.width(), ih = image.height();
  const int cw = client.width(), ch = client.height();
  // This also keeps the aspect division below from dividing by a zero height; the check of the
  // client size in case 3 does the same for the control.
  if (iw <= 0 || ih <= 0) return {};
  switch (mode) {
    case 0:
      return QRect(0, 0, iw, ih);
    case 1:
      // An image of exactly the control's size still fits. An odd spare pixel goes to the right or
      // lower edge: 100 wide in 101 gives x = 0.
      if (iw <= cw && ih <= ch) return QRect((cw - iw) / 2, (ch - ih) / 2, iw, ih);
      [[fallthrough]];
    case 3: {
      if (cw <= 0 || ch <= 0) return {};
      const double image_aspect = static_cast<double>(iw) / ih;
      const double client_aspect = static_cast<double>(cw) / ch;
      // L becomes the longer side of the drawn rectangle, and the other side follows from the
      // image's aspect. A 200 x 100 image in a 100 x 100 control has aspect 2 against 1, so L =
      // 100 and it is drawn 100 x 50 at (0, 25). A 100 x 200 image there has aspect 0.5 and is
      // drawn 50 x 100 at (25, 0).
      const int l = image_aspect >= client_aspect ? cw : ch;
      int w, h;
      if (image_aspect >= 1) {
        w = l;
        h = static_cast<int>(l / image_aspect);
      } else {
        h = l;
        w = static_cast<int>(l * image_aspect);
      }
      return QRect((cw - w) / 2, (ch - h) / 2, w, h);
    }
    case 2:
    default:
      return QRect(0, 0, cw, ch);
  }
}

void TDIBControl::DoLayout() {
  draw_ = HasImage() ? Layout(mode_, image_.size(), size()) : QRect();
}

void TDIBControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  DoLayout();
}

void TDIBControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QWidget* dialog = parentWidget() ? parentWidget() : this;
  // The parent's window brush fills the whole control first, so the parts the image does not cover
  // look like the dialog, as does an empty control.
  painter.fillRect(rect(), dialog->palette().brush(QPalette::Window));
  if (!HasImage()) return;
  if (mode_ == 0)
    painter.drawImage(QPoint(0, 0), image_);
  else
    painter.drawImage(draw_, image_);
}

void TDIBControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && notify_) platform::ui::CommandParent(this);
}

}  // namespace fmkeep
