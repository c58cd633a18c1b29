#pragma once
// The about box ("ABOUT"): the logo, three lines and the "ABOUT" sound; after five seconds,
// or at once when the logo is clicked, the credits roll over the logo until they have passed.
// Only OK closes it.

#include <QByteArray>
#include <optional>

#include "platform/ui/dialog.h"

namespace fmkeep {

class TDIBControl;
class TScrollText;

class TAboutDlg : public platform::ui::TDialog {
 public:
  static constexpr int kLogo = 10;
  static constexpr int kCredits = 20;
  static constexpr int kTimer = 1;
  static constexpr int kDelayMs = 5000;
  static constexpr int kRollSpeed = 50;

  TAboutDlg(QWidget* parent, bool german);
  ~TAboutDlg() override;

  void SetupWindow() override;

  TDIBControl* Logo() const;
  TScrollText* Credits() const;

  // The credits: the program's "CREDITS" text resource (with GERMAN its "CREDITS_DE"), or
  // its own lines when that is missing.
  static QString CreditsText(bool german = false);

 private:
  void Roll();
  void RollEnded();
  void CmOk() override;
  void CmCancel() override {}
  void StopSoundAndTimer();

  bool german_;
  std::optional<QByteArray> sound_;
};

}  // namespace fmkeep
