#include "platform/ui/center.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform::ui {

namespace {

void Centre(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  // A top-level window's position is that of its frame (its inside while the frame is unknown).
  const QSize size = window->frameGeometry().size();
  window->move(s.x() + (s.width() - size.width()) / 2, s.y() + (s.height() - size.height()) / 2);
}

constexpr char kPendingName[] = "platform_ui_centre_on_show";

// Centres its window again when it shows (its frame is known by then), once.
class CentreOnShow : public QObject {
 public:
  explicit CentreOnShow(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QLatin1String(kPendingName));
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show) {
      window_->removeEventFilter(this);
      setObjectName(QString());
      Centre(window_);
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

void CenterOnScreen(QWidget* widget) {
  if (!widget) return;
  QWidget* window = widget->window();
  Centre(window);
  if (!window->isVisible() &&
      !window->findChild<QObject*>(QLatin1String(kPendingName), Qt::FindDirectChildrenOnly))
    new CentreOnShow(window);
}

}  // namespace platform::ui
