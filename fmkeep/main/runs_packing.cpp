// Subject packing: markers removed from the front of titles, then the messages of each
// subject moved to the earlier subject of the same title. Every change is a poke to Grail;
// the subjects are read again afterwards.

#include "fmkeep/main/runs.h"
#include "fmkeep/main/runs_internal.h"
#include "fmkeep/model/replies.h"

namespace fmkeep {

namespace {

// Byte offsets into the raw records Grail delivers: the title in a subject record, the subject's
// id in a message record.
constexpr std::size_t kTitleAt = 8;
constexpr std::size_t kSubjectIdAt = 4;

}  // namespace

// List order decides when several markers fit: with "Re" before "Re:", the title "Re: Hello"
// matches "Re". A title shorter than a marker just compares unequal, because substr() stops at its
// end.
const TResponse* MatchingMarker(const TResponseList& markers, std::string_view title) {
  return markers.FirstThat(
      [title](const TResponse& r) { return title.substr(0, r.TextView().size()) == r.TextView(); });
}

// MARKER must be one that TITLE begins with, as MatchingMarker finds it; substr() throws when the
// title is shorter than the marker. Only one marker goes per call: "Re: Re: Hello" with "Re:"
// becomes "Re: Hello". A title that is nothing but the marker becomes empty.
std::string StripMarker(std::string_view title, const TResponse& marker) {
  std::string_view rest = title.substr(marker.TextView().size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return std::string(rest);
}

bool PatchSubjectTitle(std::string& record, std::string_view title) {
  // Checked for the whole field before anything is written, so a refused record stays as it was.
  if (record.size() < kTitleAt + kTitleSize) return false;
  const std::string_view cut = title.substr(0, kTitleSize - 1);
  // Only the text and its terminator: what follows the zero is passed back as it came.
  record.replace(kTitleAt, cut.size(), cut);
  // The cut leaves one byte of the field free, so the zero stays inside it. For "Hello" the text
  // fills bytes 8 to 12 and the zero goes to 13.
  record[kTitleAt + cut.size()] = '\0';
  return true;
}

bool PatchMessageSubject(std::string& record, std::uint32_t subject_id) {
  if (record.size() < kSubjectIdAt + 4) return false;
  WriteU32(record, kSubjectIdAt, subject_id);
  return true;
}

void RenameSubject(TRunHost& host, TSubject& subject) {
  const std::string title(subject.TitleText());
  const TResponse* marker = MatchingMarker(host.ResponseList(), title);
  if (!marker || RunStopped(host)) return;
  TWaitCursor wait(host);
  const std::string stripped = StripMarker(title, *marker);
  // The poke sends a whole record back, so the current one is fetched first and only its title is
  // changed.
  std::optional<std::string> record = host.GrailRequest("subject all id==" + Decimal(subject.Id));
  // A record that is missing or too short ends the rename quietly: no poke is sent and no counter
  // moves.
  if (!record || !PatchSubjectTitle(*record, stripped)) return;
  // The program may have begun to end during the request, so this is asked again before the change
  // is sent.
  if (RunStopped(host)) return;
  CountCommand(host, &TRunCounters::Renames, subject.ConferenceId,
               host.GrailPoke("subject", *record));
}

// Returns how many subjects carry a marker, in both modes; a rename that did not succeed is
// included.
std::uint32_t RemoveMarkers(TRunHost& host, TConference& conference, bool perform) {
  TWaitCursor wait(host);
  std::uint32_t n = 0;
  const std::string description(conference.DescriptionText());
  host.ShowProgress(Pick(host, "Searching Response-Markers...", "Suche Antwort-Markierungen..."),
                    description, "");
  for (TSubject& subject : conference.GetSubjects()) {
    if (RunStopped(host)) break;
    if (!MatchingMarker(host.ResponseList(), subject.TitleText())) continue;
    if (perform) {
      host.ShowProgress(Pick(host, "Removing Response-Marker...", "Entferne Antwort-Markierung..."),
                        description, std::string(subject.TitleText()));
      RenameSubject(host, subject);
    }
    ++n;
  }
  // RunPacking looks for equal titles right after this, so it has to see the titles as Grail now
  // holds them.
  if (n > 0 && !RunStopped(host)) host.Model().LoadSubjects(conference, false);
  return n;
}

// The caller must have checked that SameTitleId is not kNoId, since it is written into the record
// as the new subject id.
void MoveMessage(TRunHost& host, const TMessage& message) {
  if (RunStopped(host)) return;
  TWaitCursor wait(host);
  std::optional<std::string> record = host.GrailRequest("message all id==" + Decimal(message.Id));
  if (!record || !PatchMessageSubject(*record, message.SameTitleId)) return;
  if (RunStopped(host)) return;
  CountCommand(host, &TRunCounters::Moves, message.ConferenceId,
               host.GrailPoke("message", *record));
}

std::uint32_t RunPacking(TRunHost& host, bool perform) {
  TWaitCursor wait(host);
  std::uint32_t count = 0;
  const bool opened = host.OpenProgress(true);
  for (TConfSetting& setting : host.SettingList()) {
    if (RunStopped(host)) break;
    if (!setting.Selected || !setting.Pack) continue;
    TConference* conference = host.ConferenceList().Find(setting.ConferenceId);
    if (!conference) continue;
    const std::string description(conference->DescriptionText());
    // Markers go first because titles may become equal only without them: "Re: Hello" joins
    // "Hello" once it is stripped.
    if (!host.ResponseList().Empty()) RemoveMarkers(host, *conference, perform);
    host.ShowProgress(Pick(host, "Searching equal Subjects...", "Suche gleiche Themen..."),
                      description, "");
    if (!conference->HasSameTitleSubject()) continue;
    host.ShowProgress(Pick(host, "Packing Subjects...", "Themen werden zusammengefasst..."),
                      description, "");
    for (TSubject& subject : conference->GetSubjects()) {
      if (RunStopped(host)) break;
      // kNoId means there is no earlier subject of the same title. If subjects 12 and 15 are both
      // "Hello", 15 points to 12: its messages move there and it counts as one, while 12 stays.
      if (subject.SameTitleId == kNoId) continue;
      for (const TMessage& message : subject.GetMessages())
        if (message.SameTitleId != kNoId && perform) MoveMessage(host, message);
      // Counts subjects, not messages, and does so without PERFORM as well; CmStatistics shows the
      // result as the subjects packing would remove.
      ++count;
    }
    if (perform && !RunStopped(host)) host.Model().LoadSubjects(*conference, false);
  }
  if (opened) host.CloseProgress();
  // Moving the messages leaves their old subjects behind without any. They are deleted here, after
  // the new reading has shown them to be empty.
  if (perform && count > 0 && !RunStopped(host)) RemoveEmptySubjects(host);
  host.ShowSubjects();
  return count;
}

}  // namespace fmkeep
