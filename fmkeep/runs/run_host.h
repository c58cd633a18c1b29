#pragma once
// What the maintenance runs, the confirmation and the secondary dialogs need beside the
// model: the owner of their dialogs. Grail and the user (with the end of the program) are
// reached through the model's ports; the main window follows what a run changed through the
// model (OnSubjectsChanged, OnSettingsChanged). TCuratorDlg implements it; tests and the
// benchmarks give it a model over their two ports.

#include "fmkeep/model/model.h"
#include "fmkeep/model/program_state.h"
#include "fmkeep/model/records.h"

class QWidget;

namespace fmkeep {

class TRunHost {
 public:
  // MODEL is only kept here: it may be a member of the implementation, not built yet.
  explicit TRunHost(TModel& model) : model_(model) {}
  virtual ~TRunHost() = default;
  TRunHost(const TRunHost&) = delete;
  TRunHost& operator=(const TRunHost&) = delete;

  // The model: its lists and View, LoadSubjects, LoadEverything, SaveSettings, LoadResponses,
  // SaveResponses, ...
  TModel& Model() { return model_; }
  TGrailPort& Grail() { return Model().Grail(); }
  TUserPort& User() { return Model().User(); }
  TProgramState& Program() { return Model().Program(); }
  TViewState& View() { return Model().View; }
  TConferenceList& ConferenceList() { return Model().ConferenceList; }
  TSettingList& SettingList() { return Model().SettingList; }
  TResponseList& ResponseList() { return Model().ResponseList; }

  // The owner of modal dialogs and boxes: the main window; none without one.
  virtual QWidget* DialogOwner() { return nullptr; }

  // The end of the program, through the user port (the end of an unattended run; a failure
  // reported before keeps its status), and whether it was requested.
  void EndProgram(int status) { User().EndProgram(status); }
  [[nodiscard]] bool QuitRequested() { return User().QuitRequested(); }

 private:
  TModel& model_;
};

}  // namespace fmkeep
