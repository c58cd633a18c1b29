/*
 * Builds a list box on a Qt list widget that reports the user's selection changes to the dialog
 * and stays silent about the program's own. Text and item data live in the widget's items, so
 * callers address rows by index, and an index shifts when rows are inserted or deleted above it.
 * Methods that insert, remove or select rows raise a counter, which the selection signal checks
 * before it notifies. In an owner-drawn list a delegate packs the state of a row into a
 * TDrawItemInfo for the callback. The height comes from a remembered rectangle and the current row
 * height.
 */
#include "platform/ui/owner_draw_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/ui/dialog_template.h"

namespace platform::ui {

namespace {
constexpr int kDataRole = Qt::UserRole + 1;

// Keeps SelChange for the user's changes only.
class Quiet {
 public:
  // A counter instead of a flag lets guards nest: an inner guard that ends does not switch
  // notifications back on while an outer one is alive.
  explicit Quiet(int& n) : n_(n) { ++n_; }
  ~Quiet() { --n_; }

 private:
  int& n_;
};
}  // namespace

// Reads the list's callback and item height at each use, so both may be changed after the delegate
// is installed.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  explicit OwnerDrawDelegate(TListBox* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (!list_->draw_) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    TDrawItemInfo info;
    info.Painter = painter;
    info.Rect = option.rect;
    info.Index = index.row();
    info.Data = static_cast<TItemData>(index.data(kDataRole).value<quint64>());
    info.Text = index.data(Qt::DisplayRole).toString();
    info.Selected = option.state & QStyle::State_Selected;
    // The item state alone is not enough here; the list itself must also hold the keyboard focus.
    info.Focused = (option.state & QStyle::State_HasFocus) && list_->hasFocus();
    info.Palette = list_->palette();
    info.List = list_;
    // Whatever pen, brush, font or clipping the callback sets is undone before the next row is
    // painted.
    painter->save();
    list_->draw_(info);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(list_->item_height_);
    return s;
  }

 private:
  TListBox* list_;
};

TListBox::TListBox(QWidget* parent, std::uint32_t flags)
    : QListWidget(parent),
      sorted_(flags & cf::kSort),
      owner_draw_(flags & cf::kOwnerDrawFixed),
      item_height_(fontMetrics().height()),
      integral_(!(flags & cf::kNoIntegralHeight)) {
  setSelectionMode((flags & cf::kExtendedSel)   ? QAbstractItemView::ExtendedSelection
                   : (flags & cf::kMultipleSel) ? QAbstractItemView::MultiSelection
                                                : QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  setTextElideMode(Qt::ElideNone);
  // The list is the delegate's parent and so deletes it; other lists keep Qt's standard delegate
  // and ignore a draw callback.
  if (owner_draw_) setItemDelegate(new OwnerDrawDelegate(this));
  connect(this, &QListWidget::itemSelectionChanged, this, [this] {
    if (quiet_ == 0) NotifyParent(this, TNotify::kSelChange);
  });
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this] { NotifyParent(this, TNotify::kDblClick); });
}

int TListBox::AddString(const QString& text, TItemData data) {
  int index = count();
  if (sorted_) {
    // Binary search for the first row that sorts after TEXT.
    int lo = 0, hi = count();
    // Equal rows keep their order of arrival, because a tie moves LO up. Adding "b" to a, b, b, c
    // tests row 2 (LO becomes 3), then row 3 (HI becomes 3), and inserts at 3. The search relies
    // on the rows being in order already, which an InsertString at a chosen index can upset.
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (CompareRowText(item(mid)->text(), text) <= 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    index = lo;
  }
  return InsertString(index, text, data);
}

int TListBox::InsertString(int index, const QString& text, TItemData data) {
  Quiet q(quiet_);
  // Any index out of range appends, not only -1.
  if (index < 0 || index > count()) index = count();
  auto* row = new QListWidgetItem(text);
  row->setData(kDataRole, QVariant::fromValue<quint64>(data));
  if (owner_draw_) row->setSizeHint(QSize(0, item_height_));
  insertItem(index, row);
  return index;
}

bool TListBox::DeleteString(int index) {
  Quiet q(quiet_);
  if (index < 0 || index >= count()) return false;
  // takeItem only detaches the row and passes ownership to the caller, so the row has to be
  // deleted here.
  delete takeItem(index);
  return true;
}

void TListBox::ClearList() {
  Quiet q(quiet_);
  clear();
}

QString TListBox::GetString(int index) const {
  const QListWidgetItem* row = item(index);
  return row ? row->text() : QString();
}

// A bad index also gives 0, which a caller can't tell from a row whose data is 0.
TItemData TListBox::GetItemData(int index) const {
  const QListWidgetItem* row = item(index);
  return row ? static_cast<TItemData>(row->data(kDataRole).value<quint64>()) : 0;
}

bool TListBox::SetItemData(int index, TItemData data) {
  QListWidgetItem* row = item(index);
  if (!row) return false;
  row->setData(kDataRole, QVariant::fromValue<quint64>(data));
  return true;
}

int TListBox::FindString(int start_after, const QString& prefix) const {
  return FindRowWithPrefix(count(), start_after, prefix, [this](int i) { return item(i)->text(); });
}

int TListBox::FindItemData(TItemData data) const {
  for (int i = 0; i < count(); ++i)
    if (GetItemData(i) == data) return i;
  return -1;
}

int TListBox::GetSelIndex() const {
  // With multiple selection this is the cursor row, which need not be selected itself.
  if (selectionMode() != QAbstractItemView::SingleSelection) return currentRow();
  const QList<QListWidgetItem*> sel = selectedItems();
  return sel.isEmpty() ? -1 : row(sel.front());
}

bool TListBox::SetSelIndex(int index) {
  if (index < -1 || index >= count()) return false;
  Quiet q(quiet_);
  if (index == -1) {
    clearSelection();
    // Clearing the selection leaves the cursor on its row, so the current row is reset separately.
    setCurrentRow(-1);
  } else {
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(index));
  }
  return true;
}

bool TListBox::SetSel(int index, bool select) {
  if (index < -1 || index >= count()) return false;
  Quiet q(quiet_);
  if (index == -1) {
    for (int i = 0; i < count(); ++i) item(i)->setSelected(select);
  } else {
    item(index)->setSelected(select);
  }
  return true;
}

bool TListBox::GetSel(int index) const {
  const QListWidgetItem* row = item(index);
  return row && row->isSelected();
}

int TListBox::GetSelCount() const {
  return static_cast<int>(selectedItems().size());
}

std::vector<int> TListBox::GetSelIndexes() const {
  std::vector<int> rows;
  for (int i = 0; i < count(); ++i)
    if (item(i)->isSelected()) rows.push_back(i);
  return rows;
}

void TListBox::SetItemHeight(int pixels) {
  item_height_ = std::max(1, pixels);
  for (int i = 0; i < count(); ++i) item(i)->setSizeHint(QSize(0, item_height_));
  doItemsLayout();
  FitHeight();
}

int TListBox::RowHeight() const {
  if (owner_draw_) return item_height_;
  // What the item delegate asks for a plain text row.
  QStyleOptionViewItem opt;
  initViewItemOption(&opt);
  opt.features |= QStyleOptionViewItem::HasDisplay;
  opt.text = QStringLiteral("Xg");
  return style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), this).height();
}

void TListBox::PlaceIn(const QRect& r) {
  requested_ = r;
  FitHeight();
}

// Starts from the requested rectangle each time, so repeated fitting does not shrink the list step
// by step. With height 100, frame width 2 and rows of 13, the inside is 96, the remainder 5, and
// the list becomes 95 high for 7 whole rows.
void TListBox::FitHeight() {
  if (requested_.isNull()) return;
  QRect g = requested_;
  if (integral_) {
    // No horizontal scroll bar: the inside is the height less the frame above and below.
    const int inside = g.height() - 2 * frameWidth();
    const int row = RowHeight();
    if (row > 0 && inside > row) g.setHeight(g.height() - inside % row);
  }
  setGeometry(g);
}

void TListBox::changeEvent(QEvent* event) {
  QListWidget::changeEvent(event);
  // Owner-drawn rows have a height of their own that does not follow the font, so only plain lists
  // are fitted again.
  if (event->type() == QEvent::FontChange && !owner_draw_) FitHeight();
}

void TListBox::Redraw() {
  viewport()->update();
}

void TListBox::keyPressEvent(QKeyEvent* event) {
  if (key_hook_ && key_hook_(event)) {
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void TListBox::mousePressEvent(QMouseEvent* event) {
  // A click below the last row keeps the cursor where it is, as the old lists did.
  if (selectionMode() == QAbstractItemView::SingleSelection &&
      !indexAt(event->position().toPoint()).isValid()) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  QListWidget::mousePressEvent(event);
}

}  // namespace platform::ui
