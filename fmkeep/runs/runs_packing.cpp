// Subject packing: markers removed from the front of titles, then the messages of each
// subject moved to the earlier subject of the same title. Every change is a poke to Grail;
// the subjects are read again afterwards.

#include "fmkeep/model/replies.h"
#include "fmkeep/runs/runs.h"
#include "fmkeep/runs/runs_internal.h"

namespace fmkeep {

namespace {

constexpr std::size_t kTitleAt = 8;
constexpr std::size_t kSubjectIdAt = 4;

}  // namespace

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

void RenameSubject(TRunHost& host, std::uint32_t conference_id, const TPlannedRename& rename) {
  if (RunStopped(host)) return;
  TWaitCursor wait(host);
  std::optional<std::string> record =
      host.GrailRequest("subject all id==" + Decimal(rename.SubjectId));
  if (!record || record->size() < kTitleAt + kTitleSize) return;
  // Renamed by someone else since the plan was made: the plan no longer fits this subject.
  if (FieldText(record->data() + kTitleAt, kTitleSize) != rename.From) {
    CountSkipped();
    return;
  }
  if (!PatchSubjectTitle(*record, rename.To) || RunStopped(host)) return;
  CountCommand(host, &TRunCounters::Renames, conference_id, host.GrailPoke("subject", *record));
}

std::uint32_t RemoveMarkers(TRunHost& host, TConference& conference, const TConferencePlan& plan) {
  TWaitCursor wait(host);
  std::uint32_t n = 0;
  const std::string description(conference.DescriptionText());
  host.ShowProgress(Pick(host, "Searching Response-Markers...", "Suche Antwort-Markierungen..."),
                    description, "");
  for (const TPlannedRename& rename : plan.Renames) {
    if (RunStopped(host)) break;
    host.ShowProgress(Pick(host, "Removing Response-Marker...", "Entferne Antwort-Markierung..."),
                      description, rename.From);
    RenameSubject(host, conference.Id, rename);
    ++n;
  }
  if (n > 0 && !RunStopped(host)) host.Model().LoadSubjects(conference, false);
  return n;
}

void MoveMessage(TRunHost& host, std::uint32_t conference_id, const TPlannedMerge& merge,
                 std::uint32_t message_id) {
  if (RunStopped(host)) return;
  TWaitCursor wait(host);
  std::optional<std::string> record = host.GrailRequest("message all id==" + Decimal(message_id));
  if (!record || record->size() < kSubjectIdAt + 4) return;
  // Moved elsewhere since the plan was made.
  if (ReadU32(*record, kSubjectIdAt) != merge.FromSubject) {
    CountSkipped();
    return;
  }
  if (!PatchMessageSubject(*record, merge.ToSubject) || RunStopped(host)) return;
  CountCommand(host, &TRunCounters::Moves, conference_id, host.GrailPoke("message", *record));
}

namespace {

// The count of the statistics: subjects whose titles already equal an earlier one; the
// marker pass renames nothing but still reads the subjects again when some title has a marker.
std::uint32_t CountPackable(TRunHost& host) {
  TWaitCursor wait(host);
  std::uint32_t count = 0;
  const bool opened = host.OpenProgress(true);
  for (TConfSetting& setting : host.SettingList()) {
    if (RunStopped(host)) break;
    if (!setting.Selected || !setting.Pack) continue;
    TConference* conference = host.ConferenceList().Find(setting.ConferenceId);
    if (!conference) continue;
    const std::string description(conference->DescriptionText());
    if (!host.ResponseList().Empty()) {
      host.ShowProgress(
          Pick(host, "Searching Response-Markers...", "Suche Antwort-Markierungen..."), description,
          "");
      std::uint32_t marked = 0;
      for (TSubject& subject : conference->GetSubjects())
        if (MatchingMarker(host.ResponseList(), subject.TitleText())) ++marked;
      if (marked > 0 && !RunStopped(host)) host.Model().LoadSubjects(*conference, false);
    }
    host.ShowProgress(Pick(host, "Searching equal Subjects...", "Suche gleiche Themen..."),
                      description, "");
    if (!conference->HasSameTitleSubject()) continue;
    host.ShowProgress(Pick(host, "Packing Subjects...", "Themen werden zusammengefasst..."),
                      description, "");
    for (TSubject& subject : conference->GetSubjects()) {
      if (RunStopped(host)) break;
      if (subject.SameTitleId == kNoId) continue;
      subject.GetMessages();
      ++count;
    }
  }
  if (opened) host.CloseProgress();
  host.ShowSubjects();
  return count;
}

}  // namespace

namespace {

// RunPacking of PLAN, or of the plan made here (under the run's own progress dialog) when none.
std::uint32_t Pack(TRunHost& host, const TPlan* given) {
  TWaitCursor wait(host);
  std::uint32_t count = 0;
  const bool opened = host.OpenProgress(true);
  std::optional<TPlan> made;
  if (!given) made = MakeRunPlan(host, {.Packing = true, .Deletion = false});
  const TPlan& plan = given ? *given : *made;
  for (const TConferencePlan& planned : plan.Conferences) {
    if (RunStopped(host)) break;
    if (!planned.Pack) continue;
    TConference* conference = host.ConferenceList().Find(planned.ConferenceId);
    if (!conference) continue;
    const std::string description(conference->DescriptionText());
    if (!host.ResponseList().Empty()) RemoveMarkers(host, *conference, planned);
    host.ShowProgress(Pick(host, "Searching equal Subjects...", "Suche gleiche Themen..."),
                      description, "");
    if (planned.Merges.empty()) continue;
    host.ShowProgress(Pick(host, "Packing Subjects...", "Themen werden zusammengefasst..."),
                      description, "");
    for (const TPlannedMerge& merge : planned.Merges) {
      if (RunStopped(host)) break;
      // As Grail lists the subjects now: a rename it refused leaves the titles apart.
      const TSubject* from = conference->FindSubject(merge.FromSubject);
      if (!from || from->SameTitleId != merge.ToSubject) {
        CountSkipped(static_cast<std::uint32_t>(merge.Messages.size()));
        continue;
      }
      for (std::uint32_t id : merge.Messages) MoveMessage(host, conference->Id, merge, id);
      ++count;
    }
    if (!RunStopped(host)) host.Model().LoadSubjects(*conference, false);
  }
  if (opened) host.CloseProgress();
  if (count > 0 && !RunStopped(host)) RemoveEmptySubjects(host, plan, TRemovalStep::kAfterPacking);
  host.ShowSubjects();
  return count;
}

}  // namespace

std::uint32_t RunPacking(TRunHost& host, bool perform) {
  return perform ? Pack(host, nullptr) : CountPackable(host);
}

std::uint32_t RunPacking(TRunHost& host, const TPlan& plan) {
  return Pack(host, &plan);
}

}  // namespace fmkeep
