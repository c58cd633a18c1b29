// The command handlers of the runs that show dialogs: the confirmation before a run that
// changes Grail (with the preview of its plan), the three runs behind it, the preview, the
// preferences, the limit of messages kept and the about box.

#include "fmkeep/runs/dialogs/run_commands.h"

#include <optional>

#include "fmkeep/dialogs/about_dlg.h"
#include "fmkeep/dialogs/keep_dlg.h"
#include "fmkeep/dialogs/preferences_dlg.h"
#include "fmkeep/model/exit_status.h"
#include "fmkeep/runs/dialogs/confirm_dlg.h"
#include "fmkeep/runs/dialogs/preview_dlg.h"
#include "fmkeep/runs/runs_internal.h"
#include "platform/codepage/codepage.h"
#include "platform/log/journal_line.h"

namespace fmkeep {

bool ConfirmRun(TRunHost& host, TPlan* plan) {
  TConfirmDlg dlg(host.DialogOwner(), host.View().ConferenceCount, host.View().SelectedCount,
                  host.Program().AutoExecute, host.Program().UseGerman);
  // The details read the authors once, on the first look, into the plan itself: a copy of the
  // plan of a large base would cost as much again (the run itself needs no author).
  if (plan) {
    bool authors_read = false;
    dlg.SetDetails([&host, &dlg, plan, authors_read]() mutable {
      if (!authors_read) {
        ReadAuthors(host, *plan);
        authors_read = true;
      }
      TPreviewDlg preview(&dlg, *plan, host.Program().UseGerman);
      preview.Execute();
    });
  }
  return dlg.Execute() == IDOK;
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
  TPlan plan = MakeRunPlan(host, {});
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

void CmPreferences(TRunHost& host) {
  TProgramState& program = host.Program();
  const bool update_always = program.UpdateAlways;
  const bool pack_subjects = program.PackSubjects;
  const std::uint16_t days = program.Days;
  TPreferencesDlg dlg(host.DialogOwner(), program, host.ResponseList());
  if (dlg.Execute() != IDOK) {
    // Undoes what the dialog did to the markers.
    host.Model().LoadResponses();
    return;
  }
  if (program.PackSubjects != pack_subjects || program.Days != days) {
    if (host.User().MessageBox(MB_ICONQUESTION, Pick(host, TText::kApplyPreferences),
                               MB_YESNO | MB_ICONQUESTION, true) == IDYES)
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
