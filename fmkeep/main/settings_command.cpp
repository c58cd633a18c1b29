/*
 * Carries out a settings command from the command line: it either lists the settings or changes
 * those of the matching conferences, and returns an exit status. A change goes to two stores, the
 * model's setting list saved by SaveSettings and the keep limits written straight to the INI file.
 * Names are matched before anything is changed, and the model's settings are saved before the
 * limits are written. Listings go to standard output, messages through Report to the log.
 */
#include "fmkeep/main/settings_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "fmkeep/model/conference_settings.h"
#include "fmkeep/model/exit_status.h"
#include "fmkeep/model/ini_settings.h"
#include "fmkeep/model/texts.h"
#include "platform/codepage/codepage.h"
#include "platform/log/journal_line.h"

namespace fmkeep {

namespace {

// Written by length, so percent signs in the text are not taken as a format.
void Out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The prefix comes from the text table in code page 1252 and is converted here; UTF8 must be
// converted already.
void Report(platform::log::Priority priority, bool german, const std::string& utf8) {
  platform::log::WriteLine(priority,
                           platform::Cp1252ToUtf8(Text(TText::kReportProgram, german)) + utf8);
}

// Writes LIMIT as the keep limit of every conference of IDS whose limit differs; the number
// written, or nullopt when FMKEEP.INI could not be written (said on standard error).
std::optional<std::size_t> WriteKeepLimits(const TIniSettings& ini, bool german,
                                           const std::vector<std::uint32_t>& ids,
                                           std::uint32_t limit) {
  std::size_t changed = 0;
  for (std::uint32_t id : ids) {
    // A limit that is already right is neither written nor counted. With limits 100, 50 and 100
    // and a new LIMIT of 100, one is written and the result is 1.
    if (ini.KeepNewest(id) == limit) continue;
    if (!ini.WriteKeepNewest(id, limit)) {
      // Without a stored error number strerror() would describe success, so a general input/output
      // error is named instead.
      const int error = ini.LastError() ? ini.LastError() : EIO;
      Report(platform::log::Priority::kError, german,
             platform::Cp1252ToUtf8(
                 FormatText(Text(TText::kKeepIniNotSaved, german),
                            platform::Utf8ToCp1252(ini.File() + ": " + std::strerror(error)))));
      // Stops at the first failure; limits written for earlier ids remain in the file.
      return std::nullopt;
    }
    ++changed;
  }
  return changed;
}

}  // namespace

int RunSettingsCommand(TModel& model, const TCliOptions& command) {
  const bool german = model.Program().UseGerman;
  const TIniSettings ini(model.Program().IniPath);
  // A list request returns before the matching below, so the conferences named in the command do
  // not narrow it.
  if (command.Mode == TCliMode::kList) {
    const TKeepNewestLimits keep = ini.KeepNewestLimits();
    Out(command.Json ? SettingsListJson(model.ConferenceList, model.SettingList, keep)
                     : SettingsListText(model.ConferenceList, model.SettingList, keep, german));
    return kExitDone;
  }
  const TConferenceMatch match =
      MatchConferences(model.ConferenceList, model.SettingList, command.Conferences);
  if (!match.Error.empty()) {
    Report(platform::log::Priority::kError, german, match.Error);
    return kExitFailure;
  }
  const std::size_t changed = ApplySettingChange(model.SettingList, match.Ids, command.Change);
  if (changed > 0) {
    model.View.Modified = true;
    // SaveSettings has said why when it fails; the old file is kept.
    if (!model.SaveSettings()) return kExitFailure;
  }
  std::size_t kept = 0;
  if (command.Change.KeepNewest) {
    // When this fails, setting changes saved just above stay saved, although the command returns a
    // failure.
    const std::optional<std::size_t> written =
        WriteKeepLimits(ini, german, match.Ids, *command.Change.KeepNewest);
    if (!written) return kExitFailure;
    kept = *written;
  }
  // Tested before Quiet, so the note that nothing changed appears even in a quiet run.
  if (changed == 0 && kept == 0) {
    Report(platform::log::Priority::kInfo, german,
           platform::Cp1252ToUtf8(Text(TText::kSettingsUnchanged, german)));
  } else if (!command.Quiet) {
    if (changed > 0)
      Report(platform::log::Priority::kInfo, german,
             platform::Cp1252ToUtf8(
                 FormatText(Text(TText::kSettingsSaved, german), std::to_string(changed))));
    if (kept > 0)
      Report(platform::log::Priority::kInfo, german,
             platform::Cp1252ToUtf8(
                 FormatText(Text(TText::kKeepSaved, german), std::to_string(kept))));
  }
  // The limits are read again from the INI file, so the listing shows what was stored.
  if (!command.Quiet)
    Out(SettingsListText(model.ConferenceList, model.SettingList, ini.KeepNewestLimits(), german,
                         &match.Ids));
  return kExitDone;
}

}  // namespace fmkeep
