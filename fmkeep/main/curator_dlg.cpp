#include "fmkeep/main/curator_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

#include "fmkeep/app/progress_dlg.h"
#include "fmkeep/app/text_progress.h"
#include "fmkeep/main/main_texts.h"
#include "fmkeep/main/settings_command.h"
#include "fmkeep/model/conference_settings.h"
#include "fmkeep/model/dates.h"
#include "fmkeep/model/exit_status.h"
#include "fmkeep/model/ini_settings.h"
#include "fmkeep/model/texts.h"
#include "fmkeep/runs/dialogs/run_commands.h"
#include "platform/codepage/codepage.h"
#include "platform/log/journal_line.h"
#include "platform/ui/beep.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/help_viewer.h"
#include "platform/ui/message_box.h"
#include "platform/ui/owner_draw_list.h"
#include "platform/ui/program_title.h"
#include "platform/ui/spin_scroll.h"

namespace fmkeep {

using namespace main_id;
namespace ui = platform::ui;

namespace {

QString FromAnsi(std::string_view ansi) {
  return QString::fromStdString(platform::Cp1252ToUtf8(ansi));
}

// The day field as a signed decimal number; anything that is not one counts as 0.
int ParseDays(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  return ok ? v : 0;
}

}  // namespace

TCuratorDlg::TCuratorDlg(TCuratorServices& services)
    : TDialog(nullptr, "MAIN"),
      TRunHost(model_),
      services_(services),
      model_(services.Grail(), services.User(), services.Program()),
      check_pen_(QColor(255, 0, 0), 1, Qt::SolidLine) {
  // The window shows what the model holds; a failure the model reported ends the program.
  model_.OnListsChanged = [this] { FillConferenceList(); };
  model_.OnSubjectsChanged = [this] { ShowSubjects(); };
  model_.OnSettingsChanged = [this] { ShowConferenceSettings(); };
  model_.OnFailure = [this] { services_.EndProgram(kExitFailure); };
  Program().AutoExecute = false;
  if (!services_.SetUpPathsAndLanguage()) services_.EndProgram(kExitFailure);

  // Enter and Escape do not close the main window.
  OnCommand(ui::IDOK, [] {});
  OnCommand(ui::IDCANCEL, [] {});

  OnCommand(main_id::kCmUpdateAll, [this] { CmUpdateAll(); });
  OnCommand(main_id::kCmEnglish, [this] { SetLanguage(false); });
  OnCommand(main_id::kCmGerman, [this] { SetLanguage(true); });
  OnCommand(main_id::kCmHelpContents, [this] { CmHelpContents(); });
  OnCommand(main_id::kCmHelpSearch, [this] { CmHelpSearch(); });
  OnCommand(kSelectAll, [this] { CmSelectAll(); });
  OnCommand(kRemoveSelection, [this] { CmRemoveSelection(); });
  OnCommand(main_id::kCmStatistics, [this] { RunCommand(&fmkeep::CmStatistics); });
  OnCommand(main_id::kCmPackSubjects, [this] { RunCommand(&fmkeep::CmPackSubjects); });
  OnCommand(main_id::kCmDeleteMessages, [this] { RunCommand(&fmkeep::CmDeleteMessages); });
  OnCommand(main_id::kCmPackAndDelete, [this] { RunCommand(&fmkeep::CmPackAndDelete); });
  OnCommand(main_id::kCmPreview, [this] { RunCommand(&fmkeep::CmPreview); });
  OnCommand(main_id::kCmPreferences, [this] { RunCommand(&fmkeep::CmPreferences); });
  OnCommand(main_id::kCmKeepNewest, [this] { RunCommand(&fmkeep::CmKeepNewest); });
  OnCommand(main_id::kCmAbout, [this] { RunCommand(&fmkeep::CmAbout); });

  // Buttons report their clicks as commands of their id.
  OnCommand(kSortById, [this] { FillConferenceList(); });
  OnCommand(kSortByName, [this] { FillConferenceList(); });
  OnCommand(kPack, [this] { OnPackClicked(); });
  OnNotify(kConferenceList, ui::TNotify::kSelChange, [this] { OnConferenceSelChange(); });
  OnNotify(kConferenceList, ui::TNotify::kDblClick, [this] { OnConferenceDblClick(); });
  OnNotify(kDays, ui::TNotify::kChange, [this] { OnDaysChanged(); });
  OnNotify(kSubjectList, ui::TNotify::kSelChange, [this] { ShowSubjectTotals(); });
  OnScroll(kDaysSpin, [this](ui::TScrollCode code, int) { OnDaysSpin(code); });
  OnMessage(UM_STARTLINK, [this](ui::TMsgParam, ui::TMsgParam) { OnStartLink(); });
  OnMessage(UM_CONTINUESTARTUP, [this](ui::TMsgParam, ui::TMsgParam) { OnContinueStartUp(); });
}

TCuratorDlg::~TCuratorDlg() {
  fmkeep::CloseProgress();
  model_.ConferenceList.Flush();
  model_.SettingList.Flush();
}

bool TCuratorDlg::German() const {
  return services_.Program().UseGerman;
}

ui::TListBox* TCuratorDlg::ConferenceListBox() const {
  return GetListBox(kConferenceList);
}

ui::TListBox* TCuratorDlg::SubjectListBox() const {
  return GetListBox(kSubjectList);
}

ui::TFrameWindow* TCuratorDlg::FrameWindow() const {
  return Frame();
}

QWidget* TCuratorDlg::DialogOwner() {
  return window();
}

// ---------------------------------------------------------------- set-up and start-up

void TCuratorDlg::SetupWindow() {
  TProgramState& program = Program();
  services_.SetMainWindow(window(), this);

  SetLanguage(program.UseGerman, /*force=*/true);

  LimitText(kDays, 3);
  SetScrollRange(kDaysSpin, 0, 365);
  SetScrollPos(kDaysSpin, 0);

  const TIniSettings ini(program.IniPath);
  program.UpdateAlways = ini.UpdateAlways();
  program.PackSubjects = ini.PackSubjects();
  program.Days = ini.Days();
  model_.LoadResponses();

  CheckRadioButton(kSortById, kSortByName, ini.SortByName() ? kSortByName : kSortById);

  if (ui::TFrameWindow* frame = Frame()) frame->MoveTo(ini.WinX(), ini.WinY());

  if (ui::TListBox* list = ConferenceListBox()) {
    list->SetDrawItem([this](const ui::TDrawItemInfo& info) { DrawConferenceRow(info); });
    // The space bar toggles the row at the cursor, as a double click does.
    list->SetKeyHook([list](QKeyEvent* event) {
      if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) return false;
      ui::NotifyParent(list, ui::TNotify::kDblClick);
      return true;
    });
    MeasureConferenceRows();
  }

  if (!services_.EvaluateCommandLine()) return;
  if (!services_.OpenLink()) return;

  if (ui::TFrameWindow* frame = Frame()) frame->hide();
  PostMessage(UM_STARTLINK);
}

void TCuratorDlg::OnStartLink() {
  if (services_.QuitRequested()) return;
  services_.GrailStartRequest();
}

void TCuratorDlg::ContinueStartUp() {
  if (started_) return;
  started_ = true;
  // The DDE layer holds back further notices while its callback runs; the start-up, which
  // may run the whole unattended maintenance, must not run inside it.
  PostMessage(UM_CONTINUESTARTUP);
}

void TCuratorDlg::OnContinueStartUp() {
  if (services_.QuitRequested()) return;
  if (const TCliOptions* command = services_.SettingsCommand()) {
    // The settings need Grail's conferences, not the BBS directories.
    model_.UpdateDatabase();
    if (services_.QuitRequested()) return;
    EndProgram(RunSettingsCommand(model_, *command));
    return;
  }
  if (!services_.CheckBbsAccess()) return;
  if (services_.QuitRequested()) return;
  const bool unattended = Program().AutoExecute;
  // A stop by a signal from here on waits for the transaction under way.
  struct TUnderWay {
    TCuratorServices& services;
    explicit TUnderWay(TCuratorServices& s, bool on) : services(s) {
      if (on) services.SetRunUnderWay(true);
    }
    ~TUnderWay() { services.SetRunUnderWay(false); }
  } under_way(services_, unattended);
  model_.UpdateDatabase();
  if (services_.QuitRequested()) return;
  const std::uint32_t selected = SelectedConferenceCount(model_.ConferenceList, model_.SettingList);
  TTextProgress::Instance().SetTotal(selected);
  if (Program().AutoExecute && Program().Preview) {
    fmkeep::PreviewUnattended(*this, Program().PreviewJson);
    EndProgram(kExitDone);
    return;
  }
  if (Program().AutoExecute) {
    if (selected == 0) {
      // A run over nothing would report "done" night after night while nothing is kept.
      platform::log::WriteLine(platform::log::Priority::kWarning,
                               platform::Cp1252ToUtf8(Text(TText::kReportProgram, German()) +
                                                      Text(TText::kNothingSelected, German())));
      EndProgram(kExitUserNeeded);
      return;
    }
    fmkeep::PackAndDelete(*this);
    EndProgram(kExitDone);
    return;
  }
  services_.ShowMainWindow();
}

void TCuratorDlg::CloseMainWindow() {
  if (ui::TFrameWindow* frame = Frame()) frame->CloseWindow();
}

// ---------------------------------------------------------------- close

bool TCuratorDlg::CanClose() {
  // A program ending through the message loop asks nothing and writes nothing.
  if (services_.QuitRequested()) return true;
  TProgramState& program = Program();
  if (model_.View.Modified) {
    const std::string text = platform::Utf8ToCp1252(SaveQuestionText(German()).toStdString());
    const int answer =
        User().MessageBox(MB_ICONQUESTION, text, MB_YESNOCANCEL | MB_ICONQUESTION, true);
    if (answer == IDCANCEL) return false;
    // A failed save has said why; the window stays open so that nothing is lost.
    if (answer == IDYES && !model_.SaveSettings()) return false;
  }
  ClearCurrent();
  if (ui::TListBox* list = ConferenceListBox()) list->ClearList();
  if (ui::TListBox* list = SubjectListBox()) list->ClearList();
  model_.ConferenceList.Flush();
  model_.SettingList.Flush();

  const TIniSettings ini(program.IniPath);
  bool written = true;
  if (ui::TFrameWindow* frame = Frame()) {
    const QPoint at = frame->Position();
    written = ini.WriteWindowPosition(at.x(), at.y());
  }
  written = ini.WriteSortOrder(IsButtonChecked(kSortByName)) && written;
  // The window closes all the same: only its place and the sort order are lost.
  if (!written) {
    User().MessageBox(MB_ICONSTOP, IniNotSavedText(ini, German()), MB_OK | MB_ICONSTOP, true);
  }
  return true;
}

// ---------------------------------------------------------------- language

void TCuratorDlg::SetLanguage(bool german, bool force) {
  TProgramState& program = Program();
  if (!force && german == program.UseGerman) return;
  if (ui::TFrameWindow* frame = Frame()) {
    frame->RemoveMenu();
    frame->SetMenu(german ? 2 : 1);
    frame->CheckMenuItem(german ? main_id::kCmGerman : main_id::kCmEnglish, true);
  }
  program.UseGerman = german;
  ui::SetUiLanguage(german ? ui::UiLanguage::kGerman : ui::UiLanguage::kEnglish);
  SetLabels();
  const TIniSettings ini(program.IniPath);
  // The start-up's write stays quiet: the close, which writes the file too, reports it.
  if (!ini.WriteLanguage(german) && !force) {
    User().MessageBox(MB_ICONSTOP, IniNotSavedText(ini, german), MB_OK | MB_ICONSTOP, true);
  }
  ShowSelectionCount();
  ShowSubjects();
  ShowConferenceSettings();
}

void TCuratorDlg::SetLabels() {
  for (const TLabel& label : MainLabels(German())) SetItemText(label.Id, label.Text);
}

// ---------------------------------------------------------------- conference list

void TCuratorDlg::MeasureConferenceRows() {
  ui::TListBox* list = ConferenceListBox();
  if (!list) return;
  // The ascent of the system font, as the rows always were; but never less than the list's
  // own line height: the old system font's ascent exceeded the dialog font's height, ours
  // need not, and a shorter row would cut the text.
  const int ascent = QFontMetrics(QApplication::font()).ascent();
  const int line = QFontMetrics(list->font()).height();
  list->SetItemHeight(std::max(ascent, line) + 2);
}

void TCuratorDlg::FillConferenceList() {
  ui::TWaitCursor wait(ui::Hourglass());
  ui::TListBox* list = ConferenceListBox();
  if (!list) return;
  list->ClearList();
  const bool by_name = IsButtonChecked(kSortByName);
  for (const TConference& c : model_.ConferenceList) {
    const QString description = FromAnsi(c.DescriptionText());
    const QString text =
        by_name ? description
                : QStringLiteral("%1 - %2").arg(c.Id, 5, 10, QLatin1Char('0')).arg(description);
    list->AddString(text, c.Id);
  }
  if (model_.View.CurrentId != kNoId) {
    const int row = list->FindItemData(model_.View.CurrentId);
    TConference* conference =
        row >= 0 ? model_.ConferenceList.Find(model_.View.CurrentId) : nullptr;
    TConfSetting* setting = row >= 0 ? model_.SettingList.Find(model_.View.CurrentId) : nullptr;
    if (row >= 0 && conference && setting) {
      list->SetSelIndex(row);
      model_.View.CurrentConference = conference;
      model_.View.CurrentSetting = setting;
    } else {
      list->SetSelIndex(-1);
      ClearCurrent();
    }
  }
  ShowSelectionCount();
  ShowSubjects();
  ShowConferenceSettings();
}

std::vector<std::uint32_t> TCuratorDlg::ConferenceRowIds() const {
  std::vector<std::uint32_t> ids;
  if (ui::TListBox* list = ConferenceListBox()) {
    for (int i = 0; i < list->GetCount(); ++i)
      ids.push_back(static_cast<std::uint32_t>(list->GetItemData(i)));
  }
  return ids;
}

void TCuratorDlg::ClearCurrent() {
  model_.View.CurrentId = kNoId;
  model_.View.CurrentConference = nullptr;
  model_.View.CurrentSetting = nullptr;
}

void TCuratorDlg::SetCurrentFromCursor() {
  ui::TListBox* list = ConferenceListBox();
  const int row = list ? list->GetSelIndex() : -1;
  if (row < 0) {
    ClearCurrent();
    return;
  }
  model_.View.CurrentId = static_cast<std::uint32_t>(list->GetItemData(row));
  model_.View.CurrentConference = model_.ConferenceList.Find(model_.View.CurrentId);
  model_.View.CurrentSetting = model_.SettingList.Find(model_.View.CurrentId);
  if (!model_.View.CurrentConference || !model_.View.CurrentSetting) ClearCurrent();
}

void TCuratorDlg::OnConferenceSelChange() {
  const TViewState before = model_.View;
  SetCurrentFromCursor();
  if (before.CurrentId != model_.View.CurrentId ||
      before.CurrentConference != model_.View.CurrentConference ||
      before.CurrentSetting != model_.View.CurrentSetting) {
    ShowConferenceSettings();
    ShowSubjects();
  }
}

void TCuratorDlg::OnConferenceDblClick() {
  ui::TListBox* list = ConferenceListBox();
  const int row = list ? list->GetSelIndex() : -1;
  ClearCurrent();
  if (row >= 0) {
    const auto id = static_cast<std::uint32_t>(list->GetItemData(row));
    TConfSetting* setting = model_.SettingList.Find(id);
    // The mark follows the setting even when its conference record is missing.
    if (setting) setting->Selected = setting->Selected ? 0 : 1;
    TConference* conference = model_.ConferenceList.Find(id);
    if (setting && conference) {
      model_.View.CurrentId = id;
      model_.View.CurrentConference = conference;
      model_.View.CurrentSetting = setting;
    }
  }
  ShowSelectionCount();
  if (list) list->Redraw();
  model_.View.Modified = true;
}

void TCuratorDlg::DrawConferenceRow(const ui::TDrawItemInfo& info) const {
  QPainter& p = *info.Painter;
  const QRect& r = info.Rect;
  const int h = r.height();
  // Windows rectangles: right and bottom are exclusive.
  const int left = r.left(), top = r.top(), right = r.left() + r.width(),
            bottom = r.top() + r.height();
  const QRect box_area(left, top, h, h);
  const QRect text_area(left + h, top, right - (left + h), bottom - top);
  const int bl = left + 3, bt = top + 3, br = left + h - 3, bb = bottom - 3;

  const QBrush window = info.Palette.brush(QPalette::Base);
  if (info.Selected) {
    p.fillRect(box_area, window);
    p.fillRect(text_area, info.Palette.brush(QPalette::Highlight));
  } else {
    p.fillRect(r, window);
  }
  if (info.Index < 0) return;

  const TConfSetting* setting = model_.SettingList.Find(static_cast<std::uint32_t>(info.Data));
  if (setting && setting->Selected) {
    const int bw = br - bl, bh = bb - bt;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(check_pen_);
    const QPoint a(bl + bw / 4, bt + bh / 2), b(bl + bw / 2, bb - 1), c(br - 1, bt);
    p.drawLine(a, b);
    p.drawLine(b, c);
    p.restore();
  }
  p.setPen(info.Palette.color(info.Selected ? QPalette::HighlightedText : QPalette::Text));
  p.setFont(info.List ? info.List->font() : p.font());
  // No mnemonic processing: an '&' in a description is shown as itself.
  p.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, info.Text);
  if (info.Focused) {
    p.save();
    QPen dots(info.Palette.color(QPalette::Text), 1, Qt::DotLine);
    p.setPen(dots);
    p.setBrush(Qt::NoBrush);
    p.drawRect(text_area.adjusted(0, 0, -1, -1));
    p.restore();
  }
}

void TCuratorDlg::ShowSelectionCount() {
  ui::TWaitCursor wait(ui::Hourglass());
  std::uint32_t selected = 0;
  model_.SettingList.ForEach([&selected](const TConfSetting& s) {
    if (s.Selected) ++selected;
  });
  model_.View.SelectedCount = selected;
  SetItemText(kSelectionStatus,
              SelectionStatusText(German(), selected, model_.View.ConferenceCount));
}

void TCuratorDlg::CmSelectAll() {
  model_.SettingList.ForEach([](TConfSetting& s) { s.Selected = 1; });
  ShowSelectionCount();
  if (ui::TListBox* list = ConferenceListBox()) list->Redraw();
  model_.View.Modified = true;
}

void TCuratorDlg::CmRemoveSelection() {
  model_.SettingList.ForEach([](TConfSetting& s) { s.Selected = 0; });
  ShowSelectionCount();
  if (ui::TListBox* list = ConferenceListBox()) list->Redraw();
  model_.View.Modified = true;
}

// ---------------------------------------------------------------- settings panel

void TCuratorDlg::ShowConferenceSettings() {
  ui::TWaitCursor wait(ui::Hourglass());
  const bool on = model_.View.CurrentSetting != nullptr;
  for (int id : {kSettingsGroup, kPack, kDaysLabel, kDays, kDaysSpin, kDaysUnit})
    EnableControl(id, on);
  if (on) {
    CheckButton(kPack, model_.View.CurrentSetting->Pack != 0);
    const std::uint16_t days = model_.View.CurrentSetting->MaxAgeDays;
    SetItemText(kDays, QString::number(days));
    SetScrollPos(kDaysSpin, days);
  } else {
    CheckButton(kPack, false);
    SetItemText(kDays, QString());
  }
}

void TCuratorDlg::OnPackClicked() {
  if (!model_.View.CurrentSetting) return;
  model_.View.CurrentSetting->Pack = IsButtonChecked(kPack) ? 1 : 0;
  model_.View.Modified = true;
}

void TCuratorDlg::OnDaysChanged() {
  const int v = ParseDays(GetItemText(kDays));
  SetScrollPos(kDaysSpin, v);
  const auto days = static_cast<std::uint16_t>(v);
  if (model_.View.CurrentSetting && days != model_.View.CurrentSetting->MaxAgeDays) {
    model_.View.CurrentSetting->MaxAgeDays = days;
    model_.View.Modified = true;
  }
}

void TCuratorDlg::OnDaysSpin(ui::TScrollCode code) {
  const int pos = GetScrollPos(kDaysSpin);
  int v;
  if (code == ui::TScrollCode::kLineUp)
    v = pos < 365 ? pos + 1 : pos;
  else if (code == ui::TScrollCode::kLineDown)
    v = pos > 0 ? pos - 1 : pos;
  else
    return;
  SetItemText(kDays, QString::number(static_cast<unsigned>(v)));
  SetScrollPos(kDaysSpin, v);
  if (model_.View.CurrentSetting)
    model_.View.CurrentSetting->MaxAgeDays = static_cast<std::uint16_t>(v);
  model_.View.Modified = true;
}

// ---------------------------------------------------------------- subjects

void TCuratorDlg::ShowSubjects() {
  ui::TWaitCursor wait(ui::Hourglass());
  ui::TListBox* list = SubjectListBox();
  SetItemText(kSubjectCount, SubjectsLabel(German()));
  if (list) list->ClearList();
  for (int id : {kTotals, kOldest, kNewest}) SetItemText(id, QString());
  const bool on = model_.View.CurrentConference != nullptr;
  for (int id : {kSubjectGroup, kSubjectCount, kSubjectList, kOldestLabel, kNewestLabel})
    EnableControl(id, on);
  if (!on || !list) return;
  for (const TSubject& s : model_.View.CurrentConference->GetSubjects())
    list->AddString(FromAnsi(s.TitleText()), s.Id);
  if (Program().UpdateAlways) list->SetSel(-1, true);
  ShowSubjectTotals();
}

void TCuratorDlg::ShowSubjectTotals() {
  ui::TWaitCursor wait(ui::Hourglass());
  ui::TListBox* list = SubjectListBox();
  if (!list) return;
  const bool german = German();
  const auto n = static_cast<std::uint32_t>(list->GetCount());
  const std::vector<int> rows = list->GetSelIndexes();
  const auto s = static_cast<std::uint32_t>(rows.size());
  std::uint32_t total = 0;
  std::uint32_t oldest = 0xFFFFFFFF;
  std::uint32_t newest = 0;
  TConference* conference = model_.View.CurrentConference;
  if (s > 0 && conference) {
    const bool opened = !conference->AllMessagesLoaded() && User().OpenProgress(true);
    for (int row : rows) {
      TSubject* subject =
          conference->FindSubject(static_cast<std::uint32_t>(list->GetItemData(row)));
      if (!subject) continue;
      total += subject->MessageCount();
      for (const TMessage& m : subject->Messages) {
        oldest = std::min(oldest, m.Sent);
        newest = std::max(newest, m.Sent);
      }
    }
    if (opened) {
      User().CloseProgress();
      list->setFocus();
    }
  }
  SetItemText(kSubjectCount, SubjectCountText(german, n));
  SetItemText(kTotals, MessageTotalsText(german, total, s));
  if (total == 0) {
    SetItemText(kOldest, QString());
    SetItemText(kNewest, QString());
    return;
  }
  const std::int32_t today = TodayDayNumber();
  SetItemText(kOldest, MessageDateText(german, oldest, today));
  SetItemText(kNewest, MessageDateText(german, newest, today));
}

// ---------------------------------------------------------------- commands

void TCuratorDlg::CmUpdateAll() {
  model_.UpdateDatabase();
}

void TCuratorDlg::RunCommand(void (*run)(TRunHost&)) {
  run(*this);
}

void TCuratorDlg::CmHelpContents() {
  ui::WinHelp(DialogOwner(), Program().HelpPath, ui::HELP_CONTENTS);
}

void TCuratorDlg::CmHelpSearch() {
  ui::WinHelp(DialogOwner(), Program().HelpPath, ui::HELP_PARTIALKEY, "");
}

// ---------------------------------------------------------------- hosts

}  // namespace fmkeep
