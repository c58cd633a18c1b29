/*
 * Tallies Grail's answers during a maintenance run, puts the tally into words, and finds and
 * removes title markers. Count sorts each answer into one of the counters; DoneText joins those
 * counts into the sentence that RunCountersText and RunReportText both build on, each adding
 * refusals in its own way. MatchingMarker and StripMarker work as a pair: the marker the first
 * returns is the one the second cuts off.
 */
#include "fmkeep/model/maintenance.h"

#include "fmkeep/model/texts.h"

namespace fmkeep {

namespace {

// The singular and plural text of a counted word.
struct TCountWords {
  TText One, Many;
};

constexpr TCountWords kSubjects = {TText::kSubjectOne, TText::kSubjectMany};
constexpr TCountWords kMessages = {TText::kMessageOne, TText::kMessageMany};
constexpr TCountWords kEmptySubjects = {TText::kEmptySubjectOne, TText::kEmptySubjectMany};
constexpr TCountWords kConferences = {TText::kConferenceOne, TText::kConferenceMany};
constexpr TCountWords kCommands = {TText::kCommandOne, TText::kCommandMany};

// "1 subject", "2 subjects".
std::string Counted(std::uint32_t n, const TCountWords& words, bool german) {
  // Zero takes the plural too, so an idle run reads "0 subjects".
  return Decimal(n) + " " + Text(n == 1 ? words.One : words.Many, german);
}

// What was done, without the refusals.
std::string DoneText(const TRunCounters& c, bool german) {
  const auto t = [german](TText id) { return Text(id, german); };
  return Counted(c.Renames, kSubjects, german) + t(TText::kRenamed) +
         Counted(c.Moves, kMessages, german) + t(TText::kMoved) +
         Counted(c.MessageDeletes, kMessages, german) + t(TText::kAnd) +
         Counted(c.SubjectDeletes, kEmptySubjects, german) + t(TText::kDeletedIn) +
         Counted(c.ConferencesTouched, kConferences, german);
}

}  // namespace

std::string Decimal(std::uint32_t n) {
  return std::to_string(static_cast<unsigned long>(n));
}

void TRunCounters::Count(std::uint32_t TRunCounters::*what, std::uint32_t conference_id,
                         bool accepted, bool lost) {
  if (!accepted) {
    // A refused or unanswered command leaves its conference untouched and its kind uncounted.
    ++(lost ? Unanswered : Refused);
    return;
  }
  ++(this->*what);
  // insert().second is true only for an id not yet in the set: confirmed commands in conferences
  // 7, 7 and 9 give ConferencesTouched 2.
  if (touched_.insert(conference_id).second) ++ConferencesTouched;
}

std::string RunCountersText(const TRunCounters& c, bool german) {
  return DoneText(c, german) + FormatText(Text(TText::kRefusedOf, german), Decimal(c.Refused));
}

std::string RunReportText(TRunOutcome outcome, const TRunCounters& c, bool german) {
  const auto t = [german](TText id) { return Text(id, german); };
  std::string line = t(TText::kReportProgram);
  switch (outcome) {
    case TRunOutcome::kDone:
      return line + t(TText::kReportDone) + RunCountersText(c, german);
    case TRunOutcome::kDoneInPart:
      line += t(TText::kReportDoneInPart) + DoneText(c, german);
      // The line needs at least one reason for "in part". Refused 0 with Skipped 3 names only the
      // skipped steps, while 0 and 0 still prints the refusal clause with its zero.
      if (c.Refused > 0 || c.Skipped == 0)
        line += t(TText::kRefusedBesides) + Counted(c.Refused, kCommands, german);
      if (c.Skipped > 0) line += FormatText(t(TText::kSkippedBesides), Decimal(c.Skipped));
      return line;
    case TRunOutcome::kCutOff:
      line += t(TText::kReportCutOff) + DoneText(c, german);
      // The cut itself explains this line, so a zero count of refusals is left out.
      if (c.Refused > 0) line += t(TText::kRefusedBesides) + Counted(c.Refused, kCommands, german);
      if (c.Skipped > 0) line += FormatText(t(TText::kSkippedBesides), Decimal(c.Skipped));
      return line;
    case TRunOutcome::kNotStarted:
      return line + t(TText::kReportNotStarted);
    case TRunOutcome::kCancelled:
      return line + t(TText::kReportCancelled);
  }
  return line;
}

// substr stops at the end of the title, so a title shorter than the marker compares unequal
// instead of failing. An empty marker would match every title.
const TResponse* MatchingMarker(const TResponseList& markers, std::string_view title) {
  return markers.FirstThat(
      [title](const TResponse& r) { return title.substr(0, r.TextView().size()) == r.TextView(); });
}

// MARKER must be one that TITLE begins with: the text is cut by length without comparing, and
// substr throws when the marker is longer than the title. Only one marker goes: "Re: Re: x"
// without "Re:" becomes "Re: x". A title that is nothing but the marker gives an empty string.
std::string StripMarker(std::string_view title, const TResponse& marker) {
  std::string_view rest = title.substr(marker.TextView().size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return std::string(rest);
}

std::string StatisticsText(bool german, std::uint32_t conferences, std::uint32_t messages,
                           std::uint32_t subjects, std::uint32_t packable, std::uint32_t old) {
  // Numbers are put in whole, so none is ever cut off.
  return FormatText(Text(TText::kStatistics, german),
                    {Decimal(conferences), Decimal(messages), Decimal(subjects), Decimal(packable),
                     Decimal(old)});
}

}  // namespace fmkeep
