/*
 * Supplies the Windows and system directories and WIN.INI on drive C:, making them on demand.
 * Requests for them go through EnsureWindows, which creates the directories and then adds a
 * language entry to WIN.INI if it has none. The profile functions pass that file's host path to
 * the private-profile calls; without it, reads give defaults and writes fail.
 */
#include "platform/dosfs/windows_dir.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/dosfs/dos_path.h"
#include "platform/profile/profile.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr char kWindowsDir[] = "C:\\WINDOWS";
constexpr char kSystemDir[] = "C:\\WINDOWS\\SYSTEM";
constexpr char kWinIni[] = "C:\\WINDOWS\\WIN.INI";

bool EnsureDirectory(const char* dos) {
  std::optional<fs::path> host = ToHostPath(dos);
  if (!host) return false;
  struct stat st;
  if (::stat(host->c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return ::mkdir(host->c_str(), 0777) == 0;
}

// Makes both directories and WIN.INI with its language; the host path of WIN.INI.
std::optional<fs::path> EnsureWindows() {
  // The order matters: mkdir makes one level only, so C:\WINDOWS must exist before SYSTEM can be
  // made in it.
  if (!EnsureDirectory(kWindowsDir) || !EnsureDirectory(kSystemDir)) return std::nullopt;
  std::optional<fs::path> ini = ToHostPath(kWinIni);
  if (!ini) return std::nullopt;
  const std::string file = ini->string();
  // A value no real entry holds tells a missing key from an empty one.
  const std::string missing("\x01");
  if (GetProfileValue("intl", "sLanguage", missing, file) == missing &&
      !WritePrivateProfileString("intl", "sLanguage", LocaleLanguage().c_str(), file))
    return std::nullopt;
  return ini;
}

}  // namespace

std::optional<std::string> GetWindowsDirectory() {
  if (!EnsureWindows()) return std::nullopt;
  return std::string(kWindowsDir);
}

std::optional<std::string> GetSystemDirectory() {
  if (!EnsureWindows()) return std::nullopt;
  return std::string(kSystemDir);
}

std::optional<fs::path> WinIniFile() {
  return EnsureWindows();
}

std::string LocaleLanguage() {
  // The variables in the order that decides the language of messages.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The first variable that is set and not empty decides, even when a later one names German.
    // "de_DE.UTF-8" gives "deu" and "C" gives "enu".
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    // The value is not empty, so reading its second character reaches the terminating NUL at
    // worst.
    const bool german = std::tolower(static_cast<unsigned char>(value[0])) == 'd' &&
                        std::tolower(static_cast<unsigned char>(value[1])) == 'e';
    return german ? "deu" : "enu";
  }
  return "enu";
}

int GetProfileString(const char* section, const char* key, const char* default_value, char* buf,
                     int buf_size) {
  if (std::optional<fs::path> ini = WinIniFile())
    return GetPrivateProfileString(section, key, default_value, buf, buf_size, ini->string());
  if (buf_size <= 0 || !buf) return 0;
  // Without WIN.INI every key is missing: the default for a key, an empty list otherwise.
  const char* text = (section && key && default_value) ? default_value : "";
  // Leaves room for the NUL: a buffer of 3 receives "de" from "deu", and 2 is returned.
  size_t n = std::min(std::strlen(text), size_t(buf_size - 1));
  std::memcpy(buf, text, n);
  buf[n] = '\0';
  // A list ends with two NULs, so an empty one needs the second as well where the buffer has room.
  if (!(section && key) && buf_size > 1) buf[1] = '\0';
  return int(n);
}

int GetProfileInt(const char* section, const char* key, int default_value) {
  std::optional<fs::path> ini = WinIniFile();
  return ini ? GetPrivateProfileInt(section, key, default_value, ini->string()) : default_value;
}

bool WriteProfileString(const char* section, const char* key, const char* value) {
  std::optional<fs::path> ini = WinIniFile();
  return ini && WritePrivateProfileString(section, key, value, ini->string());
}

}  // namespace platform
