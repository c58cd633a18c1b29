/*
 * Decides by version number alone: 3.11 gives true, 3.95 false.
 */
#include "setup/core/ctl3d.h"

namespace setup {

bool NeedsCtl3d(const platform::WindowsVersion& v) {
  return !(v.major > 3 || v.minor > 11);
}

}  // namespace setup
