#pragma once
// The model's port to the user: message boxes with their beep, the shared progress dialog,
// and the wait cursor. The application implements it over platform/ui; tests log what it is
// asked. Every text is code page 1252 bytes.

#include <string>

#include "platform/msgbox/message_box_flags.h"
#include "platform/msgbox/wait_cursor.h"

namespace fmkeep {

// Message box flags and results, beep kinds: the values of the old API.
using platform::ui::IDCANCEL;
using platform::ui::IDNO;
using platform::ui::IDOK;
using platform::ui::IDYES;
using platform::ui::MB_DEFBUTTON2;
using platform::ui::MB_ICONEXCLAMATION;
using platform::ui::MB_ICONINFORMATION;
using platform::ui::MB_ICONQUESTION;
using platform::ui::MB_ICONSTOP;
using platform::ui::MB_OK;
using platform::ui::MB_YESNO;
using platform::ui::MB_YESNOCANCEL;

// The wait cursor of the runs and the model: TWaitCursor wait(user).
using platform::ui::TWaitCursor;

class TUserPort : public platform::ui::TWaitCursorPort {
 public:
  ~TUserPort() override = default;

  // A beep of BEEP (MB_OK or an MB_ICON value), then a box of FLAGS with the program title as
  // caption, owned by the main window when OWNED_BY_MAIN. The result is IDYES, IDNO, IDCANCEL
  // or 1 (OK).
  virtual int MessageBox(unsigned beep, const std::string& text, unsigned flags,
                         bool owned_by_main) = 0;

  // The shared progress dialog. OpenProgress is true when this call opened it (only then does
  // the caller close it); when one is open already it is used as it is.
  [[nodiscard]] virtual bool OpenProgress(bool owned_by_main) = 0;
  virtual void ShowProgress(const std::string& title, const std::string& conference,
                            const std::string& subject) = 0;
  virtual void CloseProgress() = 0;

  // The wait cursor (TWaitCursorPort): BeginWaitCursor, EndWaitCursor.

  // Ends the program through the message loop with STATUS (exit_status.h: kExitDone,
  // kExitDoneInPart, kExitFailure, ...), without the close check; a failure reported before
  // keeps its status.
  virtual void EndProgram(int status) = 0;
  // Whether the end of the program was requested: Grail was lost (the link said so) or a
  // failure was reported.
  [[nodiscard]] virtual bool QuitRequested() const = 0;
};

}  // namespace fmkeep
