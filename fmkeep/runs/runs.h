#pragma once
// The maintenance runs, which need only the model's ports: packing subjects, deleting old
// messages and empty subjects, the plan of a run, the deletion cap, the statistics and the
// unattended preview. No widgets here: the handlers that show dialogs (the confirmation, the
// preview, the preferences, ...) are in dialogs/run_commands.h.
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
// The author of every planned deletion, read from its message record.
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

// The deletion cap before a changing run: true when the run may go on. Over the cap an
// unattended run reports the conferences on stderr and ends with kExitUserNeeded; with a window
// the user is asked.
[[nodiscard]] bool CheckDeleteCap(TRunHost& host, const TPlan& plan);
// Every conference listed in the main window gets the default pack flag and day limit.
void ApplyDefaults(TRunHost& host);

// 1201: the statistics, in a message box.
void CmStatistics(TRunHost& host);
// The unattended preview: the plan of pack and delete on stdout (JSON as README.md gives it, or
// text), then the end of the program: status 0, or the failure reported meanwhile.
void PreviewUnattended(TRunHost& host, bool json);

}  // namespace fmkeep
