#pragma once
// TDynIcon: the icon control of a dialog whose picture is exchanged at run time (the progress
// animation, the confirmation's blinking sign). Painting goes through one pass over the
// dialog's background, so a change of frame does not flicker; without an icon it draws
// nothing but the background.

#include "platform/ui/dialog.h"
#include "platform/ui/icon_control.h"
#include "platform/ui/res_id.h"

namespace fmkeep {

class TDynIcon : public platform::ui::TIconControl {
  Q_OBJECT
 public:
  TDynIcon(QWidget* parent, const platform::ui::ResId& icon);

  // Makes DIALOG build its control ID as a TDynIcon showing ICON.
  // REQUIRES: DIALOG is not built yet.
  static void Bind(platform::ui::TDialog& dialog, int id, const platform::ui::ResId& icon);
};

}  // namespace fmkeep
