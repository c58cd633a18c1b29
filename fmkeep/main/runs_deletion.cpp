// Deletion of old messages and of the subjects left without messages. One delete command per
// item; the subjects are read again afterwards.

#include "fmkeep/main/runs.h"
#include "fmkeep/main/runs_internal.h"
#include "fmkeep/model/dates.h"

namespace fmkeep {

// Returns the number of old messages found in the selected conferences. With PERFORM it is the
// number of deletions tried, not of those Grail accepted; CountCommand keeps the accepted ones.
std::uint32_t RunDeletion(TRunHost& host, bool perform) {
  TWaitCursor wait(host);
  std::uint32_t total = 0;
  const bool opened = host.OpenProgress(true);
  // Read once, so a run that passes midnight judges all conferences by the same day.
  const std::int32_t today = TodayDayNumber();
  for (TConfSetting& setting : host.SettingList()) {
    if (RunStopped(host)) break;
    if (!setting.Selected) continue;
    TConference* conference = host.ConferenceList().Find(setting.ConferenceId);
    if (!conference) continue;
    std::uint32_t n = 0;
    host.ShowProgress(
        perform ? Pick(host, "Deleting old Messages...", "Alte Nachrichten werden gel\xF6scht...")
                : Pick(host, "Counting old Messages...", "Alte Nachrichten werden gez\xE4hlt..."),
        std::string(conference->DescriptionText()), "");
    // Each conference has its own day limit, so the cutoff is worked out anew for each.
    const std::uint32_t cutoff = AgeCutoff(today, setting.MaxAgeDays);
    for (TSubject& subject : conference->GetSubjects()) {
      if (RunStopped(host)) break;
      for (const TMessage& message : subject.GetMessages()) {
        if (RunStopped(host)) break;
        if (!IsOld(message.Sent, cutoff)) continue;
        if (perform) {
          CountCommand(host, &TRunCounters::MessageDeletes, conference->Id,
                       host.GrailExecute("[delete(message," + Decimal(message.Id) + ")]"));
        }
        ++n;
      }
    }
    // Reading the subjects again waits until the loops over the conference's subjects and messages
    // have ended, since it renews the data they walk through. It is left out when nothing was old.
    if (perform && n > 0 && !RunStopped(host)) host.Model().LoadSubjects(*conference, false);
    total += n;
  }
  // Closed before RemoveEmptySubjects, which opens and closes the progress display for itself.
  if (opened) host.CloseProgress();
  // Subjects emptied by the deletions can be recognised only after the LoadSubjects above, so this
  // step must come last.
  if (perform && total > 0 && !RunStopped(host)) RemoveEmptySubjects(host);
  host.ShowSubjects();
  return total;
}

// Covers every selected conference whatever its Pack flag, and also deletes subjects that were
// empty before the run. RunPacking and RunDeletion both end with it when they changed something.
void RemoveEmptySubjects(TRunHost& host) {
  TWaitCursor wait(host);
  const bool opened = host.OpenProgress(true);
  for (TConfSetting& setting : host.SettingList()) {
    if (RunStopped(host)) break;
    if (!setting.Selected) continue;
    TConference* conference = host.ConferenceList().Find(setting.ConferenceId);
    if (!conference) continue;
    const std::string description(conference->DescriptionText());
    host.ShowProgress(Pick(host, "Searching empty Subjects...", "Suche leere Themen..."),
                      description, "");
    // Conferences without an empty subject are passed over here, which saves them the commands and
    // the new reading below.
    if (!conference->HasEmptySubject()) continue;
    host.ShowProgress(
        Pick(host, "Removing empty Subjects...", "Leere Themen werden gel\xF6scht..."), description,
        "");
    for (TSubject& subject : conference->GetSubjects()) {
      if (RunStopped(host)) break;
      if (!subject.IsEmpty()) continue;
      CountCommand(host, &TRunCounters::SubjectDeletes, conference->Id,
                   host.GrailExecute("[delete(subject," + Decimal(subject.Id) + ")]"));
    }
    if (!RunStopped(host)) host.Model().LoadSubjects(*conference, false);
  }
  // Done once after the loop rather than per conference, and while the progress display is still
  // open.
  if (host.Program().UpdateAlways && !RunStopped(host)) host.Model().LoadEverything();
  if (opened) host.CloseProgress();
}

}  // namespace fmkeep
