#pragma once
// The shared progress window of long operations: an animation and up to three lines (what
// runs, in which conference, on which subject). At most one exists; nested operations share
// it, and only the call whose OpenProgress returned true closes it. While it is open the
// user's input to the program's other windows is swallowed and the hourglass shows.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/wait_cursor.h"

namespace fmkeep {

class TDynIcon;

class TProgressDlg : public platform::ui::TDialog {
  Q_OBJECT
 public:
  static constexpr int kIconId = 10;
  static constexpr int kTimerId = 1;
  static constexpr int kFramePeriodMs = 125;

  explicit TProgressDlg(QWidget* parent);
  ~TProgressDlg() override;

  void SetupWindow() override;
  // Stops the animation, gives back the cursor and the input, hides the window.
  void CloseStep();

  // Texts are 1252 bytes; each line is written only when it changed.
  void Show(const std::string& text, const std::string& conference, const std::string& subject,
            bool german);

  int Frame() const { return frame_; }
  TDynIcon* Icon() const;

 private:
  void Tick();
  void SetLine(int slot, const std::string& text);

  int frame_ = 1;
  bool forward_ = true;
  std::optional<platform::ui::TWaitCursor> wait_;
  std::array<std::string, 5> cache_;
};

// PARENT may be null. True when this call opened the window; false when one was open already
// (it is left as it is) or it could not be made.
[[nodiscard]] bool OpenProgress(QWidget* parent);
void ShowProgress(const std::string& text, const std::string& conference,
                  const std::string& subject, bool german);
// Closes and destroys the open window; nothing when none is open.
void CloseProgress();
// The open window, or null.
TProgressDlg* CurrentProgress();

}  // namespace fmkeep
