#pragma once
// The plan of a maintenance run in words: the texts of the preview in both languages, the
// plan as a text file or as JSON, and the report of the deletion cap.
//
// Everything here is UTF-8: it leaves the program (standard output, a file, the widgets). The
// plan's own texts (1252 bytes) are converted on the way.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "fmkeep/model/plan.h"
#include "fmkeep/model/texts.h"

namespace fmkeep {

// The texts of the plan are those of the one table (texts.h) whose ids begin with kPlan.
using TPlanText = TText;

// The text of ID in the chosen language as UTF-8, with %1 ... %9 replaced by ARGS.
std::string PlanText(TPlanText id, bool german, std::initializer_list<std::string_view> args = {});

// "1993-01-05" / "05.01.1993" of a send time; ISO for JSON.
std::string PlanDate(std::uint32_t sent, bool german);
std::string PlanIsoDate(std::uint32_t sent);
std::string PlanIsoDay(std::int32_t day_number);
std::string PlanDay(std::int32_t day_number, bool german);
// "packing and deletion", "packing" or "deletion".
std::string PlanRunsText(const TPlan& plan, bool german);

// The version of PlanToJson's layout; it grows when a field changes its meaning or goes.
inline constexpr int kPlanJsonSchema = 1;

// "1 subject", "2 messages", "1 listed message": N and the word of ONE or MANY.
std::string PlanCounted(std::uint64_t n, TText one, TText many, bool german);
std::string PlanSubjects(std::uint64_t n, bool german);
std::string PlanMessages(std::uint64_t n, bool german);
// The messages C held before ("240 messages", or "8191 listed messages" when a list of it may
// be cut, so no share reads as one of all its messages).
std::string PlanMessagesBefore(const TConferencePlan& c, bool german);
// The deletions node of the preview: "Deleted messages: 3 of 240 (2%)".
std::string PlanDeletionsNode(const TConferencePlan& c, bool german);
// Why D goes: " (sent before 2026-10-02)" or " (beyond the newest 100)".
std::string PlanDeletionReason(const TConferencePlan& c, const TPlannedDeletion& d, bool german);
// The notes on the lists of C that may be cut (the subject list, then each subject's).
std::vector<std::string> PlanCutNotes(const TConferencePlan& c, bool german);
// "Total: 1 subject renamed, ...".
std::string PlanTotalText(const TPlan& plan, bool german);

// One summary of the changes of C ("3 subjects renamed, ..."), or kConferenceUnchanged.
std::string ConferenceSummary(const TConferencePlan& c, bool german);
// The same, with a note when the deletions exceed CAP percent.
std::string ConferenceSummary(const TConferencePlan& c, std::uint32_t cap, bool german);

// The plan as lines of text, one line per change under one line per conference.
std::string PlanToText(const TPlan& plan, bool german);
// The same handed to WRITE a piece at a time (some 64 KB each); false as soon as WRITE returns
// false.
bool WritePlanText(const TPlan& plan, bool german,
                   const std::function<bool(std::string_view)>& write);
// The plan as JSON (README.md gives the schema).
std::string PlanToJson(const TPlan& plan);
// The same handed to WRITE a piece at a time (some 64 KB each), so that the whole text is never
// held; false as soon as WRITE returns false.
[[nodiscard]] bool WritePlanJson(const TPlan& plan,
                                 const std::function<bool(std::string_view)>& write);

// The conferences over CAP percent, for the question before the confirmation (window) and the
// report of an unattended run that is not started.
std::string CapQuestionText(const TPlan& plan, std::uint32_t cap, bool german);
std::string CapUnattendedText(const TPlan& plan, std::uint32_t cap, bool german);

}  // namespace fmkeep
