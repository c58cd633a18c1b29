#pragma once
// The limit of messages one conference keeps ("KEEPNEWEST"): at most its N newest, 0 for no
// limit. It shows the limit FMKEEP.INI holds and writes the one typed on OK (section
// KeepNewest, through TIniSettings); a text that is no number from 0 to 2^32 - 1 is refused
// with a message and the dialog stays.

#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

namespace fmkeep {

class TKeepDlg : public platform::ui::TDialog {
 public:
  static constexpr int kConference = 102;
  static constexpr int kLimit = 104;

  // DESCRIPTION: the conference's, 1252 bytes. INI_PATH: TProgramState::IniPath.
  TKeepDlg(QWidget* parent, std::uint32_t conference_id, std::string description,
           std::string ini_path, bool german);

  void SetupWindow() override;

  // The number TEXT holds (blanks around it allowed; empty is 0); none when it holds anything
  // else or more than 32 bits.
  [[nodiscard]] static bool ParseLimit(const std::string& text, std::uint32_t& limit);

 private:
  void CmOk() override;
  void Complain(const std::string& text);

  std::uint32_t conference_id_;
  std::string description_;
  std::string ini_path_;
  bool german_;
};

}  // namespace fmkeep
