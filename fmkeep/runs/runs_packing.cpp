// Subject packing: markers removed from the front of titles, then the messages of each
// subject moved to the earlier subject of the same title, as the plan of the run lists them.
// Every change is a poke to Grail, sent only when the record still is as planned; the subjects
// are read again afterwards.

#include <optional>
#include <string_view>
#include <utility>

#include "fmkeep/runs/runs.h"
#include "fmkeep/runs/runs_internal.h"
#include "protocol/grail/records.h"

namespace fmkeep {

void RenameSubject(TRunHost& host, TRunCounters& counters, std::uint32_t conference_id,
                   const TPlannedRename& rename) {
  if (RunStopped(host)) return;
  TWaitCursor wait(host.User());
  TGrailReply record = host.Grail().SubjectRecord(rename.SubjectId);
  const std::optional<std::string_view> title =
      record.Ok() ? grail_format::SubjectTitleOf(record.Data) : std::nullopt;
  if (!title) return;
  // Renamed by someone else since the plan was made: the plan no longer fits this subject.
  if (*title != rename.From) {
    counters.Skipped += 1;
    return;
  }
  if (RunStopped(host)) return;
  CountCommand(host, counters, &TRunCounters::Renames, conference_id,
               host.Grail().Rename(std::move(record.Data), rename.To).Ok());
}

std::uint32_t RemoveMarkers(TRunHost& host, TRunCounters& counters, TConference& conference,
                            const TConferencePlan& plan) {
  TWaitCursor wait(host.User());
  std::uint32_t n = 0;
  const std::string description(conference.DescriptionText());
  host.User().ShowProgress(Pick(host, TText::kSearchingMarkers), description, "");
  for (const TPlannedRename& rename : plan.Renames) {
    if (RunStopped(host)) break;
    host.User().ShowProgress(Pick(host, TText::kRemovingMarker), description, rename.From);
    RenameSubject(host, counters, conference.Id, rename);
    ++n;
  }
  if (n > 0 && !RunStopped(host)) host.Model().LoadSubjects(conference, false);
  return n;
}

void MoveMessage(TRunHost& host, TRunCounters& counters, std::uint32_t conference_id,
                 const TPlannedMerge& merge, std::uint32_t message_id) {
  if (RunStopped(host)) return;
  TWaitCursor wait(host.User());
  TGrailReply record = host.Grail().MessageRecord(message_id);
  const std::optional<std::uint32_t> subject =
      record.Ok() ? grail_format::MessageSubjectOf(record.Data) : std::nullopt;
  if (!subject) return;
  // Moved elsewhere since the plan was made.
  if (*subject != merge.FromSubject) {
    counters.Skipped += 1;
    return;
  }
  if (RunStopped(host)) return;
  CountCommand(host, counters, &TRunCounters::Moves, conference_id,
               host.Grail().Move(std::move(record.Data), merge.ToSubject).Ok());
}

namespace {

// The count of the statistics: subjects whose titles already equal an earlier one; the
// marker pass renames nothing but still reads the subjects again when some title has a marker.
std::uint32_t CountPackable(TRunHost& host) {
  TWaitCursor wait(host.User());
  std::uint32_t count = 0;
  const bool opened = host.User().OpenProgress(true);
  for (TConfSetting& setting : host.SettingList()) {
    if (RunStopped(host)) break;
    if (!setting.Selected || !setting.Pack) continue;
    TConference* conference = host.ConferenceList().Find(setting.ConferenceId);
    if (!conference) continue;
    const std::string description(conference->DescriptionText());
    if (!host.ResponseList().Empty()) {
      host.User().ShowProgress(Pick(host, TText::kSearchingMarkers), description, "");
      std::uint32_t marked = 0;
      for (TSubject& subject : conference->GetSubjects())
        if (MatchingMarker(host.ResponseList(), subject.TitleText())) ++marked;
      if (marked > 0 && !RunStopped(host)) host.Model().LoadSubjects(*conference, false);
    }
    host.User().ShowProgress(Pick(host, TText::kSearchingEqualSubjects), description, "");
    if (!conference->HasSameTitleSubject()) continue;
    host.User().ShowProgress(Pick(host, TText::kPackingSubjects), description, "");
    TSubjectList& subjects = conference->GetSubjects();
    TMessagesAhead ahead(host.Grail(), subjects,
                         [](const TSubject& s) { return s.SameTitleId != kNoId; });
    for (TSubject& subject : subjects) {
      if (RunStopped(host)) break;
      ahead.Before();
      if (subject.SameTitleId == kNoId) continue;
      subject.GetMessages();
      ++count;
    }
  }
  if (opened) host.User().CloseProgress();
  host.Model().SubjectsChanged();
  return count;
}

// RunPacking of PLAN, or of the plan made here (under the run's own progress dialog) when none.
std::uint32_t Pack(TRunHost& host, TRunCounters& counters, const TPlan* given) {
  TWaitCursor wait(host.User());
  std::uint32_t count = 0;
  const bool opened = host.User().OpenProgress(true);
  std::optional<TPlan> made;
  if (!given) made = MakeRunPlan(host, {.Packing = true, .Deletion = false});
  const TPlan& plan = given ? *given : *made;
  for (const TConferencePlan& planned : plan.Conferences) {
    if (RunStopped(host)) break;
    if (!planned.Pack) continue;
    TConference* conference = host.ConferenceList().Find(planned.ConferenceId);
    if (!conference) continue;
    const std::string description(conference->DescriptionText());
    if (!host.ResponseList().Empty()) RemoveMarkers(host, counters, *conference, planned);
    host.User().ShowProgress(Pick(host, TText::kSearchingEqualSubjects), description, "");
    if (planned.Merges.empty()) continue;
    host.User().ShowProgress(Pick(host, TText::kPackingSubjects), description, "");
    for (const TPlannedMerge& merge : planned.Merges) {
      if (RunStopped(host)) break;
      // As Grail lists the subjects now: a rename it refused leaves the titles apart.
      const TSubject* from = conference->FindSubject(merge.FromSubject);
      if (!from || from->SameTitleId != merge.ToSubject) {
        counters.Skipped += static_cast<std::uint32_t>(merge.Messages.size());
        continue;
      }
      for (std::uint32_t id : merge.Messages)
        MoveMessage(host, counters, conference->Id, merge, id);
      ++count;
    }
    if (!RunStopped(host)) host.Model().LoadSubjects(*conference, false);
  }
  if (opened) host.User().CloseProgress();
  if (count > 0 && !RunStopped(host))
    RemoveEmptySubjects(host, counters, plan, TRemovalStep::kAfterPacking);
  host.Model().SubjectsChanged();
  return count;
}

}  // namespace

std::uint32_t RunPacking(TRunHost& host, TRunCounters& counters, bool perform) {
  return perform ? Pack(host, counters, nullptr) : CountPackable(host);
}

std::uint32_t RunPacking(TRunHost& host, TRunCounters& counters, const TPlan& plan) {
  return Pack(host, counters, &plan);
}

}  // namespace fmkeep
