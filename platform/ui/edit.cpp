#include "platform/ui/edit.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QValidator>
#include <algorithm>

namespace platform::ui {

namespace {

// Asks the edit: the rules depend on whether the user is at work.
class EditValidator : public QValidator {
 public:
  explicit EditValidator(TEdit* edit) : QValidator(edit), edit_(edit) {}
  State validate(QString& input, int& pos) const override {
    return edit_->Fit(input, pos) ? Acceptable : Invalid;
  }

 private:
  TEdit* edit_;
};

}  // namespace

TEdit::TEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
  setValidator(new EditValidator(this));
}

void TEdit::SetTextLimit(int max) {
  limit_ = max > 0 ? max : 0;
}

void TEdit::SetDigitsOnly(bool on) {
  digits_only_ = on;
}

bool TEdit::Fit(QString& input, int& pos) const {
  if (digits_only_) {
    for (const QChar c : input)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  if (user_depth_ == 0 || limit_ == 0 || input.size() <= limit_) return true;
  // The user's change, seen as the text BEFORE with a middle part replaced by INSERTED
  // characters: only as many go in as the limit leaves room for beside the rest.
  const QString& before = before_user_;
  qsizetype head = 0;
  while (head < before.size() && head < input.size() && before[head] == input[head]) ++head;
  qsizetype tail = 0;
  while (tail < before.size() - head && tail < input.size() - head &&
         before[before.size() - 1 - tail] == input[input.size() - 1 - tail])
    ++tail;
  const qsizetype inserted = input.size() - head - tail;
  const qsizetype room = std::max<qsizetype>(0, limit_ - (input.size() - inserted));
  if (inserted <= room) return true;
  input.remove(head + room, inserted - room);
  pos = static_cast<int>(head + room);
  return input != before;  // nothing left of the change: refused
}

TEdit::TUserInput::TUserInput(TEdit& edit) : edit_(edit) {
  if (edit_.user_depth_++ == 0) edit_.before_user_ = edit_.text();
}

TEdit::TUserInput::~TUserInput() {
  --edit_.user_depth_;
}

void TEdit::keyPressEvent(QKeyEvent* event) {
  TUserInput user(*this);
  QLineEdit::keyPressEvent(event);
}

void TEdit::inputMethodEvent(QInputMethodEvent* event) {
  TUserInput user(*this);
  QLineEdit::inputMethodEvent(event);
}

void TEdit::dropEvent(QDropEvent* event) {
  TUserInput user(*this);
  QLineEdit::dropEvent(event);
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The menu runs inside: its paste, delete, undo and redo are the user's.
  TUserInput user(*this);
  QLineEdit::contextMenuEvent(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
  TUserInput user(*this);
  QLineEdit::mouseReleaseEvent(event);
}

}  // namespace platform::ui
