#pragma once
// The hourglass of the application, the port the dialog layer gives TWaitCursor:
//
//   { TWaitCursor wait(Hourglass());  LongOperation(); }   // previous cursor back here
//
// Each wait restores the cursor that was shown when it began. Without a QApplication
// (console tools) it shows nothing.

#include "platform/msgbox/wait_cursor.h"

namespace platform::ui {

TWaitCursorPort& Hourglass();

}  // namespace platform::ui
