#pragma once
// A program's resources: dialog templates, menus, icons, bitmaps and raw data (sounds) by
// number or name, described by one resource script (plus the scripts it includes) that lives
// in the program's Qt resources (":/fmkeep/fmkeep.rcs") or in a folder on disk.
//
// Resource script format (UTF-8, one statement a line, keywords in any case, "#" or "//"
// starts a comment; an id is a number or a "quoted name"):
//
//   INCLUDE "dialogs/remap.rcs"            another script, relative to this one
//   ICON 1 "icons/main.ico"                .ico or .png
//   BITMAP "LOGO" "logo.bmp"
//   DATA "ALERT" "WAV" "sounds/alert.wav"  name, type, file
//   DIALOG "REMAP" 44, 39, 254, 132        x, y, width, height in dialog units
//   STYLE CAPTION MODALFRAME               CAPTION SYSMENU MODALFRAME CHILD MINIMIZEBOX
//   CAPTION "Drive-Remapping"
//   FONT 8, "MS Sans Serif"
//   BEGIN
//     CONTROL CTEXT -1 "Please check" 4, 4, 246, 8 NOPREFIX
//     CONTROL DEFPUSHBUTTON 1 "OK" 200, 20, 50, 14
//   END
//   MENU 1
//   BEGIN
//     POPUP "&File"
//     BEGIN
//       MENUITEM "E&xit" 24310
//       SEPARATOR
//       MENUITEM "&English" 1311 CHECKED
//     END
//   END
//
// CONTROL lines: CONTROL <kind> <id> "<text>" x, y, w, h [flags]. Kinds: LTEXT CTEXT RTEXT
// GROUPBOX PUSHBUTTON DEFPUSHBUTTON RADIOBUTTON AUTORADIOBUTTON CHECKBOX AUTOCHECKBOX
// EDITTEXT LISTBOX COMBOBOX SCROLLBAR ICON FRAME CUSTOM; flags as in dialog_template.h.
// The id -1 means "no id". The parser is strict: an unknown word, a flag that does not fit
// the kind, a duplicate resource or control id, a missing file or a missing END is an error
// that names the file and line.

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QString>
#include <optional>

#include "platform/ui/dialog_template.h"
#include "platform/ui/res_id.h"

namespace platform::ui {

struct ResourceError {
  QString file;
  int line = 0;
  QString message;
  // "file:line: message"
  QString ToString() const;
};

class ResourceModule {
 public:
  ResourceModule() = default;

  // Reads a script (a Qt resource path ":/..." or a host path) and what it includes.
  // On failure returns nullopt and fills *error when given.
  [[nodiscard]] static std::optional<ResourceModule> Load(const QString& script_path,
                                                          ResourceError* error = nullptr);
  // Parses script text; files are looked up relative to BASE_DIR. FILE_NAME is for messages.
  [[nodiscard]] static std::optional<ResourceModule> Parse(
      const QString& text, const QString& base_dir, ResourceError* error = nullptr,
      const QString& file_name = QStringLiteral("<text>"));

  const DialogTemplate* FindDialog(const ResId& name) const;
  const MenuTemplate* FindMenu(const ResId& name) const;

  // Null icon / null image / nullopt when the resource is not there or its file is unreadable.
  QIcon LoadIcon(const ResId& name) const;
  QImage LoadBitmap(const ResId& name) const;
  [[nodiscard]] std::optional<QByteArray> LoadData(const ResId& type, const ResId& name) const;

  // The file behind an icon, bitmap or data resource; empty when there is none.
  QString IconFile(const ResId& name) const { return icons_.value(name); }
  QString BitmapFile(const ResId& name) const { return bitmaps_.value(name); }
  QString DataFile(const ResId& type, const ResId& name) const;

  int DialogCount() const { return static_cast<int>(dialogs_.size()); }
  int MenuCount() const { return static_cast<int>(menus_.size()); }

 private:
  friend class ResourceScriptParser;
  QHash<ResId, DialogTemplate> dialogs_;
  QHash<ResId, MenuTemplate> menus_;
  QHash<ResId, QString> icons_;
  QHash<ResId, QString> bitmaps_;
  QHash<ResId, QHash<ResId, QString>> data_;  // type -> name -> file
};

// The resources of the running program, used by dialogs and frames that are given none.
// Empty until set.
void SetAppResources(ResourceModule module);
const ResourceModule& AppResources();

// Finds and loads the program's script NAME.rcs: first <folder of the program>/resources/,
// so a user may override it, then the Qt resource ":/NAME/NAME.rcs"; sets it as the
// program's resources. False (with *error) when neither loads.
[[nodiscard]] bool LoadAppResources(const QString& name, ResourceError* error = nullptr);

}  // namespace platform::ui
