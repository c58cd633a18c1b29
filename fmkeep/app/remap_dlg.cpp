/*
 * Lets the user map each drive letter to another through 26 lists and keeps the choice as a string
 * in the INI file. SetupWindow turns the stored string into selections, SelectedMap turns
 * selections back into a string, and CmOk writes it. Throughout, position n belongs to drive 'A' +
 * n.
 */
#include "fmkeep/app/remap_dlg.h"

#include "fmkeep/app/help.h"
#include "fmkeep/model/ini_settings.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/ui/beep.h"
#include "platform/ui/headless.h"
#include "platform/ui/help_viewer.h"
#include "platform/ui/message_box.h"

namespace fmkeep {

using namespace platform::ui;

namespace {

constexpr int kDrives = 26;

}  // namespace

TRemapDlg::TRemapDlg(QWidget* parent, const TProgramState& program)
    : TDialog(parent, ResId(DialogName("REMAP", program.UseGerman))), program_(program) {
  OnCommand(kHelp, [this] { CmHelp(); });
}

int TRemapDlg::Execute() {
  // Nobody could answer it: as if cancelled.
  if (IsHeadlessFallback()) return IDCANCEL;
  return TDialog::Execute();
}

void TRemapDlg::SetupWindow() {
  const std::string map = TIniSettings(program_.IniPath).DriveMap();
  for (int n = 0; n < kDrives; ++n) {
    const int id = kFirstList + n;
    ClearList(id);
    for (int letter = 0; letter < kDrives; ++letter) {
      AddString(id, QString(QChar('A' + letter)) + QLatin1Char(':'));
    }
    // A position the map lacks or holds no capital at keeps its own drive.
    const char to = static_cast<std::size_t>(n) < map.size() ? map[n] : '\0';
    // With the map "ABD", list C selects index 3 ("D:"), and the lists from D on select their own
    // letters.
    SetSelIndex(id, to >= 'A' && to <= 'Z' ? to - 'A' : n);
  }
}

std::string TRemapDlg::SelectedMap() const {
  std::string map;
  for (int n = 0; n < kDrives; ++n) {
    const int id = kFirstList + n;
    const int index = GetSelIndex(id);
    // Starting from the drive's own letter makes each position yield exactly one capital, so the
    // result is 26 letters long whatever the lists return.
    char letter = static_cast<char>('A' + n);
    if (index >= 0) {
      const QString text = GetComboBox(id) ? GetComboBox(id)->GetString(index) : QString();
      if (!text.isEmpty() && text[0] >= QLatin1Char('A') && text[0] <= QLatin1Char('Z')) {
        letter = text[0].toLatin1();
      }
    }
    map.push_back(letter);
  }
  return map;
}

void TRemapDlg::CmOk() {
  const TIniSettings ini(program_.IniPath);
  if (!ini.WriteDriveMap(SelectedMap())) {
    MessageBeep(MB_ICONSTOP);
    MessageBox(this, IniNotSavedText(ini, program_.UseGerman), MB_OK | MB_ICONSTOP);
  }
  // The dialog ends with IDOK whether or not the write succeeded, so the result does not tell a
  // caller that the map was saved.
  EndDialog(IDOK);
}

void TRemapDlg::CmHelp() {
  (void)ShowHelpByName(this, HELP_CONTEXT, 1);  // the viewer tells its own failures
}

}  // namespace fmkeep
