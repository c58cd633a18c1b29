#pragma once
// The hourglass for the lifetime of the object:
//
//   { platform::ui::WaitCursor wait;  LongOperation(); }   // previous cursor back here
//
// Objects nest: each one restores the cursor that was shown when it was made. Without a
// QApplication (console tools) it does nothing.

namespace platform::ui {

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool active_ = false;
};

}  // namespace platform::ui
