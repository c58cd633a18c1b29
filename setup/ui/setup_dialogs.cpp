/*
 * Runs the installer's dialog boxes, from waiting and notice through options and progress to the
 * end. Each SetupWindow fills the controls from the script and the text table, and
 * PrepareChainDialog captions and centres the box. The notice and options boxes do not close
 * themselves on a button but post a message to the owner and leave the next step to it; the
 * options box stores the user's choices in script_ first. The progress box ignores its buttons and
 * is driven from outside through SetBarText and SetDone.
 */
#include "setup/ui/setup_dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

#include "platform/codepage/codepage.h"
#include "platform/ui/center.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon_control.h"
#include "platform/ui/owner_draw_list.h"
#include "setup/core/backdrop_geometry.h"
#include "setup/core/setup_texts.h"
#include "setup/ui/directory_picker.h"
#include "setup/ui/setup_messages.h"

namespace setup {

namespace ui = platform::ui;

namespace {

constexpr int kWaitTimer = 1;
constexpr int kWaitPeriodMs = 200;

// When the parent has no response table nothing is posted, and the button then has no effect.
void PostToOwner(QWidget* dlg, unsigned msg) {
  if (ui::TResponseTable* owner = ui::FindResponseTable(dlg->parentWidget()))
    owner->PostMessage(msg);
}

QString Display(const std::string& ansi) {
  return QString::fromStdString(platform::Cp1252ToUtf8(ansi));
}

}  // namespace

void PrepareChainDialog(ui::TDialog& dlg, const std::string& title) {
  dlg.setWindowTitle(Display(title));
  ui::CenterOnScreen(&dlg);
}

// ---- INITWAIT ----

TInitWaitDlg::TInitWaitDlg(QWidget* owner, const std::string& title, bool german, bool removable)
    : TDialog(owner, "INITWAIT"), title_(title), german_(german), animation_(removable) {
  OnTimer(kWaitTimer, [this] {
    if (ui::TIconControl* icon = GetIconControl(10)) icon->SetIcon(animation_.Tick());
  });
  // Nothing to press: the box goes when the script has been read.
  OnCommand(1, [] {});
  OnCommand(2, [] {});
}

void TInitWaitDlg::SetupWindow() {
  PrepareChainDialog(*this, title_);
  SetItemTextAnsi(100, SetupText(TSetupText::kInitWait, german_));
  // The first frame is set here because the timer first fires after 200 ms.
  if (ui::TIconControl* icon = GetIconControl(10)) icon->SetIcon(animation_.IconId());
  SetTimer(kWaitTimer, kWaitPeriodMs);
}

// ---- START ----

TStartDlg::TStartDlg(QWidget* owner, const SetupScript& script, bool german)
    : TDialog(owner, "START"), script_(script), german_(german) {
  OnCommand(1, [this] { PostToOwner(this, UM_NOTICEACCEPTED); });
  OnCommand(2, [this] { PostToOwner(this, UM_CANCELREQUESTED); });
}

void TStartDlg::SetupWindow() {
  PrepareChainDialog(*this, script_.Title);
  SetItemTextAnsi(100, SetupText(TSetupText::kAttention, german_));
  SetItemTextAnsi(2, SetupText(TSetupText::kCancelButton, german_));
  SetItemTextAnsi(200, script_.Notice);
}

// ---- OPTIONS ----

TOptionsDlg::TOptionsDlg(QWidget* owner, SetupScript& script,
                         const std::vector<std::string>& groups, const std::string& windows_drive,
                         bool german)
    : TDialog(owner, "OPTIONS"),
      script_(script),
      groups_(groups),
      windows_drive_(windows_drive),
      german_(german) {
  OnCommand(300, [this] {
    // Stored at the click, unlike the path and group, which wait for OK.
    script_.AddToGroup = IsButtonChecked(300);
    EnableControl(301, script_.AddToGroup);
  });
  OnCommand(202, [this] { Select(); });
  OnCommand(1, [this] {
    // The choices go into script_ before the message is posted, so they are in place when the
    // owner handles it.
    TakeChoices();
    PostToOwner(this, UM_OPTIONSACCEPTED);
  });
  OnCommand(2, [this] { PostToOwner(this, UM_CANCELREQUESTED); });
}

void TOptionsDlg::SetupWindow() {
  PrepareChainDialog(*this, script_.Title);
  SetItemTextAnsi(100, SetupText(TSetupText::kOptionsGroup, german_));
  SetItemTextAnsi(200, SetupText(TSetupText::kDestinationLabel, german_));
  SetItemTextAnsi(202, SetupText(TSetupText::kSelectButton, german_));
  SetItemTextAnsi(300, SetupText(TSetupText::kAddToGroup, german_));
  SetItemTextAnsi(2, SetupText(TSetupText::kCancelButton, german_));
  EnableControl(300, !script_.DefaultGroup.empty());
  ui::TComboBox* combo = GetComboBox(301);
  if (combo) {
    combo->ClearList();
    for (const std::string& g : groups_) combo->AddString(Display(g));
  }
  SetItemTextAnsi(201, script_.DestPath);
  if (script_.AddToGroup && combo) {
    CheckButton(300, true);
    const QString wanted = Display(script_.DefaultGroup);
    // From the second entry on, wrapping round to the first.
    if (combo->FindString(0, wanted) < 0) combo->AddString(wanted);
    // Looked up again, since the entry may have just been added and its position is the list's to
    // decide.
    combo->SetSelIndex(combo->FindString(0, wanted));
    EnableControl(301, true);
  } else {
    CheckButton(300, false);
    EnableControl(301, false);
  }
}

void TOptionsDlg::Select() {
  // The picker starts at the root of the Windows drive, not at the path in the field; cancelling
  // leaves the field alone.
  const std::optional<std::string> dir = RunDirectoryPicker(
      this, SetupText(TSetupText::kPickerCaption, german_),
      SetupText(TSetupText::kNewButton, german_), true, windows_drive_ + "\\", german_);
  if (dir) SetItemTextAnsi(201, *dir);
}

void TOptionsDlg::TakeChoices() {
  // Cut to 254 characters, the most that a script value read with kTextBuffer can have.
  script_.DestPath = GetItemTextAnsi(201).substr(0, kTextBuffer - 1);
  const ui::TComboBox* combo = GetComboBox(301);
  script_.Group =
      combo ? platform::Utf8ToCp1252(combo->GetText().toStdString()).substr(0, kTextBuffer - 1)
            : std::string();
}

// ---- PROGRESS ----

TProgressDlg::TProgressDlg(QWidget* owner, const SetupScript& script, bool german)
    : TDialog(owner, "PROGRESS"), script_(script), german_(german), total_(script.FileCount) {
  // The run cannot be cancelled: neither Enter nor Escape ends the box.
  OnCommand(1, [] {});
  OnCommand(2, [] {});
}

void TProgressDlg::SetupWindow() {
  bar_text_.clear();
  if (!script_.Info.empty()) {
    SetItemTextAnsi(300, script_.Info);
  } else {
    // Without an info text the box ends below the bar.
    ShowControl(300, false);
    // Done before PrepareChainDialog, so that the box is centred at its final height.
    setFixedSize(width(), height() - 7 * Units().y);
  }
  PrepareChainDialog(*this, script_.Title);
  SetItemTextAnsi(100, SetupText(TSetupText::kProgressGroup, german_));
  bar_colour_ = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
  // The unfilled part is white, so a white bar and its text would vanish there; light grey
  // replaces it.
  if (bar_colour_ == QColor(Qt::white)) bar_colour_ = QColor(192, 192, 192);
  if (ui::TListBox* list = GetListBox(200)) {
    list->ClearList();
    // The list box serves as a canvas: one empty entry as high as the viewport, painted by the
    // handler below.
    list->SetItemHeight(list->viewport()->height());
    list->InsertString(-1, QString(), 0);
    list->SetSelIndex(0);
    list->SetDrawItem([this](const ui::TDrawItemInfo& info) {
      DrawBar();
      info.Painter->drawPixmap(info.Rect.topLeft(), bar_);
    });
  }
  DrawBar();
}

void TProgressDlg::SetBarText(const std::string& text) {
  bar_text_ = text;
  DrawBar();
  // repaint() draws at once instead of waiting for the event loop, so the bar keeps up even while
  // the caller is busy.
  if (ui::TListBox* list = GetListBox(200)) list->viewport()->repaint();
}

void TProgressDlg::SetDone(std::size_t done) {
  done_ = done;
  DrawBar();
  if (ui::TListBox* list = GetListBox(200)) list->viewport()->repaint();
}

// Paints into bar_, which the list's draw handler copies to the screen; with no list or an empty
// viewport bar_ keeps its old picture.
void TProgressDlg::DrawBar() {
  ui::TListBox* list = GetListBox(200);
  if (!list) return;
  const QSize size = list->viewport()->size();
  if (size.isEmpty()) return;
  // Drawn off-screen first and copied in one step, so the bar does not flicker.
  QPixmap picture(size);
  picture.fill(Qt::white);
  QPainter p(&picture);
  const int filled = BarFill(done_, total_, size.width());
  const QRect all(QPoint(0, 0), size);
  const QRect left(0, 0, filled, size.height());
  p.fillRect(left, bar_colour_);
  p.setFont(list->font());
  const QString text = Display(bar_text_);
  const int flags = Qt::AlignCenter | Qt::TextSingleLine;
  // The text is drawn twice in the same place, white over the filled part and in the bar's colour
  // over the rest. With a width of 200 and 80 filled, pixels 0 to 79 get white letters and 80 to
  // 199 coloured ones, so a letter on the edge changes colour within itself.
  p.setClipRect(left);
  p.setPen(Qt::white);
  p.drawText(all, flags, text);
  p.setClipRect(QRect(filled, 0, size.width() - filled, size.height()));
  p.setPen(bar_colour_);
  p.drawText(all, flags, text);
  p.end();
  bar_ = picture;
}

// ---- THEEND ----

TTheEndDlg::TTheEndDlg(QWidget* owner, const SetupScript& script, bool german)
    : TDialog(owner, "THEEND"), script_(script), german_(german) {}

void TTheEndDlg::SetupWindow() {
  PrepareChainDialog(*this, script_.Title);
  SetItemTextAnsi(100, SetupText(TSetupText::kSetupCompleted, german_));
  // Empty when the script has no end text for the chosen language.
  SetItemTextAnsi(200, script_.EndText);
}

}  // namespace setup
