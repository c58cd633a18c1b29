#pragma once
// The command handlers of the runs that show dialogs: the confirmation before a run that
// changes Grail, the runs behind it, the preview of a run, the preferences, the limit of
// messages kept and the about box. Their dialogs are owned by TRunHost::DialogOwner.

#include "fmkeep/model/maintenance.h"
#include "fmkeep/model/plan.h"
#include "fmkeep/runs/run_host.h"
#include "fmkeep/runs/runs.h"

namespace fmkeep {

// True when the user (or the count-down of an unattended run) confirmed. With PLAN the
// confirmation offers its details; the first look at them reads PLAN's authors into it.
[[nodiscard]] bool ConfirmRun(TRunHost& host, TPlan* plan = nullptr);

void CmPackSubjects(TRunHost& host);    // 1211
void CmDeleteMessages(TRunHost& host);  // 1212
// 1221: PackAndDelete.
void CmPackAndDelete(TRunHost& host);
// Packing, then deletion, of one plan behind the deletion cap and one confirmation; returns
// what Grail confirmed of the run. When AutoExecute is set it reports that on stderr and ends
// the program: status 0 when all was done, kExitDoneInPart when Grail refused commands or
// planned steps were left out, kExitUserNeeded over the deletion cap (nothing is done then);
// a run cut off by a failure keeps that failure's status.
TRunCounters PackAndDelete(TRunHost& host);
// 1231: the plan of pack and delete in the preview dialog.
void CmPreview(TRunHost& host);
void CmPreferences(TRunHost& host);  // 1301
// 1302: the limit of messages the current conference keeps (a message when there is none).
void CmKeepNewest(TRunHost& host);
void CmAbout(TRunHost& host);  // 1999

}  // namespace fmkeep
