// The command handlers of the runs: statistics, the three runs that change Grail behind one
// confirmation, the preferences with the defaults they may apply, and the about box.

#include <cstdio>

#include "fmkeep/app/exit_status.h"
#include "fmkeep/dialogs/about_dlg.h"
#include "fmkeep/dialogs/preferences_dlg.h"
#include "fmkeep/main/confirm_dlg.h"
#include "fmkeep/main/runs.h"
#include "fmkeep/main/runs_internal.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/message_box_flags.h"

namespace fmkeep {

std::string StatisticsText(bool german, std::uint32_t conferences, std::uint32_t messages,
                           std::uint32_t subjects, std::uint32_t packable, std::uint32_t old) {
  // Built piece by piece, so no number is ever cut off.
  if (german)
    return "Ihr System enth\xE4lt " + Decimal(conferences) + " Konferenzen mit\r\ninsgesamt " +
           Decimal(messages) + " Nachrichten in " + Decimal(subjects) +
           " Themen.\r\n\r\nZur Zeit w\xFCrden " + Decimal(packable) +
           " Themen durch Zusammenfassen entfernt,\r\nund " + Decimal(old) +
           " alte Nachrichten w\xFCrden gel\xF6scht.";
  return "Your System contains " + Decimal(conferences) + " Conferences\r\nwith " +
         Decimal(messages) + " Messages in " + Decimal(subjects) +
         " Subjects.\r\n\r\nAt this time " + Decimal(packable) +
         " Subjects would be removed by packing,\r\nand " + Decimal(old) +
         " old Messages would be deleted.";
}

void CmStatistics(TRunHost& host) {
  const bool opened = host.OpenProgress(true);
  host.ShowProgress(Pick(host, "Creating Statistics...", "Erstelle Statistik..."), "", "");
  const std::uint32_t conferences = host.ConferenceList().Count();
  std::uint32_t subjects = 0;
  std::uint32_t messages = 0;
  for (TConference& conference : host.ConferenceList()) {
    subjects += conference.SubjectCount();
    messages += conference.MessageTotal();
  }
  const std::uint32_t packable = RunPacking(host, false);
  const std::uint32_t old = RunDeletion(host, false);
  if (opened) host.CloseProgress();
  // Counts cut short by the end of the program (Grail lost, reported) would mislead.
  if (RunStopped(host)) return;
  host.Beep(MB_ICONINFORMATION);
  host.MessageBox(
      StatisticsText(host.Program().UseGerman, conferences, messages, subjects, packable, old),
      MB_OK, true);
}

bool ConfirmRun(TRunHost& host) {
  TConfirmDlg dlg(host.DialogOwner(), host.MainWindow().ConferenceCount,
                  host.MainWindow().SelectedCount, host.Program().AutoExecute,
                  host.Program().UseGerman);
  return dlg.Execute() == platform::ui::IDOK;
}

void CmPackSubjects(TRunHost& host) {
  if (!ConfirmRun(host)) return;
  RunPacking(host, true);
}

void CmDeleteMessages(TRunHost& host) {
  if (!ConfirmRun(host)) return;
  RunDeletion(host, true);
}

void CmPackAndDelete(TRunHost& host) {
  const bool unattended = host.Program().AutoExecute;
  ResetRunCounters();
  const bool confirmed = ConfirmRun(host);
  if (confirmed) {
    RunPacking(host, true);
    RunDeletion(host, true);
  }
  if (!unattended) return;
  // Run from cron: the log is all that tells what happened. The end of the program requested
  // meanwhile is a failure reported already (Grail gone, the link broken): the confirmation
  // that ended with it was not cancelled by anyone, and a run it cut short is not done.
  const TRunCounters& counters = RunCounters();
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
}

void ApplyDefaults(TRunHost& host) {
  TWaitCursor wait(host);
  const TProgramState& program = host.Program();
  for (std::uint32_t id : host.ConferenceRowIds()) {
    TConfSetting* setting = host.SettingList().Find(id);
    if (!setting) continue;
    setting->Pack = program.PackSubjects ? 1 : 0;
    setting->MaxAgeDays = program.Days;
  }
  host.ShowSubjects();
  host.ShowConferenceSettings();
  host.MainWindow().Modified = true;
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
    host.Beep(MB_ICONQUESTION);
    if (host.MessageBox(Pick(host, "Apply Preferences\r\nto all Conferences ?",
                             "Sollen alle Konferenzen auf\r\ndie Vorgabewerte gesetzt werden ?"),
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
