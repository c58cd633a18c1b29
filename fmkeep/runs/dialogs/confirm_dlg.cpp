/*
 * Asks the user to confirm a run and, in automatic mode, confirms it itself when a count-down runs
 * out. SetupWindow fills the texts and starts the one timer; EvTimer then blinks the icon or
 * counts down, depending on automatic_. CmDetails can switch from counting to blinking while the
 * dialog is open. Finish stops the timer and the sound again.
 */
#include "fmkeep/runs/dialogs/confirm_dlg.h"

#include <QLabel>
#include <QPalette>

#include "fmkeep/app/text_progress.h"
#include "fmkeep/model/texts.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/beep.h"
#include "platform/ui/center.h"
#include "platform/ui/icon_control.h"
#include "platform/ui/resources.h"
#include "platform/ui/sound.h"

namespace fmkeep {

namespace ui = platform::ui;

TConfirmDlg::TConfirmDlg(QWidget* parent, std::uint32_t total, std::uint32_t selected,
                         bool automatic, bool german)
    : TDialog(parent, DialogName("CONFIRM", german)),
      total_(total),
      selected_(selected),
      automatic_(automatic),
      german_(german) {
  OnTimer(kTimer, [this] { EvTimer(); });
  OnCommand(kDetails, [this] { CmDetails(); });
  // However the dialog ends, the timer and the sound end with it.
  connect(this, &QDialog::finished, this, [this] { Finish(); });
}

// Covers a dialog destroyed without having emitted finished; after a normal end Finish simply runs
// a second time.
TConfirmDlg::~TConfirmDlg() {
  Finish();
}

void TConfirmDlg::SetupWindow() {
  const auto shown = [](const std::string& cp1252) {
    return QString::fromStdString(platform::Cp1252ToUtf8(cp1252));
  };
  SetItemText(kSystemLine,
              shown(FormatText(Text(TText::kConfirmSystem, german_), std::to_string(total_))));
  SetItemText(
      kSelectionLine,
      shown(FormatText(
          Text(selected_ == 1 ? TText::kConfirmSelectedOne : TText::kConfirmSelectedMany, german_),
          std::to_string(selected_))));
  // Decided once here, so SetDetails has to be called before the window is set up.
  EnableControl(kDetails, static_cast<bool>(details_));
  for (int id : {kSystemLine, kSelectionLine}) {
    if (QWidget* w = Control(id)) {
      QPalette palette = w->palette();
      palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
      w->setPalette(palette);
      w->setAutoFillBackground(false);
    }
  }
  ui::CenterOnScreen(this);
  if (!sound_) sound_ = ui::AppResources().LoadData("WAV", "ALERT");
  Alert();
  count_down_ = 10;
  if (automatic_) TTextProgress::Instance().CountDown(count_down_);
  SetTimer(kTimer, TimerPeriod());
}

// In automatic mode ten ticks take count_down_ from 10 to 0, with icons 209 down to 200; the
// eleventh finds 0 and ends with IDOK, about 11 seconds after SetupWindow.
void TConfirmDlg::EvTimer() {
  if (!automatic_) {
    blink_ = !blink_;
    ShowIcon(blink_ ? 200 : 210);
    return;
  }
  if (count_down_ > 0) {
    ui::MessageBeep(ui::MB_OK);
    --count_down_;
    TTextProgress::Instance().CountDown(count_down_);
    Alert();
    ShowIcon(200 + count_down_);
    return;
  }
  KillTimer(kTimer);
  EndDialog(ui::IDOK);
}

void TConfirmDlg::CmDetails() {
  if (!details_) return;
  if (automatic_) {
    // Cleared first because TimerPeriod reads it: the timer restarts with 250 ms instead of 1000,
    // and EvTimer no longer reaches IDOK.
    automatic_ = false;
    ShowIcon(200);
    SetTimer(kTimer, TimerPeriod());
  }
  details_();
}

void TConfirmDlg::ShowIcon(int resource) {
  // Without the icon control the count-down goes on all the same.
  if (ui::TIconControl* icon = GetIconControl(kIconId)) icon->SetIcon(resource);
}

void TConfirmDlg::Alert() {
  if (!sound_ || !ui::PlaySound(std::string_view(sound_->constData(), sound_->size()),
                                ui::SND_ASYNC | ui::SND_MEMORY, "ALERT"))
    ui::MessageBeep(ui::MB_ICONEXCLAMATION);
}

void TConfirmDlg::Finish() {
  KillTimer(kTimer);
  TTextProgress::Instance().CountDown(-1);
  if (sound_) {
    // The sound plays asynchronously from the bytes in sound_, so it is stopped before they are
    // released.
    ui::StopSound();
    sound_.reset();
  }
}

}  // namespace fmkeep
