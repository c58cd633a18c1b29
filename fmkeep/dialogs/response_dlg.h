#pragma once
// The small dialog in which the user types one new response marker ("ADDRESPONSE").
// After OK the caller's buffer holds the text without the blanks at its end; after Cancel it
// is unchanged.

#include <string>

#include "platform/ui/dialog.h"

namespace fmkeep {

class TResponseDlg : public platform::ui::TDialog {
 public:
  static constexpr int kEdit = 101;
  static constexpr int kHelp = 998;
  static constexpr std::size_t kBufferSize = 41;  // 40 characters and the NUL

  // BUFFER: kBufferSize bytes of the caller, or null. HELP_PATH: the help file.
  TResponseDlg(QWidget* parent, char* buffer, bool german, std::string help_path);

  void SetupWindow() override;

 private:
  void CmOk() override;

  char* buffer_;
  bool german_;
  std::string help_path_;
};

}  // namespace fmkeep
