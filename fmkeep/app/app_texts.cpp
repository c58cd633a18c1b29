/*
 * Maps each message identifier to an English and German pair and returns the text in the language
 * asked for. AppText is the only way in: it fetches the pair from PairOf and leaves the choice of
 * language to TextOf. Nothing is stored between calls, so the language may differ from one call to
 * the next.
 */
#include "fmkeep/app/app_texts.h"

#include "fmkeep/model/texts.h"

namespace fmkeep {

namespace {

// Each pair holds English first, then German. The comma between the two is all that separates
// them: adjacent literals join, so without it both languages would run together in the first text.
TTextPair PairOf(TAppText id) {
  switch (id) {
    case TAppText::kStringsFailed:
      return {"Creation of strings failed.", "Erstellung der Strings schlug fehl."};
    case TAppText::kGrailMustRun:
      return {"Grail must be running!", "Grail muss laufen!"};
    case TAppText::kNoGrailData:
      return {"No Grail-Data received.\r\nPlease specify the Grail-Password!",
              "Keine Grail-Daten empfangen.\r\nBitte geben Sie das Grail-Kennwort an!"};
    case TAppText::kNoMemoryLink:
      return {"Not enough Memory for\r\nGrail Connection!",
              "Speicher reicht nicht\r\nfür Grail Verbindung!"};
    case TAppText::kLinkDisturbed:
      return {"Connection to Grail is disturbed!", "Verbindung zu Grail ist gestört!"};
    case TAppText::kGrailShutDown:
      return {"Grail was shut down !", "Grail wurde beendet !"};
    case TAppText::kBbsCheckRemap:
      return {"Can't access BBS-Directories.\r\nPlease check Drive-Remapping!",
              "Auf die BBS-Verzeichnisse kann nicht zugegriffen werden.\r\nBitte prüfen Sie "
              "das Drive-Remapping!"};
    case TAppText::kBbsCheckConfig:
      return {"Can't access BBS-Directories.\r\nPlease check your BBS/Network configuration!",
              "Auf die BBS-Verzeichnisse kann nicht zugegriffen werden.\r\nBitte prüfen Sie "
              "Ihre BBS/Netzwerk Konfiguration!"};
    // The limit is written out in both languages, so a change to it has to be made in each text as
    // well as where the length is checked.
    case TAppText::kServerTooLong:
      return {
          "The server name on the command line is too long.\r\nIt may hold at most 93 "
          "characters.",
          "Der Servername in der Befehlszeile ist zu lang.\r\nEr darf höchstens 93 Zeichen "
          "lang sein."};
    case TAppText::kPasswordTooLong:
      return {
          "The password on the command line is too long.\r\nIt may hold at most 89 "
          "characters.",
          "Das Kennwort in der Befehlszeile ist zu lang.\r\nEs darf höchstens 89 Zeichen "
          "lang sein."};
    case TAppText::kNoProgramPath:
      return {"The program directory cannot be reached through the drive table.",
              "Das Programmverzeichnis ist über die Laufwerkstabelle nicht erreichbar."};
    // This text and the next two go to stderr, so they carry no \r\n breaks, unlike several of the
    // others.
    case TAppText::kNeedUserChanged:
      return {
          "The conferences changed and need checking: start the program with a display "
          "and check them.",
          "Die Konferenzen haben sich geändert und müssen geprüft werden: Starten Sie das "
          "Programm mit Bildschirm und prüfen Sie sie."};
    case TAppText::kNeedUserNoDisplay:
      return {"No display and no EXECUTE on the command line: nothing to do without a user.",
              "Kein Bildschirm und kein EXECUTE in der Befehlszeile: ohne Benutzer gibt es "
              "nichts zu tun."};
    case TAppText::kNeedUserUnattended:
      return {"The unattended run cannot go on without a user.",
              "Der unbeaufsichtigte Lauf kann ohne Benutzer nicht fortgesetzt werden."};
    // Both languages hold exactly one %s, so the same single argument fits either. AppText takes
    // no argument for it; filling it in is left to the caller.
    case TAppText::kIniNotSaved:
      return {"The settings could not be saved in FMKEEP.INI:\r\n%s",
              "Die Einstellungen konnten nicht in FMKEEP.INI gespeichert werden:\r\n%s"};
  }
  // Reached only for a value that matches no case. With no default label above, a compiler that
  // checks switches over enums can point out an enumerator that was added without a text.
  return {"", ""};
}

}  // namespace

std::string AppText(TAppText id, bool german) {
  return TextOf(PairOf(id), german);
}

}  // namespace fmkeep
