#include "fmkeep/model/maintenance.h"

#include "fmkeep/model/replies.h"
#include "fmkeep/model/texts.h"

namespace fmkeep {

namespace {

constexpr std::size_t kTitleAt = 8;
constexpr std::size_t kSubjectIdAt = 4;

struct TCountWords {
  TTextPair one, many;
};

constexpr TCountWords kSubjects = {{"subject", "Thema"}, {"subjects", "Themen"}};
constexpr TCountWords kMessages = {{"message", "Nachricht"}, {"messages", "Nachrichten"}};
constexpr TCountWords kEmptySubjects = {{"empty subject", "leeres Thema"},
                                        {"empty subjects", "leere Themen"}};
constexpr TCountWords kConferences = {{"conference", "Konferenz"}, {"conferences", "Konferenzen"}};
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
  return Decimal(n) + " " + TextOf(n == 1 ? words.one : words.many, german);
}

// What was done, without the refusals.
std::string DoneText(const TRunCounters& c, bool german) {
  const auto t = [german](const TTextPair& pair) { return TextOf(pair, german); };
  return Counted(c.Renames, kSubjects, german) + t(kRenamed) + Counted(c.Moves, kMessages, german) +
         t(kMoved) + Counted(c.MessageDeletes, kMessages, german) + t(kAnd) +
         Counted(c.SubjectDeletes, kEmptySubjects, german) + t(kDeletedIn) +
         Counted(c.ConferencesTouched, kConferences, german);
}

}  // namespace

std::string Decimal(std::uint32_t n) {
  return std::to_string(static_cast<unsigned long>(n));
}

void TRunCounters::Count(std::uint32_t TRunCounters::*what, std::uint32_t conference_id,
                         bool accepted, bool lost) {
  if (!accepted) {
    ++(lost ? Unanswered : Refused);
    return;
  }
  ++(this->*what);
  if (touched_.insert(conference_id).second) ++ConferencesTouched;
}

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
    case TRunOutcome::kCutOff:
      line += t(kCutOff) + DoneText(c, german);
      if (c.Refused > 0) line += t(kRefusedBesides) + Counted(c.Refused, kCommands, german);
      return line;
    case TRunOutcome::kNotStarted:
      return line + t(kNotStarted);
    case TRunOutcome::kCancelled:
      return line + t(kCancelled);
  }
  return line;
}

const TResponse* MatchingMarker(const TResponseList& markers, std::string_view title) {
  return markers.FirstThat(
      [title](const TResponse& r) { return title.substr(0, r.TextView().size()) == r.TextView(); });
}

std::string StripMarker(std::string_view title, const TResponse& marker) {
  std::string_view rest = title.substr(marker.TextView().size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return std::string(rest);
}

bool PatchSubjectTitle(std::string& record, std::string_view title) {
  if (record.size() < kTitleAt + kTitleSize) return false;
  const std::string_view cut = title.substr(0, kTitleSize - 1);
  // Only the text and its terminator: what follows the zero is passed back as it came.
  record.replace(kTitleAt, cut.size(), cut);
  record[kTitleAt + cut.size()] = '\0';
  return true;
}

bool PatchMessageSubject(std::string& record, std::uint32_t subject_id) {
  if (record.size() < kSubjectIdAt + 4) return false;
  WriteU32(record, kSubjectIdAt, subject_id);
  return true;
}

std::string StatisticsText(bool german, std::uint32_t conferences, std::uint32_t messages,
                           std::uint32_t subjects, std::uint32_t packable, std::uint32_t old) {
  // Built piece by piece, so no number is ever cut off.
  if (german)
    return "Ihr System enth\xE4lt " + Decimal(conferences) + " Konferenzen mit\r\ninsgesamt " +
           Decimal(messages) + " Nachrichten in " + Decimal(subjects) +
           " Themen.\r\n\r\nZur Zeit w\xFCrden " + Decimal(packable) +
           " Themen durch Zusammenfassen entfernt,\r\nund " + Decimal(old) +
           " alte Nachrichten w\xFCrden gel\xF6scht.";
  return "Your System contains " + Decimal(conferences) + " Conferences\r\nwith " +
         Decimal(messages) + " Messages in " + Decimal(subjects) +
         " Subjects.\r\n\r\nAt this time " + Decimal(packable) +
         " Subjects would be removed by packing,\r\nand " + Decimal(old) +
         " old Messages would be deleted.";
}

}  // namespace fmkeep
