/*
 * Turns help text into topics made of blocks, and topics into HTML. ParseHelpFile() picks one
 * language part and feeds its lines to a Parser; Finish() then resolves what needs the complete
 * topic list, namely the contents topic and the links. Inline markup stays raw in the blocks until
 * TopicHtml() renders it, and the same RenderInline() runs once at parse time just to collect
 * unknown link targets. Mistakes in the text become warnings with line numbers, and parsing fails
 * only when the chosen part yields no topic.
 */
#include "platform/ui/help_file.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace platform::ui {

namespace {

// The narrow alphabet leaves out blanks, brackets and the bar, so an id can stand in a
// [[id|label]] link and in a "topic:" URL.
bool ValidId(const QString& id) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.-]+$"));
  return re.match(id).hasMatch();
}

// Inline markup to HTML. Links to unknown topics become plain text and are listed in *unknown.
QString RenderInline(const QString& s, const HelpFile& file, QStringList* unknown) {
  // One pass by index: each branch escapes what it emits and moves i past what it consumed.
  QString out;
  bool bold = false;
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n;) {
    QChar c = s[i];
    // The character after a backslash loses its meaning, so \[[x]] shows as [[x]]. A backslash at
    // the very end has nothing to escape and is shown itself.
    if (c == QLatin1Char('\\') && i + 1 < n) {
      out += QString(s[i + 1]).toHtmlEscaped();
      i += 2;
    } else if (s.mid(i, 2) == QLatin1String("**")) {
      // A pair of stars opens bold only if another pair follows somewhere; in "2 ** 3" the stars
      // are shown as written.
      if (bold) {
        out += QLatin1String("</b>");
        bold = false;
      } else if (s.indexOf(QLatin1String("**"), i + 2) >= 0) {
        out += QLatin1String("<b>");
        bold = true;
      } else {
        out += QLatin1String("**");
      }
      i += 2;
    } else if (s.mid(i, 2) == QLatin1String("[[") && s.indexOf(QLatin1String("]]"), i + 2) >= 0) {
      // The link is [[id]] or [[id|label]]. Without a label the topic's title is shown, or the id
      // itself when there is no such topic.
      qsizetype end = s.indexOf(QLatin1String("]]"), i + 2);
      QString inner = s.mid(i + 2, end - i - 2);
      qsizetype bar = inner.indexOf(QLatin1Char('|'));
      QString id = (bar < 0 ? inner : inner.left(bar)).trimmed();
      QString label = bar < 0 ? QString() : inner.mid(bar + 1).trimmed();
      const HelpTopic* target = file.Find(id);
      if (label.isEmpty()) label = target ? target->title : id;
      if (target) {
        // Both values go into one arg() call, so a "%2" inside the id or label is not taken for a
        // placeholder. The id is the topic's own spelling, not the link's.
        out += QStringLiteral("<a href=\"topic:%1\">%2</a>")
                   .arg(target->id.toHtmlEscaped(), label.toHtmlEscaped());
      } else {
        out += label.toHtmlEscaped();
        if (unknown) unknown->push_back(id);
      }
      i = end + 2;
    } else {
      out += QString(c).toHtmlEscaped();
      ++i;
    }
  }
  // The closing pair that was found ahead may have been consumed inside a link, as in "**a
  // [[x|b**]]", so bold can still be open here.
  if (bold) out += QLatin1String("</b>");
  return out;
}

// Takes the lines of one part in order and keeps its place in three states: topic_ set means
// inside a topic, skipping_ means under a refused @topic, and neither means the header before the
// first topic. Finish() comes after the last line.
class Parser {
 public:
  HelpFile file;

  void Line(int no, const QString& line) {
    // Comment lines are dropped before any state changes, so one in the middle of a paragraph does
    // not split it.
    if (line.startsWith(QLatin1Char('#'))) return;
    // Directives are looked at even while skipping, since only the next @topic or a new part ends
    // the skipping.
    if (line.startsWith(QLatin1Char('@'))) return Directive(no, line);
    if (skipping_) return;
    if (!topic_) {
      if (!line.trimmed().isEmpty()) Warn(no, QStringLiteral("text before the first topic"));
      return;
    }
    // The first line that is not a directive ends the topic's header, even if it is blank; a
    // @title after it draws a warning.
    in_header_ = false;
    Body(no, line);
  }

  void Finish(QString* error) {
    if (file.topics.empty()) {
      if (error) *error = QStringLiteral("no topic");
      return;
    }
    // Checked only now because @contents stands before the first topic and names one that follows.
    // If it names no topic, contents stays 0, the first topic.
    if (!contents_id_.isEmpty()) {
      auto it = std::find_if(file.topics.begin(), file.topics.end(), [&](const HelpTopic& t) {
        return t.id.compare(contents_id_, Qt::CaseInsensitive) == 0;
      });
      if (it == file.topics.end())
        Warn(contents_line_,
             QStringLiteral("contents topic \"%1\" does not exist").arg(contents_id_));
      else
        file.contents = int(it - file.topics.begin());
    }
    // Links may point forward, so they too wait for the full topic list. The HTML is thrown away
    // here; only the unknown ids matter.
    for (const HelpTopic& t : file.topics) {
      for (const HelpBlock& b : t.blocks) {
        QStringList unknown;
        RenderInline(b.text, file, &unknown);
        for (const QString& id : unknown)
          Warn(b.line, QStringLiteral("link to unknown topic \"%1\"").arg(id));
      }
    }
    // The checks above add warnings for earlier lines after those of the line pass. The stable
    // sort puts them in file order and keeps the order within a line.
    std::stable_sort(file.warnings.begin(), file.warnings.end(),
                     [](const HelpWarning& a, const HelpWarning& b) { return a.line < b.line; });
  }

  void Warn(int line, QString message) { file.warnings.push_back({line, std::move(message)}); }

  // A part of another language lies between: what follows is header again, not a body.
  void StartPart() {
    topic_ = nullptr;
    skipping_ = false;
    open_ = Open::kNone;
  }

 private:
  void Directive(int no, const QString& line) {
    qsizetype space = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
    // For "@title My Help" the blank is at 6, so the name is the 5 characters from 1, "title", and
    // the rest trimmed is "My Help". Names ignore case, arguments keep theirs.
    QString name = (space < 0 ? line.mid(1) : line.mid(1, space - 1)).toLower();
    QString arg = space < 0 ? QString() : line.mid(space).trimmed();

    if (name == QLatin1String("topic")) return StartTopic(no, arg);
    // Before the first topic, @title and @contents describe the whole file. Inside a topic @title
    // names that topic, and @contents counts as unknown.
    if (!topic_ && !skipping_) {
      if (name == QLatin1String("title")) {
        file.title = arg;
      } else if (name == QLatin1String("contents")) {
        contents_id_ = arg;
        contents_line_ = no;
      } else if (name == QLatin1String("context") || name == QLatin1String("keywords")) {
        Warn(no, QStringLiteral("@%1 before the first topic").arg(name));
      } else {
        Warn(no, QStringLiteral("unknown directive @%1").arg(name));
      }
      return;
    }
    if (skipping_) return;
    const bool known = name == QLatin1String("title") || name == QLatin1String("context") ||
                       name == QLatin1String("keywords");
    if (!known) return Warn(no, QStringLiteral("unknown directive @%1").arg(name));
    if (!in_header_)
      return Warn(no, QStringLiteral("@%1 inside the body of topic \"%2\"").arg(name, topic_->id));

    if (name == QLatin1String("title")) {
      topic_->title = arg;
    } else if (name == QLatin1String("context")) {
      for (const QString& word :
           arg.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        qulonglong value = word.toULongLong(&ok, 0);  // decimal, or 0x hexadecimal
        // Context numbers are 32 bits wide: 0xFFFFFFFF is accepted, 0x100000000 is warned about
        // and left out, and the other numbers on the line still count.
        if (!ok || value > 0xFFFFFFFFull) {
          Warn(no, QStringLiteral("bad context number \"%1\"").arg(word));
          continue;
        }
        // emplace() leaves an existing entry alone, so the first topic to claim a number keeps it.
        // That gives ByContext() at most one topic per number.
        auto [it, added] = contexts_.emplace(std::uint32_t(value), topic_->id);
        if (!added) {
          Warn(no,
               QStringLiteral("context %1 already belongs to topic \"%2\"").arg(word, it->second));
          continue;
        }
        topic_->contexts.push_back(std::uint32_t(value));
      }
    } else {
      for (const QString& k : arg.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!k.trimmed().isEmpty()) topic_->keywords.push_back(k.trimmed());
    }
  }

  void StartTopic(int no, const QString& id) {
    // The refused state is set first, so each early return below leaves the topic's lines to be
    // dropped without further warnings. Only the end of the method clears it.
    topic_ = nullptr;
    skipping_ = true;
    open_ = Open::kNone;
    if (id.isEmpty()) return Warn(no, QStringLiteral("topic without an id"));
    if (!ValidId(id)) return Warn(no, QStringLiteral("invalid topic id \"%1\"").arg(id));
    // Find() ignores case, so "Setup" after "setup" is a duplicate.
    if (file.Find(id)) return Warn(no, QStringLiteral("topic \"%1\" defined twice").arg(id));
    HelpTopic t;
    t.id = id;
    // Stands in until a @title replaces it, so a topic without one still has a heading.
    t.title = id;
    t.line = no;
    file.topics.push_back(std::move(t));
    // Taken after push_back(), which may move the earlier topics in memory.
    topic_ = &file.topics.back();
    skipping_ = false;
    in_header_ = true;
  }

  void Body(int no, const QString& line) {
    static const QRegularExpression numbered(QStringLiteral("^\\d+\\.\\s+"));
    using K = HelpBlock::Kind;
    // A blank line adds no block; it only stops the next line from continuing the last one.
    if (line.trimmed().isEmpty()) {
      open_ = Open::kNone;
      return;
    }
    if (line.startsWith(QLatin1String("== "))) {
      Add(K::kHeading, line.mid(3).trimmed(), no);
      open_ = Open::kNone;
    } else if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* "))) {
      Add(K::kBullet, line.mid(2).trimmed(), no);
      open_ = Open::kItem;
    } else if (auto m = numbered.match(line); m.hasMatch()) {
      // The written number is not kept; the list numbers its items itself when shown.
      Add(K::kNumbered, line.mid(m.capturedLength()).trimmed(), no);
      open_ = Open::kItem;
    } else if (open_ == Open::kPara ||
               (open_ == Open::kItem && line.startsWith(QLatin1String("  ")))) {
      // Continuation lines are joined with one blank. "- one" then "  two" gives the bullet "one
      // two", while "two" without the indent starts a paragraph. open_ is set only after a block
      // was added, so back() exists.
      topic_->blocks.back().text += QLatin1Char(' ') + line.trimmed();
    } else {
      Add(K::kParagraph, line.trimmed(), no);
      open_ = Open::kPara;
    }
  }

  void Add(HelpBlock::Kind kind, QString text, int no) {
    topic_->blocks.push_back({kind, std::move(text), no});
  }

  enum class Open { kNone, kPara, kItem };
  HelpTopic* topic_ = nullptr;  // topics only grow at the back, and this is the back
  bool skipping_ = false;
  bool in_header_ = false;
  Open open_ = Open::kNone;
  QString contents_id_;
  int contents_line_ = 0;
  std::map<std::uint32_t, QString> contexts_;
};

}  // namespace

// The pointer leads into topics and holds only as long as that vector is not changed or moved
// from.
const HelpTopic* HelpFile::Find(const QString& id) const {
  for (const HelpTopic& t : topics)
    if (t.id.compare(id, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

const HelpTopic* HelpFile::ByContext(std::uint32_t context) const {
  for (const HelpTopic& t : topics)
    if (std::find(t.contexts.begin(), t.contexts.end(), context) != t.contexts.end()) return &t;
  return nullptr;
}

std::vector<HelpKeyword> HelpFile::KeywordIndex() const {
  std::map<QString, HelpKeyword> by_key;  // key: case-folded text
  for (std::size_t i = 0; i < topics.size(); ++i) {
    for (const QString& k : topics[i].keywords) {
      // Folding the case merges "Print" and "print" into one entry, which shows the spelling met
      // first.
      HelpKeyword& entry = by_key[k.toCaseFolded()];
      if (entry.text.isEmpty()) entry.text = k;
      // A topic that lists the same keyword twice still appears once.
      if (std::find(entry.topics.begin(), entry.topics.end(), int(i)) == entry.topics.end())
        entry.topics.push_back(int(i));
    }
  }
  std::vector<HelpKeyword> out;
  for (auto& [key, entry] : by_key) out.push_back(std::move(entry));
  // The map is ordered by character code; this sorts again by the rules of the user's locale.
  std::stable_sort(out.begin(), out.end(), [](const HelpKeyword& a, const HelpKeyword& b) {
    return QString::localeAwareCompare(a.text.toCaseFolded(), b.text.toCaseFolded()) < 0;
  });
  return out;
}

QString HelpFile::TopicHtml(const HelpTopic& topic) const {
  using K = HelpBlock::Kind;
  QString html = QStringLiteral("<h2>%1</h2>\n").arg(topic.title.toHtmlEscaped());
  K list = K::kParagraph;  // the kind of the list that is open, Paragraph for none
  // Items of the same kind share one list, even with blank lines between them in the source. A
  // change of kind, another kind of block or the end of the topic closes it, so bullet, bullet,
  // numbered gives two lists.
  auto close_list = [&] {
    if (list == K::kBullet) html += QLatin1String("</ul>\n");
    if (list == K::kNumbered) html += QLatin1String("</ol>\n");
    list = K::kParagraph;
  };
  for (const HelpBlock& b : topic.blocks) {
    QString text = RenderInline(b.text, *this, nullptr);
    if (b.kind == K::kBullet || b.kind == K::kNumbered) {
      if (list != b.kind) {
        close_list();
        html += b.kind == K::kBullet ? QLatin1String("<ul>\n") : QLatin1String("<ol>\n");
        list = b.kind;
      }
      html += QStringLiteral("<li>%1</li>\n").arg(text);
      continue;
    }
    close_list();
    if (b.kind == K::kHeading)
      html += QStringLiteral("<h3>%1</h3>\n").arg(text);
    else
      html += QStringLiteral("<p>%1</p>\n").arg(text);
  }
  close_list();
  return html;
}

namespace {

// "@language CODE": the code, lower case (empty when the line has none); nullopt for any
// other line.
std::optional<QString> LanguageLine(const QString& line) {
  // The whole line must fit: "@Language DE" gives "de", while "@language de x" does not match and
  // reaches the parser as an unknown directive.
  static const QRegularExpression re(QStringLiteral("^@language(?:\\s+(\\S*))?\\s*$"),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(line);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toLower();
}

}  // namespace

QStringList HelpLanguages(std::string_view utf8) {
  QStringList codes;
  const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (std::optional<QString> code = LanguageLine(line.toString()); code && !code->isEmpty())
      if (!codes.contains(*code)) codes.push_back(*code);
  }
  return codes;
}

std::optional<HelpFile> ParseHelpFile(std::string_view utf8, QString* error,
                                      const QString& language) {
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  // The part of LANGUAGE when the file has one, else the part before the first @language.
  const QString wanted = language.toLower();
  // HelpLanguages() leaves out empty codes, so an empty or absent language selects the empty name,
  // which is what part holds before the first @language.
  const QString chosen = HelpLanguages(utf8).contains(wanted) ? wanted : QString();
  const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  Parser parser;
  QString part;
  int no = 0;
  for (QStringView view : QStringView(text).split(QLatin1Char('\n'))) {
    // Counts the lines of every part, so that warnings give positions in the whole file.
    ++no;
    if (view.endsWith(QLatin1Char('\r'))) view.chop(1);
    const QString line = view.toString();
    if (std::optional<QString> code = LanguageLine(line)) {
      part = *code;
      if (part.isEmpty()) {
        // Its part is nobody's: it is never chosen.
        part = QStringLiteral("?");
        parser.Warn(no, QStringLiteral("@language without a language code"));
      }
      parser.StartPart();
      continue;
    }
    // Parts that repeat the chosen code are all read, and their topics form one file.
    if (part == chosen) parser.Line(no, line);
  }
  parser.file.language = chosen;
  QString why;
  parser.Finish(&why);
  if (parser.file.topics.empty()) {
    if (error) *error = why;
    return std::nullopt;
  }
  // A member is not moved implicitly on return; without std::move the whole file would be copied.
  return std::move(parser.file);
}

std::optional<HelpFile> LoadHelpFile(const std::filesystem::path& file, QString* error,
                                     const QString& language) {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return std::nullopt;
  }
  // The bytes must outlive the parse, which gets only a view of them; the result holds its own
  // strings.
  QByteArray bytes = f.readAll();
  return ParseHelpFile(std::string_view(bytes.constData(), std::size_t(bytes.size())), error,
                       language);
}

}  // namespace platform::ui
