// The command handlers of the runs: statistics, the plan of a run and its preview, the three
// runs that change Grail behind the deletion cap and one confirmation, the preferences with the
// defaults they may apply, and the about box.

#include <cstdio>
#include <cstring>
#include <optional>

#include "fmkeep/app/exit_status.h"
#include "fmkeep/app/ini_settings.h"
#include "fmkeep/dialogs/about_dlg.h"
#include "fmkeep/dialogs/keep_dlg.h"
#include "fmkeep/dialogs/preferences_dlg.h"
#include "fmkeep/model/dates.h"
#include "fmkeep/model/plan_text.h"
#include "fmkeep/runs/confirm_dlg.h"
#include "fmkeep/runs/preview_dlg.h"
#include "fmkeep/runs/runs.h"
#include "fmkeep/runs/runs_internal.h"
#include "platform/codepage/codepage.h"
#include "platform/log/journal_line.h"
#include "platform/ui/message_box_flags.h"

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
    for (TSubject& subject : conference->GetSubjects()) {
      if (RunStopped(host)) break;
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
  constexpr std::size_t kAuthorAt = 20;
  constexpr std::size_t kAuthorSize = 36;
  // An author that cannot be read stays empty in the plan; the run goes on.
  (void)FillAuthors(plan, [&host](std::uint32_t id) -> std::optional<std::string> {
    if (RunStopped(host)) return std::nullopt;
    const TGrailReply record = host.Grail().GrailRequest("message all id==" + Decimal(id));
    if (!record.Ok() || record.data.size() < kAuthorAt + kAuthorSize) return std::nullopt;
    return std::string(FieldText(record.data.data() + kAuthorAt, kAuthorSize));
  });
  if (opened) host.User().CloseProgress();
}

bool ConfirmRun(TRunHost& host, const TPlan* plan) {
  TConfirmDlg dlg(host.DialogOwner(), host.View().ConferenceCount, host.View().SelectedCount,
                  host.Program().AutoExecute, host.Program().UseGerman);
  // The details read the authors once, on the first look; the copy lives as long as the dialog.
  std::optional<TPlan> shown;
  if (plan) {
    shown = *plan;
    bool authors_read = false;
    dlg.SetDetails([&host, &dlg, &shown, authors_read]() mutable {
      if (!authors_read) {
        ReadAuthors(host, *shown);
        authors_read = true;
      }
      TPreviewDlg preview(&dlg, *shown, host.Program().UseGerman);
      preview.Execute();
    });
  }
  return dlg.Execute() == platform::ui::IDOK;
}

bool CheckDeleteCap(TRunHost& host, const TPlan& plan) {
  const std::uint32_t cap = plan.MaxDeletePercent;
  if (plan.OverCap(cap).empty()) return true;
  const bool german = host.Program().UseGerman;
  if (host.Program().AutoExecute) {
    const std::string line = "ZEL Forumkeeper: " + CapUnattendedText(plan, cap, german);
    platform::log::WriteLine(platform::log::Priority::kWarning, line);
    host.EndProgram(kExitUserNeeded);
    return false;
  }
  return host.User().MessageBox(
             MB_ICONEXCLAMATION, platform::Utf8ToCp1252(CapQuestionText(plan, cap, german)),
             // A safety question: Enter (or a box answered unseen) says No.
             platform::ui::MB_YESNO | platform::ui::MB_DEFBUTTON2 | MB_ICONEXCLAMATION,
             true) == IDYES;
}

namespace {

// How the journal files a run's report: a run cut off or not started ends the program with a
// failure; one done in part or cancelled needs a look.
platform::log::Priority ReportPriority(TRunOutcome outcome) {
  switch (outcome) {
    case TRunOutcome::kDone:
      return platform::log::Priority::kInfo;
    case TRunOutcome::kDoneInPart:
    case TRunOutcome::kCancelled:
      return platform::log::Priority::kWarning;
    case TRunOutcome::kCutOff:
    case TRunOutcome::kNotStarted:
      break;
  }
  return platform::log::Priority::kError;
}

// The plan of RUNS, the cap and the confirmation; none when the run must not start.
std::optional<TPlan> PlanAndConfirm(TRunHost& host, TPlanRuns runs) {
  TPlan plan = MakeRunPlan(host, runs);
  if (RunStopped(host) || !CheckDeleteCap(host, plan)) return std::nullopt;
  if (!ConfirmRun(host, &plan)) return std::nullopt;
  return plan;
}

}  // namespace

void CmPackSubjects(TRunHost& host) {
  const std::optional<TPlan> plan = PlanAndConfirm(host, {.Packing = true, .Deletion = false});
  TRunCounters counters;
  if (plan) RunPacking(host, counters, *plan);
}

void CmDeleteMessages(TRunHost& host) {
  const std::optional<TPlan> plan = PlanAndConfirm(host, {.Packing = false, .Deletion = true});
  TRunCounters counters;
  if (plan) RunDeletion(host, counters, *plan);
}

void CmPackAndDelete(TRunHost& host) {
  PackAndDelete(host);
}

TRunCounters PackAndDelete(TRunHost& host) {
  const bool unattended = host.Program().AutoExecute;
  TRunCounters counters;
  const TPlan plan = MakeRunPlan(host, {});
  if (!RunStopped(host) && !CheckDeleteCap(host, plan)) return counters;  // it has said why
  const bool confirmed = !RunStopped(host) && ConfirmRun(host, &plan);
  if (confirmed) {
    RunPacking(host, counters, plan);
    RunDeletion(host, counters, plan);
  }
  if (!unattended) return counters;
  // Run from cron: the log is all that tells what happened. The end of the program requested
  // meanwhile is a failure reported already (Grail gone, the link broken): the confirmation
  // that ended with it was not cancelled by anyone, and a run it cut short is not done.
  TRunOutcome outcome = TRunOutcome::kDone;
  if (!confirmed)
    outcome = RunStopped(host) ? TRunOutcome::kNotStarted : TRunOutcome::kCancelled;
  else if (RunStopped(host))
    outcome = TRunOutcome::kCutOff;
  else if (counters.Refused > 0 || counters.Skipped > 0)
    outcome = TRunOutcome::kDoneInPart;
  const std::string line =
      platform::Cp1252ToUtf8(RunReportText(outcome, counters, host.Program().UseGerman));
  platform::log::WriteLine(ReportPriority(outcome), line);
  host.EndProgram(outcome == TRunOutcome::kDoneInPart ? kExitDoneInPart : kExitDone);
  return counters;
}

void CmPreview(TRunHost& host) {
  TPlan plan = MakeRunPlan(host, {});
  if (RunStopped(host)) return;
  ReadAuthors(host, plan);
  if (RunStopped(host)) return;
  TPreviewDlg dlg(host.DialogOwner(), plan, host.Program().UseGerman);
  dlg.Execute();
}

void PreviewUnattended(TRunHost& host, bool json) {
  TPlan plan = MakeRunPlan(host, {});
  if (!RunStopped(host)) ReadAuthors(host, plan);
  if (RunStopped(host)) {
    // A plan cut short would show less than a run would do.
    const std::string line =
        "ZEL Forumkeeper: " + PlanText(TText::kPlanPreviewFailed, host.Program().UseGerman);
    platform::log::WriteLine(platform::log::Priority::kError, line);
    host.EndProgram(kExitFailure);
    return;
  }
  const bool german = host.Program().UseGerman;
  const auto put = [](std::string_view piece) {
    return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
  };
  // The JSON of a large base runs to tens of MB: written as it is made, not held whole.
  bool written = json ? WritePlanJson(plan, put) : put(PlanToText(plan, german));
  written = std::fflush(stdout) == 0 && written;
  if (!written) {
    // A plan printed in part (a full disk, a closed pipe) is no plan.
    const std::string line = "ZEL Forumkeeper: " + PlanText(TText::kPlanSaveFailed, german,
                                                            {"stdout", std::strerror(errno)});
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

void CmPreferences(TRunHost& host) {
  TProgramState& program = host.Program();
  const bool update_always = program.UpdateAlways;
  const bool pack_subjects = program.PackSubjects;
  const std::uint16_t days = program.Days;
  TPreferencesDlg dlg(host.DialogOwner(), program, host.ResponseList());
  if (dlg.Execute() != platform::ui::IDOK) {
    // Undoes what the dialog did to the markers.
    host.Model().LoadResponses();
    return;
  }
  if (program.PackSubjects != pack_subjects || program.Days != days) {
    if (host.User().MessageBox(MB_ICONQUESTION, Pick(host, TText::kApplyPreferences),
                               platform::ui::MB_YESNO | MB_ICONQUESTION, true) == IDYES)
      ApplyDefaults(host);
  }
  if (!update_always && program.UpdateAlways) host.Model().LoadEverything();
  (void)host.Model().SaveResponses();  // a failure has its message box
}

void CmKeepNewest(TRunHost& host) {
  const TConference* conference = host.View().CurrentConference;
  if (!conference) {
    host.User().MessageBox(MB_ICONEXCLAMATION, Pick(host, TText::kKeepNoConference),
                           MB_OK | MB_ICONEXCLAMATION, true);
    return;
  }
  TKeepDlg dlg(host.DialogOwner(), conference->Id, std::string(conference->DescriptionText()),
               host.Program().IniPath, host.Program().UseGerman);
  dlg.Execute();
}

void CmAbout(TRunHost& host) {
  TAboutDlg dlg(host.DialogOwner(), host.Program().UseGerman);
  dlg.Execute();
}

}  // namespace fmkeep
