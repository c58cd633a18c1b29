/*
 * Edits the program's preferences and its response markers. The preferences stay in the controls
 * until CmOk copies them to program_ and writes the INI file, while markers change responses_ at
 * once. The list lines carry the addresses of the markers they show, so AddMarker and RemoveMarker
 * rebuild the list with FillMarkers after each change. The day field and the spin bar are kept in
 * step by Spin and DaysChanged.
 */
#include "fmkeep/dialogs/preferences_dlg.h"

#include "fmkeep/dialogs/response_dlg.h"
#include "fmkeep/model/ini_settings.h"
#include "fmkeep/model/texts.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/beep.h"
#include "platform/ui/center.h"
#include "platform/ui/help_viewer.h"
#include "platform/ui/message_box.h"

namespace fmkeep {

namespace ui = platform::ui;

// A number too large for int also gives 0, because toInt fails on it; " 14 " gives 14 and "1a"
// gives 0.
int SignedNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? value : 0;
}

TPreferencesDlg::TPreferencesDlg(QWidget* parent, TProgramState& program, TResponseList& responses)
    : TDialog(parent, DialogName("PREFERENCES", program.UseGerman)),
      program_(program),
      responses_(responses) {
  OnScroll(kDaysSpin, [this](ui::TScrollCode code, int) { Spin(code); });
  OnNotify(kDaysEdit, ui::TNotify::kChange, [this] { DaysChanged(); });
  // Each of these notifications just reads the selection again, so that selected_ and the Remove
  // button follow the list.
  for (ui::TNotify code : {ui::TNotify::kSelChange, ui::TNotify::kDblClick, ui::TNotify::kSetFocus,
                           ui::TNotify::kKillFocus})
    OnNotify(kMarkers, code, [this] { UpdateSelection(); });
  OnCommand(kAdd, [this] { AddMarker(); });
  OnCommand(kRemove, [this] { RemoveMarker(); });
  OnCommand(kHelp, [this] { ui::WinHelp(this, program_.HelpPath, ui::HELP_CONTEXT, 1); });
}

void TPreferencesDlg::SetupWindow() {
  LimitText(kDaysEdit, 3);
  SetScrollRange(kDaysSpin, 0, kMaxSpin);
  CheckRadioButton(kAlways, kAsRequired, program_.UpdateAlways ? kAlways : kAsRequired);
  CheckButton(kPack, program_.PackSubjects);
  SetItemText(kDaysEdit, QString::number(program_.Days));
  SetScrollPos(kDaysSpin, program_.Days);
  FillMarkers();
  ui::CenterOnScreen(this);
}

void TPreferencesDlg::FillMarkers() {
  ClearList(kMarkers);
  // The loop must run by reference: the item data is the address of the marker in responses_, and
  // a copy's address would be dead after its turn. UpdateSelection turns it back into a pointer.
  for (const TResponse& r : responses_)
    AddString(kMarkers, QString::fromStdString(platform::Cp1252ToUtf8(r.TextView())),
              reinterpret_cast<ui::TItemData>(&r));
  SetSelIndex(kMarkers, -1);
  UpdateSelection();
}

void TPreferencesDlg::UpdateSelection() {
  const int index = GetSelIndex(kMarkers);
  selected_ =
      index < 0 ? nullptr : reinterpret_cast<const TResponse*>(GetItemData(kMarkers, index));
  EnableControl(kRemove, selected_ != nullptr);
}

// Line up means more days, line down fewer; other scroll codes are ignored. The step starts from
// the bar and not from the field: with 500 typed the bar stands at 365, so line down gives 364 and
// line up leaves the 500 alone.
void TPreferencesDlg::Spin(ui::TScrollCode code) {
  int pos = GetScrollPos(kDaysSpin);
  if (code == ui::TScrollCode::kLineUp) {
    if (pos >= kMaxSpin) return;
    ++pos;
  } else if (code == ui::TScrollCode::kLineDown) {
    if (pos <= 0) return;
    --pos;
  } else {
    return;
  }
  SetItemText(kDaysEdit, QString::number(pos));
  SetScrollPos(kDaysSpin, pos);
}

void TPreferencesDlg::DaysChanged() {
  // The bar holds the value at its ends; the edit keeps what was typed.
  SetScrollPos(kDaysSpin, SignedNumber(GetItemText(kDaysEdit)));
}

void TPreferencesDlg::AddMarker() {
  char text[TResponseDlg::kBufferSize] = {};
  TResponseDlg dlg(this, text, program_.UseGerman, program_.HelpPath);
  if (dlg.Execute() != ui::IDOK) return;
  // The new marker's number is one more than the present count, so with three markers it gets 4.
  responses_.Add(TResponse(static_cast<std::uint16_t>(responses_.Count() + 1), text));
  FillMarkers();
}

void TPreferencesDlg::RemoveMarker() {
  if (!selected_) return;
  // selected_ points into the list that Remove is about to change, so the marker is copied first
  // and the pointer cleared before its target goes.
  const TResponse marker = *selected_;
  selected_ = nullptr;
  responses_.Remove(marker);
  FillMarkers();
}

void TPreferencesDlg::CmOk() {
  program_.UpdateAlways = IsButtonChecked(kAlways);
  program_.PackSubjects = IsButtonChecked(kPack);
  // The field counts here, not the bar: a typed 500 is stored as 500 although the bar ends at 365.
  program_.Days = static_cast<std::uint16_t>(SignedNumber(GetItemText(kDaysEdit)));
  const TIniSettings ini(program_.IniPath);
  if (!ini.WritePreferences(program_.UpdateAlways, program_.PackSubjects, program_.Days)) {
    // The new values still hold for this session; the user learns they will not last.
    const std::string& file = ini.File();  // a host path, UTF-8
    ui::MessageBeep(ui::MB_ICONEXCLAMATION);
    ui::MessageBox(this,
                   FormatText(Text(TText::kPreferencesNotSaved, program_.UseGerman),
                              platform::Utf8ToCp1252(file)),
                   ui::MB_OK | ui::MB_ICONEXCLAMATION);
  }
  EndDialog(ui::IDOK);
}

}  // namespace fmkeep
