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

#include "fmkeep/main/run_host.h"
#include "fmkeep/model/records.h"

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

// The first marker of the list (in list order) that TITLE begins with, case-sensitive; null
// when none.
const TResponse* MatchingMarker(const TResponseList& markers, std::string_view title);
// TITLE without MARKER and without the spaces (code 32 only) that follow it.
std::string StripMarker(std::string_view title, const TResponse& marker);

// Writes TITLE (cut at 40 characters, then a NUL) into a subject record at byte 8, or
// SUBJECT_ID (little-endian) into a message record at byte 4. False, and RECORD untouched,
// when the record is too short for the field.
bool PatchSubjectTitle(std::string& record, std::string_view title);
bool PatchMessageSubject(std::string& record, std::uint32_t subject_id);

// Packing.
void RenameSubject(TRunHost& host, TSubject& subject);
std::uint32_t RemoveMarkers(TRunHost& host, TConference& conference, bool perform);
void MoveMessage(TRunHost& host, const TMessage& message);
std::uint32_t RunPacking(TRunHost& host, bool perform);

// Deletion.
std::uint32_t RunDeletion(TRunHost& host, bool perform);
void RemoveEmptySubjects(TRunHost& host);

// The statistics text in the chosen language (1252 bytes).
std::string StatisticsText(bool german, std::uint32_t conferences, std::uint32_t messages,
                           std::uint32_t subjects, std::uint32_t packable, std::uint32_t old);

// True when the user (or the count-down of an unattended run) confirmed.
bool ConfirmRun(TRunHost& host);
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
void CmPreferences(TRunHost& host);  // 1301
void CmAbout(TRunHost& host);        // 1999

}  // namespace fmkeep
