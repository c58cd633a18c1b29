#pragma once
// The plan of a maintenance run in words: the texts of the preview in both languages, the
// plan as a text file or as JSON, and the report of the deletion cap.
//
// Everything here is UTF-8: it leaves the program (standard output, a file, the widgets). The
// plan's own texts (1252 bytes) are converted on the way.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fmkeep/model/plan.h"

namespace fmkeep {

enum class TPlanText {
  kPreviewTitle,       // caption line of the preview
  kPreviewHeading,     // %1: the day, %2: the runs
  kRunsPackAndDelete,  // the runs a plan covers
  kRunsPack,
  kRunsDelete,
  kNothingChanges,        // a plan without any change
  kConferenceNode,        // %1: description, %2: id, %3: summary of the changes
  kConferenceUnchanged,   // summary of a conference the plan leaves alone
  kSummaryRenames,        // %1: number
  kSummaryMerges,         // %1: subjects, %2: messages moved
  kSummaryDeletions,      // %1: deleted, %2: messages before, %3: percent
  kSummaryRemovals,       // %1: number
  kRenamesNode,           // %1: number
  kRenameItem,            // %1: subject id, %2: old title, %3: new title
  kMergesNode,            // %1: subjects, %2: messages
  kMergeItem,             // %1: from id, %2: title, %3: to id, %4: messages
  kMoveItem,              // %1: message id
  kDeletionsNode,         // %1: deleted, %2: before, %3: percent
  kDeletionSubjectItem,   // %1: subject id, %2: title, %3: messages
  kDeletionItem,          // %1: message id, %2: date, %3: author
  kRemovalsNode,          // %1: number
  kRemovalAfterPacking,   // %1: subject id, %2: title
  kRemovalAfterDeletion,  // %1: subject id, %2: title
  kTotal,                 // %1: renames, %2: merges, %3: moves, %4: deletions, %5: removals
  kOverCap,               // %1: the cap (after a conference's summary)
  kLineRename,            // text file lines, same arguments as the items
  kLineMove,              // %1: message id, %2: from id, %3: to id, %4: title
  kLineDelete,            // %1: message id, %2: date, %3: author, %4: subject id, %5: title
  kLineRemoveAfterPacking,
  kLineRemoveAfterDeletion,
  kNoAuthor,     // the author could not be read
  kMenuPreview,  // the menu command and the buttons
  kDetails,
  kSaveAs,
  kClose,
  kSaveFilter,      // the file dialog's filter
  kSaveFailed,      // %1: the file, %2: the reason
  kReadingAuthors,  // progress titles
  kMakingPlan,
  kCapLine,        // %1: description, %2: deleted, %3: before, %4: percent
  kCapQuestion,    // %1: the cap, %2: the conferences (lines)
  kCapUnattended,  // %1: the cap, %2: the conferences (joined by "; ")
  kPreviewFailed,  // unattended preview without the plan (stderr)
  kCount
};

// The text of ID in the chosen language, with %1 ... %9 replaced by ARGS.
std::string PlanText(TPlanText id, bool german, std::initializer_list<std::string_view> args = {});

// "1993-01-05" / "05.01.1993" of a send time; ISO for JSON.
std::string PlanDate(std::uint32_t sent, bool german);
std::string PlanIsoDate(std::uint32_t sent);
std::string PlanIsoDay(std::int32_t day_number);
std::string PlanDay(std::int32_t day_number, bool german);
// "packing and deletion", "packing" or "deletion".
std::string PlanRunsText(const TPlan& plan, bool german);

// One summary of the changes of C ("3 subjects renamed, ..."), or kConferenceUnchanged.
std::string ConferenceSummary(const TConferencePlan& c, bool german);
// The same, with a note when the deletions exceed CAP percent.
std::string ConferenceSummary(const TConferencePlan& c, std::uint32_t cap, bool german);

// The plan as lines of text, one line per change under one line per conference.
std::string PlanToText(const TPlan& plan, bool german);
// The plan as JSON (README.md gives the schema).
std::string PlanToJson(const TPlan& plan);

// The conferences over CAP percent, for the question before the confirmation (window) and the
// report of an unattended run that is not started.
std::string CapQuestionText(const TPlan& plan, std::uint32_t cap, bool german);
std::string CapUnattendedText(const TPlan& plan, std::uint32_t cap, bool german);

}  // namespace fmkeep
