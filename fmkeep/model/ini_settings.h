#pragma once
// The keys of FMKEEP.INI, sections Settings, Preferences and KeepNewest (the Responses section
// belongs to the model). Every accessor reads or writes the file at the moment it is called;
// defaults apply to missing keys. Writes report false when the file cannot be written (the old file
// then stays as it was); LastError() then says why, and IniNotSavedText makes the message.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace fmkeep {

inline constexpr char kIdentityDriveMap[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

class TIniSettings {
 public:
  // INI_HOST_PATH: TProgramState::IniPath.
  explicit TIniSettings(std::string ini_host_path) : file_(std::move(ini_host_path)) {}

  // [Settings] Language: 1 English, 2 German, anything else (default 0) leaves the choice to
  // WIN.INI.
  int Language() const;
  [[nodiscard]] bool WriteLanguage(bool german) const;  // "2" or "1"

  // [Settings] SortOrder: 1 = by name, anything else by id.
  [[nodiscard]] bool SortByName() const;
  [[nodiscard]] bool WriteSortOrder(bool by_name) const;  // "1" or "0"

  // [Settings] WinX, WinY (default 10), signed decimal.
  int WinX() const;
  int WinY() const;
  [[nodiscard]] bool WriteWindowPosition(int x, int y) const;

  // [Settings] DriveMap, read into 26 characters at most (default kIdentityDriveMap).
  std::string DriveMap() const;
  [[nodiscard]] bool WriteDriveMap(std::string_view map) const;

  // [Preferences] UpdateAlways and PackSubjects (1 = on, anything else off; default off) and
  // Days (unsigned 16 bit, default 90).
  [[nodiscard]] bool UpdateAlways() const;
  [[nodiscard]] bool PackSubjects() const;
  std::uint16_t Days() const;
  [[nodiscard]] bool WritePreferences(bool update_always, bool pack_subjects,
                                      std::uint16_t days) const;
  // [Preferences] MaxDeletePercent: the largest share of a conference's messages a run may
  // delete, in percent. A value that does not begin with a digit (a sign, a blank, a word),
  // 0 and a missing key mean no limit; anything over 100 counts as 100.
  std::uint32_t MaxDeletePercent() const;

  // [KeepNewest] CONFERENCE_ID=N: the conference keeps at most its N newest messages (by date,
  // then id); a missing key, 0, or a value that does not begin with a digit: no limit. Values
  // past 32 bits are held at the largest.
  std::uint32_t KeepNewest(std::uint32_t conference_id) const;
  // Writes the limit of CONFERENCE_ID; 0 removes its key.
  [[nodiscard]] bool WriteKeepNewest(std::uint32_t conference_id, std::uint32_t max_messages) const;
  // Every limit of the section, by conference id (none of 0).
  std::map<std::uint32_t, std::uint32_t> KeepNewestLimits() const;

  const std::string& File() const { return file_; }
  // The errno of the first write that failed since this object was made; 0 when none did.
  int LastError() const { return last_error_; }

 private:
  [[nodiscard]] bool Written(bool ok) const;

  std::string file_;
  mutable int last_error_ = 0;
};

// "The settings could not be saved in FMKEEP.INI:" with INI's file and its LastError(), as
// code page 1252 bytes for a message box (stop icon, as for FMKEEP.CFG).
std::string IniNotSavedText(const TIniSettings& ini, bool german);

}  // namespace fmkeep
