#pragma once
// Every text fmkeep shows or writes outside its resource scripts, in one table: an id, the
// English and the German text in UTF-8. Text() gives one in the current language as code
// page 1252 bytes. Placeholders are %1, %2, ... (FormatText), the same in both languages.

#include <span>
#include <string>
#include <vector>

namespace fmkeep {

enum class TText {
  // ---- the model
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
  kSettingsDamaged,      // FMKEEP.CFG damaged, kept (%1: the backup file)
  kSettingsDamagedKept,  // damaged, and it could not be renamed (%1: the file and the reason)
  kSettingsUnreadable,   // %1: the file and the reason
  kSettingsNotSaved,     // %1: the file and the reason
  kResponsesNotSaved,    // %1: the file
  kNoConferenceList,     // unattended start: Grail sent no conference list

  // ---- the application and the link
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
  kIniNotSaved,         // FMKEEP.INI could not be written (%1: the file and the reason)

  // ---- the runs: progress titles, questions, the statistics
  kCreatingStatistics,
  kSearchingMarkers,
  kRemovingMarker,
  kSearchingEqualSubjects,
  kPackingSubjects,
  kDeletingOldMessages,
  kCountingOldMessages,
  kSearchingEmptySubjects,
  kRemovingEmptySubjects,
  kApplyPreferences,  // the question after the defaults changed
  kStatistics,        // %1 conferences, %2 messages, %3 subjects, %4 packable, %5 old

  // ---- the report of a run: counted words and the pieces between them
  kSubjectOne,
  kSubjectMany,
  kMessageOne,
  kMessageMany,
  kEmptySubjectOne,
  kEmptySubjectMany,
  kConferenceOne,
  kConferenceMany,
  kCommandOne,
  kCommandMany,
  kRenamed,  // "2 subjects" + this + ...
  kMoved,
  kAnd,
  kDeletedIn,
  kRefusedOf,       // %1: the refused commands
  kRefusedBesides,  // before "1 command"
  kReportProgram,   // the start of every report line
  kReportDone,
  kReportDoneInPart,
  kReportCutOff,
  kReportNotStarted,
  kReportCancelled,

  // ---- the progress dialog: the labels above the conference and the subject
  kProgressConference,
  kProgressSubject,

  // ---- the confirmation
  kConfirmSystem,        // %1: the conferences
  kConfirmSelectedOne,   // one selected
  kConfirmSelectedMany,  // %1: the selected ones

  // ---- the preferences
  kPreferencesNotSaved,  // %1: the file

  // ---- the main window
  kSelectionStatus,    // %1 of %2 selected
  kSubjectCountOne,    // the subjects label after counting
  kSubjectCountMany,   // %1: the subjects
  kMessageTotalsOne,   // %1 messages in one selected subject
  kMessageTotalsMany,  // %1 messages in %2 selected subjects
  kMessageDate,        // %1 day, %2 month, %3 year, %4 the age in days
  kSaveQuestion,       // the close question

  kCount  // the number of texts; no text
};

// One entry of the table.
struct TTextEntry {
  TText id;
  const char* english;  // UTF-8
  const char* german;   // UTF-8
};

// The table, in the order of the ids.
std::span<const TTextEntry> TextTable();

// The text of ID in the chosen language, as code page 1252 bytes.
std::string Text(TText id, bool german);

// FORMAT with %1 replaced by ARG.
std::string FormatText(const std::string& format, const std::string& arg);
// FORMAT with each %N (N from 1 to 9) replaced by ARGS[N - 1].
std::string FormatText(const std::string& format, const std::vector<std::string>& args);

}  // namespace fmkeep
