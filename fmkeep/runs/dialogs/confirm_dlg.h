#pragma once
// The question before a run that changes Grail's message base: how many conferences there are
// and how many the run will modify, in red, with the "ALERT" sound and a blinking warning
// sign. In automatic mode (an unattended run) it counts down from 9 with a beep and the sound
// each second and then confirms itself; OK and Cancel work all the while.
//
// Result: IDOK when confirmed (OK, Enter, or the count-down ran out), IDCANCEL otherwise.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/ui/dialog.h"

namespace fmkeep {

class TConfirmDlg : public platform::ui::TDialog {
 public:
  static constexpr int kIconId = 10;
  static constexpr int kSystemLine = 101;
  static constexpr int kSelectionLine = 102;
  static constexpr int kDetails = 3;
  static constexpr int kTimer = 1;
  static constexpr int kBlinkMs = 250;
  static constexpr int kCountDownMs = 1000;

  TConfirmDlg(QWidget* parent, std::uint32_t total, std::uint32_t selected, bool automatic,
              bool german);
  ~TConfirmDlg() override;

  void SetupWindow() override;

  // What "Details..." shows (the plan of the run); without it the button is disabled. Opening
  // the details ends the count-down of automatic mode: someone is there to decide.
  void SetDetails(std::function<void()> show) { details_ = std::move(show); }

  // For tests: the seconds left in automatic mode and the blink state.
  int CountDown() const { return count_down_; }
  [[nodiscard]] bool BlinkState() const { return blink_; }
  int TimerPeriod() const { return automatic_ ? kCountDownMs : kBlinkMs; }

 private:
  void EvTimer();
  void ShowIcon(int resource);
  void Alert();
  void Finish();
  void CmDetails();

  std::uint32_t total_;
  std::uint32_t selected_;
  bool automatic_;
  bool german_;
  int count_down_ = 10;
  bool blink_ = true;
  std::optional<QByteArray> sound_;
  std::function<void()> details_;
};

}  // namespace fmkeep
