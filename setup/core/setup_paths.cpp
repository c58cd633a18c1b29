/*
 * Works out the directories the installer reads from and writes to, puts into words why the
 * Windows directory cannot be used, and picks the language of the texts. The functions share no
 * state; MakeSetupPaths gives either a full set of paths or none.
 */
#include "setup/core/setup_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/dosfs/dos_path.h"
#include "platform/dosfs/drive_info.h"
#include "platform/dosfs/drive_table.h"
#include "platform/dosfs/windows_dir.h"

namespace setup {

std::string AnsiUpper(std::string text) {
  for (char& c : text) {
    // Unsigned, because where char is signed the bytes above 0x7F would be negative and miss the
    // ranges below.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z')
      c = static_cast<char>(u - 0x20);
    else if (u >= 0xE0 && u != 0xF7 && u != 0xFF)  // à..þ, not ÷ and ÿ
      c = static_cast<char>(u - 0x20);
    else if (u == 0x9A || u == 0x9C || u == 0x9E)  // š œ ž
      c = static_cast<char>(u - 0x10);
  }
  return text;
}

std::optional<TSetupPaths> MakeSetupPaths(const std::string& module_dos_path) {
  const std::size_t slash = module_dos_path.rfind('\\');
  // Without a backslash there is no directory to take as the source.
  if (slash == std::string::npos) return std::nullopt;
  TSetupPaths p;
  p.SourceDir = AnsiUpper(module_dos_path.substr(0, slash));
  p.ScriptPath = p.SourceDir + "\\SETUP.INF";
  const std::optional<std::string> windows = platform::GetWindowsDirectory();
  const std::optional<std::string> system = platform::GetSystemDirectory();
  if (!windows || !system) return std::nullopt;
  p.WindowsDir = *windows;
  p.SystemDir = *system;
  // Cuts at the last backslash until none is left: C:\WINDOWS becomes C:.
  std::string drive = p.WindowsDir;
  for (std::size_t cut = drive.rfind('\\'); cut != std::string::npos; cut = drive.rfind('\\'))
    drive.resize(cut);
  p.WindowsDrive = AnsiUpper(drive);
  // A program directly under a bare "\" leaves an empty source directory, which has no drive
  // letter to ask about.
  p.SourceRemovable =
      !p.SourceDir.empty() && platform::GetDriveTypeOf(p.SourceDir[0]) == platform::DRIVE_REMOVABLE;
  return p;
}

std::string WindowsDirProblem() {
  // The directories are made level by level from the drive's root: the first level that is
  // missing tells why through its parent (read-only, no permission), one that is there but
  // not writable through itself.
  std::optional<std::filesystem::path> parent;
  for (const char* dos : {"C:\\", "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"}) {
    const std::optional<std::filesystem::path> host = platform::ToHostPath(dos);
    if (!host) return "drive C: is not mapped";
    struct stat st;
    if (::stat(host->c_str(), &st) != 0) {
      // Saved at once, as the access call below may overwrite errno.
      const int missing = errno;
      // The drive's root has no parent here, so its own error is the one given.
      if (parent && ::access(parent->c_str(), W_OK) != 0) return std::strerror(errno);
      return std::strerror(missing);
    }
    if (!S_ISDIR(st.st_mode)) return host->string() + " is not a directory";
    parent = host;
  }
  // Reached only when all three levels are directories; what is left to test is write permission
  // on C:\WINDOWS itself.
  if (const std::optional<std::filesystem::path> windows = platform::ToHostPath("C:\\WINDOWS")) {
    if (::access(windows->c_str(), W_OK) != 0) return std::strerror(errno);
  }
  return "WIN.INI cannot be written";
}

SetupLanguage LanguageOf(const std::string& s_language) {
  // Only the first three letters count, in either case: "DEU" gives German, and an empty or
  // unknown code gives English.
  std::string code = s_language.substr(0, 3);
  for (char& c : code)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return code == "deu" ? SetupLanguage::kGerman : SetupLanguage::kEnglish;
}

SetupLanguage ReadSetupLanguage() {
  // Room for three letters and the terminating zero.
  char buf[4] = {};
  platform::GetProfileString("intl", "sLanguage", "eng", buf, sizeof buf);
  return LanguageOf(buf);
}

}  // namespace setup
