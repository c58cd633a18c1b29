/*
 * Turns a finished maintenance plan into words: short phrases for a preview, the whole plan as
 * lines of text or as JSON, and the report on conferences over the deletion cap. Wording comes
 * from the text table through PlanText, and the small helpers add counts, dates and titles to it.
 * The plan's own texts are code page 1252 and become UTF-8 exactly once, just before they are put
 * into a phrase or a JSON string. The two writers walk the conferences in plan order, gather
 * output in a buffer and pass it to a callback, whose false ends the walk. PlanToText and
 * PlanToJson run the same writers with a callback that collects everything in one string.
 */
#include "fmkeep/model/plan_text.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "fmkeep/model/dates.h"
#include "fmkeep/model/replies.h"
#include "platform/codepage/codepage.h"

namespace fmkeep {

namespace {

// For plan texts only, and only once: byte E4 becomes C3 A4, and a second pass would take those
// two bytes for two characters. What PlanText returns is UTF-8 already and must not come through
// here.
std::string Utf8(std::string_view ansi) {
  return platform::Cp1252ToUtf8(ansi);
}

std::string Dec(std::uint64_t n) {
  return std::to_string(n);
}

// Pads to at least two digits, so 5 gives "05" and 12 stays "12".
std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// 7 March 1994 gives "07.03.1994" in German and "1994-03-07" otherwise. The year is not padded.
std::string DateText(const TDate& d, bool german) {
  if (german) return TwoDigits(d.Day) + "." + TwoDigits(d.Month) + "." + Dec(d.Year);
  return Dec(d.Year) + "-" + TwoDigits(d.Month) + "-" + TwoDigits(d.Day);
}

// The substitute for an empty author comes from PlanText and is UTF-8 already, so only a real
// author name is converted.
std::string Author(const TPlan& plan, const TPlannedDeletion& d, bool german) {
  const std::string_view author = plan.AuthorOf(d);
  return author.empty() ? PlanText(TText::kPlanNoAuthor, german) : Utf8(author);
}

// The case of both runs is settled first; after it Packing alone decides, so a plan without
// Packing reads as deletion.
std::string RunsText(const TPlan& plan, bool german) {
  if (plan.Packing && plan.Deletion) return PlanText(TText::kPlanRunsPackAndDelete, german);
  return PlanText(plan.Packing ? TText::kPlanRunsPack : TText::kPlanRunsDelete, german);
}

// JSON string of a UTF-8 text.
std::string Quoted(std::string_view text) {
  // AppendJsonString adds to what the string holds, so it starts empty. The writers put no quotes
  // of their own around the result.
  std::string out;
  platform::AppendJsonString(out, text);
  return out;
}

// For the plan's 1252 texts. Text that is UTF-8 already, such as a date, goes to Quoted directly.
std::string JsonTitle(std::string_view ansi) {
  return Quoted(Utf8(ansi));
}

// A line of the text form: nothing from outside may forge a line or reach the terminal raw.
std::string Line(const std::string& utf8) {
  // The line end is added after the escaping, so it is the one control character that gets through
  // as such. Callers therefore pass a complete line, with every title and name already in it.
  return EscapeControls(utf8) + "\n";
}

}  // namespace

// Only 1 takes the singular; 0 takes the plural like 2 and above.
std::string PlanCounted(std::uint64_t n, TText one, TText many, bool german) {
  return Dec(n) + " " + PlanText(n == 1 ? one : many, german);
}

std::string PlanSubjects(std::uint64_t n, bool german) {
  return PlanCounted(n, TText::kSubjectOne, TText::kSubjectMany, german);
}

std::string PlanMessages(std::uint64_t n, bool german) {
  return PlanCounted(n, TText::kMessageOne, TText::kMessageMany, german);
}

// The wording follows ListCut(), while the number is MessagesBefore in both cases.
std::string PlanMessagesBefore(const TConferencePlan& c, bool german) {
  if (c.ListCut())
    return PlanCounted(c.MessagesBefore, TText::kPlanListedOne, TText::kPlanListedMany, german);
  return PlanMessages(c.MessagesBefore, german);
}

// The arguments keep the same order for both texts: deletions, messages before, percent. A change
// to one table text's placeholders has to fit the other as well.
std::string PlanDeletionsNode(const TConferencePlan& c, bool german) {
  return PlanText(c.ListCut() ? TText::kPlanDeletionsNodeListed : TText::kPlanDeletionsNode, german,
                  {Dec(c.Deletions.size()), Dec(c.MessagesBefore), Dec(c.DeletePercent())});
}

// The limit is quoted for kKeepLimit, and any other reason is worded as age with the conference's
// cutoff day. WritePlanJson splits the reasons the same way.
std::string PlanDeletionReason(const TConferencePlan& c, const TPlannedDeletion& d, bool german) {
  if (d.Reason == TDeletionReason::kKeepLimit)
    return PlanText(TText::kPlanReasonKeep, german, {Dec(c.MaxMessages)});
  return PlanText(TText::kPlanReasonAge, german, {PlanDate(c.Cutoff, german)});
}

// Empty when nothing was cut. For a cut subject the note on its message list is worded first and
// then goes as the third argument into the text that names the subject.
std::vector<std::string> PlanCutNotes(const TConferencePlan& c, bool german) {
  std::vector<std::string> notes;
  if (c.SubjectsCut)
    notes.push_back(PlanText(TText::kPlanSubjectListCut, german, {Dec(kMaxSubjects)}));
  for (const TCutSubject& s : c.CutSubjects)
    notes.push_back(PlanText(TText::kPlanCutSubjectItem, german,
                             {Dec(s.SubjectId), Utf8(s.Title),
                              PlanText(TText::kPlanMessageListCut, german, {Dec(kMaxMessages)})}));
  return notes;
}

// The counts fill the placeholders by position: renames, merges, moves, deletions, removed
// subjects. Moves and deletions are counted in messages, the other three in subjects.
std::string PlanTotalText(const TPlan& plan, bool german) {
  return PlanText(TText::kPlanTotal, german,
                  {PlanSubjects(plan.Renames(), german), PlanSubjects(plan.Merges(), german),
                   PlanMessages(plan.Moves(), german), PlanMessages(plan.Deletions(), german),
                   PlanSubjects(plan.RemovedSubjects(), german)});
}

// ARGS are only views, copied into strings before the call returns, so callers may pass
// temporaries such as Dec(n): these live until the end of the full expression that holds the call.
std::string PlanText(TPlanText id, bool german, std::initializer_list<std::string_view> args) {
  // The arguments are UTF-8 already: they go into the table's text made UTF-8 again.
  return FormatText(platform::Cp1252ToUtf8(Text(id, german)),
                    std::vector<std::string>(args.begin(), args.end()));
}

std::string PlanDate(std::uint32_t sent, bool german) {
  return DateText(MessageDate(sent), german);
}

// Takes no language, so the dates in the JSON stay the same whichever language the user has
// chosen.
std::string PlanIsoDate(std::uint32_t sent) {
  return DateText(MessageDate(sent), false);
}

// Takes a day number, not a send time. Both are plain integers that convert silently, so passing a
// send time here compiles and gives a wrong date.
std::string PlanIsoDay(std::int32_t day_number) {
  return DateText(DayNumberToDate(day_number), false);
}

std::string PlanDay(std::int32_t day_number, bool german) {
  return DateText(DayNumberToDate(day_number), german);
}

std::string PlanRunsText(const TPlan& plan, bool german) {
  return RunsText(plan, german);
}

// Collects one part for each kind of change that occurs and joins them with ", ", so kinds with a
// count of 0 leave no trace. With renames and removals only, the result is the rename part, a
// comma and the removal part.
std::string ConferenceSummary(const TConferencePlan& c, bool german) {
  std::vector<std::string> parts;
  if (!c.Renames.empty())
    parts.push_back(PlanText(TText::kPlanSummaryRenames, german, {Dec(c.Renames.size())}));
  if (!c.Merges.empty())
    parts.push_back(PlanText(TText::kPlanSummaryMerges, german,
                             {Dec(c.Merges.size()), PlanMessages(c.Moves(), german)}));
  if (!c.Deletions.empty()) {
    parts.push_back(PlanText(
        c.ListCut() ? TText::kPlanSummaryDeletionsListed : TText::kPlanSummaryDeletions, german,
        {Dec(c.Deletions.size()), PlanMessagesBefore(c, german), Dec(c.DeletePercent())}));
    // An extra part behind the deletions, shown only when the keep limit accounts for some of
    // them. It stands inside this branch because it explains the count just given.
    if (const std::uint32_t beyond = c.DeletionsFor(TDeletionReason::kKeepLimit); beyond > 0)
      parts.push_back(PlanText(TText::kPlanSummaryKeep, german, {Dec(beyond), Dec(c.MaxMessages)}));
  }
  if (c.RemovedSubjects() > 0)
    parts.push_back(
        PlanText(TText::kPlanSummaryRemovals, german, {PlanSubjects(c.RemovedSubjects(), german)}));
  // Has to come before parts[0] is read, which does not exist for a conference without changes.
  if (parts.empty()) return PlanText(TText::kPlanConferenceUnchanged, german);
  std::string out = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) out += ", " + parts[i];
  return out;
}

// The note is appended as it stands, with no ", " in between, so any separation has to be part of
// the table's text.
std::string ConferenceSummary(const TConferencePlan& c, std::uint32_t cap, bool german) {
  std::string out = ConferenceSummary(c, german);
  if (c.DeletesMoreThan(cap)) out += PlanText(TText::kPlanOverCap, german, {Dec(cap)});
  return out;
}

bool WritePlanText(const TPlan& plan, bool german,
                   const std::function<bool(std::string_view)>& write) {
  // Handed on in pieces of about kPiece bytes, as the JSON.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string out;
  out.reserve(2 * kPiece);
  // Passes the buffer on once it holds AT_LEAST bytes and otherwise reports success without
  // writing. WRITE gets a view of the buffer, which is cleared right afterwards, so a callback
  // that wants to keep the text must copy it.
  const auto hand_on = [&](std::size_t at_least) {
    if (out.size() < at_least) return true;
    const bool ok = write(out);
    out.clear();
    return ok;
  };
  out =
      Line(Text(TText::kReportProgram, german) +
           PlanText(TText::kPlanPreviewHeading, german,
                    {german ? DateText(DayNumberToDate(plan.Today), true) : PlanIsoDay(plan.Today),
                     RunsText(plan, german)}));
  // Within a conference the lines follow a fixed order: summary, cut lists, renames, moves,
  // subjects removed after packing, deletions, subjects removed after deletion.
  for (const TConferencePlan& c : plan.Conferences) {
    out += Line(PlanText(TText::kPlanConferenceNode, german,
                         {Utf8(c.Description), Dec(c.ConferenceId),
                          ConferenceSummary(c, plan.MaxDeletePercent, german)}));
    if (c.SubjectsCut)
      out += Line(PlanText(TText::kPlanLineCutSubjects, german,
                           {PlanText(TText::kPlanSubjectListCut, german, {Dec(kMaxSubjects)})}));
    for (const TCutSubject& s : c.CutSubjects)
      out += Line(PlanText(TText::kPlanLineCutSubject, german,
                           {Dec(s.SubjectId), Utf8(s.Title),
                            PlanText(TText::kPlanMessageListCut, german, {Dec(kMaxMessages)})}));
    for (const TPlannedRename& r : c.Renames)
      out += Line(
          PlanText(TText::kPlanLineRename, german, {Dec(r.SubjectId), Utf8(r.From), Utf8(r.To)}));
    for (const TPlannedMerge& m : c.Merges) {
      // One line for each moved message, not one for the merge; a merge without messages leaves no
      // line here.
      for (std::uint32_t id : m.Messages)
        out += Line(PlanText(TText::kPlanLineMove, german,
                             {Dec(id), Dec(m.FromSubject), Dec(m.ToSubject), Utf8(m.Title)}));
      // Tested after a whole merge, so a piece can exceed kPiece by all the move lines of that
      // merge. kPiece is a threshold, not an upper limit.
      if (!hand_on(kPiece)) return false;
    }
    for (const TPlannedRemoval& r : c.RemovedAfterPacking)
      out += Line(
          PlanText(TText::kPlanLineRemoveAfterPacking, german, {Dec(r.SubjectId), Utf8(r.Title)}));
    for (const TPlannedDeletion& d : c.Deletions) {
      // The reason is joined on inside Line, so it is escaped with the rest and stands before the
      // line end.
      out += Line(PlanText(TText::kPlanLineDelete, german,
                           {Dec(d.MessageId), PlanDate(d.Sent, german), Author(plan, d, german),
                            Dec(d.SubjectId), Utf8(c.TitleOf(d))}) +
                  PlanDeletionReason(c, d, german));
      if (!hand_on(kPiece)) return false;
    }
    for (const TPlannedRemoval& r : c.RemovedAfterDeletion)
      out += Line(
          PlanText(TText::kPlanLineRemoveAfterDeletion, german, {Dec(r.SubjectId), Utf8(r.Title)}));
    if (!hand_on(kPiece)) return false;
  }
  // The total line follows in either case, so a plan without changes still ends with its zero
  // counts.
  if (!plan.Changes()) out += Line(PlanText(TText::kPlanNothingChanges, german));
  out += Line(PlanTotalText(plan, german));
  // With 0 the size test cannot hold the text back, so the remainder goes out however short it is.
  // Without this call the end of the plan would be lost.
  return hand_on(0);
}

std::string PlanToText(const TPlan& plan, bool german) {
  std::string all;
  // The callback returns true each time, so the result of WritePlanText has nothing to tell and is
  // dropped.
  WritePlanText(plan, german, [&all](std::string_view piece) {
    all += piece;
    return true;
  });
  return all;
}

// Builds the JSON by hand, with each bracket opened and closed in this function. When WRITE
// returns false the output stops in the middle, so what was handed on until then is not valid
// JSON.
bool WritePlanJson(const TPlan& plan, const std::function<bool(std::string_view)>& write) {
  // JSON wants the words true and false; Dec would turn a flag into 1 or 0.
  const auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  // Handed on in pieces of about kPiece bytes: the plan of a large base is tens of MB as JSON.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string o;
  o.reserve(2 * kPiece);
  const auto hand_on = [&](std::size_t at_least) {
    if (o.size() < at_least) return true;
    const bool ok = write(o);
    o.clear();
    return ok;
  };
  o = "{\"schema\":" + Dec(kPlanJsonSchema) + ",\"today\":" + Quoted(PlanIsoDay(plan.Today)) +
      ",\"packing\":" + b(plan.Packing) + ",\"deletion\":" + b(plan.Deletion) +
      ",\"maxDeletePercent\":" + Dec(plan.MaxDeletePercent) + ",\"conferences\":[";
  // Kept in a flag because the buffer cannot tell: it may just have been handed on and be empty in
  // the middle of the array.
  bool first_conference = true;
  for (const TConferencePlan& c : plan.Conferences) {
    if (!first_conference) o += ",";
    first_conference = false;
    // This "listCut" covers the subject list alone; subjects whose message list was cut follow in
    // "cutSubjects". "overCap" is measured against the plan's own MaxDeletePercent.
    o += "\n{\"id\":" + Dec(c.ConferenceId) + ",\"description\":" + JsonTitle(c.Description) +
         ",\"pack\":" + b(c.Pack) + ",\"maxAgeDays\":" + Dec(c.MaxAgeDays) +
         ",\"oldBefore\":" + Quoted(PlanIsoDate(c.Cutoff)) +
         ",\"maxMessages\":" + Dec(c.MaxMessages) + ",\"subjects\":" + Dec(c.SubjectsBefore) +
         ",\"messages\":" + Dec(c.MessagesBefore) + ",\"listCut\":" + b(c.SubjectsCut) +
         ",\"overCap\":" + b(c.DeletesMoreThan(plan.MaxDeletePercent)) + ",\n \"cutSubjects\":[";
    for (std::size_t i = 0; i < c.CutSubjects.size(); ++i) {
      const TCutSubject& cut = c.CutSubjects[i];
      // The comma goes before every element but the first, so none is left over at the end of the
      // array. The std::string is needed because two character pointers cannot be added.
      o += std::string(i ? "," : "") + "\n  {\"subject\":" + Dec(cut.SubjectId) +
           ",\"title\":" + JsonTitle(cut.Title) + ",\"listCut\":true}";
    }
    o += "],\n \"renames\":[";
    for (std::size_t i = 0; i < c.Renames.size(); ++i) {
      const TPlannedRename& r = c.Renames[i];
      o += std::string(i ? "," : "") + "\n  {\"subject\":" + Dec(r.SubjectId) +
           ",\"from\":" + JsonTitle(r.From) + ",\"to\":" + JsonTitle(r.To) + "}";
      if (!hand_on(kPiece)) return false;
    }
    o += "],\n \"merges\":[";
    for (std::size_t i = 0; i < c.Merges.size(); ++i) {
      const TPlannedMerge& m = c.Merges[i];
      o += std::string(i ? "," : "") + "\n  {\"from\":" + Dec(m.FromSubject) +
           ",\"to\":" + Dec(m.ToSubject) + ",\"title\":" + JsonTitle(m.Title) + ",\"messages\":[";
      // Message ids are written as a bare array of numbers: ids 5, 7 and 9 give [5,7,9], and no
      // messages give [].
      for (std::size_t k = 0; k < m.Messages.size(); ++k)
        o += std::string(k ? "," : "") + Dec(m.Messages[k]);
      o += "]}";
      if (!hand_on(kPiece)) return false;
    }
    o += "],\n \"deletions\":[";
    for (std::size_t i = 0; i < c.Deletions.size(); ++i) {
      const TPlannedDeletion& d = c.Deletions[i];
      // "sent" carries the raw send time and "date" the day worked out from it. An unknown author
      // stays an empty string here, without the substitute wording of the text form.
      o += std::string(i ? "," : "") + "\n  {\"message\":" + Dec(d.MessageId) +
           ",\"subject\":" + Dec(d.SubjectId) + ",\"subjectTitle\":" + JsonTitle(c.TitleOf(d)) +
           ",\"sent\":" + Dec(d.Sent) + ",\"date\":" + Quoted(PlanIsoDate(d.Sent)) +
           ",\"author\":" + JsonTitle(plan.AuthorOf(d)) + ",\"reason\":\"" +
           (d.Reason == TDeletionReason::kKeepLimit ? "maxMessages" : "age") + "\"}";
      if (!hand_on(kPiece)) return false;
    }
    o += "],\n \"removedSubjects\":[";
    // Shared by both calls of removals, which fill a single array. If each call began anew, the
    // first entry removed after deletion would follow one removed after packing without a comma.
    bool first = true;
    const auto removals = [&](const std::vector<TPlannedRemoval>& list, const char* after) {
      for (const TPlannedRemoval& r : list) {
        o += std::string(first ? "" : ",") + "\n  {\"subject\":" + Dec(r.SubjectId) +
             ",\"title\":" + JsonTitle(r.Title) + ",\"after\":\"" + after + "\"}";
        first = false;
        if (!hand_on(kPiece)) return false;
      }
      return true;
    };
    // Packing comes first and the second list is skipped when the first one fails, so WRITE is not
    // called again after it has returned false.
    if (!removals(c.RemovedAfterPacking, "packing") ||
        !removals(c.RemovedAfterDeletion, "deletion"))
      return false;
    o += "]}";
    if (!hand_on(kPiece)) return false;
  }
  // Closes the conferences array, adds the totals over the whole plan and closes the outer object.
  o += "],\n\"totals\":{\"renames\":" + Dec(plan.Renames()) + ",\"merges\":" + Dec(plan.Merges()) +
       ",\"moves\":" + Dec(plan.Moves()) + ",\"deletions\":" + Dec(plan.Deletions()) +
       ",\"removedSubjects\":" + Dec(plan.RemovedSubjects()) + "}}\n";
  return hand_on(0);
}

std::string PlanToJson(const TPlan& plan) {
  std::string all;
  (void)WritePlanJson(plan, [&all](std::string_view piece) {  // this writer never fails
    all += piece;
    return true;
  });
  return all;
}

namespace {

// One line for each conference that OverCap picks, without line ends or separators: the two
// callers join them differently.
std::vector<std::string> CapLines(const TPlan& plan, std::uint32_t cap, bool german) {
  std::vector<std::string> lines;
  for (const TConferencePlan* c : plan.OverCap(cap))
    lines.push_back(PlanText(TText::kPlanCapLine, german,
                             {Utf8(c->Description), Dec(c->Deletions.size()),
                              PlanMessagesBefore(*c, german), Dec(c->DeletePercent())}));
  return lines;
}

}  // namespace

// Each line ends with CR LF, the last one too, and the finished list goes into the question as its
// second argument.
std::string CapQuestionText(const TPlan& plan, std::uint32_t cap, bool german) {
  std::string list;
  for (const std::string& line : CapLines(plan, cap, german)) list += line + "\r\n";
  return PlanText(TText::kPlanCapQuestion, german, {Dec(cap), list});
}

// Joined with "; " to stay on one line. The escaping comes last and so covers the conference
// descriptions in the list as well as the wording around them.
std::string CapUnattendedText(const TPlan& plan, std::uint32_t cap, bool german) {
  std::string list;
  for (const std::string& line : CapLines(plan, cap, german))
    list += (list.empty() ? "" : "; ") + line;
  return EscapeControls(PlanText(TText::kPlanCapUnattended, german, {Dec(cap), list}));
}

}  // namespace fmkeep
