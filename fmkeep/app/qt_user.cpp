/*
 * Passes the model's requests to the user on to the window layer, and progress reports to the text
 * output as well. The main window is asked for through a callback at each use, so it may appear or
 * vanish during this object's life. The program state is held by reference and must outlive it.
 */
#include "fmkeep/app/qt_user.h"

#include "fmkeep/app/progress_dlg.h"
#include "fmkeep/app/text_progress.h"
#include "platform/ui/beep.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wait_cursor.h"

namespace fmkeep {

namespace ui = platform::ui;

TQtUser::TQtUser(const TProgramState& program, std::function<QWidget*()> owner,
                 std::function<void(int)> end_program, std::function<bool()> quit_requested)
    : program_(program),
      owner_(std::move(owner)),
      end_program_(std::move(end_program)),
      quit_requested_(std::move(quit_requested)) {}

TQtUser::~TQtUser() = default;

int TQtUser::MessageBox(unsigned beep, const std::string& text, unsigned flags,
                        bool owned_by_main) {
  ui::MessageBeep(beep);
  return ui::MessageBox(owned_by_main && owner_ ? owner_() : nullptr, text, flags);
}

bool TQtUser::OpenProgress(bool owned_by_main) {
  const bool opened = fmkeep::OpenProgress(owned_by_main && owner_ ? owner_() : nullptr);
  // Only the call that really opened the window starts a text pass; a nested one would reset the
  // count of finished conferences.
  if (opened) TTextProgress::Instance().Open();
  return opened;
}

void TQtUser::ShowProgress(const std::string& title, const std::string& conference,
                           const std::string& subject) {
  fmkeep::ShowProgress(title, conference, subject, program_.UseGerman);
  TTextProgress::Instance().Show(title, conference, subject);
}

void TQtUser::CloseProgress() {
  // Without a quit callback the pass counts as finished.
  fmkeep::CloseProgress();
  // A pass cut off by the end of the program did not finish its conference.
  TTextProgress::Instance().Close(!(quit_requested_ && quit_requested_()));
}

void TQtUser::BeginWaitCursor() {
  ui::Hourglass().BeginWaitCursor();
}

void TQtUser::EndWaitCursor() {
  ui::Hourglass().EndWaitCursor();
}

}  // namespace fmkeep
