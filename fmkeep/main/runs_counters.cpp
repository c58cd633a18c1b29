// What the runs sent to Grail, for the report of an unattended run.
#include <set>

#include "fmkeep/main/runs.h"
#include "fmkeep/main/runs_internal.h"
#include "fmkeep/model/texts.h"

namespace fmkeep {

namespace {

// Shared by all runs of the process. RunCounters() hands out a reference to this object, so a
// caller that keeps it sees later commands and resets too.
TRunCounters counters;
// Ids of the conferences already counted in ConferencesTouched. It must be cleared together with
// the counters, or a conference touched before the reset would be missing from the next total.
std::set<std::uint32_t> touched;

struct TCountWords {
  TTextPair one, many;
};

constexpr TCountWords kSubjects = {{"subject", "Thema"}, {"subjects", "Themen"}};
constexpr TCountWords kMessages = {{"message", "Nachricht"}, {"messages", "Nachrichten"}};
constexpr TCountWords kEmptySubjects = {{"empty subject", "leeres Thema"},
                                        {"empty subjects", "leere Themen"}};
constexpr TCountWords kConferences = {{"conference", "Konferenz"}, {"conferences", "Konferenzen"}};
// The joining pieces from here on carry their own spaces and commas; DoneText and RunReportText
// add none between them.
constexpr TTextPair kRenamed = {" renamed, ", " umbenannt, "};
constexpr TTextPair kMoved = {" moved, ", " verschoben, "};
constexpr TTextPair kAnd = {" and ", " und "};
constexpr TTextPair kDeletedIn = {" deleted, in ", " gelöscht, in "};
constexpr TTextPair kRefusedOf = {" (Grail refused %s of these commands)",
                                  " (Grail lehnte %s dieser Befehle ab)"};
constexpr TTextPair kRefusedBesides = {"; Grail refused ", "; von Grail abgelehnt: "};
constexpr TCountWords kCommands = {{"command", "Befehl"}, {"commands", "Befehle"}};

constexpr TTextPair kProgram = {"ZEL Forumkeeper: ", "ZEL Forumkeeper: "};
constexpr TTextPair kDone = {"maintenance run done: ", "Wartungslauf erledigt: "};
constexpr TTextPair kDoneInPart = {"maintenance run done in part: ",
                                   "Wartungslauf nur zum Teil erledigt: "};
constexpr TTextPair kCutOff = {
    "maintenance run cut off, the program ends on the failure reported above; confirmed by "
    "Grail before: ",
    "Wartungslauf abgebrochen, das Programm endet mit dem oben gemeldeten Fehler; vorher von "
    "Grail bestätigt: "};
constexpr TTextPair kNotStarted = {
    "maintenance run not started, the program ends on the failure reported above; nothing "
    "changed",
    "Wartungslauf nicht begonnen, das Programm endet mit dem oben gemeldeten Fehler; nichts "
    "geändert"};
constexpr TTextPair kCancelled = {"maintenance run cancelled at the confirmation, nothing changed",
                                  "Wartungslauf bei der Bestätigung abgebrochen, nichts geändert"};

// "1 subject", "2 subjects".
std::string Counted(std::uint32_t n, const TCountWords& words, bool german) {
  // Only exactly 1 takes the singular, so zero reads "0 subjects".
  return Decimal(n) + " " + TextOf(n == 1 ? words.one : words.many, german);
}

}  // namespace

const TRunCounters& RunCounters() {
  return counters;
}

void ResetRunCounters() {
  counters = TRunCounters();
  touched.clear();
}

// WHAT points to the counter to raise, so one routine serves renames, moves and both kinds of
// deletion. Three accepted message deletions in conference 7 and one in conference 9 give
// MessageDeletes 4 and ConferencesTouched 2.
void CountCommand(TRunHost& host, std::uint32_t TRunCounters::*what, std::uint32_t conference_id,
                  bool accepted) {
  // The callers pass Grail's answer as an argument, so the command is over before QuitRequested()
  // is asked here, and an end of the program that came during the command is noticed. Returning
  // early also keeps a conference with nothing but refusals out of ConferencesTouched.
  if (!accepted) {
    // Without an answer because the program is ending (Grail gone): not known to be refused.
    ++(host.QuitRequested() ? counters.Unanswered : counters.Refused);
    return;
  }
  // An accepted command counts even when the program has begun to end meanwhile, because Grail did
  // confirm it.
  ++(counters.*what);
  // insert() reports true only for an id not yet in the set, so a conference raises the count once
  // however many commands it gets.
  if (touched.insert(conference_id).second) ++counters.ConferencesTouched;
}

namespace {

// What was done, without the refusals.
std::string DoneText(const TRunCounters& c, bool german) {
  const auto t = [german](const TTextPair& pair) { return TextOf(pair, german); };
  // With 1 rename, no moves, 3 message deletions and 1 subject deletion in one conference this
  // gives "1 subject renamed, 0 messages moved, 3 messages and 1 empty subject deleted, in 1
  // conference".
  return Counted(c.Renames, kSubjects, german) + t(kRenamed) + Counted(c.Moves, kMessages, german) +
         t(kMoved) + Counted(c.MessageDeletes, kMessages, german) + t(kAnd) +
         Counted(c.SubjectDeletes, kEmptySubjects, german) + t(kDeletedIn) +
         Counted(c.ConferencesTouched, kConferences, german);
}

}  // namespace

// The refusals are stated even when there are none; Unanswered does not appear in the text.
std::string RunCountersText(const TRunCounters& c, bool german) {
  return DoneText(c, german) + FormatText(TextOf(kRefusedOf, german), Decimal(c.Refused));
}

std::string RunReportText(TRunOutcome outcome, const TRunCounters& c, bool german) {
  const auto t = [german](const TTextPair& pair) { return TextOf(pair, german); };
  std::string line = t(kProgram);
  switch (outcome) {
    case TRunOutcome::kDone:
      return line + t(kDone) + RunCountersText(c, german);
    case TRunOutcome::kDoneInPart:
      return line + t(kDoneInPart) + DoneText(c, german) + t(kRefusedBesides) +
             Counted(c.Refused, kCommands, german);
    // Refusals are added only when there were some. Commands that lost their answer are not
    // mentioned, since the line claims no more than what Grail confirmed or refused.
    case TRunOutcome::kCutOff:
      line += t(kCutOff) + DoneText(c, german);
      if (c.Refused > 0) line += t(kRefusedBesides) + Counted(c.Refused, kCommands, german);
      return line;
    case TRunOutcome::kNotStarted:
      return line + t(kNotStarted);
    case TRunOutcome::kCancelled:
      return line + t(kCancelled);
  }
  // Reached only for a value outside the enumeration, as each outcome returns above.
  return line;
}

}  // namespace fmkeep
