/*
 * Reads and writes the program's settings in the INI file, one profile call for each value and
 * with no copy kept in between, so a getter sees what the file holds now. A missing value yields
 * the default given at the call. Results of writes pass through Written, which remembers the first
 * error, and IniNotSavedText turns that error into the message for the user. The KeepNewest
 * section differs from the other two in having conference ids as its keys.
 */
#include "fmkeep/model/ini_settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "fmkeep/model/texts.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"

namespace fmkeep {

namespace {

constexpr char kSettings[] = "Settings";
constexpr char kPreferences[] = "Preferences";

// Here a key is a conference id in decimal and its value the limit: 12=500 keeps 500 messages in
// conference 12.
constexpr char kKeepNewest[] = "KeepNewest";

std::string ReadValue(const char* section, const char* key, const std::string& file) {
  std::array<char, 64> buf{};
  platform::GetPrivateProfileString(section, key, "", buf.data(), static_cast<int>(buf.size()),
                                    file);
  return std::string(buf.data());
}

// The number TEXT begins with, held at the largest 32-bit value; none when it does not begin
// with a digit.
std::optional<std::uint32_t> LeadingDigits(std::string_view text) {
  // "500 messages" gives 500, "-5" gives none and "5000000000" gives 4294967295. Holding the value
  // down after each digit also keeps the 64-bit product from overflowing, however long the text
  // is.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(c - '0'), 0xFFFFFFFFu);
  }
  return static_cast<std::uint32_t>(value);
}

// long long takes both a negative window coordinate and a full unsigned 32-bit limit without
// changing either.
bool WriteNumber(const char* section, const char* key, long long value, const std::string& file) {
  const std::string text = std::to_string(value);
  return platform::WritePrivateProfileString(section, key, text.c_str(), file);
}

}  // namespace

// 0 means that no language is stored; WriteLanguage writes 2 for German and 1 otherwise.
int TIniSettings::Language() const {
  return platform::GetPrivateProfileInt(kSettings, "Language", 0, file_);
}

bool TIniSettings::Written(bool ok) const {
  // errno must still be that of the failed write, so nothing may come between the write and this
  // call. The first error is kept and later ones do not replace it; EIO stands in when errno is 0,
  // because 0 here means no error.
  if (!ok && last_error_ == 0) last_error_ = errno ? errno : EIO;
  return ok;
}

bool TIniSettings::WriteLanguage(bool german) const {
  return Written(
      platform::WritePrivateProfileString(kSettings, "Language", german ? "2" : "1", file_));
}

bool TIniSettings::SortByName() const {
  return platform::GetPrivateProfileInt(kSettings, "SortOrder", 0, file_) == 1;
}

bool TIniSettings::WriteSortOrder(bool by_name) const {
  return Written(
      platform::WritePrivateProfileString(kSettings, "SortOrder", by_name ? "1" : "0", file_));
}

int TIniSettings::WinX() const {
  return platform::GetPrivateProfileInt(kSettings, "WinX", 10, file_);
}

int TIniSettings::WinY() const {
  return platform::GetPrivateProfileInt(kSettings, "WinY", 10, file_);
}

bool TIniSettings::WriteWindowPosition(int x, int y) const {
  // Each coordinate is tried even when the other could not be written.
  const bool x_written = Written(WriteNumber(kSettings, "WinX", x, file_));
  const bool y_written = Written(WriteNumber(kSettings, "WinY", y, file_));
  return x_written && y_written;
}

std::string TIniSettings::DriveMap() const {
  // Room for 26 characters and the terminating NUL.
  std::array<char, 27> buf{};
  platform::GetPrivateProfileString(kSettings, "DriveMap", kIdentityDriveMap, buf.data(),
                                    static_cast<int>(buf.size()), file_);
  return std::string(buf.data());
}

bool TIniSettings::WriteDriveMap(std::string_view map) const {
  const std::string text(map);
  return Written(platform::WritePrivateProfileString(kSettings, "DriveMap", text.c_str(), file_));
}

bool TIniSettings::UpdateAlways() const {
  return platform::GetPrivateProfileInt(kPreferences, "UpdateAlways", 0, file_) == 1;
}

bool TIniSettings::PackSubjects() const {
  return platform::GetPrivateProfileInt(kPreferences, "PackSubjects", 0, file_) == 1;
}

std::uint16_t TIniSettings::Days() const {
  return static_cast<std::uint16_t>(
      platform::GetPrivateProfileInt(kPreferences, "Days", 90, file_));
}

// Anything that does not begin with a digit counts as 0, and more than 100 as 100, so "250%" gives
// 100.
std::uint32_t TIniSettings::MaxDeletePercent() const {
  return std::min<std::uint32_t>(
      LeadingDigits(ReadValue(kPreferences, "MaxDeletePercent", file_)).value_or(0), 100);
}

std::uint32_t TIniSettings::KeepNewest(std::uint32_t conference_id) const {
  return LeadingDigits(ReadValue(kKeepNewest, std::to_string(conference_id).c_str(), file_))
      .value_or(0);
}

bool TIniSettings::WriteKeepNewest(std::uint32_t conference_id, std::uint32_t max_messages) const {
  const std::string key = std::to_string(conference_id);
  // No limit is stored as no key: the null value removes the entry, and KeepNewest then reads 0
  // again.
  if (max_messages == 0)
    return Written(platform::WritePrivateProfileString(kKeepNewest, key.c_str(), nullptr, file_));
  return Written(WriteNumber(kKeepNewest, key.c_str(), max_messages, file_));
}

std::map<std::uint32_t, std::uint32_t> TIniSettings::KeepNewestLimits() const {
  std::map<std::uint32_t, std::uint32_t> limits;
  std::vector<char> names(32767);
  // Without a key the call returns the names of all keys in the section, each ended by a NUL, with
  // an empty name after the last. The loop stops at that empty name or at the returned length, and
  // a negative length counts as 0.
  const int length = platform::GetPrivateProfileString(kKeepNewest, nullptr, "", names.data(),
                                                       static_cast<int>(names.size()), file_);
  for (const char* name = names.data(); name < names.data() + std::max(length, 0) && *name;
       name += std::strlen(name) + 1) {
    const std::optional<std::uint32_t> id = LeadingDigits(name);
    // Only the plain spelling of a number is a key that KeepNewest would look up: "007" reads as 7
    // but is not "7", so it is passed over, as is "12x".
    if (!id || std::to_string(*id) != name) continue;  // not a conference id
    // The first of duplicate keys wins, as the reader gives it.
    if (const std::uint32_t n = KeepNewest(*id); n > 0) limits.emplace(*id, n);
  }
  return limits;
}

bool TIniSettings::WritePreferences(bool update_always, bool pack_subjects,
                                    std::uint16_t days) const {
  // The first failure ends the chain, so the keys after it are not tried and those before it stay
  // written. It also leaves errno as the failed write set it, for Written to read.
  return Written(platform::WritePrivateProfileString(kPreferences, "UpdateAlways",
                                                     update_always ? "1" : "0", file_) &&
                 platform::WritePrivateProfileString(kPreferences, "PackSubjects",
                                                     pack_subjects ? "1" : "0", file_) &&
                 WriteNumber(kPreferences, "Days", days, file_));
}

std::string IniNotSavedText(const TIniSettings& ini, bool german) {
  // Meant to be called after a write has failed; EIO fills in when no error was recorded, so the
  // text does not give the reason as success.
  const int error = ini.LastError() ? ini.LastError() : EIO;
  return FormatText(Text(TText::kIniNotSaved, german),
                    platform::Utf8ToCp1252(ini.File() + ": " + std::strerror(error)));
}

}  // namespace fmkeep
