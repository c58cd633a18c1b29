#pragma once
// The application's and the link's user-visible texts, English and German, as code page 1252
// bytes.

#include <string>

namespace fmkeep {

enum class TAppText {
  kStringsFailed,       // no string handles
  kGrailMustRun,        // no conversation; Grail gone during a network start-up
  kNoGrailData,         // start request answered without data
  kNoMemoryLink,        // no memory for the start reply
  kLinkDisturbed,       // DDE error notice
  kGrailShutDown,       // Grail ended the conversation
  kBbsCheckRemap,       // BBS directory not writable, before the remapping dialog
  kBbsCheckConfig,      // still not writable after it
  kServerTooLong,       // command line: SERVER: value over its limit
  kPasswordTooLong,     // command line: PASSWORD: value over its limit
  kNoProgramPath,       // the program's own file cannot be found through the drive table
  kNeedUserChanged,     // stderr: unattended start, the conferences changed
  kNeedUserNoDisplay,   // stderr: no display and no EXECUTE
  kNeedUserUnattended,  // stderr: unattended start that would show the window
  kIniNotSaved,         // FMKEEP.INI could not be written (%s: the file and the reason)
};

std::string AppText(TAppText id, bool german);

}  // namespace fmkeep
