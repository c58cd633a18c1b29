/*
 * Asks for one line of text and returns it through the caller's buffer, which CmOk alone writes
 * and which must therefore outlive the dialog.
 */
#include "fmkeep/dialogs/response_dlg.h"

#include <cstring>

#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/ui/center.h"
#include "platform/ui/help_viewer.h"

namespace fmkeep {

namespace ui = platform::ui;

TResponseDlg::TResponseDlg(QWidget* parent, char* buffer, bool german, std::string help_path)
    : TDialog(parent, DialogName("ADDRESPONSE", german)),
      buffer_(buffer),
      german_(german),
      help_path_(std::move(help_path)) {
  OnCommand(kHelp, [this] { ui::WinHelp(this, help_path_, ui::HELP_CONTEXT, 1); });
}

void TResponseDlg::SetupWindow() {
  LimitText(kEdit, static_cast<int>(kBufferSize - 1));
  SetItemText(kEdit, "");
  ui::CenterOnScreen(this);
}

void TResponseDlg::CmOk() {
  if (buffer_) {
    // The cut to 40 bytes bounds the copy below whatever the field returns: with the NUL it writes
    // at most 41. A text of blanks only becomes an empty string.
    std::string text = GetItemTextAnsi(kEdit).substr(0, kBufferSize - 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::memcpy(buffer_, text.c_str(), text.size() + 1);
  }
  EndDialog(ui::IDOK);
}

}  // namespace fmkeep
