#pragma once
// The dialogs of the installer's chain: the waiting box, the notice, the options, the
// progress with its drawn bar, and the closing box. Each is centred on the screen, carries the
// script's title and the texts of the chosen language; the modeless ones post their results to
// their owner (setup_messages.h).

#include <QPixmap>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "setup/core/setup_script.h"
#include "setup/core/wait_animation.h"

namespace setup {

// Centres DLG on the screen, sets the title as its caption and the texts of TEXTS (control id,
// text) in the chosen language.
void PrepareChainDialog(platform::ui::TDialog& dlg, const std::string& title);

class TInitWaitDlg : public platform::ui::TDialog {
 public:
  TInitWaitDlg(QWidget* owner, const std::string& title, bool german, bool removable);
  void SetupWindow() override;
  int IconShown() const { return animation_.IconId(); }

 private:
  std::string title_;
  bool german_;
  TWaitAnimation animation_;
};

class TStartDlg : public platform::ui::TDialog {
 public:
  TStartDlg(QWidget* owner, const SetupScript& script, bool german);
  void SetupWindow() override;

 private:
  const SetupScript& script_;
  bool german_;
};

class TOptionsDlg : public platform::ui::TDialog {
 public:
  // GROUPS: the Program Manager groups received so far.
  TOptionsDlg(QWidget* owner, SetupScript& script, const std::vector<std::string>& groups,
              const std::string& windows_drive, bool german);
  void SetupWindow() override;
  // Takes the destination and the group into the script (what OK does before it posts).
  void TakeChoices();

 private:
  void Select();

  SetupScript& script_;
  std::vector<std::string> groups_;
  std::string windows_drive_;
  bool german_;
};

class TProgressDlg : public platform::ui::TDialog {
 public:
  TProgressDlg(QWidget* owner, const SetupScript& script, bool german);
  void SetupWindow() override;

  // The bar's text and the files handled; each redraws the bar at once.
  void SetBarText(const std::string& text);
  void SetDone(std::size_t done);
  std::size_t Done() const { return done_; }
  const std::string& BarText() const { return bar_text_; }
  QColor BarColour() const { return bar_colour_; }
  // The bar as last drawn.
  const QPixmap& BarPicture() const { return bar_; }

 private:
  void DrawBar();

  const SetupScript& script_;
  bool german_;
  std::size_t total_;
  std::size_t done_ = 0;
  std::string bar_text_;
  QColor bar_colour_;
  QPixmap bar_;
};

class TTheEndDlg : public platform::ui::TDialog {
 public:
  TTheEndDlg(QWidget* owner, const SetupScript& script, bool german);
  void SetupWindow() override;

 private:
  const SetupScript& script_;
  bool german_;
};

}  // namespace setup
