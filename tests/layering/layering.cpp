/*
 * Reads a source tree as plain text and reports where its code or its CMake lists break the
 * layering; nothing is compiled and CMake is not run. Include rules and hand-written record
 * formats go through Checker, which lives for one call of Check. The other entry points compare
 * the tree with its CMakeLists.txt files: sources and folders left out, includes without a
 * matching link, and the link chain that leads to Qt Widgets. They share the tree walk, the
 * include reader and the call parser, and keep nothing between calls. Lists of findings come in an
 * order that does not depend on how the file system enumerates folders.
 */
#include "tests/layering/layering.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace layering {
namespace {

namespace fs = std::filesystem;

// Every folder and file below ROOT in the walk's order, VISIT(path, is_folder) for each; hidden
// folders and build trees (those holding a CMakeCache.txt) are passed over with what they hold.
void WalkTree(const fs::path& root, const std::function<void(const fs::path&, bool)>& visit) {
  std::error_code ec;
  // The error code form ends the walk instead of throwing when ROOT cannot be opened, so a missing
  // root gives no visits at all. ROOT itself is neither visited nor tested for being a build tree.
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    const bool folder = it->is_directory();
    if (folder && (p.filename().string().starts_with(".") || fs::exists(p / "CMakeCache.txt"))) {
      // Without this the walk would still go into the folder just passed over; it has to come
      // before the increment that the continue leads to.
      it.disable_recursion_pending();
      continue;
    }
    visit(p, folder);
  }
}

struct Include {
  int line;
  bool angle;        // <...> rather than "..."
  std::string name;  // as written
};

// The include of one line ("#  include <x>", "#include \"y\""), if it is one.
std::optional<Include> ParseInclude(const std::string& text, int line) {
  // Each later step starts where the one before stopped, and each search that runs off the line
  // gives no include. For "#  include <a/b.h>  // x" the name is "a/b.h"; what follows the closing
  // mark is not looked at.
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos || text[i] != '#') return std::nullopt;
  i = text.find_first_not_of(" \t", i + 1);
  constexpr std::string_view kWord = "include";
  if (i == std::string::npos || text.compare(i, kWord.size(), kWord) != 0) return std::nullopt;
  i = text.find_first_not_of(" \t", i + kWord.size());
  // This also turns away longer directives such as include_next, where the character after the
  // word is neither mark, and includes whose name comes from a macro.
  if (i == std::string::npos || (text[i] != '<' && text[i] != '"')) return std::nullopt;
  const bool angle = text[i] == '<';
  const std::size_t end = text.find(angle ? '>' : '"', i + 1);
  if (end == std::string::npos) return std::nullopt;
  return Include{line, angle, text.substr(i + 1, end - i - 1)};
}

std::vector<Include> ReadIncludes(const fs::path& file) {
  std::vector<Include> out;
  std::ifstream in(file);
  std::string text;
  // Counts from 1, as editors do, since the number ends up in the reports. A file that cannot be
  // opened gives an empty list.
  for (int line = 1; std::getline(in, text); ++line)
    if (std::optional<Include> inc = ParseInclude(text, line)) out.push_back(*inc);
  return out;
}

std::string FirstPart(const std::string& path) {
  // With no slash find() gives npos and the whole string comes back: "fmkeep/model/a.h" gives
  // "fmkeep", "a.h" gives "a.h".
  return path.substr(0, path.find('/'));
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  // A string shorter than the prefix compares unequal, so no length check is needed.
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool IsProgram(const std::string& top) {
  return std::find(kPrograms.begin(), kPrograms.end(), top) != kPrograms.end();
}

// LINE without a // comment (one outside a string or character literal).
std::string WithoutComment(const std::string& line) {
  // Starts afresh with each line: whether an earlier line left a string open is not known here.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (quoted && line[i] == '\\') {
      // Steps over the escaped character, so that \" does not end the string.
      ++i;
    } else if (!quoted && line[i] == '\'') {
      // The closing mark is looked for behind the character itself: two places on for 'a', three
      // for an escape, so that '\'' is not taken to end at its middle mark. Jumping over the
      // literal also keeps '"' from opening a string.
      const std::size_t end = line.find('\'', i + (line.compare(i, 2, "'\\") == 0 ? 3 : 2));
      // With no closing mark, as after the separator in 1'000, the scan stops and the line is
      // returned whole.
      if (end == std::string::npos) break;
      i = end;
    } else if (line[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && line.compare(i, 2, "//") == 0) {
      return line.substr(0, i);
    }
  }
  return line;
}

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The identifier at AT (empty when none starts there).
std::string WordAt(const std::string& line, std::size_t at) {
  // AT may equal the line's length, which gives an empty word, but not exceed it, or substr()
  // throws. A run that starts with a digit is taken too, so the caller steps over numbers in one
  // go.
  std::size_t end = at;
  while (end < line.size() && IsWordChar(line[end])) ++end;
  return line.substr(at, end - at);
}

// Skips blanks from AT; then the digits there (none when the first is 0 and NONZERO).
std::size_t SkipBlanks(const std::string& line, std::size_t at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return at;
}
std::string NumberAt(const std::string& line, std::size_t at, bool nonzero) {
  std::size_t end = at;
  while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
  // The empty test comes first, so line[at] is read only when at least one digit stands there.
  if (end == at || (nonzero && line[at] == '0')) return "";
  return line.substr(at, end - at);
}

// A record offset written by hand in LINE: a constant kSomethingAt = N, substr(N, kSomeField)
// or data() + N (N not 0). Empty when none.
std::string RecordOffsetIn(const std::string& line) {
  // Looks at one word at a time and returns the first find, so a line gives at most one offset.
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (at > 0 && IsWordChar(line[at - 1])) continue;
    const std::string word = WordAt(line, at);
    // The shortest name that fits has four characters, as kXAt. "kNameAt = 24;" gives "kNameAt =
    // 24".
    if (word.size() > 3 && word[0] == 'k' && std::isupper(static_cast<unsigned char>(word[1])) &&
        word.ends_with("At")) {
      std::size_t i = SkipBlanks(line, at + word.size());
      // A second = makes it a comparison, which writes no offset.
      if (i < line.size() && line[i] == '=' && (i + 1 == line.size() || line[i + 1] != '=')) {
        // Zero counts here, unlike in the two forms below: a named constant is an offset even at
        // the start of the record.
        const std::string n = NumberAt(line, SkipBlanks(line, i + 1), false);
        if (!n.empty()) return word + " = " + n;
      }
    }
    // The number must be the whole first argument, so a comma has to follow it: "substr(12,
    // kNameField)" is reported, "substr(12 + n, kNameField)" is not. The second argument must
    // begin with a constant ending in Field or Size, which leaves ordinary substr() calls alone.
    if (word == "substr" && at + 6 < line.size() && line[at + 6] == '(') {
      std::size_t i = SkipBlanks(line, at + 7);
      const std::string n = NumberAt(line, i, true);
      i = SkipBlanks(line, i + n.size());
      if (!n.empty() && i < line.size() && line[i] == ',') {
        const std::string field = WordAt(line, SkipBlanks(line, i + 1));
        if (field.size() > 1 && field[0] == 'k' &&
            (field.ends_with("Field") || field.ends_with("Size")))
          return "substr(" + n + ", " + field + ")";
      }
    }
    if (word == "data" && line.compare(at, 6, "data()") == 0) {
      std::size_t i = SkipBlanks(line, at + 6);
      if (i < line.size() && line[i] == '+') {
        const std::string n = NumberAt(line, SkipBlanks(line, i + 1), true);
        if (!n.empty()) return "data() + " + n;
      }
    }
    // Moves to the word's last character and the loop's own step passes it; otherwise the tail of
    // a longer word could be read as a word.
    if (!word.empty()) at += word.size() - 1;
  }
  return "";
}

// What of Grail's format LINE writes by hand: an item or command text, or (with OFFSETS) a
// record offset. Empty when nothing.
std::string GrailFormatIn(const std::string& line, bool offsets) {
  // The quote put before the text means that only a literal beginning with it counts, not the same
  // words in the middle of a message. The texts are looked for whatever OFFSETS says.
  for (const std::string& text : kGrailTexts)
    if (line.find('"' + text) != std::string::npos) return "the text \"" + text + "\"";
  if (!offsets) return "";
  const std::string offset = RecordOffsetIn(line);
  return offset.empty() ? "" : "the record offset " + offset;
}

// Applies the include and format rules to each .h and .cpp file below one root. The constructor
// learns the names the rules depend on, Run picks the files, and CheckFile chooses by a file's
// place in the tree which rules hold for it; findings gather in out_.
class Checker {
 public:
  Checker(const fs::path& root, const fs::path& widgets_dir) : root_(root) {
    std::error_code ec;
    // If this folder cannot be read the set stays empty, and only <QtWidgets> and <QtWidgets/...>
    // are still known as widgets headers.
    for (const auto& e : fs::directory_iterator(widgets_dir, ec))
      widgets_.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(root_, ec))
      if (e.is_directory()) tops_.insert(e.path().filename().string());
  }

  std::vector<Violation> Run() {
    std::vector<fs::path> files;
    WalkTree(root_, [&files](const fs::path& p, bool folder) {
      const std::string ext = p.extension().string();
      if (!folder && (ext == ".h" || ext == ".cpp")) files.push_back(p);
    });
    // Directory order is unspecified, so sorting is what keeps the reports in the same order from
    // run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) CheckFile(f);
    // Hands the findings over by moving them out, so a Checker serves for one Run.
    return std::move(out_);
  }

 private:
  // The include as a path from the root, or "" for a system or Qt header.
  std::string Resolve(const std::string& from, const Include& inc) const {
    if (inc.angle) return "";
    // A path from the root needs both a slash and a top folder of the tree in front. Anything else
    // is taken as relative to the including file.
    if (tops_.count(FirstPart(inc.name)) && inc.name.find('/') != std::string::npos)
      return inc.name;
    fs::path dir = fs::path(from).parent_path();
    // From "fmkeep/model/a.cpp", "b.h" becomes "fmkeep/model/b.h" and "../runs/c.h" becomes
    // "fmkeep/runs/c.h". Folding the dots matters, since the rules compare prefixes and would miss
    // a border crossed by "..".
    return (dir / inc.name).lexically_normal().generic_string();
  }

  bool IsWidgetsHeader(const Include& inc) const {
    if (!inc.angle) return false;
    if (inc.name == "QtWidgets" || StartsWith(inc.name, "QtWidgets/")) return true;
    return widgets_.count(inc.name) > 0;
  }

  void Report(const std::string& file, const Include& inc, const std::string& why) {
    // Gives for example "setup/core/a.cpp:7: includes QWidget (no widgets here)".
    out_.push_back(file + ":" + std::to_string(inc.line) + ": includes " + inc.name + " (" + why +
                   ")");
  }

  // The order of the tests matters: protocol files and the runs' tests leave early with rules of
  // their own, and what is neither platform nor a program is then dropped. One include can break
  // several rules and is reported for each.
  void CheckFile(const fs::path& path) {
    const std::string file = path.lexically_relative(root_).generic_string();
    const std::string top = FirstPart(file);
    const bool in_platform = top == "platform";
    const bool in_model = StartsWith(file, "fmkeep/model/");
    const bool in_runs =
        StartsWith(file, "fmkeep/runs/") && !StartsWith(file, "fmkeep/runs/dialogs/");
    const bool no_widgets = StartsWith(file, "setup/core/") || top == "progman" || in_runs;
    // Leaves before CheckGrailFormat, so the folder that is the format's home may write its texts
    // and offsets.
    if (top == "protocol") return CheckProtocol(path, file);
    // The runs' own tests carry out plans as the runs do: without widgets.
    if (StartsWith(file, "tests/fmkeep/runs/") && !StartsWith(file, "tests/fmkeep/runs/dialogs/"))
      return CheckRunsTest(path, file);
    if (!in_platform && !IsProgram(top)) return;
    // The texts are looked for in platform and all programs, record offsets only in these two.
    CheckGrailFormat(path, file, top == "fmkeep" || top == "grail");
    for (const Include& inc : ReadIncludes(path)) {
      const std::string target = Resolve(file, inc);
      const std::string target_top = FirstPart(target);
      // The last test keeps out targets whose first part is no folder of the tree, such as a path
      // that leads out of the root.
      if (in_platform && !target.empty() && target_top != "platform" && tops_.count(target_top))
        Report(file, inc, "platform/ builds on nothing of a program");
      if (IsProgram(top) && IsProgram(target_top) && target_top != top)
        Report(file, inc, "a program includes nothing of another program");
      if (no_widgets) {
        if (IsWidgetsHeader(inc)) Report(file, inc, "no widgets here");
        if (StartsWith(target, "platform/ui/")) Report(file, inc, "no dialog layer here");
        if (StartsWith(target, "setup/ui/")) Report(file, inc, "the logic builds on no window");
      }
      if (in_runs) {
        for (const char* layer : {"app/", "main/", "dialogs/", "resources/", "runs/dialogs/"})
          if (StartsWith(target, std::string("fmkeep/") + layer))
            Report(file, inc, "the runs need only the model's ports");
      }
      // The rules from here on hold for the model only; a new rule for other folders has to go
      // above this line.
      if (!in_model) continue;
      if (IsWidgetsHeader(inc)) Report(file, inc, "the model uses no Qt Widgets");
      if (StartsWith(target, "platform/ui/"))
        Report(file, inc, "the model reaches the user only through its port");
      for (const char* layer : {"app", "main", "dialogs", "runs", "resources"})
        if (StartsWith(target, std::string("fmkeep/") + layer + "/"))
          Report(file, inc, "the model builds on nothing of fmkeep's " + std::string(layer));
    }
  }

  void CheckRunsTest(const fs::path& path, const std::string& file) {
    for (const Include& inc : ReadIncludes(path)) {
      const std::string target = Resolve(file, inc);
      if (IsWidgetsHeader(inc)) Report(file, inc, "the runs' tests use no widgets");
      if (StartsWith(target, "platform/ui/")) Report(file, inc, "no dialog layer here");
      // Each layer is tested below fmkeep/ and below tests/fmkeep/, so a test cannot reach a
      // barred layer through that layer's test helpers either.
      for (const char* layer : {"app/", "main/", "dialogs/", "resources/", "runs/dialogs/"})
        if (StartsWith(target, std::string("fmkeep/") + layer) ||
            StartsWith(target, std::string("tests/fmkeep/") + layer))
          Report(file, inc, "the runs' tests reach Grail and the user only through the ports");
      if (target == "tests/support/modal_dialog.h") Report(file, inc, "no dialogs here");
    }
  }

  // The formats stand on the standard library alone, so both ends can build on them.
  void CheckProtocol(const fs::path& path, const std::string& file) {
    for (const Include& inc : ReadIncludes(path)) {
      const std::string target = Resolve(file, inc);
      if (inc.angle && StartsWith(inc.name, "Q")) Report(file, inc, "the format is Qt-free");
      // Neighbours pass because Resolve makes them full paths: "b.h" included from protocol/grail/
      // becomes "protocol/grail/b.h".
      if (!target.empty() && FirstPart(target) != "protocol")
        Report(file, inc, "the format builds on nothing of the tree but itself");
    }
  }

  void CheckGrailFormat(const fs::path& path, const std::string& file, bool offsets) {
    std::ifstream in(path);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      // Comments are cut off first, so that prose may quote the format. A line gives at most one
      // report, and a text goes before an offset.
      const std::string what = GrailFormatIn(WithoutComment(text), offsets);
      if (!what.empty())
        out_.push_back(file + ":" + std::to_string(line) + ": writes " + what +
                       " (Grail's format has one home: protocol/grail)");
    }
  }

  fs::path root_;
  // File names in the Qt Widgets header folder, compared with the include exactly as written.
  std::set<std::string> widgets_;
  // Folders directly below the root; Resolve needs them to tell a path from the root from a
  // relative one.
  std::set<std::string> tops_;
  std::vector<Violation> out_;
};

}  // namespace

std::vector<Violation> Check(const fs::path& root, const fs::path& widgets_dir) {
  return Checker(root, widgets_dir).Run();
}

namespace {

// The folders named by add_subdirectory() in the CMakeLists.txt of DIR.
std::vector<fs::path> SubdirectoriesOf(const fs::path& dir) {
  std::ifstream in(dir / "CMakeLists.txt");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. A missing list reads as empty text and so names no folders.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<fs::path> out;
  constexpr std::string_view kCall = "add_subdirectory(";
  for (std::size_t at = text.find(kCall); at != std::string::npos; at = text.find(kCall, at + 1)) {
    // Only a call at the start of a line (after blanks), not one in a comment.
    const std::size_t line = text.rfind('\n', at);
    const std::size_t from = line == std::string::npos ? 0 : line + 1;
    // True only when nothing but blanks stands before the call: "  add_subdirectory(app)" counts,
    // "# add_subdirectory(app)" does not.
    if (text.find_first_not_of(" \t", from) != at) continue;
    std::size_t i = text.find_first_not_of(" \t", at + kCall.size());
    // Stops at the first blank or parenthesis, so a second argument is left out.
    const std::size_t end = text.find_first_of(" \t)", i);
    if (i == std::string::npos || end == std::string::npos) continue;
    // Normal form, because UnbuiltFolders compares these paths with those of the walk.
    out.push_back((dir / text.substr(i, end - i)).lexically_normal());
  }
  return out;
}

}  // namespace

namespace {

// Whether WORD stands in TEXT as a whole (not inside a longer file name).
bool NamesWhole(const std::string& text, const std::string& word) {
  // The characters that can continue a file name or path. Thus "a.cpp" is found in "(a.cpp)" but
  // not in "data.cpp" or "ui/a.cpp".
  const auto part = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/' ||
           c == '-';
  };
  // Goes on after a hit inside a longer name, since the word may still stand alone further on.
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool starts = at == 0 || !part(text[at - 1]);
    const std::size_t end = at + word.size();
    if (starts && (end == text.size() || !part(text[end]))) return true;
  }
  return false;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<std::string> UnlistedSources(const fs::path& root) {
  std::vector<std::string> out;
  WalkTree(root, [&](const fs::path& p, bool folder) {
    if (folder || p.extension() != ".cpp") return;
    bool named = false;
    // Climbs from the file's folder to the root and asks each list for the path as that list would
    // write it: for app/ui/x.cpp, "x.cpp" in app/ui, "ui/x.cpp" in app, "app/ui/x.cpp" at the
    // root. One list naming it is enough.
    for (fs::path dir = p.parent_path(); !named; dir = dir.parent_path()) {
      const fs::path list = dir / "CMakeLists.txt";
      if (fs::exists(list))
        named = NamesWhole(ReadAll(list), p.lexically_relative(dir).generic_string());
      // The second test ends the climb at the top of the file system if ROOT is never met in the
      // same spelling.
      if (dir == root || dir == dir.parent_path()) break;
    }
    if (!named) out.push_back(p.lexically_relative(root).generic_string());
  });
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> UnbuiltFolders(const fs::path& root) {
  std::set<fs::path> reached;
  std::vector<fs::path> todo = {root.lexically_normal()};
  while (!todo.empty()) {
    const fs::path dir = todo.back();
    todo.pop_back();
    // Each folder is expanded once, so lists that name a folder twice or name each other in a ring
    // still come to an end.
    if (!reached.insert(dir).second) continue;
    for (const fs::path& sub : SubdirectoriesOf(dir)) todo.push_back(sub);
  }
  std::vector<std::string> out;
  WalkTree(root, [&](const fs::path& p, bool folder) {
    // Only folders with a list of their own are reported; others may be covered by the list of a
    // folder above.
    if (folder && fs::exists(p / "CMakeLists.txt") && !reached.count(p.lexically_normal()))
      out.push_back(p.lexically_relative(root).generic_string());
  });
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

struct Library {
  std::string dir;  // relative to the root
  // As written in add_library(), hence relative to dir.
  std::set<std::string> sources;
  // Direct links to other libraries of the tree only; Reach relies on each name here being a key
  // of the same map.
  std::set<std::string> links;
};

// The words of every call of FUNCTION in TEXT: "add_library(a STATIC x.cpp)" -> {a, STATIC, x.cpp}.
std::vector<std::vector<std::string>> Calls(const std::string& text, const std::string& function) {
  std::vector<std::vector<std::string>> out;
  const std::string call = function + "(";
  for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
    // Keeps "my_add_library(" from passing for "add_library(".
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
      continue;
    const std::size_t end = text.find(')', at);
    if (end == std::string::npos) break;
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = at + call.size(); i <= end; ++i) {
      // The closing parenthesis is read as a blank, so the last word is stored by the same branch
      // as the others.
      const char c = i == end ? ' ' : text[i];
      if (std::isspace(static_cast<unsigned char>(c))) {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    // Calls without words are dropped, which is why callers may take words[0] without a check.
    if (!words.empty()) out.push_back(words);
  }
  return out;
}

std::map<std::string, Library> ReadLibraries(const fs::path& root) {
  std::map<std::string, Library> libs;
  // Link calls wait here until the walk is over: a list may link a library whose own list has not
  // been read yet.
  std::vector<std::pair<std::string, std::vector<std::string>>> link_calls;
  WalkTree(root, [&](const fs::path& p, bool folder) {
    if (folder || p.filename() != "CMakeLists.txt") return;
    const std::string dir = p.parent_path().lexically_relative(root).generic_string();
    // Test and benchmark helpers build beside their programs' fixtures: the tree's libraries
    // are the ones checked.
    if (FirstPart(dir) == "tests" || FirstPart(dir) == "bench") return;
    const std::string text = ReadAll(p);
    for (const auto& words : Calls(text, "add_library")) {
      Library lib{dir, {}, {}};
      // Starts behind the library's name; keywords such as STATIC drop out because they have no
      // source ending.
      for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i].ends_with(".cpp") || words[i].ends_with(".h")) lib.sources.insert(words[i]);
      libs[words[0]] = lib;
    }
    for (const auto& words : Calls(text, "target_link_libraries"))
      link_calls.emplace_back(words[0], std::vector<std::string>(words.begin() + 1, words.end()));
  });
  for (const auto& [name, words] : link_calls)
    if (libs.count(name))
      for (const std::string& w : words)
        if (libs.count(w)) libs[name].links.insert(w);
  return libs;
}

// The library a header of the tree belongs to; "" when none or not one.
std::string OwnerOf(const std::map<std::string, Library>& libs, const std::string& header) {
  const fs::path path(header);
  const std::string dir = path.parent_path().generic_string();
  const std::string stem = path.stem().string();
  std::vector<std::string> in_dir;
  for (const auto& [name, lib] : libs) {
    if (lib.dir != dir) continue;
    // A library that lists the header or the .cpp of the same stem owns it: item.h goes with
    // item.cpp. If several do, the first by name wins, as the map is ordered.
    if (lib.sources.count(stem + ".cpp") || lib.sources.count(path.filename().string()))
      return name;
    in_dir.push_back(name);
  }
  // A header no library lists goes to the folder's only library; with two or more there the owner
  // is open, and "" is returned.
  return in_dir.size() == 1 ? in_dir[0] : "";
}

std::set<std::string> Reach(const std::map<std::string, Library>& libs, const std::string& from) {
  // Holds FROM itself, so a library's includes of its own headers count as linked. FROM must be a
  // key of LIBS, or at() throws.
  std::set<std::string> seen = {from};
  std::vector<std::string> todo = {from};
  while (!todo.empty()) {
    const std::string name = todo.back();
    todo.pop_back();
    for (const std::string& next : libs.at(name).links)
      if (seen.insert(next).second) todo.push_back(next);
  }
  return seen;
}

}  // namespace

std::vector<Violation> UnlinkedIncludes(const fs::path& root) {
  const std::map<std::string, Library> libs = ReadLibraries(root);
  std::vector<Violation> out;
  for (const auto& [name, lib] : libs) {
    // A set, because a header may be both listed in add_library() and found in the folder; it is
    // then read once.
    std::set<std::string> files;
    for (const std::string& source : lib.sources) files.insert(lib.dir + "/" + source);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / lib.dir, ec))
      if (e.path().extension() == ".h") {
        const std::string header = lib.dir + "/" + e.path().filename().string();
        if (OwnerOf(libs, header) == name) files.insert(header);
      }
    const std::set<std::string> reach = Reach(libs, name);
    for (const std::string& file : files) {
      for (const Include& inc : ReadIncludes(root / file)) {
        // Names without a slash are taken as neighbours and passed over. The others are used as
        // paths from the root.
        if (inc.angle || inc.name.find('/') == std::string::npos) continue;
        const std::string owner = OwnerOf(libs, inc.name);
        // A header with no clear owner is let through. Links count through other libraries too: if
        // a links b and b links c, a may include c's headers.
        if (!owner.empty() && !reach.count(owner))
          out.push_back(file + ":" + std::to_string(inc.line) + ": includes " + inc.name +
                        " (links no " + owner + ")");
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

bool IsWidgetsTarget(const std::string& name) {
  // Tests the prefix, so variants such as Qt6::WidgetsPrivate count as well.
  return name.starts_with("Qt6::Widgets") || name.starts_with("Qt::Widgets");
}

}  // namespace

std::string WidgetsLink(const fs::path& root, const std::string& target) {
  // Every target's links as the lists give them: libraries, test programs (which link the test
  // support library besides their LIBS) and imported targets by name.
  std::map<std::string, std::vector<std::string>> links;
  WalkTree(root, [&](const fs::path& p, bool folder) {
    if (folder || p.filename() != "CMakeLists.txt") return;
    const std::string text = ReadAll(p);
    // The bare subscript makes an entry even for a target that links nothing, so that it is known
    // below and not reported as missing.
    for (const auto& words : Calls(text, "add_library")) links[words[0]];
    for (const auto& words : Calls(text, "add_executable")) links[words[0]];
    for (const auto& words : Calls(text, "target_link_libraries"))
      for (std::size_t i = 1; i < words.size(); ++i) links[words[0]].push_back(words[i]);
    for (const auto& words : Calls(text, "zel_test")) {
      std::vector<std::string>& to = links[words[0]];
      to.push_back("zel_test_support");
      // All words behind LIBS are taken as links, up to the end of the call.
      const auto libs = std::find(words.begin(), words.end(), "LIBS");
      if (libs != words.end()) to.insert(to.end(), libs + 1, words.end());
    }
  });
  if (!links.count(target)) return "no target " + target;
  // Breadth first, so the chain named is a shortest one.
  std::map<std::string, std::string> via = {{target, ""}};
  std::vector<std::string> queue = {target};
  // Goes by index because the queue grows inside the loop. The name is copied for the same reason:
  // push_back may move the elements.
  for (std::size_t at = 0; at < queue.size(); ++at) {
    const std::string name = queue[at];
    if (IsWidgetsTarget(name)) {
      std::string chain = name;
      // Follows the steps back to the start, putting each in front: app linking ui, and ui linking
      // Qt6::Widgets, gives "app -> ui -> Qt6::Widgets".
      for (std::string step = via.at(name); !step.empty(); step = via.at(step))
        chain = step + " -> " + chain;
      return chain;
    }
    const auto it = links.find(name);
    // Imported targets and link keywords have no entry of their own, so the search stops at them.
    if (it == links.end()) continue;
    for (const std::string& next : it->second)
      if (via.emplace(next, name).second) queue.push_back(next);
  }
  return "";
}

}  // namespace layering
