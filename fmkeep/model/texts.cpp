/*
 * Holds the program's wording in English and German and turns an entry into text ready to show. A
 * caller takes a text by id with Text, which looks it up by position and converts it to code page
 * 1252, and then passes it to FormatText to put values in place of %1 to %9. The table is
 * constant, so these functions share no state that changes and can be called in any order.
 * EscapeControls stands apart from the table: it makes the control characters of a given text
 * visible.
 */
#include "fmkeep/model/texts.h"

#include <array>
#include <cstdio>

#include "platform/codepage/codepage.h"

namespace fmkeep {

namespace {

using enum TText;

// "<title>: ", made from the title at compile time so that the title stands once.
constexpr auto kReportPrefix = [] {
  // The size of the title array already counts its closing zero, so two more places are enough for
  // the colon and the blank. A title of 6 letters has size 7 and gives 9 places: the letters at 0
  // to 5, the colon at 6, the blank at 7 and a zero at 8.
  std::array<char, sizeof kProgramTitle + 2> prefix{};
  std::size_t n = 0;
  for (; kProgramTitle[n] != '\0'; ++n) prefix[n] = kProgramTitle[n];
  // The loop has left N at the title's length, so the colon takes the place of the title's own
  // zero. The last element is not written here: it keeps the zero from the braces above, and the
  // table needs it, because it uses data() as a C string.
  prefix[n] = ':';
  prefix[n + 1] = ' ';
  return prefix;
}();

// The rows stand in the order of the ids in TText, since Text uses the id as an index; a new text
// goes to the same place in both. The strings are UTF-8 and are converted only when asked for. The
// two languages may use the values in a different order but must agree on what each number means:
// for kMessageDate the values 5, 3 and 2024 give 3/5/2024 in English and 5.3.2024 in German. A
// percent sign that is to be shown must not have a digit from 1 to 9 after it.
constexpr TTextEntry kTable[] = {
    // ---- the model
    {kNoMemory, "The Memory of your System is too low !",
     "Der Speicher Ihres Systems ist erschöpft !"},
    {kNoMemoryFunction, "Not enough memory\r\nfor this function!",
     "Nicht genügend Speicher\r\nfür diese Funktion verfügbar!"},
    {kMoreConferences, "Possible your System contains\r\nmore Conferences than shown !",
     "Eventuell enthält Ihr System\r\nmehr Konferenzen als angezeigt werden !"},
    {kMoreSubjects, "Possible the Conference contains\r\nmore Subjects than shown !",
     "Eventuell enthält die Konferenz\r\nmehr Themen als angezeigt werden !"},
    {kMoreMessages, "Possible the Subject contains\r\nmore Messages than shown !",
     "Eventuell enthält das Thema\r\nmehr Nachrichten als angezeigt werden !"},
    {kUpdatingConferences, "Updating Conferences...", "Aktualisiere Konferenzen..."},
    {kUpdatingSubjects, "Updating Subjects...", "Aktualisiere Themen..."},
    {kUpdatingMessages, "Updating Messages...", "Aktualisiere Nachrichten..."},
    {kConferencesModified, "The Conferences have been modified !\r\nPlease check your settings !",
     "Die Konferenzen wurden modifiziert !\r\nBitte überprüfen Sie Ihre Einstellungen."},
    {kConferencesAdded, "New Conferences have been added !\r\nPlease check your settings !",
     "Es wurden neue Konferenzen erstellt !\r\nBitte überprüfen Sie Ihre Einstellungen."},
    {kSettingsDamaged,
     "The settings file FMKEEP.CFG was damaged and has been kept as %1.\r\n"
     "The program ends; the next start makes new settings.",
     "Die Einstellungsdatei FMKEEP.CFG war beschädigt und wurde als %1 aufbewahrt.\r\n"
     "Das Programm wird beendet; der nächste Start legt neue Einstellungen an."},
    {kSettingsDamagedKept,
     "The settings file FMKEEP.CFG is damaged and could not be renamed to a backup file "
     "(FMKEEP.BAK, FMKEEP.B01 to FMKEEP.B99):\r\n%1\r\nThe program ends.",
     "Die Einstellungsdatei FMKEEP.CFG ist beschädigt und konnte nicht in eine "
     "Sicherungsdatei (FMKEEP.BAK, FMKEEP.B01 bis FMKEEP.B99) umbenannt werden:\r\n%1\r\n"
     "Das Programm wird beendet."},
    {kSettingsUnreadable, "The settings file could not be read:\r\n%1\r\nThe program ends.",
     "Die Einstellungsdatei konnte nicht gelesen werden:\r\n%1\r\nDas Programm wird beendet."},
    {kSettingsNotSaved, "The settings file could not be saved:\r\n%1",
     "Die Einstellungsdatei konnte nicht gespeichert werden:\r\n%1"},
    {kResponsesNotSaved, "The response markers could not be saved in\r\n%1",
     "Die Antwort-Markierungen konnten nicht gespeichert werden in\r\n%1"},
    {kNoConferenceList,
     "Grail did not send the list of conferences.\r\nThe maintenance run cannot be done.",
     "Grail hat die Liste der Konferenzen nicht gesendet.\r\nDer Wartungslauf kann nicht "
     "ausgeführt werden."},

    // ---- the application and the link
    {kStringsFailed, "Creation of strings failed.", "Erstellung der Strings schlug fehl."},
    {kGrailMustRun, "Grail must be running!", "Grail muss laufen!"},
    {kNoGrailData, "No Grail-Data received.\r\nPlease specify the Grail-Password!",
     "Keine Grail-Daten empfangen.\r\nBitte geben Sie das Grail-Kennwort an!"},
    {kNoMemoryLink, "Not enough Memory for\r\nGrail Connection!",
     "Speicher reicht nicht\r\nfür Grail Verbindung!"},
    {kLinkDisturbed, "Connection to Grail is disturbed!", "Verbindung zu Grail ist gestört!"},
    {kGrailShutDown, "Grail was shut down !", "Grail wurde beendet !"},
    {kBbsCheckRemap, "Can't access BBS-Directories.\r\nPlease check Drive-Remapping!",
     "Auf die BBS-Verzeichnisse kann nicht zugegriffen werden.\r\nBitte prüfen Sie das "
     "Drive-Remapping!"},
    {kBbsCheckConfig,
     "Can't access BBS-Directories.\r\nPlease check your BBS/Network configuration!",
     "Auf die BBS-Verzeichnisse kann nicht zugegriffen werden.\r\nBitte prüfen Sie Ihre "
     "BBS/Netzwerk Konfiguration!"},
    {kServerTooLong,
     "The server name on the command line is too long.\r\nIt may hold at most 93 characters.",
     "Der Servername in der Befehlszeile ist zu lang.\r\nEr darf höchstens 93 Zeichen lang "
     "sein."},
    {kPasswordTooLong,
     "The password on the command line is too long.\r\nIt may hold at most 89 characters.",
     "Das Kennwort in der Befehlszeile ist zu lang.\r\nEs darf höchstens 89 Zeichen lang sein."},
    {kNoProgramPath, "The program directory cannot be reached through the drive table.",
     "Das Programmverzeichnis ist über die Laufwerkstabelle nicht erreichbar."},
    {kNeedUserChanged,
     "The conferences changed and need checking: start the program with a display and check "
     "them.",
     "Die Konferenzen haben sich geändert und müssen geprüft werden: Starten Sie das Programm "
     "mit Bildschirm und prüfen Sie sie."},
    {kNeedUserNoDisplay,
     "No display and no EXECUTE on the command line: nothing to do without a user.",
     "Kein Bildschirm und kein EXECUTE in der Befehlszeile: ohne Benutzer gibt es nichts zu "
     "tun."},
    {kNeedUserUnattended, "The unattended run cannot go on without a user.",
     "Der unbeaufsichtigte Lauf kann ohne Benutzer nicht fortgesetzt werden."},
    {kIniNotSaved, "The settings could not be saved in FMKEEP.INI:\r\n%1",
     "Die Einstellungen konnten nicht in FMKEEP.INI gespeichert werden:\r\n%1"},

    // ---- the runs
    {kCreatingStatistics, "Creating Statistics...", "Erstelle Statistik..."},
    {kSearchingMarkers, "Searching Response-Markers...", "Suche Antwort-Markierungen..."},
    {kRemovingMarker, "Removing Response-Marker...", "Entferne Antwort-Markierung..."},
    {kSearchingEqualSubjects, "Searching equal Subjects...", "Suche gleiche Themen..."},
    {kPackingSubjects, "Packing Subjects...", "Themen werden zusammengefasst..."},
    {kDeletingOldMessages, "Deleting old Messages...", "Alte Nachrichten werden gelöscht..."},
    {kCountingOldMessages, "Counting old Messages...", "Alte Nachrichten werden gezählt..."},
    {kSearchingEmptySubjects, "Searching empty Subjects...", "Suche leere Themen..."},
    {kRemovingEmptySubjects, "Removing empty Subjects...", "Leere Themen werden gelöscht..."},
    {kApplyPreferences, "Apply Preferences\r\nto all Conferences ?",
     "Sollen alle Konferenzen auf\r\ndie Vorgabewerte gesetzt werden ?"},
    {kStatistics,
     "Your System contains %1 Conferences\r\nwith %2 Messages in %3 Subjects.\r\n\r\n"
     "At this time %4 Subjects would be removed by packing,\r\nand %5 old Messages would be "
     "deleted.",
     "Ihr System enthält %1 Konferenzen mit\r\ninsgesamt %2 Nachrichten in %3 Themen.\r\n\r\n"
     "Zur Zeit würden %4 Themen durch Zusammenfassen entfernt,\r\nund %5 alte Nachrichten "
     "würden gelöscht."},

    // ---- the report of a run
    {kSubjectOne, "subject", "Thema"},
    {kSubjectMany, "subjects", "Themen"},
    {kMessageOne, "message", "Nachricht"},
    {kMessageMany, "messages", "Nachrichten"},
    {kEmptySubjectOne, "empty subject", "leeres Thema"},
    {kEmptySubjectMany, "empty subjects", "leere Themen"},
    {kConferenceOne, "conference", "Konferenz"},
    {kConferenceMany, "conferences", "Konferenzen"},
    {kCommandOne, "command", "Befehl"},
    {kCommandMany, "commands", "Befehle"},
    {kRenamed, " renamed, ", " umbenannt, "},
    {kMoved, " moved, ", " verschoben, "},
    {kAnd, " and ", " und "},
    {kDeletedIn, " deleted, in ", " gelöscht, in "},
    {kRefusedOf, " (Grail refused %1 of these commands)", " (Grail lehnte %1 dieser Befehle ab)"},
    {kRefusedBesides, "; Grail refused ", "; von Grail abgelehnt: "},
    {kSkippedBesides, "; %1 planned steps left out, as the base was not as planned",
     "; %1 geplante Schritte ausgelassen, da der Bestand nicht wie geplant war"},
    {kReportProgram, kReportPrefix.data(), kReportPrefix.data()},
    {kReportDone, "maintenance run done: ", "Wartungslauf erledigt: "},
    {kReportDoneInPart, "maintenance run done in part: ", "Wartungslauf nur zum Teil erledigt: "},
    {kReportCutOff,
     "maintenance run cut off, the program ends on the failure reported above; confirmed by "
     "Grail before: ",
     "Wartungslauf abgebrochen, das Programm endet mit dem oben gemeldeten Fehler; vorher von "
     "Grail bestätigt: "},
    {kReportNotStarted,
     "maintenance run not started, the program ends on the failure reported above; nothing "
     "changed",
     "Wartungslauf nicht begonnen, das Programm endet mit dem oben gemeldeten Fehler; nichts "
     "geändert"},
    {kReportCancelled, "maintenance run cancelled at the confirmation, nothing changed",
     "Wartungslauf bei der Bestätigung abgebrochen, nichts geändert"},

    // ---- the progress dialog
    {kProgressConference, "Conference:", "Konferenz:"},
    {kProgressSubject, "Subject:", "Thema:"},

    // ---- the confirmation
    {kConfirmSystem, "Your system contains %1 Conferences.", "Ihr System enthält %1 Konferenzen."},
    {kConfirmSelectedOne, "From these, 1 shall be modified !",
     "Von diesen soll 1 modifiziert werden !"},
    {kConfirmSelectedMany, "From these, %1 shall be modified !",
     "Von diesen sollen %1 modifiziert werden !"},

    // ---- the preferences
    {kPreferencesNotSaved, "The preferences could not be saved in\r\n%1 !",
     "Die Vorgaben konnten nicht in\r\n%1\r\ngespeichert werden !"},

    // ---- the main window
    {kSelectionStatus, "%1 of %2 Conference(s) selected.", "%1 von %2 Konferenz(en) ausgewählt."},
    {kSubjectCountOne, "1 Subject(s):", "1 Thema:"},
    {kSubjectCountMany, "%1 Subject(s):", "%1 Themen:"},
    {kMessageTotalsOne, "%1 Message(s) in 1 selected Subject(s).",
     "%1 Nachricht(en) im gewählten Thema."},
    {kMessageTotalsMany, "%1 Message(s) in %2 selected Subject(s).",
     "%1 Nachricht(en) in %2 gewählten Themen."},
    {kMessageDate, "%2/%1/%3   -   %4 day(s) old", "%1.%2.%3   -   %4 Tag(e) alt"},
    {kSaveQuestion, "Do you wish to save the current configuration ?",
     "Möchten Sie die aktuelle Konfiguration speichern ?"},
    // ---- the plan of a run and its preview
    {kPlanPreviewHeading, "Plan of the maintenance run on %1 (%2)",
     "Plan des Wartungslaufs am %1 (%2)"},
    {kPlanRunsPackAndDelete, "packing and deletion", "Zusammenfassen und Löschen"},
    {kPlanRunsPack, "packing", "Zusammenfassen"},
    {kPlanRunsDelete, "deletion", "Löschen"},
    {kPlanNothingChanges, "Nothing would be changed.", "Es würde nichts geändert."},
    {kPlanConferenceNode, "%1 (conference %2): %3", "%1 (Konferenz %2): %3"},
    {kPlanConferenceUnchanged, "no change", "keine Änderung"},
    {kPlanSummaryRenames, "%1 renamed", "%1 umbenannt"},
    {kPlanSummaryMerges, "%1 merged (%2)", "%1 zusammengefasst (%2)"},
    {kPlanSummaryDeletions, "%1 of %2 deleted (%3%)", "%1 von %2 gelöscht (%3 %)"},
    {kPlanSummaryRemovals, "%1 removed", "%1 entfernt"},
    {kPlanRenamesNode, "Renamed subjects: %1", "Umbenannte Themen: %1"},
    {kPlanRenameItem, "#%1 \"%2\" -> \"%3\"", "#%1 „%2“ -> „%3“"},
    {kPlanMergesNode, "Merged subjects: %1 (%2 moved)",
     "Zusammengefasste Themen: %1 (%2 verschoben)"},
    {kPlanMergeItem, "#%1 \"%2\" into #%3: %4", "#%1 „%2“ in #%3: %4"},
    {kPlanMoveItem, "message #%1", "Nachricht #%1"},
    {kPlanDeletionsNode, "Deleted messages: %1 of %2 (%3%)",
     "Gelöschte Nachrichten: %1 von %2 (%3 %)"},
    {kPlanDeletionSubjectItem, "#%1 \"%2\": %3", "#%1 „%2“: %3"},
    {kPlanDeletionItem, "#%1 of %2 by %3", "#%1 vom %2 von %3"},
    {kPlanRemovalsNode, "Removed subjects: %1", "Entfernte Themen: %1"},
    {kPlanRemovalAfterPacking, "#%1 \"%2\" (empty after packing)",
     "#%1 „%2“ (leer nach dem Zusammenfassen)"},
    {kPlanRemovalAfterDeletion, "#%1 \"%2\" (empty after deletion)",
     "#%1 „%2“ (leer nach dem Löschen)"},
    {kPlanTotal, "Total: %1 renamed, %2 merged (%3 moved), %4 deleted, %5 removed",
     "Insgesamt: %1 umbenannt, %2 zusammengefasst (%3 verschoben), %4 gelöscht, %5 entfernt"},
    {kPlanOverCap, " (more than the limit of %1%)", " (mehr als die Grenze von %1 %)"},
    {kPlanLineRename, "  rename subject %1 \"%2\" to \"%3\"", "  Thema %1 „%2“ umbenennen in „%3“"},
    {kPlanLineMove, "  move message %1 from subject %2 to subject %3 \"%4\"",
     "  Nachricht %1 aus Thema %2 in Thema %3 „%4“ verschieben"},
    {kPlanLineDelete, "  delete message %1 of %2 by %3 in subject %4 \"%5\"",
     "  Nachricht %1 vom %2 von %3 in Thema %4 „%5“ löschen"},
    {kPlanLineRemoveAfterPacking, "  remove subject %1 \"%2\" (empty after packing)",
     "  Thema %1 „%2“ entfernen (leer nach dem Zusammenfassen)"},
    {kPlanLineRemoveAfterDeletion, "  remove subject %1 \"%2\" (empty after deletion)",
     "  Thema %1 „%2“ entfernen (leer nach dem Löschen)"},
    {kPlanNoAuthor, "(unknown)", "(unbekannt)"},
    {kPlanMenuPreview, "Preview...", "Vorschau..."},
    {kPlanDetails, "Details...", "Details..."},
    {kPlanSaveAs, "Save as...", "Speichern unter..."},
    {kPlanSaveFilter, "Text files (*.txt);;JSON files (*.json)",
     "Textdateien (*.txt);;JSON-Dateien (*.json)"},
    {kPlanSaveFailed, "The plan could not be saved to %1:\n%2",
     "Der Plan konnte nicht in %1 gespeichert werden:\n%2"},
    {kPlanReadingAuthors, "Reading authors...", "Lese Verfasser..."},
    {kPlanMakingPlan, "Planning the changes...", "Plane die Änderungen..."},
    {kPlanCapLine, "%1: %2 of %3 (%4%)", "%1: %2 von %3 (%4 %)"},
    {kPlanCapQuestion,
     "This run would delete more than %1% of the messages of these conferences:\r\n\r\n%2\r\n"
     "Go on all the same ?",
     "Dieser Lauf würde mehr als %1 % der Nachrichten dieser Konferenzen löschen:\r\n\r\n%2\r\n"
     "Trotzdem fortfahren ?"},
    {kPlanCapUnattended,
     "maintenance run not started, it would delete more than %1% of the messages of: %2; "
     "nothing changed",
     "Wartungslauf nicht begonnen, er würde mehr als %1 % der Nachrichten löschen von: %2; "
     "nichts geändert"},
    {kPlanPreviewFailed,
     "preview cut off, the program ends on the failure reported above; no plan printed",
     "Vorschau abgebrochen, das Programm endet mit dem oben gemeldeten Fehler; kein Plan "
     "ausgegeben"},
    {kPlanListedOne, "listed message", "gelisteten Nachricht"},
    {kPlanListedMany, "listed messages", "gelisteten Nachrichten"},
    {kPlanSummaryDeletionsListed, "%1 of %2 deleted (%3% of those listed)",
     "%1 von %2 gelöscht (%3 % der gelisteten)"},
    {kPlanDeletionsNodeListed, "Deleted messages: %1 of %2 (%3% of those listed)",
     "Gelöschte Nachrichten: %1 von %2 (%3 % der gelisteten)"},
    {kPlanSubjectListCut,
     "the list may be cut at %1 subjects: the run leaves what lies beyond it for the next run",
     "die Liste ist womöglich bei %1 Themen abgeschnitten: was dahinter liegt, bleibt für den "
     "nächsten Lauf"},
    {kPlanMessageListCut,
     "the list may be cut at %1 messages: the run leaves what lies beyond it for the next run",
     "die Liste ist womöglich bei %1 Nachrichten abgeschnitten: was dahinter liegt, bleibt für "
     "den nächsten Lauf"},
    {kPlanCutNode, "Lists that may be cut: %1", "Womöglich abgeschnittene Listen: %1"},
    {kPlanCutSubjectItem, "#%1 \"%2\": %3", "#%1 „%2“: %3"},
    {kPlanLineCutSubjects, "  subjects: %1", "  Themen: %1"},
    {kPlanLineCutSubject, "  subject %1 \"%2\": %3", "  Thema %1 „%2“: %3"},
    {kPlanReasonAge, " (sent before %1)", " (vor dem %1 geschrieben)"},
    {kPlanReasonKeep, " (beyond the newest %1)", " (jenseits der neuesten %1)"},
    {kPlanSummaryKeep, "%1 of them beyond the newest %2", "davon %1 jenseits der neuesten %2"},
    {kKeepIniNotSaved, "The message limit could not be saved in FMKEEP.INI:\r\n%1",
     "Die Nachrichtengrenze konnte nicht in FMKEEP.INI gespeichert werden:\r\n%1"},
    {kKeepNoConference, "Please choose a conference first.",
     "Bitte wählen Sie zuerst eine Konferenz."},
    {kKeepInvalid, "Please enter a number from 0 to 4294967295 (0: no limit).",
     "Bitte geben Sie eine Zahl von 0 bis 4294967295 ein (0: keine Grenze)."},

    // ---- the headless server
    {kNothingSelected,
     "No conference is selected: nothing to maintain. Select the conferences to maintain with "
     "fmkeep --set CONF... --select (fmkeep --list shows them), or in fmkeep's window.",
     "Keine Konferenz ist ausgewählt: nichts zu warten. Wählen Sie die zu wartenden Konferenzen "
     "mit fmkeep --set KONF... --select (fmkeep --list zeigt sie) oder im Fenster von fmkeep."},
    {kStoppedBySignal, "stopped by %1: the run ends after the transaction under way",
     "durch %1 angehalten: der Lauf endet nach der laufenden Transaktion"},
    {kStoppedBySignalIdle, "stopped by %1", "durch %1 angehalten"},
    {kAnotherRuns, "another fmkeep runs in this platform home (%1): nothing done",
     "ein anderes fmkeep läuft in dieser Plattform-Umgebung (%1): nichts getan"},
    {kSettingsSaved, "settings of %1 conference(s) saved in FMKEEP.CFG",
     "Einstellungen von %1 Konferenz(en) in FMKEEP.CFG gespeichert"},
    {kSettingsUnchanged, "the settings were already so: nothing changed",
     "die Einstellungen waren schon so: nichts geändert"},
    {kProgressCountDown, "the run starts in %1 s (Ctrl+C stops it)",
     "der Lauf beginnt in %1 s (Strg+C hält ihn an)"},
    {kProgressCountStart, "the run starts in %1 s", "der Lauf beginnt in %1 s"},
    {kProgressDone, "%1: %2 done (%3 of %4)", "%1: %2 erledigt (%3 von %4)"},
    {kKeepSaved, "message limit of %1 conference(s) saved in FMKEEP.INI",
     "Nachrichtengrenze von %1 Konferenz(en) in FMKEEP.INI gespeichert"},
};

// Stops the build when an id has no row or a row has no id, provided kCount stays the last id. It
// compares the numbers only: two rows that changed places still compile, and that case is left to
// the comparison of ids in Text, which then gives an empty string for both of them.
static_assert(std::size(kTable) == static_cast<std::size_t>(TText::kCount),
              "one entry for every text id");

}  // namespace

// A view of the table itself, not a copy; the table lives as long as the program, so the view may
// be kept. The strings seen through it are still UTF-8, unlike those from Text, and the position
// of an entry is the number of its id.
std::span<const TTextEntry> TextTable() {
  return kTable;
}

// The text of ID in one language as 1252 bytes, made anew at each call and owned by the caller.
// Values to be put into it must be in 1252 as well, because FormatText joins bytes without
// converting them; this is why LoadSettings converts a file name before passing it on. An id
// without a matching row gives an empty string, not an error.
std::string Text(TText id, bool german) {
  const auto index = static_cast<std::size_t>(id);
  // The range is tested first, so that the row is read only when it exists; kCount itself is one
  // past the last row and ends here. The second test catches a row out of order: no text at all is
  // then returned, rather than the wrong message.
  if (index >= std::size(kTable) || kTable[index].Id != id) return std::string();
  const TTextEntry& entry = kTable[index];
  // Converting here lets the table be written with plain umlauts. The ö of "erschöpft" is the two
  // bytes C3 B6 in the table and the single byte F6 in the result, so the length of a text can
  // differ from that of its entry.
  return german ? platform::Utf8ToCp1252(entry.German) : platform::Utf8ToCp1252(entry.English);
}

// The form for texts with a single value: only %1 is replaced, and %2 to %9 would stay in the text
// as they are.
std::string FormatText(const std::string& format, const std::string& arg) {
  // The vector type is written out so that the call goes to the overload below and not back to
  // this one.
  return FormatText(format, std::vector<std::string>{arg});
}

// Builds the result in one pass over FORMAT, and the values put in are not searched again. A
// subject title that contains "%2" therefore comes out unchanged: "%1 of %2" with the values "%2"
// and "7" gives "%2 of 7". Replacing one number after the other over the whole string would break
// this. A value may be used several times, in any order or not at all, which lets a singular text
// leave out its count.
std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A placeholder is a percent sign and exactly one digit from 1 to 9, so "%10" is the first
    // value followed by a zero. The length is tested before the next byte is read, for a percent
    // sign at the very end. In "(%3%)" with 7 as the third value, %3 is replaced, and the second
    // sign, followed by a bracket, is copied: "(7%)".
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(format[i + 1] - '1');
      // A number without a value is no error: "%3" with two values falls through to the copy below
      // and stays readable in the result.
      if (n < args.size()) {
        out += args[n];
        // Steps onto the digit, and the loop's own step then passes it; without this the digit
        // would be shown after the value.
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

// Writes control characters as visible \xNN codes and copies the rest byte for byte. Tabs and line
// ends count as controls too, so "a", a tab and "b" become a\x09b, and the result stays on one
// line. The text is read as UTF-8, where the controls from U+0080 to U+009F take two bytes. A
// backslash is copied as it is, so the result is for display and cannot be turned back into the
// original without doubt.
std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Two digits with a leading zero give each code the same width: 9 becomes \x09 and 27 becomes
  // \x1B. The codes passed in are at most 0x9F, so four characters and the closing zero fit in the
  // buffer.
  const auto hex = [&out](unsigned code) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", code);
    out += buf;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast matters where char is signed: the bytes C3 A4 of an ä would be negative there,
    // count as less than 0x20 and be escaped as controls.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      hex(c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // After C2 the second byte equals the code point, so C2 85 is written as the one code \x85.
      // The step inside the index consumes that byte, which would otherwise be copied once more in
      // the next round. C2 before a byte above 9F, as in C2 A9 for ©, does not come here: both
      // bytes are copied, one per round, and so is a lone C2 at the end.
      hex(static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace fmkeep
