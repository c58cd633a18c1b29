#pragma once
// Places a top-level window in the middle of its screen: left = (screen width - window
// width) / 2, top = (screen height - window height) / 2, in pixels, integer division towards
// zero, sizes taken with the window frame. Size and stacking order stay as they are.

class QWidget;

namespace platform::ui {

// WINDOW may be any widget; its top-level window is moved. Null does nothing.
void CenterOnScreen(QWidget* window);

}  // namespace platform::ui
