/*
 * Wraps a client dialog in a main window that follows the client's size, and passes menu commands
 * and closing on to it. The constructor only sets up the window; Create() then builds the client
 * inside it. CloseWindow() and the window manager's close box both end in closeEvent(), and
 * closing_allowed_ tells that handler that CanClose() has already agreed.
 */
#include "platform/ui/frame_window.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>

#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"

namespace platform::ui {

TFrameWindow::TFrameWindow(QWidget* parent, const QString& title, TDialog* client,
                           const ResourceModule* module)
    : QMainWindow(parent), TResponseTable(this), module_(module), client_(client) {
  setWindowTitle(title);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Old main windows had their menu in the window, whatever the desktop prefers.
  menuBar()->setNativeMenuBar(false);
  menuBar()->setVisible(false);
  // The layout holds the window at its size hint, so the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TFrameWindow::~TFrameWindow() = default;

bool TFrameWindow::Create() {
  if (!client_) return false;
  // The client is parented first so that its set-up finds its frame.
  setCentralWidget(client_);
  if (!client_->CreateAsChild(this)) return false;
  setCentralWidget(client_);
  adjustSize();
  return true;
}

bool TFrameWindow::SetMenu(const ResId& menu) {
  const ResourceModule& m = module_ ? *module_ : AppResources();
  const MenuTemplate* t = m.FindMenu(menu);
  // The lookup comes before any change, so an unknown menu leaves the present one in place.
  if (!t) return false;
  FillMenuBar(menuBar(), *t, [this](int id) { DispatchCommand(id); });
  menuBar()->setVisible(true);
  adjustSize();
  return true;
}

void TFrameWindow::RemoveMenu() {
  FillMenuBar(menuBar(), MenuTemplate{}, nullptr);
  menuBar()->setVisible(false);
  adjustSize();
}

bool TFrameWindow::HasMenu() const {
  // Asks relative to the frame: isVisible() would be false for a menu on a frame that is not shown
  // yet.
  return menuBar()->isVisibleTo(this);
}

bool TFrameWindow::CheckMenuItem(int id, bool checked) {
  return platform::ui::CheckMenuItem(menuBar(), id, checked);
}

bool TFrameWindow::IsMenuItemChecked(int id) const {
  return platform::ui::IsMenuItemChecked(menuBar(), id);
}

bool TFrameWindow::EnableMenuItem(int id, bool enabled) {
  return platform::ui::EnableMenuItem(menuBar(), id, enabled);
}

bool TFrameWindow::SetIcon(const ResId& id) {
  const ResourceModule& m = module_ ? *module_ : AppResources();
  const QIcon icon = m.LoadIcon(id);
  if (icon.isNull()) return false;
  setWindowIcon(icon);
  return true;
}

bool TFrameWindow::DispatchCommand(int id) {
  // The first handler to return true ends the search, so the client or the frame's table can take
  // over kCmExit.
  if (client_ && client_->DispatchCommand(id)) return true;
  if (TResponseTable::DispatchCommand(id)) return true;
  if (id == kCmExit) {
    CloseWindow();
    return true;
  }
  return false;
}

bool TFrameWindow::CanClose() {
  return !client_ || client_->CanClose();
}

bool TFrameWindow::CloseWindow() {
  if (!CanClose()) return false;
  // Raised only around close(), so that a later click on the close box asks CanClose() again.
  closing_allowed_ = true;
  const bool closed = close();
  closing_allowed_ = false;
  return closed;
}

void TFrameWindow::closeEvent(QCloseEvent* event) {
  if (closing_allowed_ || CanClose()) {
    // Timers stop only once the close is accepted; after a refusal they keep running.
    KillAllTimers();
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace platform::ui
