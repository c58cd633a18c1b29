/*
 * Brings resource names into one comparable form: "#101" becomes number 101, while "#12x" does not
 * convert and stays the name "#12X".
 */
#include "platform/ui/res_id.h"

namespace platform::ui {

ResId::ResId(const QString& name) {
  if (name.startsWith(QLatin1Char('#'))) {
    bool ok = false;
    const int n = name.mid(1).toInt(&ok);
    if (ok) {
      number_ = n;
      is_number_ = true;
      return;
    }
  }
  name_ = name.toUpper();
}

QString ResId::ToString() const {
  return is_number_ ? QString::number(number_) : name_;
}

}  // namespace platform::ui
