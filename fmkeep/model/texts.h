#pragma once
// The model's user-visible texts, English and German, as code page 1252 bytes.

#include <string>

namespace fmkeep {

enum class TText {
  kNoMemory,             // a record cannot be made
  kNoMemoryFunction,     // no buffer for the marker list
  kMoreConferences,      // conference reply at its maximum
  kMoreSubjects,         // subject reply at its maximum
  kMoreMessages,         // message reply at its maximum
  kUpdatingConferences,  // progress titles
  kUpdatingSubjects,
  kUpdatingMessages,
  kConferencesModified,  // reconciliation
  kConferencesAdded,
  kSettingsDamaged,      // FMKEEP.CFG damaged, kept (%s: the backup file)
  kSettingsDamagedKept,  // damaged, and it could not be renamed (%s: the file and the reason)
  kSettingsUnreadable,   // %s: the file and the reason
  kSettingsNotSaved,     // %s: the file and the reason
  kResponsesNotSaved,    // %s: the file
  kNoConferenceList,     // unattended start: Grail sent no conference list
};

// The text in the chosen language.
std::string Text(TText id, bool german);

// One text in both languages, as the tables in the sources hold it.
struct TTextPair {
  const char* english;
  const char* german;  // UTF-8 here, 1252 bytes when shown
};

// The text of PAIR in the chosen language, as code page 1252 bytes.
std::string TextOf(const TTextPair& pair, bool german);

// Replaces the first "%s" of FORMAT by ARG.
std::string FormatText(const std::string& format, const std::string& arg);

}  // namespace fmkeep
