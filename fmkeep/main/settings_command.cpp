#include "fmkeep/main/settings_command.h"

#include <cstdio>

#include "fmkeep/app/exit_status.h"
#include "fmkeep/model/conference_settings.h"
#include "fmkeep/model/texts.h"
#include "platform/codepage/codepage.h"
#include "platform/log/journal_line.h"

namespace fmkeep {

namespace {

void Out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void Report(platform::log::Priority priority, bool german, const std::string& utf8) {
  platform::log::WriteLine(priority,
                           platform::Cp1252ToUtf8(Text(TText::kReportProgram, german)) + utf8);
}

}  // namespace

int RunSettingsCommand(TModel& model, const TCliOptions& command) {
  const bool german = model.Program().UseGerman;
  if (command.Mode == TCliMode::kList) {
    Out(command.Json ? SettingsListJson(model.ConferenceList, model.SettingList)
                     : SettingsListText(model.ConferenceList, model.SettingList, german));
    return kExitDone;
  }
  const TConferenceMatch match =
      MatchConferences(model.ConferenceList, model.SettingList, command.Conferences);
  if (!match.Error.empty()) {
    Report(platform::log::Priority::kError, german, match.Error);
    return kExitFailure;
  }
  const std::size_t changed = ApplySettingChange(model.SettingList, match.Ids, command.Change);
  if (changed == 0) {
    Report(platform::log::Priority::kInfo, german,
           platform::Cp1252ToUtf8(Text(TText::kSettingsUnchanged, german)));
  } else {
    model.View.Modified = true;
    // SaveSettings has said why when it fails; the old file is kept.
    if (!model.SaveSettings()) return kExitFailure;
    if (!command.Quiet)
      Report(platform::log::Priority::kInfo, german,
             platform::Cp1252ToUtf8(
                 FormatText(Text(TText::kSettingsSaved, german), std::to_string(changed))));
  }
  if (!command.Quiet)
    Out(SettingsListText(model.ConferenceList, model.SettingList, german, &match.Ids));
  return kExitDone;
}

}  // namespace fmkeep
