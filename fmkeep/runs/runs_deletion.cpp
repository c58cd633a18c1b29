// Deletion of old messages and of the subjects left without messages, as the plan of the run
// lists them. One delete command per item; the subjects are read again afterwards.

#include <optional>

#include "fmkeep/model/dates.h"
#include "fmkeep/model/ini_settings.h"
#include "fmkeep/runs/runs.h"
#include "fmkeep/runs/runs_internal.h"

namespace fmkeep {

namespace {

// The count of the statistics: reads every message of the selected conferences, sends nothing.
std::uint32_t CountOld(TRunHost& host) {
  TWaitCursor wait(host.User());
  std::uint32_t total = 0;
  const bool opened = host.User().OpenProgress(true);
  const std::int32_t today = TodayDayNumber();
  const TKeepLimits keep = TIniSettings(host.Program().IniPath).KeepNewestLimits();
  for (TConfSetting& setting : host.SettingList()) {
    if (RunStopped(host)) break;
    if (!setting.Selected) continue;
    TConference* conference = host.ConferenceList().Find(setting.ConferenceId);
    if (!conference) continue;
    host.User().ShowProgress(Pick(host, TText::kCountingOldMessages),
                             std::string(conference->DescriptionText()), "");
    const std::uint32_t cutoff = AgeCutoff(today, setting.MaxAgeDays);
    std::uint32_t young = 0;  // what the day limit leaves, for the limit of messages kept
    TSubjectList& subjects = conference->GetSubjects();
    TMessagesAhead ahead(host.Grail(), subjects);
    for (TSubject& subject : subjects) {
      if (RunStopped(host)) break;
      ahead.Before();
      for (const TMessage& message : subject.GetMessages())
        ++(IsOld(message.Sent, cutoff) ? total : young);
    }
    if (const auto limit = keep.find(conference->Id); limit != keep.end() && young > limit->second)
      total += young - limit->second;
  }
  if (opened) host.User().CloseProgress();
  host.Model().SubjectsChanged();
  return total;
}

// RunDeletion of PLAN, or of the plan made here (under the run's own progress dialog) when none.
std::uint32_t Delete(TRunHost& host, TRunCounters& counters, const TPlan* given) {
  TWaitCursor wait(host.User());
  std::uint32_t total = 0;
  const bool opened = host.User().OpenProgress(true);
  std::optional<TPlan> made;
  if (!given) made = MakeRunPlan(host, {.Packing = false, .Deletion = true});
  const TPlan& plan = given ? *given : *made;
  for (const TConferencePlan& planned : plan.Conferences) {
    if (RunStopped(host)) break;
    TConference* conference = host.ConferenceList().Find(planned.ConferenceId);
    if (!conference) continue;
    std::uint32_t n = 0;
    host.User().ShowProgress(Pick(host, TText::kDeletingOldMessages),
                             std::string(conference->DescriptionText()), "");
    for (const TPlannedDeletion& deletion : planned.Deletions) {
      if (RunStopped(host)) break;
      CountCommand(host, counters, &TRunCounters::MessageDeletes, conference->Id,
                   host.Grail().DeleteMessage(deletion.MessageId).Ok());
      ++n;
    }
    if (n > 0 && !RunStopped(host)) host.Model().LoadSubjects(*conference, false);
    total += n;
  }
  if (opened) host.User().CloseProgress();
  if (total > 0 && !RunStopped(host))
    RemoveEmptySubjects(host, counters, plan, TRemovalStep::kAfterDeletion);
  host.Model().SubjectsChanged();
  return total;
}

}  // namespace

std::uint32_t RunDeletion(TRunHost& host, TRunCounters& counters, bool perform) {
  return perform ? Delete(host, counters, nullptr) : CountOld(host);
}

std::uint32_t RunDeletion(TRunHost& host, TRunCounters& counters, const TPlan& plan) {
  return Delete(host, counters, &plan);
}

void RemoveEmptySubjects(TRunHost& host, TRunCounters& counters, const TPlan& plan,
                         TRemovalStep step) {
  TWaitCursor wait(host.User());
  const bool opened = host.User().OpenProgress(true);
  for (const TConferencePlan& planned : plan.Conferences) {
    if (RunStopped(host)) break;
    TConference* conference = host.ConferenceList().Find(planned.ConferenceId);
    if (!conference) continue;
    const std::string description(conference->DescriptionText());
    host.User().ShowProgress(Pick(host, TText::kSearchingEmptySubjects), description, "");
    const std::vector<TPlannedRemoval>& removals = step == TRemovalStep::kAfterPacking
                                                       ? planned.RemovedAfterPacking
                                                       : planned.RemovedAfterDeletion;
    if (removals.empty()) continue;
    host.User().ShowProgress(Pick(host, TText::kRemovingEmptySubjects), description, "");
    for (const TPlannedRemoval& removal : removals) {
      if (RunStopped(host)) break;
      // Read again: a message that came meanwhile, or one whose deletion Grail refused, keeps
      // its subject, as it would without a plan.
      TSubject* subject = conference->FindSubject(removal.SubjectId);
      if (!subject || !subject->IsEmpty()) continue;
      CountCommand(host, counters, &TRunCounters::SubjectDeletes, conference->Id,
                   host.Grail().DeleteSubject(removal.SubjectId).Ok());
    }
    if (!RunStopped(host)) host.Model().LoadSubjects(*conference, false);
  }
  if (host.Program().UpdateAlways && !RunStopped(host)) host.Model().LoadEverything();
  if (opened) host.User().CloseProgress();
}

}  // namespace fmkeep
