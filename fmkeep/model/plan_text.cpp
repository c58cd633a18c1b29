#include "fmkeep/model/plan_text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "fmkeep/model/dates.h"
#include "platform/codepage/codepage.h"

namespace fmkeep {

namespace {

struct TEntry {
  TPlanText id;
  const char* english;
  const char* german;
};

// UTF-8, both languages side by side.
constexpr TEntry kTexts[] = {
    {TPlanText::kPreviewTitle, "Preview", "Vorschau"},
    {TPlanText::kPreviewHeading, "Plan of the maintenance run on %1 (%2)",
     "Plan des Wartungslaufs am %1 (%2)"},
    {TPlanText::kRunsPackAndDelete, "packing and deletion", "Zusammenfassen und Löschen"},
    {TPlanText::kRunsPack, "packing", "Zusammenfassen"},
    {TPlanText::kRunsDelete, "deletion", "Löschen"},
    {TPlanText::kNothingChanges, "Nothing would be changed.", "Es würde nichts geändert."},
    {TPlanText::kConferenceNode, "%1 (conference %2): %3", "%1 (Konferenz %2): %3"},
    {TPlanText::kConferenceUnchanged, "no change", "keine Änderung"},
    {TPlanText::kSummaryRenames, "%1 renamed", "%1 umbenannt"},
    {TPlanText::kSummaryMerges, "%1 merged (%2 messages)", "%1 zusammengefasst (%2 Nachrichten)"},
    {TPlanText::kSummaryDeletions, "%1 of %2 messages deleted (%3%)",
     "%1 von %2 Nachrichten gelöscht (%3 %)"},
    {TPlanText::kSummaryRemovals, "%1 subjects removed", "%1 Themen entfernt"},
    {TPlanText::kRenamesNode, "Renamed subjects: %1", "Umbenannte Themen: %1"},
    {TPlanText::kRenameItem, "#%1 \"%2\" → \"%3\"", "#%1 „%2“ → „%3“"},
    {TPlanText::kMergesNode, "Merged subjects: %1 (%2 messages moved)",
     "Zusammengefasste Themen: %1 (%2 Nachrichten verschoben)"},
    {TPlanText::kMergeItem, "#%1 \"%2\" into #%3: %4 messages", "#%1 „%2“ in #%3: %4 Nachrichten"},
    {TPlanText::kMoveItem, "message #%1", "Nachricht #%1"},
    {TPlanText::kDeletionsNode, "Deleted messages: %1 of %2 (%3%)",
     "Gelöschte Nachrichten: %1 von %2 (%3 %)"},
    {TPlanText::kDeletionSubjectItem, "#%1 \"%2\": %3 messages", "#%1 „%2“: %3 Nachrichten"},
    {TPlanText::kDeletionItem, "#%1 of %2 by %3", "#%1 vom %2 von %3"},
    {TPlanText::kRemovalsNode, "Removed subjects: %1", "Entfernte Themen: %1"},
    {TPlanText::kRemovalAfterPacking, "#%1 \"%2\" (emptied by packing)",
     "#%1 „%2“ (durch Zusammenfassen geleert)"},
    {TPlanText::kRemovalAfterDeletion, "#%1 \"%2\" (emptied by deletion)",
     "#%1 „%2“ (durch Löschen geleert)"},
    {TPlanText::kTotal,
     "Total: %1 subjects renamed, %2 subjects merged (%3 messages moved), %4 messages deleted, "
     "%5 subjects removed",
     "Insgesamt: %1 Themen umbenannt, %2 Themen zusammengefasst (%3 Nachrichten verschoben), "
     "%4 Nachrichten gelöscht, %5 Themen entfernt"},
    {TPlanText::kOverCap, " (more than the limit of %1%)", " (mehr als die Grenze von %1 %)"},
    {TPlanText::kLineRename, "  rename subject %1 \"%2\" to \"%3\"",
     "  Thema %1 „%2“ umbenennen in „%3“"},
    {TPlanText::kLineMove, "  move message %1 from subject %2 to subject %3 \"%4\"",
     "  Nachricht %1 aus Thema %2 in Thema %3 „%4“ verschieben"},
    {TPlanText::kLineDelete, "  delete message %1 of %2 by %3 in subject %4 \"%5\"",
     "  Nachricht %1 vom %2 von %3 in Thema %4 „%5“ löschen"},
    {TPlanText::kLineRemoveAfterPacking, "  remove subject %1 \"%2\" (emptied by packing)",
     "  Thema %1 „%2“ entfernen (durch Zusammenfassen geleert)"},
    {TPlanText::kLineRemoveAfterDeletion, "  remove subject %1 \"%2\" (emptied by deletion)",
     "  Thema %1 „%2“ entfernen (durch Löschen geleert)"},
    {TPlanText::kNoAuthor, "(unknown)", "(unbekannt)"},
    {TPlanText::kMenuPreview, "Preview...", "Vorschau..."},
    {TPlanText::kDetails, "Details...", "Details..."},
    {TPlanText::kSaveAs, "Save as...", "Speichern unter..."},
    {TPlanText::kClose, "Close", "Schließen"},
    {TPlanText::kSaveFilter, "Text files (*.txt);;JSON files (*.json)",
     "Textdateien (*.txt);;JSON-Dateien (*.json)"},
    {TPlanText::kSaveFailed, "The plan could not be saved to %1:\n%2",
     "Der Plan konnte nicht in %1 gespeichert werden:\n%2"},
    {TPlanText::kReadingAuthors, "Reading authors...", "Lese Verfasser..."},
    {TPlanText::kMakingPlan, "Planning the changes...", "Plane die Änderungen..."},
    {TPlanText::kCapLine, "%1: %2 of %3 messages (%4%)", "%1: %2 von %3 Nachrichten (%4 %)"},
    {TPlanText::kCapQuestion,
     "This run would delete more than %1% of the messages of these conferences:\r\n\r\n%2\r\n"
     "Go on all the same ?",
     "Dieser Lauf würde mehr als %1 % der Nachrichten dieser Konferenzen löschen:\r\n\r\n%2\r\n"
     "Trotzdem fortfahren ?"},
    {TPlanText::kCapUnattended,
     "maintenance run not started, it would delete more than %1% of the messages of: %2; "
     "nothing changed",
     "Wartungslauf nicht begonnen, er würde mehr als %1 % der Nachrichten löschen von: %2; "
     "nichts geändert"},
    {TPlanText::kPreviewFailed,
     "preview cut off, the program ends on the failure reported above; no plan printed",
     "Vorschau abgebrochen, das Programm endet mit dem oben gemeldeten Fehler; kein Plan "
     "ausgegeben"},
};
static_assert(std::size(kTexts) == static_cast<std::size_t>(TPlanText::kCount),
              "one entry per text");

std::string Utf8(std::string_view ansi) {
  return platform::Cp1252ToUtf8(ansi);
}

std::string Dec(std::uint64_t n) {
  return std::to_string(n);
}

std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

std::string DateText(const TDate& d, bool german) {
  if (german) return TwoDigits(d.Day) + "." + TwoDigits(d.Month) + "." + Dec(d.Year);
  return Dec(d.Year) + "-" + TwoDigits(d.Month) + "-" + TwoDigits(d.Day);
}

std::string Author(const TPlannedDeletion& d, bool german) {
  return d.Author.empty() ? PlanText(TPlanText::kNoAuthor, german) : Utf8(d.Author);
}

std::string RunsText(const TPlan& plan, bool german) {
  if (plan.Packing && plan.Deletion) return PlanText(TPlanText::kRunsPackAndDelete, german);
  return PlanText(plan.Packing ? TPlanText::kRunsPack : TPlanText::kRunsDelete, german);
}

// JSON string of a UTF-8 text.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char ch : text) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (ch < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  return out + "\"";
}

std::string JsonTitle(std::string_view ansi) {
  return Quoted(Utf8(ansi));
}

}  // namespace

std::string PlanText(TPlanText id, bool german, std::initializer_list<std::string_view> args) {
  const TEntry* e = std::find_if(std::begin(kTexts), std::end(kTexts),
                                 [id](const TEntry& t) { return t.id == id; });
  if (e == std::end(kTexts)) return {};
  const std::string_view format = german ? e->german : e->english;
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(format[i + 1] - '1');
      if (n < args.size()) out += *(args.begin() + n);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string PlanDate(std::uint32_t sent, bool german) {
  return DateText(MessageDate(sent), german);
}

std::string PlanIsoDate(std::uint32_t sent) {
  return DateText(MessageDate(sent), false);
}

std::string PlanIsoDay(std::int32_t day_number) {
  return DateText(DayNumberToDate(day_number), false);
}

std::string PlanDay(std::int32_t day_number, bool german) {
  return DateText(DayNumberToDate(day_number), german);
}

std::string PlanRunsText(const TPlan& plan, bool german) {
  return RunsText(plan, german);
}

std::string ConferenceSummary(const TConferencePlan& c, bool german) {
  std::vector<std::string> parts;
  if (!c.Renames.empty())
    parts.push_back(PlanText(TPlanText::kSummaryRenames, german, {Dec(c.Renames.size())}));
  if (!c.Merges.empty())
    parts.push_back(
        PlanText(TPlanText::kSummaryMerges, german, {Dec(c.Merges.size()), Dec(c.Moves())}));
  if (!c.Deletions.empty())
    parts.push_back(
        PlanText(TPlanText::kSummaryDeletions, german,
                 {Dec(c.Deletions.size()), Dec(c.MessagesBefore), Dec(c.DeletePercent())}));
  if (c.RemovedSubjects() > 0)
    parts.push_back(PlanText(TPlanText::kSummaryRemovals, german, {Dec(c.RemovedSubjects())}));
  if (parts.empty()) return PlanText(TPlanText::kConferenceUnchanged, german);
  std::string out = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) out += ", " + parts[i];
  return out;
}

std::string ConferenceSummary(const TConferencePlan& c, std::uint32_t cap, bool german) {
  std::string out = ConferenceSummary(c, german);
  if (c.DeletesMoreThan(cap)) out += PlanText(TPlanText::kOverCap, german, {Dec(cap)});
  return out;
}

std::string PlanToText(const TPlan& plan, bool german) {
  std::string out =
      "ZEL Forumkeeper: " +
      PlanText(TPlanText::kPreviewHeading, german,
               {german ? DateText(DayNumberToDate(plan.Today), true) : PlanIsoDay(plan.Today),
                RunsText(plan, german)}) +
      "\n";
  for (const TConferencePlan& c : plan.Conferences) {
    out += PlanText(TPlanText::kConferenceNode, german,
                    {Utf8(c.Description), Dec(c.ConferenceId),
                     ConferenceSummary(c, plan.MaxDeletePercent, german)}) +
           "\n";
    for (const TPlannedRename& r : c.Renames)
      out +=
          PlanText(TPlanText::kLineRename, german, {Dec(r.SubjectId), Utf8(r.From), Utf8(r.To)}) +
          "\n";
    for (const TPlannedMerge& m : c.Merges)
      for (std::uint32_t id : m.Messages)
        out += PlanText(TPlanText::kLineMove, german,
                        {Dec(id), Dec(m.FromSubject), Dec(m.ToSubject), Utf8(m.Title)}) +
               "\n";
    for (const TPlannedRemoval& r : c.RemovedAfterPacking)
      out +=
          PlanText(TPlanText::kLineRemoveAfterPacking, german, {Dec(r.SubjectId), Utf8(r.Title)}) +
          "\n";
    for (const TPlannedDeletion& d : c.Deletions)
      out += PlanText(TPlanText::kLineDelete, german,
                      {Dec(d.MessageId), PlanDate(d.Sent, german), Author(d, german),
                       Dec(d.SubjectId), Utf8(d.SubjectTitle)}) +
             "\n";
    for (const TPlannedRemoval& r : c.RemovedAfterDeletion)
      out +=
          PlanText(TPlanText::kLineRemoveAfterDeletion, german, {Dec(r.SubjectId), Utf8(r.Title)}) +
          "\n";
  }
  if (!plan.Changes()) out += PlanText(TPlanText::kNothingChanges, german) + "\n";
  out += PlanText(TPlanText::kTotal, german,
                  {Dec(plan.Renames()), Dec(plan.Merges()), Dec(plan.Moves()),
                   Dec(plan.Deletions()), Dec(plan.RemovedSubjects())}) +
         "\n";
  return out;
}

std::string PlanToJson(const TPlan& plan) {
  const auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  std::string o = "{\"today\":" + Quoted(PlanIsoDay(plan.Today)) +
                  ",\"packing\":" + b(plan.Packing) + ",\"deletion\":" + b(plan.Deletion) +
                  ",\"maxDeletePercent\":" + Dec(plan.MaxDeletePercent) + ",\"conferences\":[";
  bool first_conference = true;
  for (const TConferencePlan& c : plan.Conferences) {
    if (!first_conference) o += ",";
    first_conference = false;
    o += "\n{\"id\":" + Dec(c.ConferenceId) + ",\"description\":" + JsonTitle(c.Description) +
         ",\"pack\":" + b(c.Pack) + ",\"maxAgeDays\":" + Dec(c.MaxAgeDays) +
         ",\"oldBefore\":" + Quoted(PlanIsoDate(c.Cutoff)) +
         ",\"subjects\":" + Dec(c.SubjectsBefore) + ",\"messages\":" + Dec(c.MessagesBefore) +
         ",\"overCap\":" + b(c.DeletesMoreThan(plan.MaxDeletePercent)) + ",\n \"renames\":[";
    for (std::size_t i = 0; i < c.Renames.size(); ++i) {
      const TPlannedRename& r = c.Renames[i];
      o += std::string(i ? "," : "") + "\n  {\"subject\":" + Dec(r.SubjectId) +
           ",\"from\":" + JsonTitle(r.From) + ",\"to\":" + JsonTitle(r.To) + "}";
    }
    o += "],\n \"merges\":[";
    for (std::size_t i = 0; i < c.Merges.size(); ++i) {
      const TPlannedMerge& m = c.Merges[i];
      o += std::string(i ? "," : "") + "\n  {\"from\":" + Dec(m.FromSubject) +
           ",\"to\":" + Dec(m.ToSubject) + ",\"title\":" + JsonTitle(m.Title) + ",\"messages\":[";
      for (std::size_t k = 0; k < m.Messages.size(); ++k)
        o += std::string(k ? "," : "") + Dec(m.Messages[k]);
      o += "]}";
    }
    o += "],\n \"deletions\":[";
    for (std::size_t i = 0; i < c.Deletions.size(); ++i) {
      const TPlannedDeletion& d = c.Deletions[i];
      o += std::string(i ? "," : "") + "\n  {\"message\":" + Dec(d.MessageId) +
           ",\"subject\":" + Dec(d.SubjectId) + ",\"subjectTitle\":" + JsonTitle(d.SubjectTitle) +
           ",\"sent\":" + Dec(d.Sent) + ",\"date\":" + Quoted(PlanIsoDate(d.Sent)) +
           ",\"author\":" + JsonTitle(d.Author) + "}";
    }
    o += "],\n \"removedSubjects\":[";
    bool first = true;
    const auto removals = [&](const std::vector<TPlannedRemoval>& list, const char* after) {
      for (const TPlannedRemoval& r : list) {
        o += std::string(first ? "" : ",") + "\n  {\"subject\":" + Dec(r.SubjectId) +
             ",\"title\":" + JsonTitle(r.Title) + ",\"after\":\"" + after + "\"}";
        first = false;
      }
    };
    removals(c.RemovedAfterPacking, "packing");
    removals(c.RemovedAfterDeletion, "deletion");
    o += "]}";
  }
  o += "],\n\"totals\":{\"renames\":" + Dec(plan.Renames()) + ",\"merges\":" + Dec(plan.Merges()) +
       ",\"moves\":" + Dec(plan.Moves()) + ",\"deletions\":" + Dec(plan.Deletions()) +
       ",\"removedSubjects\":" + Dec(plan.RemovedSubjects()) + "}}\n";
  return o;
}

namespace {

std::vector<std::string> CapLines(const TPlan& plan, std::uint32_t cap, bool german) {
  std::vector<std::string> lines;
  for (const TConferencePlan* c : plan.OverCap(cap))
    lines.push_back(PlanText(TPlanText::kCapLine, german,
                             {Utf8(c->Description), Dec(c->Deletions.size()),
                              Dec(c->MessagesBefore), Dec(c->DeletePercent())}));
  return lines;
}

}  // namespace

std::string CapQuestionText(const TPlan& plan, std::uint32_t cap, bool german) {
  std::string list;
  for (const std::string& line : CapLines(plan, cap, german)) list += line + "\r\n";
  return PlanText(TPlanText::kCapQuestion, german, {Dec(cap), list});
}

std::string CapUnattendedText(const TPlan& plan, std::uint32_t cap, bool german) {
  std::string list;
  for (const std::string& line : CapLines(plan, cap, german))
    list += (list.empty() ? "" : "; ") + line;
  return PlanText(TPlanText::kCapUnattended, german, {Dec(cap), list});
}

}  // namespace fmkeep
