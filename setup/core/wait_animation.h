#pragma once
// The frames of the waiting animation: icons 100 ... 108 once and then 107 and 108 in turn
// while the source is a removable drive, 200 and 201 in turn for any other.

namespace setup {

class TWaitAnimation {
 public:
  explicit TWaitAnimation(bool removable) : base_(removable ? 100 : 200) {}

  // The icon shown now.
  int IconId() const { return base_ + frame_; }
  // One timer tick: the next frame; returns its icon.
  int Tick();

 private:
  int base_;
  int frame_ = 0;
};

}  // namespace setup
