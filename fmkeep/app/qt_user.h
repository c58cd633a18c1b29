#pragma once
// The model's port to the user, over platform/ui: the beep and the box, the shared progress
// dialog (progress_dlg.h), the wait cursor and the end of the program.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "fmkeep/model/program_state.h"
#include "fmkeep/model/user_port.h"
#include "platform/ui/wait_cursor.h"

namespace fmkeep {

class TQtUser : public TUserPort {
 public:
  // OWNER gives the main window, owner of the boxes and the progress dialog that are owned by
  // it (null when there is none); PROGRAM gives the language of the progress dialog;
  // END_PROGRAM and QUIT_REQUESTED are the application's end of the program.
  TQtUser(const TProgramState& program, std::function<QWidget*()> owner,
          std::function<void(int)> end_program, std::function<bool()> quit_requested);
  ~TQtUser() override;

  int MessageBox(unsigned beep, const std::string& text, unsigned flags,
                 bool owned_by_main) override;
  [[nodiscard]] bool OpenProgress(bool owned_by_main) override;
  void ShowProgress(const std::string& title, const std::string& conference,
                    const std::string& subject) override;
  void CloseProgress() override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void EndProgram(int status) override { end_program_(status); }
  [[nodiscard]] bool QuitRequested() const override { return quit_requested_(); }

 private:
  const TProgramState& program_;
  std::function<QWidget*()> owner_;
  std::function<void(int)> end_program_;
  std::function<bool()> quit_requested_;
};

}  // namespace fmkeep
