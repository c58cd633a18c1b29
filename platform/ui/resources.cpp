/*
 * Parses resource scripts into tables of dialogs, menus, icons, bitmaps and data files, and serves
 * lookups from them. The parser splits one line at a time into tokens, picks a statement method by
 * the first word, and that method takes tokens in order; dialogs and menus read further lines up
 * to their END. Icon, bitmap and data tables hold only file paths, and the contents are read at
 * each load call. The first error ends the parse with a file and line, and the caller gets no
 * module. One module serves as the application's own and can be replaced as a whole.
 */
#include "platform/ui/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QStringList>

namespace platform::ui {

QString ResourceError::ToString() const {
  return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
}

// The result points into this module's table, so it is good only as long as the module lives and
// is not replaced.
const DialogTemplate* ResourceModule::FindDialog(const ResId& name) const {
  auto it = dialogs_.constFind(name);
  return it == dialogs_.constEnd() ? nullptr : &it.value();
}

const MenuTemplate* ResourceModule::FindMenu(const ResId& name) const {
  auto it = menus_.constFind(name);
  return it == menus_.constEnd() ? nullptr : &it.value();
}

QIcon ResourceModule::LoadIcon(const ResId& name) const {
  const QString file = icons_.value(name);
  if (file.isEmpty()) return {};
  // Read every image of an .ico so that the best size is chosen when drawing.
  QIcon icon;
  QImageReader reader(file);
  // The reader already stands on the first image, so reading comes before jumping. An image that
  // can't be read ends the loop, and the icon keeps those read so far.
  do {
    const QImage image = reader.read();
    if (image.isNull()) break;
    icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  return icon;
}

QImage ResourceModule::LoadBitmap(const ResId& name) const {
  const QString file = bitmaps_.value(name);
  return file.isEmpty() ? QImage() : QImage(file);
}

QString ResourceModule::DataFile(const ResId& type, const ResId& name) const {
  // An unknown type gives an empty inner table and an unknown name an empty string, so one
  // emptiness test in the caller covers both.
  return data_.value(type).value(name);
}

// An unknown resource or a file that can't be opened gives nullopt, while an empty file gives an
// empty array.
std::optional<QByteArray> ResourceModule::LoadData(const ResId& type, const ResId& name) const {
  const QString file = DataFile(type, name);
  if (file.isEmpty()) return std::nullopt;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

// ---- the script parser ----

namespace {

// A number token keeps its source spelling in the text as well, so that error messages can quote
// it.
struct Token {
  enum class Type { kWord, kNumber, kString, kComma };
  Type type;
  QString text;  // words in capitals; strings unescaped
  int number = 0;
};

// IMPLIED flags come with the keyword itself; ALLOWED lists what a script may add to it. Implied
// flags are not checked against ALLOWED: DEFPUSHBUTTON brings kDefault although no flag word in
// the script can set it.
struct KindInfo {
  const char* word;
  ControlKind kind;
  std::uint32_t implied;
  std::uint32_t allowed;
};

// Accepted on every control kind in addition to the kind's own allowed flags.
constexpr std::uint32_t kCommonFlags =
    cf::kGroup | cf::kTabStop | cf::kNoTabStop | cf::kDisabled | cf::kHidden;

// A kind's words differ only in their flags: LTEXT, CTEXT and RTEXT are all static texts, with no
// alignment flag, kCenter and kRight. A new flag must be listed both here and in kFlagWords before
// a script can use it.
const KindInfo kKinds[] = {
    {"LTEXT", ControlKind::kStatic, 0, cf::kNoPrefix},
    {"CTEXT", ControlKind::kStatic, cf::kCenter, cf::kNoPrefix},
    {"RTEXT", ControlKind::kStatic, cf::kRight, cf::kNoPrefix},
    {"GROUPBOX", ControlKind::kGroupBox, cf::kGroup, 0},
    {"PUSHBUTTON", ControlKind::kPushButton, 0, 0},
    {"DEFPUSHBUTTON", ControlKind::kPushButton, cf::kDefault, 0},
    {"RADIOBUTTON", ControlKind::kRadioButton, 0, 0},
    {"AUTORADIOBUTTON", ControlKind::kRadioButton, cf::kAuto, 0},
    {"CHECKBOX", ControlKind::kCheckBox, 0, 0},
    {"AUTOCHECKBOX", ControlKind::kCheckBox, cf::kAuto, 0},
    {"EDITTEXT", ControlKind::kEdit, 0,
     cf::kReadOnly | cf::kNumber | cf::kMultiLine | cf::kAutoHScroll | cf::kVScroll | cf::kBorder |
         cf::kCenter | cf::kRight},
    {"LISTBOX", ControlKind::kListBox, 0,
     cf::kVScroll | cf::kSort | cf::kOwnerDrawFixed | cf::kNotify | cf::kExtendedSel |
         cf::kMultipleSel | cf::kHasStrings | cf::kNoIntegralHeight | cf::kBorder},
    {"COMBOBOX", ControlKind::kComboBox, 0,
     cf::kVScroll | cf::kSort | cf::kDropDownList | cf::kDropDown | cf::kHasStrings},
    {"SCROLLBAR", ControlKind::kScrollBar, 0, cf::kVert},
    {"ICON", ControlKind::kIcon, 0, 0},
    {"FRAME", ControlKind::kFrame, 0, cf::kSunken | cf::kBlack | cf::kGray | cf::kEtched},
    {"CUSTOM", ControlKind::kCustom, 0, cf::kBorder | cf::kNotify},
};

struct FlagWord {
  const char* word;
  std::uint32_t bit;
};

// Entries must be in capitals, because word tokens are converted to capitals and then compared
// exactly.
const FlagWord kFlagWords[] = {
    {"NOPREFIX", cf::kNoPrefix},
    {"GROUP", cf::kGroup},
    {"TABSTOP", cf::kTabStop},
    {"NOTABSTOP", cf::kNoTabStop},
    {"DISABLED", cf::kDisabled},
    {"HIDDEN", cf::kHidden},
    {"READONLY", cf::kReadOnly},
    {"NUMBER", cf::kNumber},
    {"MULTILINE", cf::kMultiLine},
    {"AUTOHSCROLL", cf::kAutoHScroll},
    {"VSCROLL", cf::kVScroll},
    {"SORT", cf::kSort},
    {"OWNERDRAWFIXED", cf::kOwnerDrawFixed},
    {"NOTIFY", cf::kNotify},
    {"EXTENDEDSEL", cf::kExtendedSel},
    {"MULTIPLESEL", cf::kMultipleSel},
    {"DROPDOWNLIST", cf::kDropDownList},
    {"DROPDOWN", cf::kDropDown},
    {"VERT", cf::kVert},
    {"SUNKEN", cf::kSunken},
    {"BLACK", cf::kBlack},
    {"GRAY", cf::kGray},
    {"ETCHED", cf::kEtched},
    {"HASSTRINGS", cf::kHasStrings},
    {"NOINTEGRALHEIGHT", cf::kNoIntegralHeight},
    {"BORDER", cf::kBorder},
    {"CENTER", cf::kCenter},
    {"RIGHT", cf::kRight},
};

// Dialog styles are a separate set of bits, so these words are valid on a STYLE line and not on a
// CONTROL line.
const FlagWord kStyleWords[] = {
    {"CAPTION", ds::kCaption}, {"SYSMENU", ds::kSysMenu},         {"MODALFRAME", ds::kModalFrame},
    {"CHILD", ds::kChild},     {"MINIMIZEBOX", ds::kMinimizeBox},
};

}  // namespace

// Writes straight into the module's tables while it reads, so after an error the module is partly
// filled and has to be thrown away, as Load and Parse do. Included files run through the same
// parser and share its tables, error and failure flag. The flag is not reset, so a parser serves
// one parse.
class ResourceScriptParser {
 public:
  ResourceScriptParser(ResourceModule& module, ResourceError& error)
      : module_(module), error_(error) {}

  bool ParseFile(const QString& path, int depth) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      error_ = {path, 0, QStringLiteral("cannot read the file")};
      return false;
    }
    // Relative names inside this file resolve against its own directory, not that of the script
    // that included it.
    return ParseText(QString::fromUtf8(f.readAll()), QFileInfo(path).absolutePath(), path, depth);
  }

  // Each statement method returns with its last line used up, so the loop goes on with the line
  // after it. Lines without tokens, blank or comment only, are skipped.
  bool ParseText(const QString& text, const QString& base_dir, const QString& file, int depth) {
    State st{file, base_dir, text.split(QLatin1Char('\n')), 0, {}};
    while (NextLine(st)) {
      if (st.tokens.isEmpty()) continue;
      const Token& head = st.tokens.front();
      if (head.type != Token::Type::kWord) return Fail(st, "expected a statement keyword");
      // HEAD and KW refer into st.tokens, which the next NextLine clears. They must not be used
      // after a statement method has read on, as ParseDialog and ParseMenu do.
      const QString& kw = head.text;
      bool ok = false;
      if (kw == "INCLUDE") {
        ok = ParseInclude(st, depth);
      } else if (kw == "ICON" || kw == "BITMAP") {
        ok = ParseFileResource(st, kw == "ICON" ? module_.icons_ : module_.bitmaps_);
      } else if (kw == "DATA") {
        ok = ParseData(st);
      } else if (kw == "DIALOG") {
        ok = ParseDialog(st);
      } else if (kw == "MENU") {
        ok = ParseMenu(st);
      } else {
        return Fail(st, QStringLiteral("unknown statement %1").arg(kw));
      }
      if (!ok) return false;
    }
    // NextLine gives false both at the end of the text and on a bad token; only this flag tells a
    // finished script from a broken one.
    return !lexical_failed_;
  }

 private:
  // The reading position in one file. Every include gets its own, so the outer file continues
  // where it stopped.
  struct State {
    QString file;
    QString base_dir;
    QStringList lines;
    int line = 0;  // 1-based number of the current line
    QList<Token> tokens;
    int pos = 0;  // next token
  };

  // Returns false in every case, so a parse method can record the error and leave in one
  // statement.
  bool Fail(const State& st, const QString& message) {
    error_ = {st.file, st.line, message};
    return false;
  }
  bool Fail(const State& st, const char* message) { return Fail(st, QString::fromUtf8(message)); }

  // Reads the next line into st.tokens. False at the end of the text or on a lexical error
  // (then error_ is set and lexical_failed_ true).
  bool NextLine(State& st) {
    if (st.line >= st.lines.size()) return false;
    // The increment makes st.line the 1-based number of the line just fetched: lines[0] is read
    // and the number becomes 1.
    const QString line = st.lines[st.line++];
    st.tokens.clear();
    st.pos = 0;
    int i = 0;
    const int n = line.size();
    while (i < n) {
      const QChar c = line[i];
      // A carriage return counts as space, so files with CR LF line ends parse the same way.
      if (c.isSpace()) {
        ++i;
      } else if (c == '#' || (c == '/' && i + 1 < n && line[i + 1] == '/')) {
        // Only reached outside quotes, so "#101" in a string keeps its mark, while an unquoted #
        // ends the line.
        break;
      } else if (c == ',') {
        st.tokens.append({Token::Type::kComma, QStringLiteral(","), 0});
        ++i;
      } else if (c == '"') {
        QString s;
        ++i;
        bool closed = false;
        while (i < n) {
          const QChar d = line[i++];
          if (d == '"') {
            closed = true;
            break;
          }
          if (d == '\\') {
            // A backslash as the last character leaves the string open, which is then reported as
            // unterminated.
            if (i >= n) break;
            const QChar e = line[i++];
            if (e == 'n')
              s += '\n';
            else if (e == 'r')
              s += '\r';
            else if (e == 't')
              s += '\t';
            else if (e == '"' || e == '\\')
              s += e;
            else
              return LexFail(st, QStringLiteral("unknown escape \\%1").arg(e));
          } else {
            s += d;
          }
        }
        if (!closed) return LexFail(st, QStringLiteral("unterminated string"));
        st.tokens.append({Token::Type::kString, s, 0});
      } else if (c.isDigit() || (c == '-' && i + 1 < n && line[i + 1].isDigit())) {
        int j = i + 1;
        while (j < n && line[j].isDigit()) ++j;
        bool ok = false;
        const int v = line.mid(i, j - i).toInt(&ok);
        // Digits that don't fit an int end here, such as 2147483648.
        if (!ok) return LexFail(st, QStringLiteral("number out of range"));
        // Without this test "12ab" would pass as the number 12 followed by the word AB.
        if (j < n && (line[j].isLetter() || line[j] == '_'))
          return LexFail(st, QStringLiteral("malformed number"));
        st.tokens.append({Token::Type::kNumber, line.mid(i, j - i), v});
        i = j;
      } else if (c.isLetter() || c == '_') {
        int j = i + 1;
        while (j < n && (line[j].isLetterOrNumber() || line[j] == '_')) ++j;
        // Capitals make keywords and flags independent of case; quoted strings keep theirs.
        st.tokens.append({Token::Type::kWord, line.mid(i, j - i).toUpper(), 0});
        i = j;
      } else {
        return LexFail(st, QStringLiteral("unexpected character '%1'").arg(c));
      }
    }
    return true;
  }

  bool LexFail(State& st, const QString& message) {
    error_ = {st.file, st.line, message};
    lexical_failed_ = true;
    return false;
  }

  // Like NextLine but skips empty lines; false at the end (with an error naming WHAT) or on
  // a lexical error.
  bool NextStatement(State& st, int opened_at, const char* what) {
    while (NextLine(st)) {
      if (!st.tokens.isEmpty()) return true;
    }
    // A lexical error has already set its own message, which must not be overwritten. Otherwise
    // the error names the line where the block was opened, since the end of the file would say
    // little about which block lacks its END.
    if (!lexical_failed_)
      error_ = {st.file, opened_at, QStringLiteral("%1 without END").arg(QString::fromUtf8(what))};
    return false;
  }

  bool AtEnd(const State& st) const { return st.pos >= st.tokens.size(); }

  bool ExpectEnd(State& st) {
    if (!AtEnd(st)) return Fail(st, QStringLiteral("unexpected '%1'").arg(st.tokens[st.pos].text));
    return true;
  }

  // Unlike the other Take methods, a miss here sets no error and leaves the position alone, so
  // callers can try one keyword after another.
  bool TakeWord(State& st, const char* word) {
    if (AtEnd(st) || st.tokens[st.pos].type != Token::Type::kWord ||
        st.tokens[st.pos].text != QLatin1String(word))
      return false;
    ++st.pos;
    return true;
  }

  bool TakeNumber(State& st, int* v, const char* what) {
    if (AtEnd(st) || st.tokens[st.pos].type != Token::Type::kNumber)
      return Fail(st, QStringLiteral("expected %1").arg(QString::fromUtf8(what)));
    *v = st.tokens[st.pos++].number;
    return true;
  }

  bool TakeString(State& st, QString* s, const char* what) {
    if (AtEnd(st) || st.tokens[st.pos].type != Token::Type::kString)
      return Fail(st, QStringLiteral("expected %1 in quotes").arg(QString::fromUtf8(what)));
    *s = st.tokens[st.pos++].text;
    return true;
  }

  bool TakeComma(State& st) {
    if (AtEnd(st) || st.tokens[st.pos].type != Token::Type::kComma) return Fail(st, "expected ','");
    ++st.pos;
    return true;
  }

  // A quoted "#12" also gives the number 12, through ResId. An empty name is refused, because it
  // would make a null id.
  bool TakeId(State& st, ResId* id, const char* what) {
    if (!AtEnd(st) && st.tokens[st.pos].type == Token::Type::kNumber) {
      *id = ResId(st.tokens[st.pos++].number);
      return true;
    }
    if (!AtEnd(st) && st.tokens[st.pos].type == Token::Type::kString &&
        !st.tokens[st.pos].text.isEmpty()) {
      *id = ResId(st.tokens[st.pos++].text);
      return true;
    }
    return Fail(
        st, QStringLiteral("expected %1 (a number or a quoted name)").arg(QString::fromUtf8(what)));
  }

  bool TakeRect(State& st, QRect* r, bool allow_negative_size) {
    int v[4];
    for (int k = 0; k < 4; ++k) {
      if (k > 0 && !TakeComma(st)) return false;
      if (!TakeNumber(st, &v[k], "x, y, width, height")) return false;
    }
    // Only the size is checked; x and y may be negative.
    if (!allow_negative_size && (v[2] < 0 || v[3] < 0)) return Fail(st, "negative size");
    *r = QRect(v[0], v[1], v[2], v[3]);
    return true;
  }

  bool ResolveFile(State& st, QString* path) {
    QString rel;
    if (!TakeString(st, &rel, "a file name")) return false;
    const QString full = QDir::isAbsolutePath(rel) ? rel : st.base_dir + QLatin1Char('/') + rel;
    // Checking at parse time ties a missing file to its script line, where a later load could only
    // come back empty.
    if (!QFileInfo::exists(full)) return Fail(st, QStringLiteral("file not found: %1").arg(rel));
    *path = QDir::cleanPath(full);
    return true;
  }

  bool ParseInclude(State& st, int depth) {
    st.pos = 1;
    QString path;
    if (!ResolveFile(st, &path) || !ExpectEnd(st)) return false;
    // The top script has depth 0 and each include adds 1, so a file at depth 8 can't include
    // another. This also ends a script that includes itself.
    if (depth >= 8) return Fail(st, "includes nested too deeply");
    return ParseFile(path, depth + 1);
  }

  // Serves both ICON and BITMAP. Each has its own table, so an icon and a bitmap may share an id,
  // but a repeat within one table is an error, even across included files.
  bool ParseFileResource(State& st, QHash<ResId, QString>& table) {
    const QString kw = st.tokens.front().text;
    st.pos = 1;
    ResId id;
    QString path;
    if (!TakeId(st, &id, "a resource id") || !ResolveFile(st, &path) || !ExpectEnd(st))
      return false;
    if (table.contains(id))
      return Fail(st, QStringLiteral("duplicate %1 %2").arg(kw, id.ToString()));
    table.insert(id, path);
    return true;
  }

  bool ParseData(State& st) {
    st.pos = 1;
    // The script gives the name first and then the type, while the table is keyed by type and then
    // name. The same name may therefore occur under several types.
    ResId name, type;
    QString path;
    if (!TakeId(st, &name, "a resource name") || !TakeId(st, &type, "a resource type") ||
        !ResolveFile(st, &path) || !ExpectEnd(st))
      return false;
    auto& table = module_.data_[type];
    if (table.contains(name))
      return Fail(
          st, QStringLiteral("duplicate DATA %1 of type %2").arg(name.ToString(), type.ToString()));
    table.insert(name, path);
    return true;
  }

  // Reads the opening line, then header lines up to BEGIN, then CONTROL lines up to END. The
  // template is built in a local and entered in the module only after END, so a dialog that fails
  // halfway is not in the table.
  bool ParseDialog(State& st) {
    // st.line moves on with each statement, so the opening line is kept for the "without END"
    // message.
    const int opened_at = st.line;
    st.pos = 1;
    DialogTemplate dlg;
    if (!TakeId(st, &dlg.name, "a dialog name") || !TakeRect(st, &dlg.rect, false) ||
        !ExpectEnd(st))
      return false;
    if (module_.dialogs_.contains(dlg.name))
      return Fail(st, QStringLiteral("duplicate DIALOG %1").arg(dlg.name.ToString()));
    // Header lines up to BEGIN.
    for (;;) {
      if (!NextStatement(st, opened_at, "DIALOG")) return false;
      st.pos = 0;
      if (TakeWord(st, "BEGIN")) {
        if (!ExpectEnd(st)) return false;
        break;
      }
      if (TakeWord(st, "STYLE")) {
        if (AtEnd(st)) return Fail(st, "STYLE without words");
        while (!AtEnd(st)) {
          std::uint32_t bit = 0;
          if (!TakeFlagWord(st, kStyleWords, &bit, "style")) return false;
          // Bits are added up, so several STYLE lines combine.
          dlg.style |= bit;
        }
      } else if (TakeWord(st, "CAPTION")) {
        if (!TakeString(st, &dlg.caption, "the caption") || !ExpectEnd(st)) return false;
        // A CAPTION line turns the caption style on by itself; the STYLE line need not name it.
        dlg.style |= ds::kCaption;
      } else if (TakeWord(st, "FONT")) {
        if (!TakeNumber(st, &dlg.font_points, "the font size in points") || !TakeComma(st) ||
            !TakeString(st, &dlg.font_face, "the font name") || !ExpectEnd(st))
          return false;
        if (dlg.font_points <= 0 || dlg.font_points > 72) return Fail(st, "font size out of range");
      } else {
        return Fail(st, "expected STYLE, CAPTION, FONT or BEGIN");
      }
    }
    QSet<int> ids;
    for (;;) {
      if (!NextStatement(st, opened_at, "DIALOG")) return false;
      st.pos = 0;
      if (TakeWord(st, "END")) {
        if (!ExpectEnd(st)) return false;
        break;
      }
      if (!TakeWord(st, "CONTROL")) return Fail(st, "expected CONTROL or END");
      ControlTemplate c;
      c.line = st.line;
      if (AtEnd(st) || st.tokens[st.pos].type != Token::Type::kWord)
        return Fail(st, "expected a control kind");
      const QString kind_word = st.tokens[st.pos++].text;
      const KindInfo* kind = nullptr;
      for (const KindInfo& k : kKinds)
        if (kind_word == QLatin1String(k.word)) kind = &k;
      if (!kind) return Fail(st, QStringLiteral("unknown control kind %1").arg(kind_word));
      c.kind = kind->kind;
      // The script's own flags are added to these, so the exclusion tests further down see both.
      c.flags = kind->implied;
      if (!TakeNumber(st, &c.id, "the control id") || !TakeString(st, &c.text, "the text") ||
          !TakeRect(st, &c.rect, false))
        return false;
      if (c.id < kNoId || c.id > 65535) return Fail(st, "control id out of range");
      // kNoId is the one id that several controls of a dialog may share.
      if (c.id != kNoId && ids.contains(c.id))
        return Fail(st, QStringLiteral("duplicate control id %1").arg(c.id));
      ids.insert(c.id);
      while (!AtEnd(st)) {
        std::uint32_t bit = 0;
        if (!TakeFlagWord(st, kFlagWords, &bit, "flag")) return false;
        // TakeFlagWord has already moved past the word, hence pos - 1 in the message. SORT on an
        // EDITTEXT fails here, since it is neither among that kind's allowed flags nor a common
        // one.
        if (!(bit & (kind->allowed | kCommonFlags)))
          return Fail(
              st,
              QStringLiteral("flag %1 does not fit %2").arg(st.tokens[st.pos - 1].text, kind_word));
        c.flags |= bit;
      }
      if ((c.flags & cf::kDropDown) && (c.flags & cf::kDropDownList))
        return Fail(st, "DROPDOWN and DROPDOWNLIST exclude each other");
      // The list box tests EXTENDEDSEL first, so with both flags set MULTIPLESEL would silently
      // have no effect.
      if ((c.flags & cf::kExtendedSel) && (c.flags & cf::kMultipleSel))
        return Fail(st, "EXTENDEDSEL and MULTIPLESEL exclude each other");
      if ((c.flags & cf::kTabStop) && (c.flags & cf::kNoTabStop))
        return Fail(st, "TABSTOP and NOTABSTOP exclude each other");
      if (c.kind == ControlKind::kIcon && c.text.isEmpty())
        return Fail(st, "an ICON control names its icon resource");
      dlg.controls.push_back(std::move(c));
    }
    module_.dialogs_.insert(dlg.name, std::move(dlg));
    return true;
  }

  // The array length is a template parameter, so one function searches both the style and the flag
  // table. The caller must make sure that a token is left, because the current one is read without
  // a check.
  template <size_t N>
  bool TakeFlagWord(State& st, const FlagWord (&table)[N], std::uint32_t* bit, const char* what) {
    if (st.tokens[st.pos].type != Token::Type::kWord)
      return Fail(st, QStringLiteral("unexpected '%1'").arg(st.tokens[st.pos].text));
    const QString& w = st.tokens[st.pos].text;
    for (const FlagWord& f : table) {
      if (w == QLatin1String(f.word)) {
        *bit = f.bit;
        ++st.pos;
        return true;
      }
    }
    return Fail(st, QStringLiteral("unknown %1 %2").arg(QString::fromUtf8(what), w));
  }

  bool ParseMenu(State& st) {
    const int opened_at = st.line;
    st.pos = 1;
    MenuTemplate menu;
    if (!TakeId(st, &menu.name, "a menu id") || !ExpectEnd(st)) return false;
    if (module_.menus_.contains(menu.name))
      return Fail(st, QStringLiteral("duplicate MENU %1").arg(menu.name.ToString()));
    if (!NextStatement(st, opened_at, "MENU")) return false;
    st.pos = 0;
    if (!TakeWord(st, "BEGIN") || !ExpectEnd(st)) return Fail(st, "expected BEGIN");
    // Items are gathered in the local menu, which enters the module only once its END has been
    // found.
    if (!ParseMenuItems(st, opened_at, &menu.items)) return false;
    module_.menus_.insert(menu.name, std::move(menu));
    return true;
  }

  // Items up to the END that closes the current BEGIN.
  bool ParseMenuItems(State& st, int opened_at, std::vector<MenuItemTemplate>* items) {
    // Calls itself for each POPUP. The inner call uses up the pop-up's END, so the next END seen
    // here closes this level.
    for (;;) {
      if (!NextStatement(st, opened_at, "MENU")) return false;
      st.pos = 0;
      if (TakeWord(st, "END")) return ExpectEnd(st);
      MenuItemTemplate item;
      if (TakeWord(st, "SEPARATOR")) {
        item.kind = MenuItemTemplate::Kind::kSeparator;
        if (!ExpectEnd(st)) return false;
      } else if (TakeWord(st, "MENUITEM")) {
        // Item texts are quoted and so are string tokens; MENUITEM "SEPARATOR" is an ordinary item
        // with that text.
        if (TakeWord(st, "SEPARATOR")) {
          item.kind = MenuItemTemplate::Kind::kSeparator;
          if (!ExpectEnd(st)) return false;
        } else {
          if (!TakeString(st, &item.text, "the item text") ||
              !TakeNumber(st, &item.id, "the command id"))
            return false;
          // CHECKED and GRAYED may stand in either order or both be absent.
          while (!AtEnd(st)) {
            if (TakeWord(st, "CHECKED")) {
              item.checked = true;
            } else if (TakeWord(st, "GRAYED")) {
              item.grayed = true;
            } else {
              return Fail(st, QStringLiteral("unexpected '%1'").arg(st.tokens[st.pos].text));
            }
          }
        }
      } else if (TakeWord(st, "POPUP")) {
        item.kind = MenuItemTemplate::Kind::kPopup;
        if (!TakeString(st, &item.text, "the pop-up text")) return false;
        if (TakeWord(st, "GRAYED")) item.grayed = true;
        if (!ExpectEnd(st)) return false;
        // Kept before reading on, so a missing END is reported at the innermost pop-up left open
        // and not at the menu.
        const int popup_line = st.line;
        if (!NextStatement(st, popup_line, "POPUP")) return false;
        st.pos = 0;
        if (!TakeWord(st, "BEGIN") || !ExpectEnd(st)) return Fail(st, "expected BEGIN");
        if (!ParseMenuItems(st, popup_line, &item.items)) return false;
      } else {
        return Fail(st, "expected MENUITEM, POPUP, SEPARATOR or END");
      }
      items->push_back(std::move(item));
    }
  }

  ResourceModule& module_;
  ResourceError& error_;
  bool lexical_failed_ = false;
};

std::optional<ResourceModule> ResourceModule::Load(const QString& script_path,
                                                   ResourceError* error) {
  ResourceModule module;
  ResourceError local;
  ResourceScriptParser parser(module, local);
  if (!parser.ParseFile(script_path, 0)) {
    // The caller's error is written only on failure and may be null; after success it still holds
    // what it held before.
    if (error) *error = local;
    return std::nullopt;
  }
  return module;
}

// Works like Load for a text already in memory. BASE_DIR is where relative file names are looked
// up, and FILE_NAME serves only to label errors.
std::optional<ResourceModule> ResourceModule::Parse(const QString& text, const QString& base_dir,
                                                    ResourceError* error,
                                                    const QString& file_name) {
  ResourceModule module;
  ResourceError local;
  ResourceScriptParser parser(module, local);
  if (!parser.ParseText(text, base_dir, file_name, 0)) {
    if (error) *error = local;
    return std::nullopt;
  }
  return module;
}

// Returns the first match in script order, which matters for kNoId, as several controls may carry
// it.
const ControlTemplate* DialogTemplate::Find(int id) const {
  for (const ControlTemplate& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

namespace {
// Created empty on first use, so lookups made before any resources are set simply find nothing.
ResourceModule& AppModule() {
  static ResourceModule module;
  return module;
}
}  // namespace

// Callers of AppResources see the new module through the reference they hold, but template
// pointers obtained from the old one must not be used any more.
void SetAppResources(ResourceModule module) {
  AppModule() = std::move(module);
}
const ResourceModule& AppResources() {
  return AppModule();
}

// For the name "abc" a file resources/abc.rcs beside the program wins over the built-in
// :/abc/abc.rcs. If the file on disk exists but fails to parse, the built-in one is not tried. On
// failure the resources set earlier stay in place.
bool LoadAppResources(const QString& name, ResourceError* error) {
  const QString on_disk = QCoreApplication::applicationDirPath() + QStringLiteral("/resources/") +
                          name + QStringLiteral(".rcs");
  const QString in_program = QStringLiteral(":/%1/%1.rcs").arg(name);
  const QString path = QFileInfo::exists(on_disk) ? on_disk : in_program;
  std::optional<ResourceModule> module = ResourceModule::Load(path, error);
  if (!module) return false;
  SetAppResources(std::move(*module));
  return true;
}

}  // namespace platform::ui
