#pragma once
// What the maintenance runs, the confirmation and the secondary dialogs need beside the
// model: the display operations that show the state after a run, the owner of their dialogs
// and the end of the program. Grail and the user are reached through the model's ports.
// TCuratorDlg implements it; tests implement it over a real Grail.

#include <cstdint>
#include <string>
#include <vector>

#include "fmkeep/model/model.h"
#include "fmkeep/model/program_state.h"
#include "fmkeep/model/records.h"

class QWidget;

namespace fmkeep {

class TRunHost {
 public:
  virtual ~TRunHost() = default;

  // The model: its lists and View, LoadSubjects, LoadEverything, SaveSettings, LoadResponses,
  // SaveResponses, ...
  virtual TModel& Model() = 0;
  TGrailPort& Grail() { return Model().Grail(); }
  TUserPort& User() { return Model().User(); }
  TProgramState& Program() { return Model().Program(); }
  TViewState& View() { return Model().View; }
  TConferenceList& ConferenceList() { return Model().ConferenceList; }
  TSettingList& SettingList() { return Model().SettingList; }
  TResponseList& ResponseList() { return Model().ResponseList; }

  // The display operations of the main window that show the state after a run (the
  // subjects) or after new defaults (the conference's settings); each shows the wait cursor
  // while it runs. The conference list follows the model by itself (TModel::OnListsChanged).
  virtual void ShowConferenceSettings() = 0;
  virtual void ShowSubjects() = 0;

  // The conference ids of the rows of the conference list, in row order (the order the user
  // sees, by id or by name).
  virtual std::vector<std::uint32_t> ConferenceRowIds() const = 0;

  // The owner of modal dialogs and boxes: the main window (null when there is none yet).
  virtual QWidget* DialogOwner() = 0;

  // Ends the program through the message loop with STATUS (exit_status.h: kExitDone or
  // kExitDoneInPart), without the close check (the end of an unattended run). A failure
  // reported before keeps its status.
  virtual void EndProgram(int status) = 0;
  // Whether the end of the program was requested: Grail was lost (the link said so) or
  // another failure was reported.
  virtual bool QuitRequested() const = 0;
};

}  // namespace fmkeep
