#pragma once
// The preferences ("PREFERENCES"): how the database is updated, the defaults for new
// conferences (pack flag, day limit with a spin control) and the response markers.
//
// On OK the three preferences are set in memory and written to FMKEEP.INI. Markers added or
// removed change the marker list in memory whichever way the dialog ends; the caller saves the
// list after OK and reads it back after Cancel.

#include <cstdint>

#include "fmkeep/model/program_state.h"
#include "fmkeep/model/records.h"
#include "platform/ui/dialog.h"

namespace fmkeep {

class TPreferencesDlg : public platform::ui::TDialog {
 public:
  static constexpr int kAlways = 101;
  static constexpr int kAsRequired = 102;
  static constexpr int kPack = 201;
  static constexpr int kDaysEdit = 212;
  static constexpr int kDaysSpin = 213;
  static constexpr int kMarkers = 301;
  static constexpr int kAdd = 311;
  static constexpr int kRemove = 312;
  static constexpr int kHelp = 998;
  static constexpr int kMaxSpin = 365;

  TPreferencesDlg(QWidget* parent, TProgramState& program, TResponseList& responses);

  void SetupWindow() override;

  // The marker of the selected line, or null.
  const TResponse* SelectedMarker() const { return selected_; }

 private:
  void CmOk() override;
  void FillMarkers();
  void UpdateSelection();
  void Spin(platform::ui::TScrollCode code);
  void DaysChanged();
  void AddMarker();
  void RemoveMarker();

  TProgramState& program_;
  TResponseList& responses_;
  const TResponse* selected_ = nullptr;
};

// A dialog text read as a signed decimal number; 0 when it is none.
int SignedNumber(const QString& text);

}  // namespace fmkeep
