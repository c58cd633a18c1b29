#pragma once
// The rules of the maintenance runs that need neither Grail nor a window: which marker a title
// begins with and the title without it, the record fields a run patches before it pokes them
// back, what a run counts of Grail's answers, and the texts of the statistics and of the
// report an unattended run writes. All texts are code page 1252 bytes.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fmkeep/model/records.h"

namespace fmkeep {

// What Grail confirmed of one run's commands. The run owns it; the unattended run reports it
// when it ends.
struct TRunCounters {
  std::uint32_t Renames = 0;             // subject pokes with a marker removed
  std::uint32_t Moves = 0;               // message pokes to an earlier subject
  std::uint32_t MessageDeletes = 0;      // "[delete(message,...)]"
  std::uint32_t SubjectDeletes = 0;      // "[delete(subject,...)]"
  std::uint32_t ConferencesTouched = 0;  // conferences with at least one of these confirmed
  std::uint32_t Refused = 0;             // commands Grail refused or left unanswered in time
  std::uint32_t Unanswered = 0;          // commands without an answer because Grail was lost
  std::uint32_t Skipped = 0;  // planned steps left out: the base was no longer as planned

  // Counts one command of kind WHAT sent for a subject or message of CONFERENCE_ID: done when
  // ACCEPTED; otherwise refused, or unanswered when the link was LOST meanwhile (not known to
  // be refused).
  void Count(std::uint32_t TRunCounters::*what, std::uint32_t conference_id, bool accepted,
             bool lost);

 private:
  std::set<std::uint32_t> touched_;
};

// "2 subjects renamed, 5 messages moved, 3 messages and 1 empty subject deleted, in 2
// conferences (Grail refused 0 of these commands)", in the chosen language.
std::string RunCountersText(const TRunCounters& counters, bool german = false);

// How an unattended run ended, and the line it writes to the log for it (with the program
// title in front): done; done in part (Grail refused commands: what was done and what was
// refused); cut off by the end of the program (Grail lost, or another failure reported): what
// Grail confirmed before; not started for such a failure; cancelled by the user at the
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
[[nodiscard]] bool PatchSubjectTitle(std::string& record, std::string_view title);
[[nodiscard]] bool PatchMessageSubject(std::string& record, std::uint32_t subject_id);

// The statistics text in the chosen language.
std::string StatisticsText(bool german, std::uint32_t conferences, std::uint32_t messages,
                           std::uint32_t subjects, std::uint32_t packable, std::uint32_t old);

// "%lu" of N.
std::string Decimal(std::uint32_t n);

}  // namespace fmkeep
