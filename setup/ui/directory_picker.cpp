/*
 * Lets the user choose a directory on the DOS drives, or make one on the way. RunDirectoryPicker
 * loops over fresh pickers: the new-directory button asks for a name through TNewDirDlg, tries to
 * make the directory, stores its path and ends the box with kPickerReopen, and the loop then
 * starts the next picker there. Only OK returns a path.
 */
#include "setup/ui/directory_picker.h"

#include "platform/codepage/codepage.h"
#include "platform/dosfs/dos_file.h"
#include "platform/ui/center.h"
#include "platform/ui/wait_cursor.h"
#include "setup/core/setup_texts.h"

namespace setup {

namespace ui = platform::ui;

namespace {
QString Display(const std::string& ansi) {
  return QString::fromStdString(platform::Cp1252ToUtf8(ansi));
}
}  // namespace

std::string NewDirectoryPath(const std::string& dir, const std::string& name) {
  const bool root = dir.size() == 3 && dir[1] == ':' && dir[2] == '\\';
  return root ? dir + name : dir + "\\" + name;
}

DirectoryPicker::DirectoryPicker(QWidget* owner, std::string caption, std::string new_text,
                                 bool show_new, std::string start_dir, bool german)
    : TOpenFileDialog(owner, "SDDIALOG", std::move(start_dir)),
      caption_(std::move(caption)),
      new_text_(std::move(new_text)),
      show_new_(show_new),
      german_(german) {
  OnCommand(100, [this] { NewDirectory(); });
}

void DirectoryPicker::SetupWindow() {
  TOpenFileDialog::SetupWindow();
  setWindowTitle(Display(caption_));
  SetItemTextAnsi(100, new_text_);
  SetItemTextAnsi(2, SetupText(TSetupText::kCancelButton, german_));
  SetItemTextAnsi(1091, SetupText(TSetupText::kDriveLabel, german_));
  ShowControl(100, show_new_);
  ui::CenterOnScreen(this);
}

void DirectoryPicker::NewDirectory() {
  TNewDirDlg ask(this, new_text_, german_);
  // Cancelling the name box leaves the picker open as it was.
  if (ask.Execute() != ui::IDOK) return;
  ui::TWaitCursor wait(ui::Hourglass());
  new_path_ = NewDirectoryPath(CurrentDirectory(), ask.Name());
  // A name the file system does not take is not reported; the picker then opens where it was.
  (void)platform::MakeDosDirectory(new_path_);
  EndDialog(kPickerReopen);
}

TNewDirDlg::TNewDirDlg(QWidget* owner, std::string caption, bool german)
    : TDialog(owner, "NEUEDIR"), caption_(std::move(caption)), german_(german) {}

void TNewDirDlg::SetupWindow() {
  setWindowTitle(Display(caption_));
  // Eight characters, the length of a DOS name without its extension.
  LimitText(100, 8);
  SetItemTextAnsi(2, SetupText(TSetupText::kCancelButton, german_));
  ui::CenterOnScreen(this);
}

void TNewDirDlg::CmOk() {
  // The name is fetched before the base class handles OK, so Name() can be read once the box has
  // ended.
  name_ = GetItemTextAnsi(100);
  TDialog::CmOk();
}

std::optional<std::string> RunDirectoryPicker(QWidget* owner, const std::string& caption,
                                              const std::string& new_text, bool show_new,
                                              const std::string& start_dir, bool german) {
  std::string start = start_dir;
  for (;;) {
    DirectoryPicker picker(owner, caption, new_text, show_new, start, german);
    const int result = picker.Execute();
    if (result == kPickerReopen) {
      // Copied out now, because this picker is destroyed before the next one is built.
      start = picker.NewPath();
      continue;
    }
    if (result != ui::IDOK) return std::nullopt;
    std::string dir = picker.CurrentDirectory();
    // "C:\" becomes "C:" and "C:\APP" stays as it is, so a caller can append "\" and a name in
    // both cases.
    if (dir.size() > 2 && dir.back() == '\\') dir.pop_back();
    return dir;
  }
}

}  // namespace setup
