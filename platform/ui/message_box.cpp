#include "platform/ui/message_box.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <map>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/log/journal_line.h"
#include "platform/ui/headless.h"
#include "platform/ui/program_title.h"
#include "platform/ui/recorder.h"

namespace platform::ui {

namespace {

// 1252 bytes to display text; every old line-break form becomes '\n'.
QString ToDisplay(std::string_view ansi) {
  QString s = QString::fromStdString(Cp1252ToUtf8(ansi));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// Roles decide the platform's button order and which button Escape and the close box press:
// none at all for Abort/Retry/Ignore and none but No for Yes/No, as the old boxes had.
QMessageBox::ButtonRole RoleOf(int id) {
  switch (id) {
    case IDOK:
    case IDRETRY:
      return QMessageBox::AcceptRole;
    case IDCANCEL:
      return QMessageBox::RejectRole;
    case IDABORT:
      return QMessageBox::DestructiveRole;
    case IDIGNORE:
      return QMessageBox::ActionRole;
    case IDYES:
      return QMessageBox::YesRole;
    case IDNO:
      return QMessageBox::NoRole;
    default:
      return QMessageBox::AcceptRole;
  }
}

// The journal files the line by the box's icon: a stop is a failure, an exclamation a warning.
log::Priority PriorityOf(unsigned flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONSTOP:
      return log::Priority::kError;
    case MB_ICONEXCLAMATION:
      return log::Priority::kWarning;
    default:
      return log::Priority::kInfo;
  }
}

// TEXT for a terminal or a log: its line breaks (CR LF or LF) kept, every other control
// character written \xNN, so that a name in a box can send the terminal no command.
std::string Printable(const QString& text) {
  std::string out;
  const std::string bytes = text.toUtf8().toStdString();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const bool line_break =
        c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n');
    if ((c < 0x20 && !line_break && c != '\t') || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int Unattended(const QString& caption, const QString& text, unsigned flags, int answer) {
  QString label = QString::fromStdString(StandardButtonLabel(answer)).remove(QLatin1Char('&'));
  log::WriteLine(PriorityOf(flags), Printable(caption) + ": " + Printable(text) + " [" +
                                        label.toUtf8().toStdString() + "]");
  return answer;
}

}  // namespace

std::vector<int> MessageBoxButtons(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int MessageBoxDefault(unsigned flags) {
  std::vector<int> buttons = MessageBoxButtons(flags);
  std::size_t index = (flags & MB_DEFMASK) >> 8;
  // A default beyond the last button falls back to the first, as the old boxes did.
  return index < buttons.size() ? buttons[index] : buttons.front();
}

std::string StandardButtonLabel(int id) {
  bool de = UiIsGerman();
  switch (id) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return de ? "Abbrechen" : "Cancel";
    case IDABORT:
      return de ? "&Abbrechen" : "&Abort";
    case IDRETRY:
      return de ? "&Wiederholen" : "&Retry";
    case IDIGNORE:
      return de ? "&Ignorieren" : "&Ignore";
    case IDYES:
      return de ? "&Ja" : "&Yes";
    case IDNO:
      return de ? "&Nein" : "&No";
    default:
      return "?";
  }
}

int MessageBox(QWidget* owner, std::string_view text, unsigned flags) {
  return MessageBox(owner, text, ProgramTitle(), flags);
}

int MessageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned flags) {
  const int default_id = MessageBoxDefault(flags);
  if (Recorder* rec = Recorder::Current()) return rec->RecordBox(caption, text, flags, default_id);

  const QString qcaption = ToDisplay(caption);
  const QString qtext = ToDisplay(text);
  // Without an application there is nothing to show a box on; a console tool gets the text.
  if (IsHeadlessFallback() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
    return Unattended(qcaption, qtext, flags, default_id);

  QMessageBox box(IconOf(flags), qcaption, qtext, QMessageBox::NoButton, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  std::map<QAbstractButton*, int> ids;
  for (int id : MessageBoxButtons(flags)) {
    QPushButton* button =
        box.addButton(QString::fromStdString(StandardButtonLabel(id)), RoleOf(id));
    ids[button] = id;
    if (id == default_id) box.setDefaultButton(button);
    if (id == IDCANCEL || (flags & MB_TYPEMASK) == MB_OK) box.setEscapeButton(button);
  }

  // A box over a busy operation takes clicks, so it shows the arrow, not the hourglass.
  const bool busy = QApplication::overrideCursor() != nullptr;
  if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  if (busy) QApplication::restoreOverrideCursor();

  auto it = ids.find(box.clickedButton());
  return it != ids.end() ? it->second : default_id;
}

}  // namespace platform::ui
