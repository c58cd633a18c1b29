#pragma once
// The paths the installer fixes at start-up and keeps for the whole run (DOS paths, code page
// 1252), and the language it speaks.

#include <optional>
#include <string>

namespace setup {

struct TSetupPaths {
  std::string SourceDir;         // directory of the running program, upper case, no trailing "\"
  std::string ScriptPath;        // SourceDir + "\SETUP.INF"
  std::string WindowsDir;        // "C:\WINDOWS"
  std::string SystemDir;         // "C:\WINDOWS\SYSTEM"
  std::string WindowsDrive;      // "C:"
  bool SourceRemovable = false;  // the source drive is a removable one (the waiting animation)
};

// Upper case of code page 1252 text (ASCII letters and the accented letters of the page).
std::string AnsiUpper(std::string text);

// The paths for a program whose module file is MODULE_DOS_PATH ("A:\SETUP.EXE" gives the
// source directory "A:"). Empty when the path has no backslash or the Windows directories
// cannot be had.
[[nodiscard]] std::optional<TSetupPaths> MakeSetupPaths(const std::string& module_dos_path);

// Why the Windows directory of the drive table cannot be had, in the system's words (such as
// "Read-only file system"): what MakeSetupPaths ran into when it gave nothing.
std::string WindowsDirProblem();

enum class SetupLanguage { kEnglish, kGerman };

// The language a WIN.INI [intl] sLanguage value chooses: its first three characters in lower
// case are "deu" for German; anything else is English.
SetupLanguage LanguageOf(const std::string& s_language);
// The language WIN.INI chooses ("eng" when the key is missing).
SetupLanguage ReadSetupLanguage();

}  // namespace setup
