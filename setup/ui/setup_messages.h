#pragma once
// The notifications the dialogs of the chain post to the backdrop window.

#include "platform/ui/response_table.h"

namespace setup {

inline constexpr unsigned UM_CANCELREQUESTED = platform::ui::WM_USER + 1;
inline constexpr unsigned UM_NOTICEACCEPTED = platform::ui::WM_USER + 2;
inline constexpr unsigned UM_OPTIONSACCEPTED = platform::ui::WM_USER + 3;

}  // namespace setup
