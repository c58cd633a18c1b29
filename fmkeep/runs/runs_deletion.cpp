// Deletion of old messages and of the subjects left without messages. One delete command per
// item of the plan; the subjects are read again afterwards.

#include <optional>

#include "fmkeep/model/dates.h"
#include "fmkeep/runs/runs.h"
#include "fmkeep/runs/runs_internal.h"

namespace fmkeep {

namespace {

// The count of the statistics: reads every message of the selected conferences, sends nothing.
std::uint32_t CountOld(TRunHost& host) {
  TWaitCursor wait(host);
  std::uint32_t total = 0;
  const bool opened = host.OpenProgress(true);
  const std::int32_t today = TodayDayNumber();
  for (TConfSetting& setting : host.SettingList()) {
    if (RunStopped(host)) break;
    if (!setting.Selected) continue;
    TConference* conference = host.ConferenceList().Find(setting.ConferenceId);
    if (!conference) continue;
    host.ShowProgress(
        Pick(host, "Counting old Messages...", "Alte Nachrichten werden gez\xE4hlt..."),
        std::string(conference->DescriptionText()), "");
    const std::uint32_t cutoff = AgeCutoff(today, setting.MaxAgeDays);
    for (TSubject& subject : conference->GetSubjects()) {
      if (RunStopped(host)) break;
      for (const TMessage& message : subject.GetMessages())
        if (IsOld(message.Sent, cutoff)) ++total;
    }
  }
  if (opened) host.CloseProgress();
  host.ShowSubjects();
  return total;
}

}  // namespace

namespace {

// RunDeletion of PLAN, or of the plan made here (under the run's own progress dialog) when none.
std::uint32_t Delete(TRunHost& host, const TPlan* given) {
  TWaitCursor wait(host);
  std::uint32_t total = 0;
  const bool opened = host.OpenProgress(true);
  std::optional<TPlan> made;
  if (!given) made = MakeRunPlan(host, {.Packing = false, .Deletion = true});
  const TPlan& plan = given ? *given : *made;
  for (const TConferencePlan& planned : plan.Conferences) {
    if (RunStopped(host)) break;
    TConference* conference = host.ConferenceList().Find(planned.ConferenceId);
    if (!conference) continue;
    std::uint32_t n = 0;
    host.ShowProgress(
        Pick(host, "Deleting old Messages...", "Alte Nachrichten werden gel\xF6scht..."),
        std::string(conference->DescriptionText()), "");
    for (const TPlannedDeletion& deletion : planned.Deletions) {
      if (RunStopped(host)) break;
      CountCommand(host, &TRunCounters::MessageDeletes, conference->Id,
                   host.GrailExecute("[delete(message," + Decimal(deletion.MessageId) + ")]"));
      ++n;
    }
    if (n > 0 && !RunStopped(host)) host.Model().LoadSubjects(*conference, false);
    total += n;
  }
  if (opened) host.CloseProgress();
  if (total > 0 && !RunStopped(host)) RemoveEmptySubjects(host, plan, TRemovalStep::kAfterDeletion);
  host.ShowSubjects();
  return total;
}

}  // namespace

std::uint32_t RunDeletion(TRunHost& host, bool perform) {
  return perform ? Delete(host, nullptr) : CountOld(host);
}

std::uint32_t RunDeletion(TRunHost& host, const TPlan& plan) {
  return Delete(host, &plan);
}

void RemoveEmptySubjects(TRunHost& host, const TPlan& plan, TRemovalStep step) {
  TWaitCursor wait(host);
  const bool opened = host.OpenProgress(true);
  for (const TConferencePlan& planned : plan.Conferences) {
    if (RunStopped(host)) break;
    TConference* conference = host.ConferenceList().Find(planned.ConferenceId);
    if (!conference) continue;
    const std::string description(conference->DescriptionText());
    host.ShowProgress(Pick(host, "Searching empty Subjects...", "Suche leere Themen..."),
                      description, "");
    const std::vector<TPlannedRemoval>& removals = step == TRemovalStep::kAfterPacking
                                                       ? planned.RemovedAfterPacking
                                                       : planned.RemovedAfterDeletion;
    if (removals.empty()) continue;
    host.ShowProgress(
        Pick(host, "Removing empty Subjects...", "Leere Themen werden gel\xF6scht..."), description,
        "");
    for (const TPlannedRemoval& removal : removals) {
      if (RunStopped(host)) break;
      // Read again: a message that came meanwhile keeps its subject.
      TSubject* subject = conference->FindSubject(removal.SubjectId);
      if (!subject || !subject->IsEmpty()) {
        if (!RunStopped(host)) CountSkipped();
        continue;
      }
      CountCommand(host, &TRunCounters::SubjectDeletes, conference->Id,
                   host.GrailExecute("[delete(subject," + Decimal(removal.SubjectId) + ")]"));
    }
    if (!RunStopped(host)) host.Model().LoadSubjects(*conference, false);
  }
  if (host.Program().UpdateAlways && !RunStopped(host)) host.Model().LoadEverything();
  if (opened) host.CloseProgress();
}

}  // namespace fmkeep
