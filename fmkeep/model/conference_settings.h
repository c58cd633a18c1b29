#pragma once
// The conference settings from the command line (fmkeep --list, fmkeep --set): which
// conferences a list of names means, a change applied to their settings, and the list as text
// or JSON. The settings are those of the window (TConfSetting in the model's SettingList);
// the caller saves them as the window does (TModel::SaveSettings).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fmkeep/model/records.h"

namespace fmkeep {

// What --set changes; an empty field leaves that setting alone. A new setting of the
// conferences needs a field here, its option (fmkeep/app/cli_options.cpp) and a line in
// ApplySettingChange.
struct TSettingChange {
  std::optional<bool> Select;
  std::optional<bool> Pack;
  std::optional<std::uint16_t> Days;
  // The "keep at most N newest" limit (0: none). It lives in FMKEEP.INI, not in the settings
  // list, so ApplySettingChange leaves it to the caller.
  std::optional<std::uint32_t> KeepNewest;

  [[nodiscard]] bool Any() const { return Select || Pack || Days || KeepNewest; }
};

// The conferences' keep limits by id (those without one absent), as FMKEEP.INI holds them.
using TKeepNewestLimits = std::map<std::uint32_t, std::uint32_t>;

struct TConferenceMatch {
  std::vector<std::uint32_t> Ids;  // in the order of the settings list, each once
  std::string Error;               // UTF-8; not empty: a name matched none, or several
};

// NAMES (UTF-8, as typed): "all" (any case) for every conference with a setting; a decimal
// number for the conference of that id; else a description, exactly, or else without regard
// to case when that finds one conference only. Only conferences that Grail listed and that
// have a setting count.
TConferenceMatch MatchConferences(const TConferenceList& conferences, const TSettingList& settings,
                                  const std::vector<std::string>& names);

// The conferences Grail listed whose setting is selected: what an unattended run goes over.
std::uint32_t SelectedConferenceCount(const TConferenceList& conferences,
                                      const TSettingList& settings);

// Applies CHANGE to the settings of IDS; the number of settings that changed.
std::size_t ApplySettingChange(TSettingList& settings, const std::vector<std::uint32_t>& ids,
                               const TSettingChange& change);

// The conferences Grail listed (IDS only, when given) with their settings, in id order: a
// table with a heading (UTF-8, control characters of descriptions shown as '?'), or one JSON
// object {"conferences":[{"id":1,"description":"...","selected":true,"pack":false,"days":90,
// "maxMessages":0}]}. KEEP gives each conference's keep limit (0 when absent).
std::string SettingsListText(const TConferenceList& conferences, const TSettingList& settings,
                             const TKeepNewestLimits& keep, bool german,
                             const std::vector<std::uint32_t>* ids = nullptr);
std::string SettingsListJson(const TConferenceList& conferences, const TSettingList& settings,
                             const TKeepNewestLimits& keep);

}  // namespace fmkeep
