/*
 * Builds menu actions recursively from a template and stores each command id as a property on its
 * action. The lookup functions walk the same tree by that property, so checking and enabling need
 * no separate table of ids.
 */
#include "platform/ui/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace platform::ui {

namespace {
constexpr char kIdProperty[] = "platform_ui_command_id";

void AddItems(QWidget* target, const std::vector<MenuItemTemplate>& items,
              const std::function<void(int)>& on_command) {
  for (const MenuItemTemplate& item : items) {
    switch (item.kind) {
      case MenuItemTemplate::Kind::kSeparator: {
        auto* sep = new QAction(target);
        sep->setSeparator(true);
        target->addAction(sep);
        break;
      }
      case MenuItemTemplate::Kind::kPopup: {
        auto* popup = new QMenu(item.text, target);
        AddItems(popup, item.items, on_command);
        popup->setEnabled(!item.grayed);
        target->addAction(popup->menuAction());
        break;
      }
      case MenuItemTemplate::Kind::kItem: {
        auto* action = new QAction(item.text, target);
        action->setProperty(kIdProperty, item.id);
        // Items are checkable from the start because setChecked has no effect on an action that is
        // not.
        action->setCheckable(true);
        action->setChecked(item.checked);
        action->setEnabled(!item.grayed);
        const int id = item.id;
        // The callback is copied into the connection, so the caller's function object need not
        // outlive the call.
        QObject::connect(action, &QAction::triggered, action, [action, id, on_command] {
          // Qt toggled the mark; the program alone sets it.
          action->setChecked(!action->isChecked());
          if (on_command) on_command(id);
        });
        target->addAction(action);
        break;
      }
    }
  }
}

QAction* Find(const QList<QAction*>& actions, int id) {
  for (QAction* a : actions) {
    // Pop-ups are descended into but not matched themselves; the search is depth first, so with
    // duplicate ids the earliest in menu order wins.
    if (a->menu()) {
      if (QAction* found = Find(a->menu()->actions(), id)) return found;
    } else if (!a->isSeparator() && MenuCommandId(a) == id) {
      return a;
    }
  }
  return nullptr;
}
}  // namespace

void FillMenuBar(QMenuBar* bar, const MenuTemplate& menu, std::function<void(int)> on_command) {
  // Old menus and their pop-ups go with them.
  const QList<QAction*> old = bar->actions();
  bar->clear();
  // clear() only detaches the actions. Deletion is deferred because a command handler may refill
  // the bar while its own action is still emitting; a deleted pop-up takes its menu action along.
  for (QAction* a : old) {
    if (a->menu() && a->menu()->parent() == bar)
      a->menu()->deleteLater();
    else if (a->parent() == bar)
      a->deleteLater();
  }
  AddItems(bar, menu.items, on_command);
}

int MenuCommandId(const QAction* action) {
  return action ? action->property(kIdProperty).toInt() : 0;
}

QAction* FindMenuItem(QWidget* menu, int id) {
  return menu ? Find(menu->actions(), id) : nullptr;
}

bool CheckMenuItem(QWidget* menu, int id, bool checked) {
  QAction* a = FindMenuItem(menu, id);
  if (!a) return false;
  // setChecked does not emit triggered, so marking an item here does not run its command.
  a->setChecked(checked);
  return true;
}

bool IsMenuItemChecked(QWidget* menu, int id) {
  QAction* a = FindMenuItem(menu, id);
  return a && a->isChecked();
}

bool EnableMenuItem(QWidget* menu, int id, bool enabled) {
  QAction* a = FindMenuItem(menu, id);
  if (!a) return false;
  a->setEnabled(enabled);
  return true;
}

}  // namespace platform::ui
