#pragma once
// Places a top-level window in the middle of its screen: left = (screen width - window
// width) / 2, top = (screen height - window height) / 2, in pixels, integer division towards
// zero, sizes taken with the window frame. Size and stacking order stay as they are.
//
// The window system tells the frame only once the window is on its way to the screen. A
// window that is not shown yet is centred by its inside now and once more as it shows, then
// with its frame; one that is shown is centred with its frame at once.

class QWidget;

namespace platform::ui {

// WINDOW may be any widget; its top-level window is moved. Null does nothing.
void CenterOnScreen(QWidget* window);

}  // namespace platform::ui
