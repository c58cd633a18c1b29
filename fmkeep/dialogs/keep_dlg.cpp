/*
 * Edits the number of newest messages one conference keeps. SetupWindow puts the stored limit into
 * the field, and CmOk parses the field and writes it back. The dialog ends with OK only after a
 * successful write; bad input and a failed write both go through Complain, which returns the focus
 * to the field.
 */
#include "fmkeep/dialogs/keep_dlg.h"

#include <cerrno>
#include <cstring>

#include "fmkeep/model/ini_settings.h"
#include "fmkeep/model/texts.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/beep.h"
#include "platform/ui/center.h"
#include "platform/ui/message_box.h"

namespace fmkeep {

namespace ui = platform::ui;

TKeepDlg::TKeepDlg(QWidget* parent, std::uint32_t conference_id, std::string description,
                   std::string ini_path, bool german)
    : TDialog(parent, DialogName("KEEPNEWEST", german)),
      conference_id_(conference_id),
      description_(std::move(description)),
      ini_path_(std::move(ini_path)),
      german_(german) {}

void TKeepDlg::SetupWindow() {
  SetItemTextAnsi(kConference, description_);
  // Ten characters are enough for the largest limit, 4294967295.
  LimitText(kLimit, 10);
  SetItemText(kLimit, QString::number(TIniSettings(ini_path_).KeepNewest(conference_id_)));
  FocusControl(kLimit);
  ui::CenterOnScreen(this);
}

// LIMIT is set only when true is returned. Blanks inside the number are refused, so "1 2" fails
// while " 12 " gives 12.
bool TKeepDlg::ParseLimit(const std::string& text, std::uint32_t& limit) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) {
    limit = 0;
    return true;
  }
  const std::size_t end = text.find_last_not_of(' ') + 1;
  std::uint64_t value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    // Checking after each digit keeps VALUE far below the 64-bit limit however long the text is.
    // 4294967295 passes; 4294967296 is refused at its last digit.
    if (value > 0xFFFFFFFFu) return false;
  }
  limit = static_cast<std::uint32_t>(value);
  return true;
}

void TKeepDlg::Complain(const std::string& text) {
  ui::MessageBeep(ui::MB_ICONEXCLAMATION);
  ui::MessageBox(this, text, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  FocusControl(kLimit);
}

void TKeepDlg::CmOk() {
  std::uint32_t limit = 0;
  if (!ParseLimit(GetItemTextAnsi(kLimit), limit)) {
    Complain(Text(TText::kKeepInvalid, german_));
    return;
  }
  const TIniSettings ini(ini_path_);
  // A failure without an error number is reported as EIO, since strerror(0) would describe
  // success.
  if (!ini.WriteKeepNewest(conference_id_, limit)) {
    // Nothing changed on disk; the dialog stays so the user may try again or cancel.
    const int error = ini.LastError() ? ini.LastError() : EIO;
    Complain(FormatText(Text(TText::kKeepIniNotSaved, german_),
                        platform::Utf8ToCp1252(ini.File() + ": " + std::strerror(error))));
    return;
  }
  EndDialog(ui::IDOK);
}

}  // namespace fmkeep
