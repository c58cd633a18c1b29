/*
 * Keeps a single progress window with an animated icon and five text items, which the free
 * functions reach through one shared pointer. SetupWindow blocks input, holds the hourglass and
 * starts the timer whose ticks move the icon; CloseStep takes all of this back before
 * CloseProgress deletes the window. Show fills the items through a cache, so repeated reports with
 * the same text cost no redrawing call.
 */
#include "fmkeep/app/progress_dlg.h"

#include <QPointer>
#include <new>

#include "fmkeep/app/dyn_icon.h"
#include "fmkeep/model/texts.h"
#include "platform/ui/center.h"

namespace fmkeep {
namespace {

constexpr std::array<int, 5> kLineIds = {101, 111, 112, 121, 122};
constexpr std::size_t kLineCache = 100;

// A QPointer: the window dies with its parent when that goes first.
QPointer<TProgressDlg>& OpenDialog() {
  static QPointer<TProgressDlg> dialog;
  return dialog;
}

}  // namespace

TProgressDlg::TProgressDlg(QWidget* parent) : TDialog(parent, "PROGRESS") {
  TDynIcon::Bind(*this, kIconId, 101);
  // No buttons: neither Enter nor Escape nor the close box ends a run.
  OnCommand(platform::ui::IDOK, [] {});
  OnCommand(platform::ui::IDCANCEL, [] {});
  OnTimer(kTimerId, [this] { Tick(); });
}

TProgressDlg::~TProgressDlg() = default;

TDynIcon* TProgressDlg::Icon() const {
  return ControlAs<TDynIcon>(kIconId);
}

void TProgressDlg::SetupWindow() {
  for (std::size_t i = 0; i < kLineIds.size(); ++i) {
    // Cache and items are emptied together; SetLine trusts the cache to mirror what is shown and
    // would otherwise skip a needed write.
    cache_[i].clear();
    SetItemTextAnsi(kLineIds[i], "");
  }
  CenterOnScreen(this);
  BlockInput(true);
  wait_.emplace(platform::ui::Hourglass());
  SetTimer(kTimerId, kFramePeriodMs);
}

void TProgressDlg::CloseStep() {
  KillTimer(kTimerId);
  wait_.reset();
  BlockInput(false);
  Destroy();
}

void TProgressDlg::Tick() {
  TDynIcon* icon = Icon();
  if (!icon) return;
  // A back-and-forth sweep 1..8..1 in which each end frame is shown once.
  if (forward_) {
    // From frame 8 the next tick gives 7 and turns round, and from frame 1 it gives 2 and turns
    // again. A full sweep is thus 14 ticks, or 1.75 seconds at 125 ms each.
    if (frame_ > 7) {
      --frame_;
      forward_ = false;
    } else {
      ++frame_;
    }
  } else {
    if (frame_ < 2) {
      ++frame_;
      forward_ = true;
    } else {
      --frame_;
    }
  }
  icon->SetIcon(100 + frame_);
}

void TProgressDlg::SetLine(int slot, const std::string& text) {
  // The comparison is made on the cut text, so a change beyond the first 100 bytes does not
  // rewrite the item.
  const std::string cut = text.substr(0, kLineCache);
  if (cache_[slot] == cut) return;
  cache_[slot] = cut;
  SetItemTextAnsi(kLineIds[slot], cut);
}

void TProgressDlg::Show(const std::string& text, const std::string& conference,
                        const std::string& subject, bool german) {
  SetLine(0, text);
  // Slots 1 and 3 hold the labels, 2 and 4 their values; a label is blanked along with its empty
  // value.
  if (!conference.empty()) {
    SetLine(1, Text(TText::kProgressConference, german));
    SetLine(2, conference);
  } else {
    SetLine(1, "");
    SetLine(2, "");
  }
  if (!subject.empty()) {
    SetLine(3, Text(TText::kProgressSubject, german));
    SetLine(4, subject);
  } else {
    SetLine(3, "");
    SetLine(4, "");
  }
}

bool OpenProgress(QWidget* parent) {
  auto& open = OpenDialog();
  if (open) return false;
  auto* dialog = new (std::nothrow) TProgressDlg(parent);
  if (!dialog) return false;
  if (!dialog->Create()) {
    delete dialog;
    return false;
  }
  // Stored only after Create succeeded, so the shared pointer never refers to the dialog deleted
  // above.
  open = dialog;
  return true;
}

void ShowProgress(const std::string& text, const std::string& conference,
                  const std::string& subject, bool german) {
  if (TProgressDlg* open = OpenDialog()) open->Show(text, conference, subject, german);
}

void CloseProgress() {
  auto& open = OpenDialog();
  if (!open) return;
  TProgressDlg* dialog = open;
  // Cleared before the teardown, so a progress call made in the course of it finds no window
  // rather than one half closed.
  open = nullptr;
  dialog->CloseStep();
  delete dialog;
}

TProgressDlg* CurrentProgress() {
  return OpenDialog();
}

}  // namespace fmkeep
