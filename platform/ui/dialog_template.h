#pragma once
// Dialog and menu templates: what a resource script describes, before any widget exists.
// Rectangles are in dialog units (see dialog_units.h).

#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/ui/res_id.h"

namespace platform::ui {

// Control kinds. The script keyword is given after each.
enum class ControlKind {
  kStatic,       // LTEXT, CTEXT, RTEXT (alignment in the flags)
  kGroupBox,     // GROUPBOX
  kPushButton,   // PUSHBUTTON, DEFPUSHBUTTON (Default flag)
  kRadioButton,  // RADIOBUTTON, AUTORADIOBUTTON (Auto flag)
  kCheckBox,     // CHECKBOX, AUTOCHECKBOX (Auto flag)
  kEdit,         // EDITTEXT
  kListBox,      // LISTBOX
  kComboBox,     // COMBOBOX
  kScrollBar,    // SCROLLBAR (horizontal unless VERT)
  kIcon,         // ICON: the text names the icon resource ("1" or "#1" or a name)
  kFrame,        // FRAME: a rectangle, sunken unless BLACK, GRAY or ETCHED
  kCustom,       // CUSTOM: drawn by the program (owner-drawn statics, user controls)
};

// Control flags; each is one script word (the enumerator name in capitals).
namespace cf {
inline constexpr std::uint32_t kCenter = 1u << 0;        // CTEXT sets it
inline constexpr std::uint32_t kRight = 1u << 1;         // RTEXT sets it
inline constexpr std::uint32_t kNoPrefix = 1u << 2;      // NOPREFIX: '&' is shown as itself
inline constexpr std::uint32_t kGroup = 1u << 3;         // GROUP: starts a group (radio buttons)
inline constexpr std::uint32_t kTabStop = 1u << 4;       // TABSTOP
inline constexpr std::uint32_t kNoTabStop = 1u << 5;     // NOTABSTOP
inline constexpr std::uint32_t kDisabled = 1u << 6;      // DISABLED
inline constexpr std::uint32_t kHidden = 1u << 7;        // HIDDEN
inline constexpr std::uint32_t kDefault = 1u << 8;       // DEFPUSHBUTTON sets it
inline constexpr std::uint32_t kAuto = 1u << 9;          // AUTO...BUTTON/BOX set it
inline constexpr std::uint32_t kReadOnly = 1u << 10;     // READONLY (edits)
inline constexpr std::uint32_t kNumber = 1u << 11;       // NUMBER (edits: digits only)
inline constexpr std::uint32_t kMultiLine = 1u << 12;    // MULTILINE (edits)
inline constexpr std::uint32_t kAutoHScroll = 1u << 13;  // AUTOHSCROLL (accepted; Qt edits scroll)
inline constexpr std::uint32_t kVScroll = 1u << 14;      // VSCROLL (lists, multi-line edits)
inline constexpr std::uint32_t kSort = 1u << 15;         // SORT (lists, combos)
inline constexpr std::uint32_t kOwnerDrawFixed = 1u << 16;  // OWNERDRAWFIXED (lists)
inline constexpr std::uint32_t kNotify = 1u << 17;  // NOTIFY (lists; accepted, lists always notify)
inline constexpr std::uint32_t kExtendedSel = 1u << 18;   // EXTENDEDSEL (lists)
inline constexpr std::uint32_t kMultipleSel = 1u << 19;   // MULTIPLESEL (lists)
inline constexpr std::uint32_t kDropDownList = 1u << 20;  // DROPDOWNLIST (combos: list only)
inline constexpr std::uint32_t kDropDown = 1u << 21;      // DROPDOWN (combos: with an edit field)
inline constexpr std::uint32_t kVert = 1u << 22;          // VERT (scroll bars)
inline constexpr std::uint32_t kSunken = 1u << 23;        // SUNKEN (frames; the default)
inline constexpr std::uint32_t kBlack = 1u << 24;         // BLACK (frames)
inline constexpr std::uint32_t kGray = 1u << 25;          // GRAY (frames)
inline constexpr std::uint32_t kEtched = 1u << 26;        // ETCHED (frames)
inline constexpr std::uint32_t kHasStrings = 1u << 27;    // HASSTRINGS (accepted; rows keep text)
inline constexpr std::uint32_t kNoIntegralHeight = 1u
                                                   << 28;  // NOINTEGRALHEIGHT (lists: any height)
inline constexpr std::uint32_t kBorder = 1u << 29;         // BORDER (accepted; edits are bordered)
}  // namespace cf

// Dialog styles; script words after STYLE.
namespace ds {
inline constexpr std::uint32_t kCaption = 1u << 0;      // CAPTION: a caption bar
inline constexpr std::uint32_t kSysMenu = 1u << 1;      // SYSMENU: system menu and close box
inline constexpr std::uint32_t kModalFrame = 1u << 2;   // MODALFRAME: fixed dialog frame
inline constexpr std::uint32_t kChild = 1u << 3;        // CHILD: client of a frame window
inline constexpr std::uint32_t kMinimizeBox = 1u << 4;  // MINIMIZEBOX
}  // namespace ds

inline constexpr int kNoId = -1;  // controls without an id (labels, frames)

struct ControlTemplate {
  ControlKind kind = ControlKind::kStatic;
  int id = kNoId;
  QString text;
  QRect rect;  // dialog units
  std::uint32_t flags = 0;
  int line = 0;  // line of the script, for messages
};

struct DialogTemplate {
  ResId name;
  QRect rect;  // dialog units: position relative to the owner, size of the client area
  std::uint32_t style = 0;
  QString caption;
  int font_points = 0;  // 0: no FONT line, the system font
  QString font_face;
  std::vector<ControlTemplate> controls;

  // The first control with this id, or null.
  const ControlTemplate* Find(int id) const;
};

struct MenuItemTemplate {
  enum class Kind { kItem, kSeparator, kPopup };
  Kind kind = Kind::kItem;
  QString text;
  int id = 0;
  bool checked = false;
  bool grayed = false;
  std::vector<MenuItemTemplate> items;  // popups only
};

struct MenuTemplate {
  ResId name;
  std::vector<MenuItemTemplate> items;  // the bar: popups (and plain items)
};

}  // namespace platform::ui
