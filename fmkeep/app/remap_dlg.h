#pragma once
// TRemapDlg: the drive remapping dialog (template "REMAP"): one list per drive letter A-Z,
// each offering "A:" to "Z:"; OK writes [Settings] DriveMap, Cancel writes nothing, Help opens
// FMKEEP.HLP (by its bare name) at context 1. In the unattended fallback (no display) Execute()
// returns IDCANCEL at once without showing anything.

#include <string>

#include "fmkeep/model/program_state.h"
#include "platform/ui/dialog.h"

namespace fmkeep {

class TRemapDlg : public platform::ui::TDialog {
  Q_OBJECT
 public:
  static constexpr int kFirstList = 101;  // 101 + n: drive 'A' + n
  static constexpr int kHelp = 998;

  // PROGRAM: IniPath and UseGerman (taken at set-up).
  TRemapDlg(QWidget* parent, const TProgramState& program);

  int Execute();
  void SetupWindow() override;
  void CmOk() override;

  // The map the lists show now (a list without a selection keeps its own letter).
  std::string SelectedMap() const;

 private:
  void CmHelp();

  const TProgramState& program_;
};

}  // namespace fmkeep
