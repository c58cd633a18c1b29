/*
 * Answers WinHelp calls with one viewer window for the whole process and a keyword search dialog
 * that belongs to it. OpenHelp() finds the file, loads it if the viewer does not already hold it,
 * attaches the viewer to a running modal dialog, shows it and then carries out the command. The
 * viewer owns the parsed file, and the search dialog keeps an index of positions in that file's
 * topics, so Load() has to refresh the dialog. Moves to a topic go through ShowTopic(), which
 * records history, while Back() calls Display() directly.
 */
#include "platform/ui/help_viewer.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <system_error>

#include "platform/codepage/codepage.h"
#include "platform/ui/beep.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program_title.h"
#include "platform/ui/recorder.h"

namespace platform::ui {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path>& SearchPath() {
  static std::vector<fs::path> dirs;
  return dirs;
}

// The QPointer turns null by itself when the viewer is deleted, on HELP_QUIT or at the program's
// end, so the next call builds a new one.
QPointer<HelpViewer>& TheViewer() {
  static QPointer<HelpViewer> viewer;
  return viewer;
}

// The language is asked for at each call, which is why the windows have Retranslate() rather than
// fixed texts.
QString Tr(const char* en, const char* de) {
  return QString::fromUtf8(UiIsGerman() ? de : en);
}

void Complain(QWidget* owner, const QString& text) {
  MessageBeep(MB_ICONEXCLAMATION);
  MessageBox(owner, Utf8ToCp1252(text.toStdString()), MB_OK | MB_ICONEXCLAMATION);
}

// While a modal dialog runs, every window but its own is blocked. So the viewer becomes a
// window of that dialog while it is open, and a window of its own again when it closes.
class ModalRelease : public QObject {
 public:
  // Owned by the viewer, so it goes when the viewer does and Qt then drops its event filter.
  ModalRelease(HelpViewer* viewer, QWidget* modal) : QObject(viewer), viewer_(viewer) {
    modal->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Hiding is the moment to let go: a dialog destroyed later would delete the viewer along with
    // its other children. The parent is compared so that a viewer which has moved elsewhere is not
    // pulled away.
    if (event->type() == QEvent::Hide && watched == viewer_->parentWidget()) {
      watched->removeEventFilter(this);
      // setParent() hides the window and may move it, so place and visibility are read before it
      // and restored after.
      const QRect geometry = viewer_->geometry();
      const bool visible = viewer_->isVisible();
      viewer_->setParent(nullptr, Qt::Window);
      viewer_->setGeometry(geometry);
      if (visible) viewer_->show();
      // Not a plain delete, since this object's own event filter is still running.
      deleteLater();
    }
    return false;
  }

 private:
  HelpViewer* viewer_;
};

void AttachToModal(HelpViewer* viewer) {
  QWidget* modal = QApplication::activeModalWidget();
  // Nothing to do without a modal dialog or when already attached to it. A dialog that is the
  // viewer or lies below it must not become its parent, as that would close a circle of parents.
  if (!modal || modal == viewer || viewer->isAncestorOf(modal) || viewer->parentWidget() == modal)
    return;
  const QRect geometry = viewer->geometry();
  // A viewer never yet shown or hidden has no place worth keeping; the window system chooses one.
  const bool placed = viewer->testAttribute(Qt::WA_WState_ExplicitShowHide);
  viewer->setParent(modal, Qt::Window);
  if (placed) viewer->setGeometry(geometry);
  new ModalRelease(viewer, modal);
}

bool SameName(const fs::path& a, const std::string& b) {
  return QString::fromStdString(a.string())
             .compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

void SetHelpSearchPath(std::vector<fs::path> dirs) {
  SearchPath() = std::move(dirs);
}

std::optional<fs::path> FindHelpFile(std::string_view help_file) {
  std::error_code ec;
  const std::string name(help_file);
  if (name.empty()) return std::nullopt;
  // A name with a slash is taken as a path and is not looked for in the search directories.
  if (name.find('/') != std::string::npos) {
    if (fs::is_regular_file(name, ec)) return fs::path(name);
    return std::nullopt;
  }
  for (const fs::path& dir : SearchPath()) {
    // Within a directory the exact spelling wins, but the directories go in order: another
    // spelling in the first comes before the exact one in the second. With the error code a
    // directory that cannot be read is passed over instead of throwing.
    if (fs::is_regular_file(dir / name, ec)) return dir / name;
    // Names come from a world without letter case: FMKEEP.HLP finds fmkeep.hlp.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      if (SameName(it->path().filename(), name) && it->is_regular_file(ec)) return it->path();
  }
  return std::nullopt;
}

bool OpenHelp(QWidget* owner, std::string_view help_file, unsigned command, std::uint32_t data,
              const QString& key) {
  // A reference to the shared pointer, so that assigning the new viewer below stores it for later
  // calls.
  QPointer<HelpViewer>& viewer = TheViewer();
  // Quitting needs no file and succeeds even when no viewer is open.
  if (command == HELP_QUIT) {
    delete viewer.data();
    return true;
  }
  // Other commands are refused before the file is looked for, without a message.
  if (command != HELP_CONTEXT && command != HELP_CONTENTS && command != HELP_KEY &&
      command != HELP_PARTIALKEY)
    return false;

  const QString shown = QString::fromStdString(std::string(help_file));
  std::optional<fs::path> path = FindHelpFile(help_file);
  if (!path) {
    Complain(owner,
             Tr("Cannot open the help file %1.", "Die Hilfedatei %1 kann nicht geöffnet werden.")
                 .arg(shown));
    return false;
  }
  std::error_code ec;
  const fs::file_time_type stamp = fs::last_write_time(*path, ec);
  // The part of the file in the language of the program's texts, when it has one.
  const QString language = UiIsGerman() ? QStringLiteral("de") : QString();
  // The time stamp makes an edited file load again at the next call. When nothing has changed the
  // load is skipped and the history survives.
  if (!viewer || viewer->path_ != *path || viewer->stamp_ != stamp ||
      viewer->language_ != language) {
    // Parsed before the viewer is touched, so a file that is refused leaves the present one on
    // show.
    std::optional<HelpFile> file = LoadHelpFile(*path, nullptr, language);
    if (!file) {
      Complain(owner,
               Tr("%1 is not a valid help file.", "%1 ist keine gültige Hilfedatei.").arg(shown));
      return false;
    }
    if (!viewer) viewer = new HelpViewer();
    viewer->Load(*path, std::move(*file));
    viewer->stamp_ = stamp;
    viewer->language_ = language;
  }
  // Attaching comes before show() because a new parent hides the window, and because a running
  // modal dialog would block a viewer outside it.
  AttachToModal(viewer);
  viewer->Retranslate();
  viewer->show();
  viewer->raise();
  viewer->activateWindow();

  switch (command) {
    case HELP_CONTENTS:
      viewer->ShowContents();
      return true;
    case HELP_CONTEXT:
      if (const HelpTopic* topic = viewer->File().ByContext(data))
        return viewer->ShowTopic(topic->id);
      // An unknown number still opens the contents, so the viewer is not left empty, but the
      // caller gets false.
      viewer->ShowContents();
      Complain(owner, Tr("The help file has no topic with the context number %1.",
                         "Die Hilfedatei enthält kein Thema mit der Kontextnummer %1.")
                          .arg(data));
      return false;
    case HELP_KEY:
      // Jumps directly only if the whole keyword matches and leads to exactly one topic. With two
      // topics, or no match, the user chooses in the search dialog.
      for (const HelpKeyword& k : viewer->File().KeywordIndex()) {
        if (k.text.compare(key.trimmed(), Qt::CaseInsensitive) == 0 && k.topics.size() == 1)
          return viewer->ShowTopic(viewer->File().topics[std::size_t(k.topics[0])].id);
      }
      viewer->OpenSearch(key);
      return true;
    default:
      // Only HELP_PARTIALKEY gets here, as the other commands were handled or refused above.
      viewer->OpenSearch(key);
      return true;
  }
}

bool WinHelp(QWidget* owner, std::string_view help_file, unsigned command, std::uint32_t data) {
  // Recorded before the help is opened, so calls that fail are recorded too.
  if (Recorder* rec = Recorder::Current()) rec->RecordHelp(help_file, command, data, {});
  return OpenHelp(owner, help_file, command, data, QString());
}

bool WinHelp(QWidget* owner, std::string_view help_file, unsigned command, std::string_view key) {
  if (Recorder* rec = Recorder::Current()) rec->RecordHelp(help_file, command, 0, key);
  // The key arrives in code page 1252, while the keywords it is compared with are Unicode.
  return OpenHelp(owner, help_file, command, 0, QString::fromStdString(Cp1252ToUtf8(key)));
}

// ---- HelpViewer

HelpViewer* HelpViewer::Instance() {
  return TheViewer().data();
}

HelpViewer::HelpViewer() : QWidget(nullptr, Qt::Window) {
  // Help never keeps the program alive after its last own window.
  setAttribute(Qt::WA_QuitOnClose, false);
  browser_ = new QTextBrowser(this);
  // The browser must not try to load "topic:" links itself; they come to the anchorClicked handler
  // below.
  browser_->setOpenLinks(false);
  contents_button_ = new QPushButton(this);
  index_button_ = new QPushButton(this);
  back_button_ = new QPushButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents_button_);
  buttons->addWidget(index_button_);
  buttons->addWidget(back_button_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);
  resize(560, 620);

  connect(contents_button_, &QPushButton::clicked, this, [this] { ShowContents(); });
  connect(index_button_, &QPushButton::clicked, this, [this] { OpenSearch(QString()); });
  connect(back_button_, &QPushButton::clicked, this, [this] { Back(); });
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    // For "topic:setup" the path is "setup", the topic's id. Links with another scheme do nothing.
    if (url.scheme() == QLatin1String("topic")) ShowTopic(url.path());
  });
  // The window may have no parent to delete it, and widgets must be gone before the QApplication
  // is.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { delete this; });
  Retranslate();
}

void HelpViewer::Load(const fs::path& path, HelpFile file) {
  file_ = std::move(file);
  path_ = path;
  // Ids of the old file mean nothing in the new one. With current_ empty, the first topic shown
  // puts nothing into the history.
  current_.clear();
  history_.clear();
  setWindowTitle(file_.title.isEmpty() ? QString::fromStdString(path.filename().string())
                                       : file_.title);
  // Has to follow the change of file_, from which the dialog rebuilds its index.
  if (search_) search_->Reload();
  back_button_->setEnabled(false);
}

void HelpViewer::Retranslate() {
  contents_button_->setText(Tr("&Contents", "&Inhalt"));
  index_button_->setText(Tr("&Index", "&Index"));
  back_button_->setText(Tr("&Back", "&Zurück"));
  if (search_) search_->Retranslate();
}

void HelpViewer::Display(const QString& id) {
  const HelpTopic* topic = file_.Find(id);
  if (!topic) return;
  // The topic's own spelling is stored, so that ShowTopic() can compare ids exactly.
  current_ = topic->id;
  browser_->setHtml(file_.TopicHtml(*topic));
  back_button_->setEnabled(!history_.empty());
}

bool HelpViewer::ShowTopic(const QString& id) {
  const HelpTopic* topic = file_.Find(id);
  if (!topic) return false;
  // Showing the current topic again adds nothing: after A, B, B the history holds only A, and
  // Back() leads there.
  if (!current_.isEmpty() && current_ != topic->id) history_.push_back(current_);
  Display(topic->id);
  return true;
}

void HelpViewer::ShowContents() {
  // Before the first Load() there is no topic, and Contents() would index an empty vector.
  if (!file_.topics.empty()) ShowTopic(file_.Contents().id);
}

void HelpViewer::OpenSearch(const QString& key) {
  // Built at first use and then kept; closing it only hides it.
  if (!search_) search_ = new HelpSearchDialog(this);
  search_->Retranslate();
  search_->SetKey(key);
  search_->show();
  search_->raise();
  search_->activateWindow();
}

bool HelpViewer::Back() {
  if (history_.empty()) return false;
  QString id = history_.back();
  history_.pop_back();
  // Display() rather than ShowTopic(), which would put the topic being left into the history and
  // make Back() swing between two topics.
  Display(id);
  return true;
}

// ---- HelpSearchDialog

HelpSearchDialog::HelpSearchDialog(HelpViewer* viewer) : QDialog(viewer), viewer_(viewer) {
  label_ = new QLabel(this);
  key_ = new QLineEdit(this);
  // Lets the underlined letter of the label move the focus to the edit.
  label_->setBuddy(key_);
  keywords_ = new QListWidget(this);
  topics_ = new QListWidget(this);
  go_ = new QPushButton(this);
  close_ = new QPushButton(this);
  go_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(go_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(key_);
  layout->addWidget(keywords_, 3);
  layout->addWidget(topics_, 1);
  layout->addLayout(buttons);
  resize(380, 440);

  connect(key_, &QLineEdit::textChanged, this, [this] { Filter(); });
  connect(keywords_, &QListWidget::currentRowChanged, this, [this] { ListTopics(); });
  connect(keywords_, &QListWidget::itemActivated, this, [this] { GoTo(); });
  connect(topics_, &QListWidget::itemActivated, this, [this] { GoTo(); });
  connect(go_, &QPushButton::clicked, this, [this] { GoTo(); });
  connect(close_, &QPushButton::clicked, this, &QDialog::hide);
  Retranslate();
  // Comes last because it fills the lists, which must exist by then.
  Reload();
}

void HelpSearchDialog::Retranslate() {
  setWindowTitle(Tr("Search", "Suchen"));
  label_->setText(Tr("Type a &word, or select one from the list:",
                     "Geben Sie ein &Wort ein, oder wählen Sie eines aus der Liste:"));
  go_->setText(Tr("&Go To", "&Gehe zu"));
  close_->setText(Tr("Close", "Schließen"));
}

void HelpSearchDialog::Reload() {
  // The entries hold positions in the viewer's topics, so the index is valid only for the file it
  // was built from.
  index_ = viewer_->File().KeywordIndex();
  Filter();
}

void HelpSearchDialog::SetKey(const QString& key) {
  key_->setText(key);
  Filter();  // also when the text did not change but the index did
  key_->setFocus();
}

QString HelpSearchDialog::Key() const {
  return key_->text();
}

void HelpSearchDialog::Filter() {
  // An empty key is a prefix of every keyword and lists them all.
  const QString prefix = key_->text().trimmed().toCaseFolded();
  keywords_->clear();
  for (std::size_t i = 0; i < index_.size(); ++i) {
    if (!index_[i].text.toCaseFolded().startsWith(prefix)) continue;
    auto* item = new QListWidgetItem(index_[i].text, keywords_);
    // Rows and index_ part ways once the list is filtered: with "open", "print" and "print setup"
    // the key "pr" puts "print" in row 0, and its item carries 1.
    item->setData(Qt::UserRole, int(i));
  }
  keywords_->setCurrentRow(keywords_->count() ? 0 : -1);
  // Called directly as well, because the row signal comes only on a change; without a match the
  // topics must still be emptied.
  ListTopics();
}

void HelpSearchDialog::ListTopics() {
  topics_->clear();
  QListWidgetItem* current = keywords_->currentItem();
  // No keyword is selected when nothing matches; the topic list then stays empty.
  if (!current) return;
  const HelpKeyword& k = index_[std::size_t(current->data(Qt::UserRole).toInt())];
  for (int t : k.topics) {
    auto* item = new QListWidgetItem(viewer_->File().topics[std::size_t(t)].title, topics_);
    // The item carries the id, since two topics may have the same title.
    item->setData(Qt::UserRole, viewer_->File().topics[std::size_t(t)].id);
  }
  topics_->setCurrentRow(topics_->count() ? 0 : -1);
}

QStringList HelpSearchDialog::VisibleKeywords() const {
  QStringList out;
  for (int i = 0; i < keywords_->count(); ++i) out << keywords_->item(i)->text();
  return out;
}

QString HelpSearchDialog::SelectedKeyword() const {
  QListWidgetItem* item = keywords_->currentItem();
  return item ? item->text() : QString();
}

QStringList HelpSearchDialog::ListedTopics() const {
  QStringList out;
  for (int i = 0; i < topics_->count(); ++i) out << topics_->item(i)->text();
  return out;
}

bool HelpSearchDialog::GoTo() {
  QListWidgetItem* item = topics_->currentItem();
  // With no topic selected the first one listed is meant.
  if (!item && topics_->count()) item = topics_->item(0);
  if (!item) return false;
  // The dialog stays open when the topic cannot be shown.
  if (!viewer_->ShowTopic(item->data(Qt::UserRole).toString())) return false;
  hide();
  return true;
}

}  // namespace platform::ui
