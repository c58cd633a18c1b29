#pragma once
// ShellExecute: opens a document or program with the desktop's opener, as the old shell call
// opened a file by its association. The opener is the desktop's (QDesktopServices, which hands
// a local file to xdg-open or the portal).
//
// Tests install a hook that records the file instead of opening it, so nothing appears on the
// desktop of the person running them.

#include <QUrl>
#include <functional>

class QWidget;

namespace platform::ui {

// Results of the old call: above 32 is success.
inline constexpr int SE_ERR_FNF = 2;       // the file is not there (or its drive is not mapped)
inline constexpr int SE_ERR_NOASSOC = 31;  // the desktop has nothing to open it with
inline constexpr int kShellExecuteOk = 33;

// Opens FILE, a DOS path (code page 1252). OPERATION null or "open" is the default operation;
// any other is refused with SE_ERR_NOASSOC. PARAMETERS and DIRECTORY are accepted for the old
// shape and not used (the opener takes no arguments); SHOW is ignored. Returns kShellExecuteOk
// when the opener took the file, SE_ERR_FNF when the path does not map to an existing file,
// SE_ERR_NOASSOC when the opener refused it. OWNER may be null.
int ShellExecute(QWidget* owner, const char* operation, const char* file, const char* parameters,
                 const char* directory, int show);

// While set, ShellExecute hands the file's URL to HOOK instead of the desktop (its result is
// the opener's answer). Null restores the desktop.
using ShellOpenHook = std::function<bool(const QUrl& url)>;
void SetShellOpenHook(ShellOpenHook hook);

}  // namespace platform::ui
