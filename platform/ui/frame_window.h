#pragma once
// TFrameWindow: a program's main window around a client dialog (TDialog with CHILD style):
// caption, icon and menu from the resources, no maximise box and no sizing border, its size
// always that of its client (plus the menu bar).
//
// Menu commands go to the client's response table first, then to the frame's own; kCmExit
// (24310) left unhandled closes the frame. Closing (CloseWindow, kCmExit or the window
// manager's close box) first asks CanClose(), which by default asks the client's CanClose().

#include <QMainWindow>
#include <QPoint>
#include <QString>

#include "platform/ui/res_id.h"
#include "platform/ui/response_table.h"

namespace platform::ui {

class ResourceModule;
class TDialog;

inline constexpr int kCmExit = 24310;

class TFrameWindow : public QMainWindow, public TResponseTable {
  Q_OBJECT
 public:
  // CLIENT is owned by the frame from Create() on. MODULE null: AppResources().
  TFrameWindow(QWidget* parent, const QString& title, TDialog* client,
               const ResourceModule* module = nullptr);
  ~TFrameWindow() override;

  // Builds the client inside the frame (running its SetupWindow) and fits the frame to it.
  // The frame stays hidden; show() it when the program is ready. False when the client's
  // template is missing.
  [[nodiscard]] bool Create();
  TDialog* Client() const { return client_; }

  // Puts menu resource MENU on the frame, replacing the one there. False (menu unchanged)
  // when there is no such menu.
  bool SetMenu(const ResId& menu);
  // Takes the menu off the frame.
  void RemoveMenu();
  bool HasMenu() const;
  bool CheckMenuItem(int id, bool checked);
  bool IsMenuItemChecked(int id) const;
  bool EnableMenuItem(int id, bool enabled);

  // The window's icon from icon resource ID; false when it cannot be loaded.
  bool SetIcon(const ResId& id);

  // The frame's top-left corner in screen pixels (with the window manager's frame).
  QPoint Position() const { return pos(); }
  void MoveTo(int x, int y) { move(x, y); }

  // The close path: CanClose(), then the window closes. Returns whether it closed.
  bool CloseWindow();
  virtual bool CanClose();

  // Routes a command as a menu choice would.
  bool DispatchCommand(int id) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  const ResourceModule* module_;
  TDialog* client_;
  bool closing_allowed_ = false;
};

}  // namespace platform::ui
