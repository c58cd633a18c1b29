// The parts of the runs that need only the model's ports: the statistics, the plan of a run
// with the authors it deletes, the deletion cap, the unattended preview and the defaults of
// the preferences.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "fmkeep/model/dates.h"
#include "fmkeep/model/exit_status.h"
#include "fmkeep/model/ini_settings.h"
#include "fmkeep/model/plan_text.h"
#include "fmkeep/runs/runs.h"
#include "fmkeep/runs/runs_internal.h"
#include "platform/codepage/codepage.h"
#include "platform/log/journal_line.h"
#include "protocol/grail/records.h"

namespace fmkeep {

void CmStatistics(TRunHost& host) {
  const bool opened = host.User().OpenProgress(true);
  host.User().ShowProgress(Pick(host, TText::kCreatingStatistics), "", "");
  const std::uint32_t conferences = host.ConferenceList().Count();
  std::uint32_t subjects = 0;
  std::uint32_t messages = 0;
  for (TConference& conference : host.ConferenceList()) {
    subjects += conference.SubjectCount();
    messages += conference.MessageTotal();
  }
  // Counting sends nothing that changes Grail: these stay empty.
  TRunCounters counted;
  const std::uint32_t packable = RunPacking(host, counted, false);
  const std::uint32_t old = RunDeletion(host, counted, false);
  if (opened) host.User().CloseProgress();
  // Counts cut short by the end of the program (Grail lost, reported) would mislead.
  if (RunStopped(host)) return;
  host.User().MessageBox(
      MB_ICONINFORMATION,
      StatisticsText(host.Program().UseGerman, conferences, messages, subjects, packable, old),
      MB_OK, true);
}

TPlan MakeRunPlan(TRunHost& host, TPlanRuns runs) {
  TWaitCursor wait(host.User());
  const bool opened = host.User().OpenProgress(true);
  // What the plan reads, read here conference by conference, so the progress names each.
  const std::string title =
      platform::Utf8ToCp1252(PlanText(TText::kPlanMakingPlan, host.Program().UseGerman));
  for (const TConfSetting& setting : host.SettingList()) {
    if (RunStopped(host)) break;
    if (!setting.Selected) continue;
    TConference* conference = host.ConferenceList().Find(setting.ConferenceId);
    if (!conference) continue;
    host.User().ShowProgress(title, std::string(conference->DescriptionText()), "");
    TSubjectList& subjects = conference->GetSubjects();
    TMessagesAhead ahead(host.Grail(), subjects);
    for (TSubject& subject : subjects) {
      if (RunStopped(host)) break;
      ahead.Before();
      subject.GetMessages();
    }
  }
  const TIniSettings ini(host.Program().IniPath);
  TPlan plan = MakePlan(host.ConferenceList(), host.SettingList(), host.ResponseList(),
                        TodayDayNumber(), runs, ini.KeepNewestLimits());
  plan.MaxDeletePercent = ini.MaxDeletePercent();
  if (opened) host.User().CloseProgress();
  return plan;
}

void ReadAuthors(TRunHost& host, TPlan& plan) {
  if (plan.Deletions() == 0) return;
  TWaitCursor wait(host.User());
  const bool opened = host.User().OpenProgress(true);
  host.User().ShowProgress(
      platform::Utf8ToCp1252(PlanText(TText::kPlanReadingAuthors, host.Program().UseGerman)), "",
      "");
  // An author that cannot be read stays empty in the plan; the run goes on.
  (void)FillAuthors(plan, [&host](std::uint32_t id) -> std::optional<std::string> {
    if (RunStopped(host)) return std::nullopt;
    const TGrailReply record = host.Grail().MessageRecord(id);
    if (!record.Ok()) return std::nullopt;
    const std::optional<std::string_view> author = grail_format::MessageAuthorOf(record.Data);
    if (!author) return std::nullopt;
    return std::string(*author);
  });
  if (opened) host.User().CloseProgress();
}

bool CheckDeleteCap(TRunHost& host, const TPlan& plan) {
  const std::uint32_t cap = plan.MaxDeletePercent;
  if (plan.OverCap(cap).empty()) return true;
  const bool german = host.Program().UseGerman;
  if (host.Program().AutoExecute) {
    const std::string line =
        Pick(host, TText::kReportProgram) + CapUnattendedText(plan, cap, german);
    platform::log::WriteLine(platform::log::Priority::kWarning, line);
    host.EndProgram(kExitUserNeeded);
    return false;
  }
  return host.User().MessageBox(MB_ICONEXCLAMATION,
                                platform::Utf8ToCp1252(CapQuestionText(plan, cap, german)),
                                // A safety question: Enter (or a box answered unseen) says No.
                                MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, true) == IDYES;
}

void PreviewUnattended(TRunHost& host, bool json) {
  TPlan plan = MakeRunPlan(host, {});
  if (!RunStopped(host)) ReadAuthors(host, plan);
  if (RunStopped(host)) {
    // A plan cut short would show less than a run would do.
    const std::string line = Pick(host, TText::kReportProgram) +
                             PlanText(TText::kPlanPreviewFailed, host.Program().UseGerman);
    platform::log::WriteLine(platform::log::Priority::kError, line);
    host.EndProgram(kExitFailure);
    return;
  }
  const bool german = host.Program().UseGerman;
  const auto put = [](std::string_view piece) {
    return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
  };
  // The plan of a large base runs to tens of MB: written as it is made, not held whole.
  bool written = json ? WritePlanJson(plan, put) : WritePlanText(plan, german, put);
  written = std::fflush(stdout) == 0 && written;
  if (!written) {
    // A plan printed in part (a full disk, a closed pipe) is no plan.
    const std::string line =
        Pick(host, TText::kReportProgram) +
        PlanText(TText::kPlanSaveFailed, german, {"stdout", std::strerror(errno)});
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    host.EndProgram(kExitFailure);
    return;
  }
  host.EndProgram(kExitDone);
}

void ApplyDefaults(TRunHost& host) {
  TWaitCursor wait(host.User());
  const TProgramState& program = host.Program();
  // Every conference of the list, the rows the user sees.
  for (const TConference& conference : host.ConferenceList()) {
    TConfSetting* setting = host.SettingList().Find(conference.Id);
    if (!setting) continue;
    setting->Pack = program.PackSubjects ? 1 : 0;
    setting->MaxAgeDays = program.Days;
  }
  host.Model().SubjectsChanged();
  host.Model().SettingsChanged();
  host.View().Modified = true;
}

}  // namespace fmkeep
