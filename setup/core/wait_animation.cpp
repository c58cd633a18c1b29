/*
 * Steps a frame number that is added to the base icon.
 */
#include "setup/core/wait_animation.h"

namespace setup {

int TWaitAnimation::Tick() {
  if (base_ == 100)
    frame_ = frame_ <= 7 ? frame_ + 1 : 7;
  else
    frame_ = frame_ == 0 ? 1 : 0;
  return IconId();
}

}  // namespace setup
