#pragma once
// List box control: rows of text with item data, sorted or in insertion order, single,
// extended or multiple selection, and optionally owner-drawn rows of fixed height.
//
// Notifications to the dialog: SelChange when the user changes the selection (not when the
// program does), DblClick on a double click. A key hook may turn keys into notifications (a
// list whose space bar toggles a row sends DblClick from it).

#include <QListWidget>
#include <QPalette>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/controls.h"

class QKeyEvent;
class QPainter;

namespace platform::ui {

class TListBox;

// What an owner-draw callback gets for one row.
struct TDrawItemInfo {
  QPainter* Painter = nullptr;
  QRect Rect;             // the row, in the list's viewport coordinates
  int Index = -1;         // the row
  TItemData Data = 0;     // the row's item data
  QString Text;           // the row's text
  bool Selected = false;  // the row is selected (the cursor row of a single-selection list)
  bool Focused = false;   // the row has the keyboard focus (draw the focus rectangle)
  QPalette Palette;       // colours: Base (window), Highlight, HighlightedText, Text
  const TListBox* List = nullptr;
};

class TListBox : public QListWidget {
  Q_OBJECT
 public:
  // FLAGS: the template's (SORT, OWNERDRAWFIXED, EXTENDEDSEL, MULTIPLESEL, VSCROLL,
  // NOINTEGRALHEIGHT).
  TListBox(QWidget* parent, std::uint32_t flags);

  // Places the list in R (pixels of the parent). Without NOINTEGRALHEIGHT the list is made
  // lower, from the bottom, until its inside holds whole rows, so that no row is cut off; a
  // list whose inside is no higher than one row keeps its height. The list keeps R and fits
  // itself into it again when the row height changes (SetItemHeight, a new font).
  void PlaceIn(const QRect& r);
  bool HasIntegralHeight() const { return integral_; }
  // The height of one row in pixels: the item height of an owner-drawn list, else what the
  // style gives a line of text in the list's font.
  int RowHeight() const;

  // Adds a row at its sorted place (SORT) or at the end; returns its index.
  int AddString(const QString& text, TItemData data = 0);
  // INDEX -1 appends. Returns the index used.
  int InsertString(int index, const QString& text, TItemData data = 0);
  bool DeleteString(int index);
  void ClearList();
  int GetCount() const { return count(); }
  QString GetString(int index) const;
  TItemData GetItemData(int index) const;
  bool SetItemData(int index, TItemData data);
  // The first row after START_AFTER (-1: from the first) beginning with PREFIX, ignoring case,
  // wrapping round; -1 when none.
  int FindString(int start_after, const QString& prefix) const;
  // The first row whose item data is DATA, or -1.
  int FindItemData(TItemData data) const;

  // Single selection: the selected (cursor) row or -1; SetSelIndex(-1) removes the cursor.
  int GetSelIndex() const;
  bool SetSelIndex(int index);
  // Multiple selection: INDEX -1 selects or deselects every row.
  bool SetSel(int index, bool select);
  bool GetSel(int index) const;
  int GetSelCount() const;
  std::vector<int> GetSelIndexes() const;
  // The row at the keyboard cursor (caret), or -1.
  int GetCaretIndex() const { return currentRow(); }

  // Owner-drawn rows: every row is drawn by DRAW at ITEM_HEIGHT pixels (default: the font's
  // height). Without a callback the rows are drawn as plain text.
  void SetDrawItem(std::function<void(const TDrawItemInfo&)> draw) { draw_ = std::move(draw); }
  bool IsOwnerDraw() const { return owner_draw_; }
  void SetItemHeight(int pixels);
  int ItemHeight() const { return item_height_; }

  // Called for every key press before the list's own handling; return true to swallow it.
  void SetKeyHook(std::function<bool(QKeyEvent*)> hook) { key_hook_ = std::move(hook); }

  // Repaints every row without erasing first (the owner-draw callback paints whole rows).
  void Redraw();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class OwnerDrawDelegate;
  bool sorted_;
  bool owner_draw_;
  int item_height_;
  bool integral_;
  QRect requested_;  // PlaceIn's rectangle; empty until then
  void FitHeight();
  int quiet_ = 0;  // >0 while the program changes the selection
  std::function<void(const TDrawItemInfo&)> draw_;
  std::function<bool(QKeyEvent*)> key_hook_;
};

}  // namespace platform::ui
