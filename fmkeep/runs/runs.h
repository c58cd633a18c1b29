#pragma once
// The maintenance runs and the command handlers that start them: packing subjects, deleting
// old messages and empty subjects, the statistics, the confirmation before a run that
// changes Grail, the preview of a run, the preferences and the about box.
//
// Runs change nothing locally: every change is a transaction with Grail, after which the
// conference's subjects are read again. A performing run first makes its plan (plan.h) and
// then carries out exactly that plan; counting (perform = false) sends nothing that changes
// Grail.

#include <cstdint>
#include <string>
#include <string_view>

#include "fmkeep/model/maintenance.h"
#include "fmkeep/model/plan.h"
#include "fmkeep/model/records.h"
#include "fmkeep/runs/run_host.h"

namespace fmkeep {

// The plan of RUNS over the selected conferences as the model and Grail have them now (reads
// what is not loaded yet, under the progress dialog). MaxDeletePercent from FMKEEP.INI.
TPlan MakeRunPlan(TRunHost& host, TPlanRuns runs);
// The author of every planned deletion, read from Grail ("message all id==N").
void ReadAuthors(TRunHost& host, TPlan& plan);

// Packing. What Grail confirmed goes into COUNTERS, which the caller owns. Performing makes
// the plan of packing alone and carries it out; counting changes nothing and counts the
// subjects whose titles are already equal to an earlier one.
std::uint32_t RunPacking(TRunHost& host, TRunCounters& counters, bool perform);
// Carries out the packing part of PLAN: the renames, each subject read again, the moves, read
// again, then (when any subject was merged) the removal of the subjects PLAN finds emptied.
// A step whose subject or message is no longer as planned (renamed or moved meanwhile, a rename
// Grail refused) is left out and counted as Skipped. The number of subjects merged.
std::uint32_t RunPacking(TRunHost& host, TRunCounters& counters, const TPlan& plan);
void RenameSubject(TRunHost& host, TRunCounters& counters, std::uint32_t conference_id,
                   const TPlannedRename& rename);
std::uint32_t RemoveMarkers(TRunHost& host, TRunCounters& counters, TConference& conference,
                            const TConferencePlan& plan);
void MoveMessage(TRunHost& host, TRunCounters& counters, std::uint32_t conference_id,
                 const TPlannedMerge& merge, std::uint32_t message_id);

// Deletion, in the same two forms: the number of old messages.
std::uint32_t RunDeletion(TRunHost& host, TRunCounters& counters, bool perform);
std::uint32_t RunDeletion(TRunHost& host, TRunCounters& counters, const TPlan& plan);
// The subjects PLAN removes after packing or after deletion, each only when its messages, read
// again, are none.
enum class TRemovalStep { kAfterPacking, kAfterDeletion };
void RemoveEmptySubjects(TRunHost& host, TRunCounters& counters, const TPlan& plan,
                         TRemovalStep step);

// True when the user (or the count-down of an unattended run) confirmed. With PLAN the
// confirmation offers its details.
[[nodiscard]] bool ConfirmRun(TRunHost& host, const TPlan* plan = nullptr);
// The deletion cap before a changing run: true when the run may go on. Over the cap an
// unattended run reports the conferences on stderr and ends with kExitUserNeeded; with a window
// the user is asked.
[[nodiscard]] bool CheckDeleteCap(TRunHost& host, const TPlan& plan);
// Every conference listed in the main window gets the default pack flag and day limit.
void ApplyDefaults(TRunHost& host);

// Command handlers.
void CmStatistics(TRunHost& host);      // 1201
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
// The unattended preview: the plan of pack and delete on stdout (JSON as README.md gives it, or
// text), then the end of the program: status 0, or the failure reported meanwhile.
void PreviewUnattended(TRunHost& host, bool json);
void CmPreferences(TRunHost& host);  // 1301
// 1302: the limit of messages the current conference keeps (a message when there is none).
void CmKeepNewest(TRunHost& host);
void CmAbout(TRunHost& host);  // 1999

}  // namespace fmkeep
