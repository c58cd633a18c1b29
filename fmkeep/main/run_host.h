#pragma once
// What the maintenance runs, the confirmation and the secondary dialogs need from the main
// window: the Grail link beyond requests, the model with its lists, the display operations
// that show the state after a run, the owner of their dialogs and the end of the program.
// TCuratorDlg implements it; tests may implement it over a real Grail too.

#include <cstdint>
#include <string>
#include <vector>

#include "fmkeep/model/model.h"
#include "fmkeep/model/model_host.h"
#include "fmkeep/model/records.h"

class QWidget;

namespace fmkeep {

class TRunHost : public TModelHost {
 public:
  // Synchronous execute of COMMAND (1252 bytes, such as "[delete(message,12)]") and poke of
  // BYTES to ITEM ("subject", "message"), each with the link's time-out. True when Grail
  // acknowledged; the runs go on either way and read the lists again afterwards.
  virtual bool GrailExecute(const std::string& command) = 0;
  virtual bool GrailPoke(const std::string& item, const std::string& bytes) = 0;

  // The model: LoadSubjects, LoadEverything, SaveSettings, LoadResponses, SaveResponses, ...
  virtual TModel& Model() = 0;
  TConferenceList& ConferenceList() { return Model().ConferenceList; }
  TSettingList& SettingList() { return Model().SettingList; }
  TResponseList& ResponseList() { return Model().ResponseList; }

  // Display operations of the main window; each shows the wait cursor while it runs.
  // (FillConferenceList is TModelHost's.)
  virtual void ShowSelectionCount() = 0;
  virtual void ShowConferenceSettings() = 0;
  virtual void ShowSubjects() = 0;
  virtual void ShowSubjectTotals() = 0;

  // The conference ids of the rows of the conference list, in row order (the order the user
  // sees, by id or by name).
  virtual std::vector<std::uint32_t> ConferenceRowIds() const = 0;

  // The owner of modal dialogs and boxes: the main window (null when there is none yet).
  virtual QWidget* DialogOwner() = 0;

  // Ends the program through the message loop with STATUS (exit_status.h: kExitDone or
  // kExitDoneInPart), without the close check (the end of an unattended run). A failure
  // reported before keeps its status.
  virtual void EndProgram(int status) = 0;
};

}  // namespace fmkeep
