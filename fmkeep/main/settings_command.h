#pragma once
// fmkeep --list and fmkeep --set, run once the start-up has read Grail's conferences and
// reconciled FMKEEP.CFG with them (new conferences have their default settings then).

#include "fmkeep/app/cli_options.h"
#include "fmkeep/model/model.h"

namespace fmkeep {

// --list: the conferences with their settings on standard output (a table, or JSON).
// --set: the change applied to the conferences named, saved as the window saves
// (TModel::SaveSettings: FMKEEP.CFG replaced atomically), then the changed conferences on
// standard output. A name that matches no conference, or several, changes nothing. Returns the
// exit status: kExitDone, or kExitFailure after the message.
int RunSettingsCommand(TModel& model, const TCliOptions& command);

}  // namespace fmkeep
