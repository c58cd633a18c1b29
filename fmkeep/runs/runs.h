#pragma once
// The maintenance runs and the command handlers that start them: packing subjects, deleting
// old messages and empty subjects, the statistics, the confirmation before a run that
// changes Grail, the preferences and the about box.
//
// Runs change nothing locally: every change is a transaction with Grail, after which the
// conference's subjects are read again. Counting (perform = false) and performing share one
// routine; counting sends nothing that changes Grail.

#include <cstdint>
#include <string>
#include <string_view>

#include "fmkeep/model/plan.h"
#include "fmkeep/model/records.h"
#include "fmkeep/runs/run_host.h"

namespace fmkeep {

// What Grail confirmed of the runs' commands since the last ResetRunCounters(); the unattended
// run reports it when it ends.
struct TRunCounters {
  std::uint32_t Renames = 0;             // subject pokes with a marker removed
  std::uint32_t Moves = 0;               // message pokes to an earlier subject
  std::uint32_t MessageDeletes = 0;      // "[delete(message,...)]"
  std::uint32_t SubjectDeletes = 0;      // "[delete(subject,...)]"
  std::uint32_t ConferencesTouched = 0;  // conferences with at least one of these confirmed
  std::uint32_t Refused = 0;             // commands Grail refused or left unanswered in time
  std::uint32_t Unanswered = 0;          // commands without an answer because Grail was lost
  std::uint32_t Skipped = 0;  // planned changes left out: the base was no longer as planned
};
const TRunCounters& RunCounters();
void ResetRunCounters();
// "2 subjects renamed, 5 messages moved, 3 messages and 1 empty subject deleted, in 2
// conferences (Grail refused 0 of these commands)", in the chosen language (1252 bytes).
std::string RunCountersText(const TRunCounters& counters, bool german = false);

// How an unattended run ended, and the line it writes to the log for it (1252 bytes, with the
// program title in front): done; done in part (Grail refused commands: what was done and what
// was refused); cut off by the end of the program (Grail lost, or another failure reported):
// what Grail confirmed before; not started for such a failure; cancelled by the user at the
// confirmation.
enum class TRunOutcome { kDone, kDoneInPart, kCutOff, kNotStarted, kCancelled };
std::string RunReportText(TRunOutcome outcome, const TRunCounters& counters, bool german);

// Writes TITLE (cut at 40 characters, then a NUL) into a subject record at byte 8, or
// SUBJECT_ID (little-endian) into a message record at byte 4. False, and RECORD untouched,
// when the record is too short for the field.
bool PatchSubjectTitle(std::string& record, std::string_view title);
bool PatchMessageSubject(std::string& record, std::uint32_t subject_id);

// The plan of RUNS over the selected conferences as the model and Grail have them now (reads
// what is not loaded yet, under the progress dialog). MaxDeletePercent from FMKEEP.INI.
TPlan MakeRunPlan(TRunHost& host, TPlanRuns runs);
// The author of every planned deletion, read from Grail ("message all id==N").
void ReadAuthors(TRunHost& host, TPlan& plan);

// Packing. Performing makes the plan of packing alone and carries it out; counting changes
// nothing and counts the subjects whose titles are already equal to an earlier one.
std::uint32_t RunPacking(TRunHost& host, bool perform);
// Carries out the packing part of PLAN: the renames, each subject read again, the moves, read
// again, then (when any subject was merged) the removal of the subjects PLAN finds emptied.
// A step whose subject or message is no longer as planned (renamed or moved meanwhile, a rename
// Grail refused) is left out and counted as Skipped. The number of subjects merged.
std::uint32_t RunPacking(TRunHost& host, const TPlan& plan);
void RenameSubject(TRunHost& host, std::uint32_t conference_id, const TPlannedRename& rename);
std::uint32_t RemoveMarkers(TRunHost& host, TConference& conference, const TConferencePlan& plan);
void MoveMessage(TRunHost& host, std::uint32_t conference_id, const TPlannedMerge& merge,
                 std::uint32_t message_id);

// Deletion, in the same two forms: the number of old messages.
std::uint32_t RunDeletion(TRunHost& host, bool perform);
std::uint32_t RunDeletion(TRunHost& host, const TPlan& plan);
// The subjects PLAN removes after packing or after deletion, each only when its messages, read
// again, are none.
enum class TRemovalStep { kAfterPacking, kAfterDeletion };
void RemoveEmptySubjects(TRunHost& host, const TPlan& plan, TRemovalStep step);

// The statistics text in the chosen language (1252 bytes).
std::string StatisticsText(bool german, std::uint32_t conferences, std::uint32_t messages,
                           std::uint32_t subjects, std::uint32_t packable, std::uint32_t old);

// True when the user (or the count-down of an unattended run) confirmed. With PLAN the
// confirmation offers its details.
bool ConfirmRun(TRunHost& host, const TPlan* plan = nullptr);
// The deletion cap before a changing run: true when the run may go on. Over the cap an
// unattended run reports the conferences on stderr and ends with kExitUserNeeded; with a window
// the user is asked.
bool CheckDeleteCap(TRunHost& host, const TPlan& plan);
// Every conference listed in the main window gets the default pack flag and day limit.
void ApplyDefaults(TRunHost& host);

// Command handlers.
void CmStatistics(TRunHost& host);      // 1201
void CmPackSubjects(TRunHost& host);    // 1211
void CmDeleteMessages(TRunHost& host);  // 1212
// 1221. When AutoExecute is set it reports on stderr what Grail confirmed and ends the program:
// status 0 when all was done, kExitDoneInPart when Grail refused commands; a run cut off by a
// failure keeps that failure's status.
void CmPackAndDelete(TRunHost& host);
// 1231: the plan of pack and delete in the preview dialog.
void CmPreview(TRunHost& host);
// The unattended preview: the plan of pack and delete on stdout (JSON as README.md gives it, or
// text), then the end of the program: status 0, or the failure reported meanwhile.
void PreviewUnattended(TRunHost& host, bool json);
void CmPreferences(TRunHost& host);  // 1301
void CmAbout(TRunHost& host);        // 1999

}  // namespace fmkeep
