/*
 * Turns program items and groups into the text of freedesktop menu, directory and desktop entry
 * files, and DOS command lines into host commands. A command line is split into program and
 * arguments, partly by looking at which files exist, and the program is then mapped to a host
 * path. The text builders only return strings; writing them to disk is left to the caller. Code
 * page 1252 text becomes UTF-8 on the way, and each value is escaped for the format it goes into.
 * The file name functions tie the files together, since a menu refers to its directory file and
 * entries by those names.
 */
#include "progman/desktop_entry.h"

#include <QString>

#include "platform/codepage/codepage.h"
#include "platform/dosfs/dos_path.h"

namespace progman {

namespace {

constexpr const char* kVendor = "zel-progman-";

// Host paths go into the files as UTF-8 text: anything else (or a control character) has no
// place there.
bool IsCleanUtf8(const std::string& text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Invalid bytes decode to replacement characters and so do not come back the same. A genuine
  // replacement character survives the round trip, which is why the loop tests for it as well.
  if (s.toUtf8().toStdString() != text) return false;
  for (QChar c : s) {
    if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter) return false;
  }
  return true;
}

// Quotes have no meaning here: a quoted "a b" gives two words, each keeping its quote mark.
std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has no guaranteed contents, so it is cleared before the next word.
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// Enough for text between tags; quotes stay as they are, so the result does not suit an attribute
// value.
std::string XmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace

namespace {

struct ProgramSplit {
  std::string program;  // DOS path
  std::vector<std::string> args;
};

// An unmapped drive or a file system error counts as no file, which lets the search in SplitWords
// go on with a shorter run.
bool NamesFile(const std::string& dos) {
  const std::optional<std::filesystem::path> host = platform::ToHostPath(dos);
  std::error_code ec;
  return host && std::filesystem::is_regular_file(*host, ec);
}

// TEXT as program and arguments: the longest run of its words that names an existing file
// (as the text stands between them, blanks and all) is the program; when none does, the whole
// text (WHOLE) or its first word.
ProgramSplit SplitWords(std::string_view text, bool whole) {
  ProgramSplit out;
  std::vector<std::string> words = SplitBlanks(text);
  if (words.empty()) return out;
  const size_t lead = text.find(words[0]);
  text.remove_prefix(lead);
  std::vector<size_t> ends;  // where the first n words end in TEXT
  // Only blanks lie between one word's end and the next word, so each search hits the word meant.
  // For C:\A, two blanks, B.EXE, a blank and x, the ends are 4, 11 and 13.
  for (size_t i = 0, at = 0; i < words.size(); ++i) {
    at = text.find(words[i], at) + words[i].size();
    ends.push_back(at);
  }
  size_t take = 0;
  // Tries the longest run first. For C:\My App\RUN.EXE /x the whole text names no file, but
  // without the last word it does, so /x becomes the argument.
  for (size_t n = words.size(); n > 0 && take == 0; --n) {
    if (NamesFile(std::string(text.substr(0, ends[n - 1])))) take = n;
  }
  // With no file found, quoted text is taken as one path with blanks, while unquoted text is cut
  // at its first blank.
  if (take == 0) take = whole ? words.size() : 1;
  out.program = std::string(text.substr(0, ends[take - 1]));
  out.args.assign(words.begin() + static_cast<std::ptrdiff_t>(take), words.end());
  return out;
}

ProgramSplit SplitProgram(std::string_view command_line) {
  const size_t start = command_line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  command_line.remove_prefix(start);
  if (command_line[0] != '"') return SplitWords(command_line, false);
  // Quoted: a program path that may hold blanks, with its arguments inside the quotes or after.
  const size_t close = command_line.find('"', 1);
  // The text starts at index 1, so its length is close - 1: with the closing quote at 11, ten
  // characters are taken. Without a closing quote, everything after the opening one is used.
  ProgramSplit out = SplitWords(
      command_line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1),
      true);
  if (close != std::string_view::npos) {
    // Arguments after the closing quote follow those already found inside the quotes, which keeps
    // the order of the command line.
    for (std::string& arg : SplitBlanks(command_line.substr(close + 1)))
      out.args.push_back(std::move(arg));
  }
  return out;
}

}  // namespace

// The program need not exist; only the form of its path, the drive mapping and the encoding of the
// host path are checked.
std::optional<HostCommand> ResolveCommandLine(std::string_view command_line, std::string* error) {
  auto fail = [error](const std::string& why) -> std::optional<HostCommand> {
    if (error) *error = why;
    return std::nullopt;
  };
  const ProgramSplit split = SplitProgram(command_line);
  if (split.program.empty()) return fail("empty command line");
  const std::string& dos = split.program;
  char d = dos[0];
  bool letter = (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
  // Four characters are the shortest usable path: letter, colon, slash and one character of a
  // name.
  if (dos.size() < 4 || !letter || dos[1] != ':' || (dos[2] != '\\' && dos[2] != '/'))
    return fail("the program is not an absolute DOS path (X:\\...)");
  std::optional<std::filesystem::path> host = platform::ToHostPath(dos);
  if (!host) return fail("drive " + std::string(1, d) + ": is not mapped");
  if (!IsCleanUtf8(host->string())) return fail("the host path is not clean UTF-8");
  HostCommand out;
  out.program = *host;
  // Arguments are still code page 1252 and need converting, while the program path already
  // consists of host bytes.
  for (const std::string& arg : split.args) out.args.push_back(platform::Cp1252ToUtf8(arg));
  return out;
}

// Puts back the quotes that the command parser removed, but only where blanks make them matter.
// Without them, SplitProgram would cut a program not found on disk at its first blank.
std::string CommandLineOf(std::string_view argument, bool quoted) {
  if (!quoted || argument.find_first_of(" \t") == std::string_view::npos)
    return std::string(argument);
  return "\"" + std::string(argument) + "\"";
}

// C:\WIN\CALC.EXE gives CALC. Because SplitProgram looks for existing files, the title of an
// unquoted path with blanks can depend on what is on disk.
std::string DefaultTitle(std::string_view command_line) {
  std::string name = SplitProgram(command_line).program;
  if (name.empty()) return {};
  size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  size_t dot = name.rfind('.');
  // A dot in first place is part of the name, so .EXE stays whole instead of becoming empty.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string EscapeValue(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    // A plain blank at either end of a value could be lost when the file is read, so it is written
    // as \s. Inner blanks need no escape: two blanks, a and a blank become \s, a blank, a and \s.
    bool edge = i == 0 || i + 1 == utf8.size();
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case ' ':
        out += edge ? "\\s" : " ";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Two layers of escaping apply, and their order matters: first the quoting rules of an Exec line,
// then those of any string value. One backslash in an argument becomes two inside the quotes and
// four in the file.
std::string ExecValue(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    // Even an empty argument leaves its two quotes in the line, so the line is empty only before
    // the first argument.
    if (!line.empty()) line.push_back(' ');
    line.push_back('"');
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') line.push_back('\\');
      // A single percent sign would start a field code in an Exec line; doubled, it stands for
      // itself.
      if (c == '%') line.push_back('%');
      line.push_back(c);
    }
    line.push_back('"');
  }
  return EscapeValue(line);
}

std::string DirectoryFile(const Group& group) {
  return "[Desktop Entry]\n"
         "Type=Directory\n"
         "Version=1.0\n"
         "Name=" +
         EscapeValue(platform::Cp1252ToUtf8(group.name)) + "\n";
}

std::string DesktopFile(const Item& item, const HostCommand& command,
                        const std::filesystem::path& platform_home) {
  // The item's program lives in this platform home (its drives, its DDE peers): pin it, so a
  // start from the menu finds the same world as the installer that made the item.
  std::vector<std::string> argv{"env", "PLATFORM_HOME=" + platform_home.string(),
                                command.program.string()};
  // env reads its assignments first and then the program, so the program's own arguments have to
  // come last.
  argv.insert(argv.end(), command.args.begin(), command.args.end());
  // TryExec names the program rather than env, which would be found even after the program is
  // gone. Path makes the program's own directory its working directory.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         EscapeValue(platform::Cp1252ToUtf8(item.title)) + "\n" + "Exec=" + ExecValue(argv) + "\n" +
         "TryExec=" + EscapeValue(command.program.string()) + "\n" +
         "Path=" + EscapeValue(command.program.parent_path().string()) + "\n" + "Terminal=false\n";
}

// Gives one complete line with its line feed, so that several can be joined and handed to MenuFile
// as they are.
std::string MenuItemLine(const Group& group, const Item& item) {
  return "      <Filename>" + XmlText(DesktopFileName(group, item)) + "</Filename>\n";
}

// The item lines go in unescaped, so they must come from MenuItemLine, which has already escaped
// the names.
std::string MenuFile(const Group& group, std::string_view item_lines) {
  std::string head =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
      "<Menu>\n"
      "  <Name>Applications</Name>\n"
      "  <Menu>\n"
      "    <Name>" +
      XmlText(kVendor + group.id) +
      "</Name>\n"
      "    <Directory>" +
      XmlText(DirectoryFileName(group)) +
      "</Directory>\n"
      "    <Include>\n";
  constexpr std::string_view kTail =
      "    </Include>\n"
      "  </Menu>\n"
      "</Menu>\n";
  std::string out;
  // The final size is known here, so the appends below need no further allocation.
  out.reserve(head.size() + item_lines.size() + kTail.size());
  out += head;
  out += item_lines;
  out += kTail;
  return out;
}

std::string MenuFile(const Group& group) {
  std::string lines;
  for (const Item& item : group.items) lines += MenuItemLine(group, item);
  return MenuFile(group, lines);
}

// The menu text refers to the directory file by this name, so the file has to be saved under
// exactly the same one.
std::string DirectoryFileName(const Group& group) {
  return kVendor + group.id + ".directory";
}
std::string MenuFileName(const Group& group) {
  return kVendor + group.id + ".menu";
}
// '_' never occurs in an id, so group and item ids cannot run into one another.
std::string DesktopFileName(const Group& group, const Item& item) {
  return kVendor + group.id + "_" + item.id + ".desktop";
}

}  // namespace progman
