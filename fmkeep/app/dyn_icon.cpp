/*
 * Registers a factory that the dialog calls later to build the icon control, from the factory's
 * own copy of the icon id.
 */
#include "fmkeep/app/dyn_icon.h"

namespace fmkeep {

TDynIcon::TDynIcon(QWidget* parent, const platform::ui::ResId& icon)
    : platform::ui::TIconControl(parent) {
  SetIcon(icon);
}

void TDynIcon::Bind(platform::ui::TDialog& dialog, int id, const platform::ui::ResId& icon) {
  dialog.BindControl(id, [icon](QWidget* parent, const platform::ui::ControlTemplate&) {
    return new TDynIcon(parent, icon);
  });
}

}  // namespace fmkeep
