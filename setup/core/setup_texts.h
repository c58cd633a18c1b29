#pragma once
// The installer's user-visible texts, English and German, in one table; as code page 1252
// bytes.

#include <string>
#include <vector>

namespace setup {

enum class TSetupText {
  kDefaultTitle,     // caption when the script has no Title
  kMissingFile,      // a listed source file is not on the medium
  kNoFiles,          // the script lists no file to install
  kCancelQuestion,   // the cancel confirmation
  kDdeFunction,      // Program Manager link: the callback
  kDdeInit,          // ... the DDE instance
  kDdeStrings,       // ... the string handles
  kDdeConversation,  // ... the conversation
  kNoGroups,         // ... the group list came without data
  kInitWait,         // INITWAIT
  kAttention,        // START's group box
  kCancelButton,     // START, OPTIONS
  kOptionsGroup,     // OPTIONS
  kDestinationLabel,
  kSelectButton,
  kAddToGroup,
  kSetupCompleted,  // THEEND
  kProgressGroup,   // PROGRESS
  kPickerCaption,   // the directory picker from OPTIONS
  kNewButton,       // its new-directory button, and NEUEDIR's caption
  kDriveLabel,      // the picker's label of its drive list
};

std::string SetupText(TSetupText id, bool german);

// "Drive D: does not have enough space ...": DRIVE the first two characters of the
// destination path, MIN_BYTES the minimum free space.
std::string NoSpaceText(const std::string& drive, unsigned long min_bytes, bool german);
// The Windows directory cannot be made or written: DRIVE (such as "C:") and REASON (the
// system's words, such as "Read-only file system").
std::string WindowsDriveText(const std::string& drive, const std::string& reason, bool german);
// "The File NAME is in use! ...".
std::string FileInUseText(const std::string& name, bool german);
// The report before the end: every file that could not be installed, one a line.
std::string FilesFailedText(const std::vector<std::string>& names, bool german);
// The same for the directories that could not be made, each with why.
std::string DirectoriesFailedText(const std::vector<std::string>& unmade, bool german);

}  // namespace setup
