#include "fmkeep/model/texts.h"

#include "platform/codepage/codepage.h"

namespace fmkeep {

namespace {

TTextPair PairOf(TText id) {
  switch (id) {
    case TText::kNoConferenceList:
      return {"Grail did not send the list of conferences.\r\nThe maintenance run cannot be done.",
              "Grail hat die Liste der Konferenzen nicht gesendet.\r\nDer Wartungslauf kann "
              "nicht ausgeführt werden."};
    case TText::kNoMemory:
      return {"The Memory of your System is too low !",
              "Der Speicher Ihres Systems ist erschöpft !"};
    case TText::kNoMemoryFunction:
      return {"Not enough memory\r\nfor this function!",
              "Nicht genügend Speicher\r\nfür diese Funktion verfügbar!"};
    case TText::kMoreConferences:
      return {"Possible your System contains\r\nmore Conferences than shown !",
              "Eventuell enthält Ihr System\r\nmehr Konferenzen als angezeigt werden !"};
    case TText::kMoreSubjects:
      return {"Possible the Conference contains\r\nmore Subjects than shown !",
              "Eventuell enthält die Konferenz\r\nmehr Themen als angezeigt werden !"};
    case TText::kMoreMessages:
      return {"Possible the Subject contains\r\nmore Messages than shown !",
              "Eventuell enthält das Thema\r\nmehr Nachrichten als angezeigt werden !"};
    case TText::kUpdatingConferences:
      return {"Updating Conferences...", "Aktualisiere Konferenzen..."};
    case TText::kUpdatingSubjects:
      return {"Updating Subjects...", "Aktualisiere Themen..."};
    case TText::kUpdatingMessages:
      return {"Updating Messages...", "Aktualisiere Nachrichten..."};
    case TText::kConferencesModified:
      return {"The Conferences have been modified !\r\nPlease check your settings !",
              "Die Konferenzen wurden modifiziert !\r\nBitte überprüfen Sie Ihre Einstellungen."};
    case TText::kConferencesAdded:
      return {"New Conferences have been added !\r\nPlease check your settings !",
              "Es wurden neue Konferenzen erstellt !\r\nBitte überprüfen Sie Ihre Einstellungen."};
    case TText::kSettingsDamaged:
      return {
          "The settings file FMKEEP.CFG was damaged and has been kept as %s.\r\n"
          "The program ends; the next start makes new settings.",
          "Die Einstellungsdatei FMKEEP.CFG war beschädigt und wurde als %s "
          "aufbewahrt.\r\nDas Programm wird beendet; der nächste Start legt neue "
          "Einstellungen an."};
    case TText::kSettingsDamagedKept:
      return {
          "The settings file FMKEEP.CFG is damaged and could not be renamed to a backup file "
          "(FMKEEP.BAK, FMKEEP.B01 to FMKEEP.B99):\r\n%s\r\nThe program ends.",
          "Die Einstellungsdatei FMKEEP.CFG ist beschädigt und konnte nicht in eine "
          "Sicherungsdatei (FMKEEP.BAK, FMKEEP.B01 bis FMKEEP.B99) umbenannt werden:\r\n%s\r\n"
          "Das Programm wird beendet."};
    case TText::kSettingsUnreadable:
      return {"The settings file could not be read:\r\n%s\r\nThe program ends.",
              "Die Einstellungsdatei konnte nicht gelesen werden:\r\n%s\r\nDas Programm wird "
              "beendet."};
    case TText::kSettingsNotSaved:
      return {"The settings file could not be saved:\r\n%s",
              "Die Einstellungsdatei konnte nicht gespeichert werden:\r\n%s"};
    case TText::kResponsesNotSaved:
      return {"The response markers could not be saved in\r\n%s",
              "Die Antwort-Markierungen konnten nicht gespeichert werden in\r\n%s"};
  }
  return {"", ""};
}

}  // namespace

std::string Text(TText id, bool german) {
  return TextOf(PairOf(id), german);
}

std::string TextOf(const TTextPair& pair, bool german) {
  return german ? platform::Utf8ToCp1252(pair.german) : std::string(pair.english);
}

std::string FormatText(const std::string& format, const std::string& arg) {
  std::string out = format;
  const std::size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

}  // namespace fmkeep
