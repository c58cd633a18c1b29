/*
 * Supplies the resources the dialog tests run on and the means to act inside a modal dialog.
 * Loading writes three small icons and the given script into a temporary folder, then parses the
 * script from disk, so the tests go through the real file path. The icons must exist under the
 * names the script's ICON lines use. The loaded module replaces the previous one, so a test loads
 * first and creates its dialogs afterwards.
 */
#include "dialog_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimer>

namespace uitest {

// Tests repeat ids, texts and coordinates from here, and one counts the 23 controls of "SAMPLE"
// that have an id, so even adding a control can break them. In "ASK", 1 and 2 are the OK and
// Cancel ids and 998 has no built-in meaning. "NODEFAULT" deliberately has no default button. The
// two menus list the languages in opposite order but keep the same command id for each.
const char kSampleScript[] = R"(
ICON 1 "icons/a.png"
ICON 101 "icons/a.png"
ICON 102 "icons/b.png"
ICON 200 "icons/c.ico"
DIALOG "SAMPLE" 10, 10, 328, 212
FONT 8, "MS Sans Serif"
STYLE CHILD
BEGIN
  CONTROL GROUPBOX 100 "Conferences" 4, 4, 158, 158
  CONTROL AUTORADIOBUTTON 101 "Sort by &ID" 8, 14, 70, 12
  CONTROL AUTORADIOBUTTON 102 "Sort by &Name" 88, 14, 70, 12
  CONTROL LISTBOX 111 "" 8, 28, 150, 100 SORT OWNERDRAWFIXED HASSTRINGS NOTIFY VSCROLL NOINTEGRALHEIGHT
  CONTROL LTEXT 121 "0 of 0 Conference(s) selected." 8, 132, 150, 8 NOPREFIX
  CONTROL PUSHBUTTON 131 "Select &all" 8, 144, 74, 14
  CONTROL PUSHBUTTON 132 "&Remove selection" 84, 144, 74, 14
  CONTROL GROUPBOX 200 "Conference Settings" 4, 166, 158, 42
  CONTROL AUTOCHECKBOX 201 "&Pack Subjects" 8, 178, 150, 12
  CONTROL LTEXT 211 "Delete Messages older than" 8, 194, 94, 8
  CONTROL EDITTEXT 212 "" 104, 192, 20, 12
  CONTROL SCROLLBAR 213 "" 126, 192, 9, 12 VERT
  CONTROL LTEXT 214 "Days." 138, 194, 20, 8
  CONTROL GROUPBOX 300 "Messages of Conference" 166, 4, 158, 204
  CONTROL LTEXT 301 "Subjects:" 170, 16, 150, 8
  CONTROL LISTBOX 302 "" 170, 28, 150, 106 SORT EXTENDEDSEL VSCROLL NOINTEGRALHEIGHT
  CONTROL COMBOBOX 303 "" 170, 138, 150, 60 DROPDOWNLIST SORT VSCROLL
  CONTROL ICON 310 "101" 170, 154, 21, 20
  CONTROL FRAME -1 "" 196, 154, 124, 20 SUNKEN
  CONTROL CTEXT 311 "Totals" 198, 160, 120, 8
  CONTROL LTEXT 321 "Oldest:" 170, 184, 34, 8
  CONTROL RTEXT 322 "&Right" 204, 184, 116, 8
  CONTROL LTEXT 331 "Newest:" 170, 196, 34, 8
  CONTROL CUSTOM 332 "custom" 204, 196, 116, 8
END
DIALOG "ASK" 20, 20, 174, 62
STYLE CAPTION MODALFRAME
CAPTION "Ask"
FONT 8, "MS Sans Serif"
BEGIN
  CONTROL GROUPBOX 100 "New Marker" 4, 4, 108, 28
  CONTROL EDITTEXT 101 "" 8, 16, 100, 12
  CONTROL DEFPUSHBUTTON 1 "OK" 120, 8, 50, 14
  CONTROL PUSHBUTTON 2 "Cancel" 120, 26, 50, 14
  CONTROL PUSHBUTTON 998 "&Help" 120, 44, 50, 14
END
DIALOG "NODEFAULT" 0, 0, 100, 40
STYLE CAPTION
BEGIN
  CONTROL EDITTEXT 101 "" 4, 4, 90, 12
  CONTROL PUSHBUTTON 7 "Seven" 4, 20, 40, 14
END
MENU 1
BEGIN
  POPUP "&Curator"
  BEGIN
    MENUITEM "&Update all" 1101
    SEPARATOR
    MENUITEM "E&xit" 24310
  END
  POPUP "&Settings"
  BEGIN
    MENUITEM "&Preferences..." 1301
    SEPARATOR
    POPUP "&Language"
    BEGIN
      MENUITEM "&English" 1311
      MENUITEM "&German" 1312
    END
  END
END
MENU 2
BEGIN
  POPUP "&Curator"
  BEGIN
    MENUITEM "Alles &Aktualisieren" 1101
    SEPARATOR
    MENUITEM "&Beenden" 24310
  END
  POPUP "&Einstellungen"
  BEGIN
    MENUITEM "&Vorgaben..." 1301
    SEPARATOR
    POPUP "&Sprache"
    BEGIN
      MENUITEM "&Deutsch" 1312
      MENUITEM "&Englisch" 1311
    END
  END
END
)";

namespace {
// Draws a 24 by 24 square of one colour in a 32 by 32 image, leaving a transparent border of 4
// pixels. The centre is thus always the plain colour, which the tests sample.
void WriteIcon(const QString& path, const QColor& color, const char* format) {
  QImage image(32, 32, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so the border must be cleared explicitly.
  image.fill(Qt::transparent);
  for (int y = 4; y < 28; ++y)
    for (int x = 4; x < 28; ++x) image.setPixelColor(x, y, color);
  ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}
}  // namespace

void ScratchResources::Load(const QString& script) {
  ASSERT_TRUE(dir_.isValid());
  // Saving an image does not create folders, so this has to come first.
  QDir(dir_.path()).mkpath(QStringLiteral("icons"));
  WriteIcon(Path("icons/a.png"), Qt::red, "PNG");
  WriteIcon(Path("icons/b.png"), Qt::blue, "PNG");
  WriteIcon(Path("icons/c.ico"), Qt::green, "ICO");
  QFile f(Path("test.rcs"));
  // WriteOnly truncates an existing file, so a second Load in one test leaves nothing of the
  // earlier script.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(script.toUtf8());
  // Closing flushes the text to disk before the module reads it back through its path.
  f.close();
  platform::ui::ResourceError error;
  auto loaded = platform::ui::ResourceModule::Load(Path("test.rcs"), &error);
  ASSERT_TRUE(loaded.has_value()) << error.ToString().toStdString();
  module_ = std::move(*loaded);
}

void Later(std::function<void()> action, int ms) {
  // With 0 ms the action waits until an event loop runs. Call this before Execute, which blocks,
  // and keep whatever the action captures by reference alive until then.
  QTimer::singleShot(ms, std::move(action));
}

}  // namespace uitest
