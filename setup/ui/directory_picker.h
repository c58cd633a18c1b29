#pragma once
// The directory picker (SDDIALOG): the platform's file-open dialog over the DOS drives, with
// a button that makes a new directory (NEUEDIR) and reopens the picker in it.

#include <optional>
#include <string>

#include "platform/ui/open_file_dialog.h"

namespace setup {

// What the picker's OK ended with, and where a new directory asks it to reopen.
inline constexpr int kPickerReopen = 100;

class DirectoryPicker : public platform::ui::TOpenFileDialog {
 public:
  DirectoryPicker(QWidget* owner, std::string caption, std::string new_text, bool show_new,
                  std::string start_dir, bool german);
  void SetupWindow() override;
  // After kPickerReopen: the new directory.
  const std::string& NewPath() const { return new_path_; }

 private:
  void NewDirectory();

  std::string caption_;
  std::string new_text_;
  bool show_new_;
  bool german_;
  std::string new_path_;
};

class TNewDirDlg : public platform::ui::TDialog {
 public:
  TNewDirDlg(QWidget* owner, std::string caption, bool german);
  void SetupWindow() override;
  void CmOk() override;
  const std::string& Name() const { return name_; }

 private:
  std::string caption_;
  bool german_;
  std::string name_;
};

// The path of a new directory NAME in the open directory DIR: DIR + "\" + NAME, or DIR + NAME
// for a drive root of three characters ("C:\").
std::string NewDirectoryPath(const std::string& dir, const std::string& name);

// Runs the picker modally from START_DIR. OK yields the directory open then, without a
// trailing backslash ("C:" for the root of C:); Cancel yields nothing. A new directory is made
// and the picker reopened in it; cancelling the reopened picker yields nothing too.
[[nodiscard]] std::optional<std::string> RunDirectoryPicker(
    QWidget* owner, const std::string& caption, const std::string& new_text, bool show_new,
    const std::string& start_dir, bool german);

}  // namespace setup
