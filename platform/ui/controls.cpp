#include "platform/ui/controls.h"

#include <QLineEdit>
#include <QVariant>

#include "platform/ui/dialog_template.h"
#include "platform/ui/edit.h"

namespace platform::ui {

namespace {
constexpr char kIdProperty[] = "platform_ui_control_id";
}

int ControlId(const QObject* control) {
  if (!control) return -1;
  const QVariant v = control->property(kIdProperty);
  return v.isValid() ? v.toInt() : -1;
}

void SetControlId(QObject* control, int id) {
  control->setProperty(kIdProperty, id);
}

bool NotifyParent(QWidget* control, TNotify code) {
  const int id = ControlId(control);
  TResponseTable* table = control ? FindResponseTable(control->parent()) : nullptr;
  return id != -1 && table && table->DispatchNotify(id, code);
}

bool CommandParent(QWidget* control) {
  const int id = ControlId(control);
  TResponseTable* table = control ? FindResponseTable(control->parent()) : nullptr;
  return id != -1 && table && table->DispatchCommand(id);
}

int CompareRowText(const QString& a, const QString& b) {
  return QString::compare(a, b, Qt::CaseInsensitive);
}

int FindRowWithPrefix(int count, int start_after, const QString& prefix,
                      const std::function<QString(int)>& row_text) {
  if (count == 0) return -1;
  if (start_after < -1 || start_after >= count) start_after = -1;
  for (int k = 1; k <= count; ++k) {
    const int i = (start_after + k) % count;
    if (row_text(i).startsWith(prefix, Qt::CaseInsensitive)) return i;
  }
  return -1;
}

// ---- TStaticText ----

TStaticText::TStaticText(QWidget* parent, std::uint32_t flags)
    : QLabel(parent), prefix_(!(flags & cf::kNoPrefix)) {
  setWordWrap(true);
}

void TStaticText::SetText(const QString& text) {
  raw_ = text;
  if (!prefix_ || !text.contains(QLatin1Char('&'))) {
    setTextFormat(Qt::PlainText);
    setText(text);
    return;
  }
  QString html;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
      ++i;
      const QString c = QString(text[i]).toHtmlEscaped();
      html += text[i] == QLatin1Char('&') ? c : QStringLiteral("<u>%1</u>").arg(c);
    } else {
      html += QString(text[i]).toHtmlEscaped();
    }
  }
  setTextFormat(Qt::RichText);
  setText(html);
}

// ---- TComboBox ----

TComboBox::TComboBox(QWidget* parent, std::uint32_t flags)
    : QComboBox(parent), sorted_((flags & cf::kSort) != 0) {
  const bool with_edit = (flags & cf::kDropDown) != 0;
  setEditable(with_edit);
  setInsertPolicy(QComboBox::NoInsert);
  if (with_edit) {
    setLineEdit(new TEdit(QString(), this));  // its text limit is the user's only
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this,
            [this] { NotifyParent(this, TNotify::kChange); });
  }
  connect(this, qOverload<int>(&QComboBox::activated), this,
          [this] { NotifyParent(this, TNotify::kSelChange); });
}

int TComboBox::AddString(const QString& text, TItemData data) {
  int index = count();
  if (sorted_) {
    index = 0;
    while (index < count() && CompareRowText(itemText(index), text) <= 0) ++index;
  }
  return InsertString(index, text, data);
}

int TComboBox::InsertString(int index, const QString& text, TItemData data) {
  if (index < 0 || index > count()) index = count();
  const QString keep = isEditable() ? currentText() : QString();
  insertItem(index, text, QVariant::fromValue<quint64>(data));
  if (isEditable() && currentText() != keep) setEditText(keep);
  return index;
}

bool TComboBox::DeleteString(int index) {
  if (index < 0 || index >= count()) return false;
  removeItem(index);
  return true;
}

void TComboBox::ClearList() {
  clear();
}

QString TComboBox::GetString(int index) const {
  return itemText(index);
}

TItemData TComboBox::GetItemData(int index) const {
  return static_cast<TItemData>(itemData(index).value<quint64>());
}

bool TComboBox::SetItemData(int index, TItemData data) {
  if (index < 0 || index >= count()) return false;
  setItemData(index, QVariant::fromValue<quint64>(data));
  return true;
}

bool TComboBox::SetSelIndex(int index) {
  if (index < -1 || index >= count()) return false;
  setCurrentIndex(index);
  if (index == -1 && isEditable()) setEditText(QString());
  return true;
}

int TComboBox::FindString(int start_after, const QString& prefix) const {
  return FindRowWithPrefix(count(), start_after, prefix, [this](int i) { return itemText(i); });
}

QString TComboBox::GetText() const {
  return currentText();
}

void TComboBox::SetText(const QString& text) {
  if (isEditable()) setEditText(text);
}

void TComboBox::showPopup() {
  NotifyParent(this, TNotify::kDropDown);
  QComboBox::showPopup();
}

}  // namespace platform::ui
