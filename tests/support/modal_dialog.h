#pragma once
// Driving modal dialogs from a test: the action runs once the dialog's own loop runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace zeltest {

// Runs ACTION on the modal dialog of kind DIALOG that is open MS from now, or that opens within
// the next 30 seconds: work before the dialog (Grail transactions, which serve timers while
// they wait) may come first. Fails when none opens. A dialog still open a minute after its
// action fails the test and is cancelled, with every modal dialog above it, so a dialog nobody
// answers cannot hang the test.
template <class Dialog>
void OnModal(std::function<void(Dialog&)> action, int ms = 0, int tries_left = 3000) {
  QTimer::singleShot(ms, [action, tries_left] {
    auto* dlg = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dlg) {
      if (tries_left > 0) {
        OnModal<Dialog>(action, 10, tries_left - 1);
        return;
      }
      ADD_FAILURE() << "no modal dialog of the expected kind is open";
      return;
    }
    QPointer<Dialog> guarded(dlg);
    QTimer::singleShot(60000, [guarded] {
      if (!guarded || !guarded->isVisible()) return;
      ADD_FAILURE() << "a modal dialog was left open";
      while (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        open->reject();
        if (open == guarded.data()) break;
      }
    });
    action(*dlg);
  });
}

}  // namespace zeltest
