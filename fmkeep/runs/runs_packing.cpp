// Subject packing: markers removed from the front of titles, then the messages of each
// subject moved to the earlier subject of the same title. Every change is a poke to Grail;
// the subjects are read again afterwards.

#include "fmkeep/runs/runs.h"
#include "fmkeep/runs/runs_internal.h"

namespace fmkeep {

void RenameSubject(TRunHost& host, TRunCounters& counters, TSubject& subject) {
  const std::string title(subject.TitleText());
  const TResponse* marker = MatchingMarker(host.ResponseList(), title);
  if (!marker || RunStopped(host)) return;
  TWaitCursor wait(host.User());
  const std::string stripped = StripMarker(title, *marker);
  TGrailReply record = host.Grail().GrailRequest("subject all id==" + Decimal(subject.Id));
  if (!record.Ok() || !PatchSubjectTitle(record.data, stripped)) return;
  if (RunStopped(host)) return;
  CountCommand(host, counters, &TRunCounters::Renames, subject.ConferenceId,
               host.Grail().GrailPoke("subject", record.data).Ok());
}

std::uint32_t RemoveMarkers(TRunHost& host, TRunCounters& counters, TConference& conference,
                            bool perform) {
  TWaitCursor wait(host.User());
  std::uint32_t n = 0;
  const std::string description(conference.DescriptionText());
  host.User().ShowProgress(Pick(host, TText::kSearchingMarkers), description, "");
  for (TSubject& subject : conference.GetSubjects()) {
    if (RunStopped(host)) break;
    if (!MatchingMarker(host.ResponseList(), subject.TitleText())) continue;
    if (perform) {
      host.User().ShowProgress(Pick(host, TText::kRemovingMarker), description,
                               std::string(subject.TitleText()));
      RenameSubject(host, counters, subject);
    }
    ++n;
  }
  if (n > 0 && !RunStopped(host)) host.Model().LoadSubjects(conference, false);
  return n;
}

void MoveMessage(TRunHost& host, TRunCounters& counters, const TMessage& message) {
  if (RunStopped(host)) return;
  TWaitCursor wait(host.User());
  TGrailReply record = host.Grail().GrailRequest("message all id==" + Decimal(message.Id));
  if (!record.Ok() || !PatchMessageSubject(record.data, message.SameTitleId)) return;
  if (RunStopped(host)) return;
  CountCommand(host, counters, &TRunCounters::Moves, message.ConferenceId,
               host.Grail().GrailPoke("message", record.data).Ok());
}

std::uint32_t RunPacking(TRunHost& host, TRunCounters& counters, bool perform) {
  TWaitCursor wait(host.User());
  std::uint32_t count = 0;
  const bool opened = host.User().OpenProgress(true);
  for (TConfSetting& setting : host.SettingList()) {
    if (RunStopped(host)) break;
    if (!setting.Selected || !setting.Pack) continue;
    TConference* conference = host.ConferenceList().Find(setting.ConferenceId);
    if (!conference) continue;
    const std::string description(conference->DescriptionText());
    if (!host.ResponseList().Empty()) RemoveMarkers(host, counters, *conference, perform);
    host.User().ShowProgress(Pick(host, TText::kSearchingEqualSubjects), description, "");
    if (!conference->HasSameTitleSubject()) continue;
    host.User().ShowProgress(Pick(host, TText::kPackingSubjects), description, "");
    for (TSubject& subject : conference->GetSubjects()) {
      if (RunStopped(host)) break;
      if (subject.SameTitleId == kNoId) continue;
      for (const TMessage& message : subject.GetMessages())
        if (message.SameTitleId != kNoId && perform) MoveMessage(host, counters, message);
      ++count;
    }
    if (perform && !RunStopped(host)) host.Model().LoadSubjects(*conference, false);
  }
  if (opened) host.User().CloseProgress();
  if (perform && count > 0 && !RunStopped(host)) RemoveEmptySubjects(host, counters);
  host.Model().SubjectsChanged();
  return count;
}

}  // namespace fmkeep
