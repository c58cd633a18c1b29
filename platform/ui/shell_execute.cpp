/*
 * Turns a DOS path into a host path and then a file URL, which goes to the installed hook or,
 * without one, to QDesktopServices. Operation, file name and existence are checked in that order,
 * so the opener sees only paths found to exist.
 */
#include "platform/ui/shell_execute.h"

#include <QDesktopServices>
#include <QString>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/codepage/codepage.h"
#include "platform/dosfs/dos_path.h"

namespace platform::ui {

namespace {
ShellOpenHook& Hook() {
  static ShellOpenHook hook;
  return hook;
}
}  // namespace

void SetShellOpenHook(ShellOpenHook hook) {
  Hook() = std::move(hook);
}

int ShellExecute(QWidget* /*owner*/, const char* operation, const char* file,
                 const char* /*parameters*/, const char* /*directory*/, int /*show*/) {
  if (operation && *operation && !AsciiEqualNoCase(operation, "open")) return SE_ERR_NOASSOC;
  if (!file || !*file) return SE_ERR_FNF;
  const std::optional<std::filesystem::path> host = ToHostPath(file);
  // With an error_code a failed lookup gives false instead of throwing, and so ends as SE_ERR_FNF.
  std::error_code ec;
  if (!host || !std::filesystem::exists(*host, ec)) return SE_ERR_FNF;
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(host->string()));
  const bool opened = Hook() ? Hook()(url) : QDesktopServices::openUrl(url);
  return opened ? kShellExecuteOk : SE_ERR_NOASSOC;
}

}  // namespace platform::ui
