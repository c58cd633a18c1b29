// Deletion of old messages and of the subjects left without messages. One delete command per
// item; the subjects are read again afterwards.

#include "fmkeep/model/dates.h"
#include "fmkeep/runs/runs.h"
#include "fmkeep/runs/runs_internal.h"

namespace fmkeep {

std::uint32_t RunDeletion(TRunHost& host, TRunCounters& counters, bool perform) {
  TWaitCursor wait(host.User());
  std::uint32_t total = 0;
  const bool opened = host.User().OpenProgress(true);
  const std::int32_t today = TodayDayNumber();
  for (TConfSetting& setting : host.SettingList()) {
    if (RunStopped(host)) break;
    if (!setting.Selected) continue;
    TConference* conference = host.ConferenceList().Find(setting.ConferenceId);
    if (!conference) continue;
    std::uint32_t n = 0;
    host.User().ShowProgress(
        perform ? Pick(host, TText::kDeletingOldMessages) : Pick(host, TText::kCountingOldMessages),
        std::string(conference->DescriptionText()), "");
    const std::uint32_t cutoff = AgeCutoff(today, setting.MaxAgeDays);
    for (TSubject& subject : conference->GetSubjects()) {
      if (RunStopped(host)) break;
      for (const TMessage& message : subject.GetMessages()) {
        if (RunStopped(host)) break;
        if (!IsOld(message.Sent, cutoff)) continue;
        if (perform) {
          CountCommand(
              host, counters, &TRunCounters::MessageDeletes, conference->Id,
              host.Grail().GrailExecute("[delete(message," + Decimal(message.Id) + ")]").Ok());
        }
        ++n;
      }
    }
    if (perform && n > 0 && !RunStopped(host)) host.Model().LoadSubjects(*conference, false);
    total += n;
  }
  if (opened) host.User().CloseProgress();
  if (perform && total > 0 && !RunStopped(host)) RemoveEmptySubjects(host, counters);
  host.Model().SubjectsChanged();
  return total;
}

void RemoveEmptySubjects(TRunHost& host, TRunCounters& counters) {
  TWaitCursor wait(host.User());
  const bool opened = host.User().OpenProgress(true);
  for (TConfSetting& setting : host.SettingList()) {
    if (RunStopped(host)) break;
    if (!setting.Selected) continue;
    TConference* conference = host.ConferenceList().Find(setting.ConferenceId);
    if (!conference) continue;
    const std::string description(conference->DescriptionText());
    host.User().ShowProgress(Pick(host, TText::kSearchingEmptySubjects), description, "");
    if (!conference->HasEmptySubject()) continue;
    host.User().ShowProgress(Pick(host, TText::kRemovingEmptySubjects), description, "");
    for (TSubject& subject : conference->GetSubjects()) {
      if (RunStopped(host)) break;
      if (!subject.IsEmpty()) continue;
      CountCommand(host, counters, &TRunCounters::SubjectDeletes, conference->Id,
                   host.Grail().GrailExecute("[delete(subject," + Decimal(subject.Id) + ")]").Ok());
    }
    if (!RunStopped(host)) host.Model().LoadSubjects(*conference, false);
  }
  if (host.Program().UpdateAlways && !RunStopped(host)) host.Model().LoadEverything();
  if (opened) host.User().CloseProgress();
}

}  // namespace fmkeep
