#pragma once
// Icon control: a static icon whose picture the program may exchange at run time (animated
// icons). The icon is drawn at the standard icon size at the control's top-left corner over
// the dialog's background; a change repaints at once. Without an icon nothing is drawn.

#include <QIcon>
#include <QWidget>

#include "platform/ui/res_id.h"

namespace platform::ui {

class ResourceModule;

class TIconControl : public QWidget {
  Q_OBJECT
 public:
  // MODULE null: the program's resources.
  TIconControl(QWidget* parent, const ResourceModule* module = nullptr);

  // The system's standard icon size (32 x 32).
  static QSize StandardSize() { return QSize(32, 32); }

  // Loads icon resource ID and shows it; false (and no icon) when it cannot be loaded.
  bool SetIcon(const ResId& id);
  void SetIcon(const QIcon& icon);
  void ClearIcon();
  bool HasIcon() const { return !icon_.isNull(); }
  // The resource shown last (null after SetIcon(QIcon) or ClearIcon).
  const ResId& IconId() const { return id_; }
  // How many times the control was painted; lets tests see that a change repaints.
  int PaintCount() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const ResourceModule* module_;
  QIcon icon_;
  ResId id_;
  int paints_ = 0;
};

}  // namespace platform::ui
