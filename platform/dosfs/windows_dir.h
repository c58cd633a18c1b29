#pragma once
// The Windows directory, the system directory and the system profile WIN.INI.
//
// The Windows directory is C:\WINDOWS and the system directory C:\WINDOWS\SYSTEM; both are
// made, with C:\WINDOWS\WIN.INI, whenever one of them is asked for. WIN.INI's [intl] sLanguage
// is set from the locale when it is missing: "deu" when the first of LC_ALL, LC_MESSAGES and
// LANG that is set begins with "de", else "enu". Values already there are never changed.

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// "C:\WINDOWS" (no trailing backslash), or empty when C: is unmapped or it cannot be made.
[[nodiscard]] std::optional<std::string> GetWindowsDirectory();
// "C:\WINDOWS\SYSTEM", the same way.
[[nodiscard]] std::optional<std::string> GetSystemDirectory();

// The host path of WIN.INI, made as above; empty when it cannot be made.
[[nodiscard]] std::optional<std::filesystem::path> WinIniFile();

// The language code the locale gives: "deu" or "enu".
std::string LocaleLanguage();

// GetPrivateProfileString, GetPrivateProfileInt and WritePrivateProfileString on WIN.INI.
// When WIN.INI cannot be made, reads yield the default (copied as the profile reader copies a
// value) and writes fail.
int GetProfileString(const char* section, const char* key, const char* default_value, char* buf,
                     int buf_size);
int GetProfileInt(const char* section, const char* key, int default_value);
[[nodiscard]] bool WriteProfileString(const char* section, const char* key, const char* value);

}  // namespace platform
