#pragma once
// Every text fmkeep shows or writes outside its resource scripts, in one table: an id, the
// English and the German text in UTF-8. Text() gives one in the current language as code
// page 1252 bytes. Placeholders are %1, %2, ... (FormatText), the same in both languages.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fmkeep {

// The program title: the caption of every box, the start of every report line.
inline constexpr char kProgramTitle[] = "ZEL Forumkeeper";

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
  kSkippedBesides,  // %1: the planned steps left out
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

  // ---- the plan of a run and its preview (UTF-8 where it leaves the program: PlanText)
  kPlanPreviewHeading,     // %1: the day, %2: the runs
  kPlanRunsPackAndDelete,  // the runs a plan covers
  kPlanRunsPack,
  kPlanRunsDelete,
  kPlanNothingChanges,        // a plan without any change
  kPlanConferenceNode,        // %1: description, %2: id, %3: summary of the changes
  kPlanConferenceUnchanged,   // summary of a conference the plan leaves alone
  kPlanSummaryRenames,        // %1: number
  kPlanSummaryMerges,         // %1: subjects, %2: messages moved (counted)
  kPlanSummaryDeletions,      // %1: deleted, %2: messages before (counted), %3: percent
  kPlanSummaryRemovals,       // %1: subjects (counted)
  kPlanRenamesNode,           // %1: number
  kPlanRenameItem,            // %1: subject id, %2: old title, %3: new title
  kPlanMergesNode,            // %1: subjects, %2: messages (counted)
  kPlanMergeItem,             // %1: from id, %2: title, %3: to id, %4: messages (counted)
  kPlanMoveItem,              // %1: message id
  kPlanDeletionsNode,         // %1: deleted, %2: before, %3: percent
  kPlanDeletionSubjectItem,   // %1: subject id, %2: title, %3: messages (counted)
  kPlanDeletionItem,          // %1: message id, %2: date, %3: author
  kPlanRemovalsNode,          // %1: number
  kPlanRemovalAfterPacking,   // %1: subject id, %2: title
  kPlanRemovalAfterDeletion,  // %1: subject id, %2: title
  kPlanTotal,       // %1: renames, %2: merges, %3: moves, %4: deletions, %5: removals (all counted)
  kPlanOverCap,     // %1: the cap (after a conference's summary)
  kPlanLineRename,  // text file lines, same arguments as the items
  kPlanLineMove,    // %1: message id, %2: from id, %3: to id, %4: title
  kPlanLineDelete,  // %1: message id, %2: date, %3: author, %4: subject id, %5: title
  kPlanLineRemoveAfterPacking,
  kPlanLineRemoveAfterDeletion,
  kPlanNoAuthor,     // the author could not be read
  kPlanMenuPreview,  // the menu command and the buttons
  kPlanDetails,
  kPlanSaveAs,
  kPlanSaveFilter,      // the file dialog's filter
  kPlanSaveFailed,      // %1: the file, %2: the reason
  kPlanReadingAuthors,  // progress titles
  kPlanMakingPlan,
  kPlanCapLine,        // %1: description, %2: deleted, %3: before (counted), %4: percent
  kPlanCapQuestion,    // %1: the cap, %2: the conferences (lines)
  kPlanCapUnattended,  // %1: the cap, %2: the conferences (joined by "; ")
  kPlanPreviewFailed,  // unattended preview without the plan (stderr)
  kPlanListedOne,      // "listed message(s)": the counts of a list that may be cut
  kPlanListedMany,
  kPlanSummaryDeletionsListed,  // %1: deleted, %2: listed before, %3: percent of those
  kPlanDeletionsNodeListed,     // the same
  kPlanSubjectListCut,          // %1: Grail's limit of a subject list
  kPlanMessageListCut,          // %1: Grail's limit of a message list
  kPlanCutNode,                 // %1: the number of lists
  kPlanCutSubjectItem,          // %1: subject id, %2: title, %3: the note
  kPlanLineCutSubjects,         // %1: the note
  kPlanLineCutSubject,          // %1: subject id, %2: title, %3: the note
  kPlanReasonAge,               // %1: the day before which messages are old
  kPlanReasonKeep,              // %1: the limit
  kPlanSummaryKeep,             // %1: deleted beyond the limit, %2: the limit
  kKeepIniNotSaved,             // the keep limit could not be saved (%1: file and reason)
  kKeepNoConference,            // the keep dialog without a current conference
  kKeepInvalid,                 // the keep dialog's number is none

  // ---- the headless server: settings commands, signals, another run
  kNothingSelected,      // EXECUTE with no conference selected
  kStoppedBySignal,      // %1: the signal's name (during a run)
  kStoppedBySignalIdle,  // %1: the signal's name (before one)
  kAnotherRuns,          // %1: the platform home
  kSettingsSaved,        // %1: the number of conferences changed
  kSettingsUnchanged,    // --set changed nothing
  kProgressCountDown,    // %1: seconds left
  kProgressCountStart,   // %1: seconds: the count-down begins (a line off a terminal)
  kProgressDone,         // %1: step, %2: conference, %3: done, %4: total
  kKeepSaved,            // %1: conferences whose keep limit --set wrote

  kCount  // the number of texts; no text
};

// One entry of the table.
struct TTextEntry {
  TText Id;
  const char* English;  // UTF-8
  const char* German;   // UTF-8
};

// The table, in the order of the ids.
std::span<const TTextEntry> TextTable();

// The text of ID in the chosen language, as code page 1252 bytes.
std::string Text(TText id, bool german);

// FORMAT with %1 replaced by ARG.
std::string FormatText(const std::string& format, const std::string& arg);
// FORMAT with each %N (N from 1 to 9) replaced by ARGS[N - 1].
std::string FormatText(const std::string& format, const std::vector<std::string>& args);

// TEXT (UTF-8) safe for a terminal or a log: every control character (below 32, 127,
// and in UTF-8 the C1 controls U+0080 to U+009F) written as \xNN, so that a title can neither
// forge a line nor send the terminal a command.
std::string EscapeControls(std::string_view text);

}  // namespace fmkeep
