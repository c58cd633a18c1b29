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

#include "fmkeep/model/maintenance.h"
#include "fmkeep/model/records.h"
#include "fmkeep/runs/run_host.h"

namespace fmkeep {

// Packing. What Grail confirmed goes into COUNTERS, which the caller owns.
void RenameSubject(TRunHost& host, TRunCounters& counters, TSubject& subject);
std::uint32_t RemoveMarkers(TRunHost& host, TRunCounters& counters, TConference& conference,
                            bool perform);
void MoveMessage(TRunHost& host, TRunCounters& counters, const TMessage& message);
std::uint32_t RunPacking(TRunHost& host, TRunCounters& counters, bool perform);

// Deletion.
std::uint32_t RunDeletion(TRunHost& host, TRunCounters& counters, bool perform);
void RemoveEmptySubjects(TRunHost& host, TRunCounters& counters);

// True when the user (or the count-down of an unattended run) confirmed.
bool ConfirmRun(TRunHost& host);
// Every conference listed in the main window gets the default pack flag and day limit.
void ApplyDefaults(TRunHost& host);

// Command handlers.
void CmStatistics(TRunHost& host);      // 1201
void CmPackSubjects(TRunHost& host);    // 1211
void CmDeleteMessages(TRunHost& host);  // 1212
// 1221: PackAndDelete.
void CmPackAndDelete(TRunHost& host);
// Packing, then deletion, behind one confirmation; returns what Grail confirmed of the run.
// When AutoExecute is set it reports that on stderr and ends the program: status 0 when all
// was done, kExitDoneInPart when Grail refused commands; a run cut off by a failure keeps that
// failure's status.
TRunCounters PackAndDelete(TRunHost& host);
void CmPreferences(TRunHost& host);  // 1301
void CmAbout(TRunHost& host);        // 1999

}  // namespace fmkeep
