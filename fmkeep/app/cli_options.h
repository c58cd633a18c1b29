#pragma once
// fmkeep's own options beside the period keywords of command_line.h:
//
//   fmkeep [--quiet] [--password-file FILE] [EXECUTE | PREVIEW | ...] [SERVER:H] [PASSWORD:S]
//   fmkeep --list [--json] [--server HOST] [--password-file FILE]
//   fmkeep --set CONF... [--select|--unselect] [--pack|--no-pack] [--days N] [--server HOST]
//                       [--password-file FILE] [--quiet]
//
// Every argument that begins with "-" must be one of these options, or hold a period keyword
// (as "-execute" always did); anything else is refused before the program starts. The
// options and their values are taken out; the arguments left go to ParseCommandLine, whose
// first three count. When the first argument is --list or --set, the settings commands do not
// look for keywords at all: the other words are conferences ("Execute Club" is a name there).
//
// To give --set another change: a field in TSettingChange, its option in the table of
// cli_options.cpp, and its use in ApplySettingChange (fmkeep/model/conference_settings.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fmkeep/model/conference_settings.h"

namespace fmkeep {

enum class TCliMode {
  kPeriod,  // the window, EXECUTE or PREVIEW
  kList,    // --list: the conferences with their settings
  kSet,     // --set: change the settings of conferences
};

inline constexpr std::uint16_t kMaxDaysOption = 999;  // what the window's 3-digit field takes

struct TCliOptions {
  TCliMode Mode = TCliMode::kPeriod;
  bool Json = false;   // --list --json
  bool Quiet = false;  // no progress display, no per-conference lines
  std::string PasswordFile;
  std::string Server;                    // --server HOST (settings commands), as given
  std::vector<std::string> Conferences;  // --set: ids, descriptions or "all", as given
  TSettingChange Change;
  // The arguments for ParseCommandLine: the program name, then the arguments that are not
  // options (period mode only).
  std::vector<char*> PeriodArguments;
  // Not empty: the command line is refused with this text (then the usage line, status 2).
  std::string Error;

  [[nodiscard]] bool SettingsCommand() const { return Mode != TCliMode::kPeriod; }
};

// Reads ARGV[1..ARGC-1] as Qt left them. ARGV's strings stay owned by the caller.
TCliOptions ParseCliOptions(int argc, char** argv);

// The one usage line printed after a refused command line.
extern const char kUsageLine[];

}  // namespace fmkeep
