#pragma once
// What every dialog control shares: its id, and the way it reports to its dialog; plus the
// simple control kinds (static text, combo box, edits are plain Qt widgets).
//
// Lists, scroll bars, icon controls and custom controls have headers of their own
// (owner_draw_list.h, spin_scroll.h, icon_control.h, custom_control.h).

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/ui/response_table.h"

namespace platform::ui {

// Per-row data of lists and combo boxes: large enough for an id or a pointer.
using TItemData = quintptr;

// The control id given at creation; kNoId (-1) for widgets without one.
int ControlId(const QObject* control);
void SetControlId(QObject* control, int id);

// Reports a notification / a command with CONTROL's id to the response table of its dialog
// (the nearest ancestor that has one). False when there is none or no handler took it.
bool NotifyParent(QWidget* control, TNotify code);
bool CommandParent(QWidget* control);

// Case-insensitive order of list and combo rows.
int CompareRowText(const QString& a, const QString& b);

// The FindString search of lists and combo boxes over COUNT rows whose texts ROW_TEXT gives:
// the first row after START_AFTER (-1, or any index out of range: from the first) that begins
// with PREFIX, ignoring case, wrapping round to the rows before; -1 when none.
int FindRowWithPrefix(int count, int start_after, const QString& prefix,
                      const std::function<QString(int)>& row_text);

// Static text. Unless NO_PREFIX, "&x" shows x underlined and "&&" shows one "&", as the old
// statics did; Text() returns what was set.
class TStaticText : public QLabel {
  Q_OBJECT
 public:
  TStaticText(QWidget* parent, std::uint32_t flags);
  void SetText(const QString& text);
  const QString& Text() const { return raw_; }

 private:
  QString raw_;
  bool prefix_ = true;
};

// Check boxes and radio buttons answer a click anywhere in their rectangle, as the old
// ones did (Qt's answer only on the box and the label's text).
class TCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  TCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class TRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  TRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {}

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Combo box: a list only (DROPDOWNLIST) or with an edit field (DROPDOWN), rows sorted with
// SORT, each with item data. Notifies SelChange when the user picks a row, Change when the
// user edits the field, DropDown when the list opens.
class TComboBox : public QComboBox {
  Q_OBJECT
 public:
  TComboBox(QWidget* parent, std::uint32_t flags);

  // Adds a row (at its sorted place with SORT, else at the end); returns its index.
  int AddString(const QString& text, TItemData data = 0);
  // INDEX -1 appends.
  int InsertString(int index, const QString& text, TItemData data = 0);
  bool DeleteString(int index);
  void ClearList();
  int GetCount() const { return count(); }
  QString GetString(int index) const;
  TItemData GetItemData(int index) const;
  bool SetItemData(int index, TItemData data);
  // -1 when no row is selected.
  int GetSelIndex() const { return currentIndex(); }
  // INDEX -1 clears the selection (and the edit field). False for a bad index.
  bool SetSelIndex(int index);
  // The first row after START_AFTER (-1: from the first) that begins with PREFIX, ignoring
  // case, wrapping round to the rows before; -1 when none.
  int FindString(int start_after, const QString& prefix) const;
  // The edit field's text (DROPDOWN) or the selected row's text.
  QString GetText() const;
  void SetText(const QString& text);

  void showPopup() override;

 private:
  bool sorted_;
};

}  // namespace platform::ui
