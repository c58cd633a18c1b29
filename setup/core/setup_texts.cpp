/*
 * Builds the installer's messages in either language and hands them out in code page 1252. Fixed
 * texts come from one table through SetupText; the other functions join literals with names,
 * numbers or reasons supplied by the caller. The literals here are UTF-8 and pass through Ansi
 * when they hold accented letters, while the caller's strings are inserted as they stand and so
 * must already be in code page 1252. No state is kept between calls.
 */
#include "setup/core/setup_texts.h"

#include "platform/codepage/codepage.h"

namespace setup {

namespace {

// Both pointers refer to string literals, so a pair can be returned by value without owning
// anything.
struct TTextPair {
  const char* English;
  const char* German;  // UTF-8 here; handed out in code page 1252
};

TTextPair PairOf(TSetupText id) {
  // With no default label a compiler can warn when a new TSetupText has no case here; a value
  // outside the enumeration gets two empty strings.
  switch (id) {
    case TSetupText::kDefaultTitle:
      return {"Setup", "Setup"};
    case TSetupText::kMissingFile:
      return {"Missing File,\r\ncan't proceed!", "Datei fehlt,\r\nbeende!"};
    case TSetupText::kNoFiles:
      return {"SETUP.INF lists no files to install,\r\ncan't proceed!",
              "SETUP.INF nennt keine zu installierenden Dateien,\r\nbeende!"};
    case TSetupText::kCancelQuestion:
      return {"Do you really wish\rto cancel Setup?",
              "Möchten Sie die Installation\rwirklich abbrechen?"};
    case TSetupText::kDdeFunction:
      return {"Can't create DDE-Function!", "DDE-Funktion kann nicht erstellt werden!"};
    case TSetupText::kDdeInit:
      return {"Can't initialize DDE!", "DDE kann nicht initialisiert werden!"};
    case TSetupText::kDdeStrings:
      return {"Can't create DDE-Strings!", "DDE-Strings können nicht erstellt werden!"};
    case TSetupText::kDdeConversation:
      return {"Can't start DDE-Conversation!", "DDE-Verbindung kann nicht gestartet werden!"};
    case TSetupText::kNoGroups:
      return {"No Groups received!", "Keine Gruppen empfangen!"};
    case TSetupText::kInitWait:
      return {"Initialising Setup, please wait...", "Initialisiere Setup, bitte warten..."};
    case TSetupText::kAttention:
      return {"ATTENTION !!!", "ACHTUNG !!!"};
    // The & marks the access key, which differs with the language: C in English, A in German.
    case TSetupText::kCancelButton:
      return {"&Cancel", "&Abbrechen"};
    case TSetupText::kOptionsGroup:
      return {"Setup options", "Setup Optionen"};
    case TSetupText::kDestinationLabel:
      return {"Destination path:", "Zielpfad:"};
    case TSetupText::kSelectButton:
      return {"&Select...", "&Wählen..."};
    case TSetupText::kAddToGroup:
      return {"&Add program to group:", "Programm &einfügen in Gruppe:"};
    case TSetupText::kSetupCompleted:
      return {"Setup completed", "Setup abgeschlossen"};
    case TSetupText::kProgressGroup:
      return {"Installation progress", "Installationsfortschritt"};
    case TSetupText::kPickerCaption:
      return {"Destination path", "Zielverzeichnis"};
    case TSetupText::kNewButton:
      return {"New...", "Neu..."};
    case TSetupText::kDriveLabel:
      return {"Drive:", "Laufwerk:"};
  }
  return {"", ""};
}

// An accented letter shrinks from two bytes to one: "ü" is C3 BC in UTF-8 and FC in code page
// 1252.
std::string Ansi(const char* utf8) {
  return platform::Utf8ToCp1252(utf8);
}

}  // namespace

std::string SetupText(TSetupText id, bool german) {
  const TTextPair pair = PairOf(id);
  return Ansi(german ? pair.German : pair.English);
}

// DRIVE must not go through Ansi, which would read it as UTF-8. MIN_BYTES is printed in plain
// digits, so a MinDiskFree of 1000 in the script shows as 1024000.
std::string NoSpaceText(const std::string& drive, unsigned long min_bytes, bool german) {
  const std::string number = std::to_string(min_bytes);
  if (german)
    return Ansi("Das Laufwerk ") + drive +
           Ansi(
               " bietet nicht genügend freien Speicherplatz!\r\n"
               "Bitte sorgen Sie dafür, daß das Ziellaufwerk über mindestens \r\n") +
           number + Ansi(" Byte freien Speicherplatz verfügt.");
  return "Drive " + drive + " does not have enough space for installation!\r\n" +
         "Please make sure, that the Destinationdrive has \r\n" + number + " Byte free as minimum.";
}

// REASON appears unchanged in both languages; only the sentence around it is translated.
std::string WindowsDriveText(const std::string& drive, const std::string& reason, bool german) {
  if (german)
    return Ansi("Laufwerk ") + drive + Ansi(" ist nicht beschreibbar (") + reason +
           Ansi("),\r\nbeende!");
  return "Drive " + drive + " cannot be written (" + reason + "),\r\ncan't proceed!";
}

std::string FileInUseText(const std::string& name, bool german) {
  if (german)
    return "Die Datei " + name +
           Ansi(
               " ist in Gebrauch!\rBitte beenden Sie alle Anwendungen,\r"
               "und versuchen Sie es erneut.");
  return "The File " + name + " is in use!\rPlease close all Applications and try again.";
}

std::string FilesFailedText(const std::vector<std::string>& names, bool german) {
  std::string text = german ? Ansi("Diese Dateien konnten nicht installiert werden:")
                            : "These files could not be installed:";
  // Each name brings its own line break in front, so two names give four lines in all, and an
  // empty list leaves just the heading and the closing line.
  for (const std::string& name : names) text += "\r\n" + name;
  text += german ? Ansi("\r\nDie Installation ist nicht vollständig.")
                 : "\r\nThe installation is not complete.";
  return text;
}

std::string DirectoriesFailedText(const std::vector<std::string>& unmade, bool german) {
  std::string text = german ? Ansi("Diese Verzeichnisse konnten nicht angelegt werden:")
                            : "These directories could not be made:";
  // The reason for a failure must already be in the line, as nothing is added here.
  for (const std::string& line : unmade) text += "\r\n" + line;
  text += german ? Ansi("\r\nDie Installation ist nicht vollständig.")
                 : "\r\nThe installation is not complete.";
  return text;
}

}  // namespace setup
