#pragma once
// Single-line edit of the dialogs. Its text limit is the old edit control's: it bounds what
// the user types, pastes or drops, never the text the program sets (QLineEdit's maximum
// length would cut that too, and the cut text would be read back as if it had been there).
// As there, what the user inserts is cut to the room the limit leaves beside the text that
// stays (a paste of ten characters into an empty edit limited to three inserts three); a text
// the program set longer than the limit stays whole, and the user may shorten it but insert
// nothing into it until it is shorter than the limit.

#include <QLineEdit>
#include <QString>

namespace platform::ui {

class TEdit : public QLineEdit {
  Q_OBJECT
 public:
  TEdit(const QString& text, QWidget* parent);

  // At most MAX characters from the user; MAX <= 0 lifts the limit (QLineEdit's own 32767
  // characters remain).
  void SetTextLimit(int max);
  int TextLimit() const { return limit_; }
  // Only the digits 0 to 9 may be entered (the NUMBER style).
  void SetDigitsOnly(bool on);
  bool DigitsOnly() const { return digits_only_; }

  // What the validator asks of a change that would leave INPUT with the cursor at POS:
  // false refuses it; INPUT and POS may be cut to the limit.
  bool Fit(QString& input, int& pos) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;  // the middle button pastes

 private:
  // Marks the user's input for its duration; the text before it is the measure of growth.
  class TUserInput {
   public:
    explicit TUserInput(TEdit& edit);
    ~TUserInput();
    TUserInput(const TUserInput&) = delete;
    TUserInput& operator=(const TUserInput&) = delete;

   private:
    TEdit& edit_;
  };

  int limit_ = 0;
  bool digits_only_ = false;
  int user_depth_ = 0;
  QString before_user_;
};

}  // namespace platform::ui
