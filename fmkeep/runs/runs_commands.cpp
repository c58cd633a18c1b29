// The command handlers of the runs: statistics, the three runs that change Grail behind one
// confirmation, the preferences with the defaults they may apply, and the about box.

#include <cstdio>

#include "fmkeep/app/exit_status.h"
#include "fmkeep/dialogs/about_dlg.h"
#include "fmkeep/dialogs/preferences_dlg.h"
#include "fmkeep/runs/confirm_dlg.h"
#include "fmkeep/runs/runs.h"
#include "fmkeep/runs/runs_internal.h"
#include "platform/codepage/codepage.h"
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

bool ConfirmRun(TRunHost& host) {
  TConfirmDlg dlg(host.DialogOwner(), host.View().ConferenceCount, host.View().SelectedCount,
                  host.Program().AutoExecute, host.Program().UseGerman);
  return dlg.Execute() == platform::ui::IDOK;
}

void CmPackSubjects(TRunHost& host) {
  if (!ConfirmRun(host)) return;
  TRunCounters counters;
  RunPacking(host, counters, true);
}

void CmDeleteMessages(TRunHost& host) {
  if (!ConfirmRun(host)) return;
  TRunCounters counters;
  RunDeletion(host, counters, true);
}

void CmPackAndDelete(TRunHost& host) {
  PackAndDelete(host);
}

TRunCounters PackAndDelete(TRunHost& host) {
  const bool unattended = host.Program().AutoExecute;
  TRunCounters counters;
  const bool confirmed = ConfirmRun(host);
  if (confirmed) {
    RunPacking(host, counters, true);
    RunDeletion(host, counters, true);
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
  else if (counters.Refused > 0)
    outcome = TRunOutcome::kDoneInPart;
  const std::string line =
      platform::Cp1252ToUtf8(RunReportText(outcome, counters, host.Program().UseGerman));
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  host.EndProgram(outcome == TRunOutcome::kDoneInPart ? kExitDoneInPart : kExitDone);
  return counters;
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
  host.Model().SaveResponses();
}

void CmAbout(TRunHost& host) {
  TAboutDlg dlg(host.DialogOwner(), host.Program().UseGerman);
  dlg.Execute();
}

}  // namespace fmkeep
