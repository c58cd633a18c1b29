/*
 * Runs the about box. The constructor binds the controls and handlers; SetupWindow then hides the
 * credits, starts the sound and sets a timer. The timer or a click on the logo starts the roll,
 * and a command from the credits control at the end of the roll stops and hides it again. OK, the
 * finished signal and the destructor all lead to StopSoundAndTimer, which ends the sound before
 * its bytes are released.
 */
#include "fmkeep/dialogs/about_dlg.h"

#include "fmkeep/dialogs/dib_control.h"
#include "fmkeep/dialogs/scroll_text.h"
#include "fmkeep/model/texts.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/center.h"
#include "platform/ui/resources.h"
#include "platform/ui/sound.h"

namespace fmkeep {

namespace ui = platform::ui;

QString TAboutDlg::CreditsText(bool german) {
  // Without a German resource the English one is taken before the built-in lines. When GERMAN is
  // false both names are the same and the second lookup only repeats the first.
  for (const char* name : {german ? "CREDITS_DE" : "CREDITS", "CREDITS"}) {
    if (std::optional<QByteArray> text = ui::AppResources().LoadData("TEXT", name))
      return QString::fromStdString(
          platform::Cp1252ToUtf8(std::string_view(text->constData(), text->size())));
  }
  const QString rule = QString(30, '_');
  if (german)
    return QStringList{QString::fromLatin1(kProgramTitle),
                       "Version 1.00",
                       "",
                       QString::fromUtf8("Hält die Nachrichten-"),
                       "datenbanken von Grail",
                       "in Ordnung: fasst Themen",
                       QString::fromUtf8("zusammen, löscht Altes."),
                       rule,
                       "",
                       QString::fromUtf8("Geschrieben für die Sysops"),
                       "von Grail-Mailboxen.",
                       rule,
                       "",
                       QString::fromUtf8("Danke für die Benutzung!")}
        .join("\r\n");
  return QStringList{QString::fromLatin1(kProgramTitle),
                     "Version 1.00",
                     "",
                     "Keeps the message bases",
                     "of Grail in order:",
                     "packs subjects and clears",
                     "out old messages.",
                     rule,
                     "",
                     "Written for the sysops",
                     "of Grail bulletin boards.",
                     rule,
                     "",
                     "Thank you for using it!"}
      .join("\r\n");
}

TAboutDlg::TAboutDlg(QWidget* parent, bool german)
    : TDialog(parent, DialogName("ABOUT", german)), german_(german) {
  BindControl(kLogo, [](QWidget* p, const ui::ControlTemplate&) -> QWidget* {
    return new TDIBControl(p, kLogo, "ZOVEVOR", 1, true);
  });
  // Speed 0 leaves the text rendered but still until Roll sets it going.
  BindControl(kCredits, [german](QWidget* p, const ui::ControlTemplate&) -> QWidget* {
    return new TScrollText(p, kCredits, CreditsText(german), 0, TScrollText::kCentered);
  });
  // Killing the timer in its own handler makes it fire once. If a click has already started the
  // roll, SetSpeed sees the same speed and returns, so the running roll is not disturbed.
  OnTimer(kTimer, [this] {
    Roll();
    KillTimer(kTimer);
  });
  OnCommand(kLogo, [this] { Roll(); });
  // The control sends this when the text has passed, and sets its offset back to 0 in the same
  // step, so a later click rolls from the beginning.
  OnCommand(kCredits, [this] { RollEnded(); });
  connect(this, &QDialog::finished, this, [this] { StopSoundAndTimer(); });
}

TAboutDlg::~TAboutDlg() {
  StopSoundAndTimer();
}

TDIBControl* TAboutDlg::Logo() const {
  return ControlAs<TDIBControl>(kLogo);
}

TScrollText* TAboutDlg::Credits() const {
  return ControlAs<TScrollText>(kCredits);
}

void TAboutDlg::SetupWindow() {
  ShowControl(kCredits, false);
  ui::CenterOnScreen(this);
  // SND_ASYNC returns while the sound still plays from these bytes, so they are kept in the member
  // and not in a local. Without the resource the box opens silently.
  sound_ = ui::AppResources().LoadData("WAV", "ABOUT");
  if (sound_)
    ui::PlaySound(std::string_view(sound_->constData(), sound_->size()),
                  ui::SND_ASYNC | ui::SND_MEMORY, "ABOUT");
  SetTimer(kTimer, kDelayMs);
}

void TAboutDlg::Roll() {
  ShowControl(kCredits, true);
  if (TScrollText* credits = Credits()) credits->SetSpeed(kRollSpeed);
}

void TAboutDlg::RollEnded() {
  if (TScrollText* credits = Credits()) credits->SetSpeed(0);
  ShowControl(kCredits, false);
}

// May run several times for one closing: sound_ is empty after the first call, so later ones only
// kill the timer again. The sound must stop before reset() frees the bytes it plays from.
void TAboutDlg::StopSoundAndTimer() {
  KillTimer(kTimer);
  if (sound_) {
    ui::StopSound();
    sound_.reset();
  }
}

void TAboutDlg::CmOk() {
  StopSoundAndTimer();
  EndDialog(ui::IDOK);
}

}  // namespace fmkeep
