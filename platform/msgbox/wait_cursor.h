#pragma once
// The wait cursor for the lifetime of an object, shown by a port: the dialog layer's hourglass
// (platform/ui/wait_cursor.h: Hourglass()) or a program's port to its user, so that logic
// without widgets shows it too:
//
//   { TWaitCursor wait(port);  LongOperation(); }   // previous cursor back here
//
// Objects nest: each one ends the wait it began.

namespace platform::ui {

class TWaitCursorPort {
 public:
  virtual ~TWaitCursorPort() = default;
  virtual void BeginWaitCursor() = 0;
  // Ends the latest wait begun; one more end than begins does nothing.
  virtual void EndWaitCursor() = 0;
};

class TWaitCursor {
 public:
  explicit TWaitCursor(TWaitCursorPort& port) : port_(port) { port_.BeginWaitCursor(); }
  ~TWaitCursor() { port_.EndWaitCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  TWaitCursorPort& port_;
};

}  // namespace platform::ui
