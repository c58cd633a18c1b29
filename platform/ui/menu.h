#pragma once
// Menus from menu templates: a menu bar (or a pop-up) filled from a MENU resource, each
// item's action carrying its command id. Items are checked, greyed and found by command id,
// as the old menu API addressed them. Items do not check themselves when chosen.

#include <QList>
#include <functional>

#include "platform/ui/dialog_template.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform::ui {

// Replaces the contents of BAR by TEMPLATE's items; choosing one calls ON_COMMAND with its id.
void FillMenuBar(QMenuBar* bar, const MenuTemplate& menu, std::function<void(int id)> on_command);

// The command id of ACTION (0 for pop-ups and separators).
int MenuCommandId(const QAction* action);

// The first item of MENU (a QMenuBar or QMenu, searched with its pop-ups) with command ID.
QAction* FindMenuItem(QWidget* menu, int id);

// Check marks and greying by command id; false when no item has the id.
bool CheckMenuItem(QWidget* menu, int id, bool checked);
bool IsMenuItemChecked(QWidget* menu, int id);
bool EnableMenuItem(QWidget* menu, int id, bool enabled);

}  // namespace platform::ui
