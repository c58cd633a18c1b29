#include "tests/layering/layering.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string_view>

namespace layering {
namespace {

namespace fs = std::filesystem;

struct Include {
  int line;
  bool angle;        // <...> rather than "..."
  std::string name;  // as written
};

// The include of one line ("#  include <x>", "#include \"y\""), if it is one.
std::optional<Include> ParseInclude(const std::string& text, int line) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos || text[i] != '#') return std::nullopt;
  i = text.find_first_not_of(" \t", i + 1);
  constexpr std::string_view kWord = "include";
  if (i == std::string::npos || text.compare(i, kWord.size(), kWord) != 0) return std::nullopt;
  i = text.find_first_not_of(" \t", i + kWord.size());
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
  for (int line = 1; std::getline(in, text); ++line)
    if (std::optional<Include> inc = ParseInclude(text, line)) out.push_back(*inc);
  return out;
}

std::string FirstPart(const std::string& path) {
  return path.substr(0, path.find('/'));
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool IsProgram(const std::string& top) {
  return std::find(kPrograms.begin(), kPrograms.end(), top) != kPrograms.end();
}

// LINE without a // comment (one outside a string or character literal).
std::string WithoutComment(const std::string& line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (quoted && line[i] == '\\') {
      ++i;
    } else if (!quoted && line[i] == '\'') {
      const std::size_t end = line.find('\'', i + (line.compare(i, 2, "'\\") == 0 ? 3 : 2));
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

// What of Grail's format LINE writes by hand: an item or command text, or (with OFFSETS) a
// record offset. Empty when nothing.
std::string GrailFormatIn(const std::string& line, bool offsets) {
  for (const std::string& text : kGrailTexts)
    if (line.find('"' + text) != std::string::npos) return "the text \"" + text + "\"";
  if (!offsets) return "";
  static const std::regex kOffset(
      R"(\bk[A-Z]\w*At\s*=\s*\d+|substr\(\s*[1-9]\d*\s*,\s*k\w*(Field|Size)\b|data\(\)\s*\+\s*[1-9]\d*)");
  std::smatch m;
  if (std::regex_search(line, m, kOffset)) return "the record offset " + m.str();
  return "";
}

class Checker {
 public:
  Checker(const fs::path& root, const fs::path& widgets_dir) : root_(root) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(widgets_dir, ec))
      widgets_.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(root_, ec))
      if (e.is_directory()) tops_.insert(e.path().filename().string());
  }

  std::vector<Violation> Run() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const fs::path& p = it->path();
      if (it->is_directory()) {
        const std::string name = p.filename().string();
        if (name.starts_with(".") || fs::exists(p / "CMakeCache.txt"))
          it.disable_recursion_pending();
        continue;
      }
      const std::string ext = p.extension().string();
      if (ext == ".h" || ext == ".cpp") files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) CheckFile(f);
    return std::move(out_);
  }

 private:
  // The include as a path from the root, or "" for a system or Qt header.
  std::string Resolve(const std::string& from, const Include& inc) const {
    if (inc.angle) return "";
    if (tops_.count(FirstPart(inc.name)) && inc.name.find('/') != std::string::npos)
      return inc.name;
    fs::path dir = fs::path(from).parent_path();
    return (dir / inc.name).lexically_normal().generic_string();
  }

  bool IsWidgetsHeader(const Include& inc) const {
    if (!inc.angle) return false;
    if (inc.name == "QtWidgets" || StartsWith(inc.name, "QtWidgets/")) return true;
    return widgets_.count(inc.name) > 0;
  }

  void Report(const std::string& file, const Include& inc, const std::string& why) {
    out_.push_back(file + ":" + std::to_string(inc.line) + ": includes " + inc.name + " (" + why +
                   ")");
  }

  void CheckFile(const fs::path& path) {
    const std::string file = path.lexically_relative(root_).generic_string();
    const std::string top = FirstPart(file);
    const bool in_platform = top == "platform";
    const bool in_model = StartsWith(file, "fmkeep/model/");
    const bool in_runs =
        StartsWith(file, "fmkeep/runs/") && !StartsWith(file, "fmkeep/runs/dialogs/");
    const bool no_widgets = StartsWith(file, "setup/core/") || top == "progman" || in_runs;
    if (top == "protocol") return CheckProtocol(path, file);
    if (!in_platform && !IsProgram(top)) return;
    CheckGrailFormat(path, file, top == "fmkeep" || top == "grail");
    for (const Include& inc : ReadIncludes(path)) {
      const std::string target = Resolve(file, inc);
      const std::string target_top = FirstPart(target);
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
      if (!in_model) continue;
      if (IsWidgetsHeader(inc)) Report(file, inc, "the model uses no Qt Widgets");
      if (StartsWith(target, "platform/ui/"))
        Report(file, inc, "the model reaches the user only through its port");
      for (const char* layer : {"app", "main", "dialogs", "runs", "resources"})
        if (StartsWith(target, std::string("fmkeep/") + layer + "/"))
          Report(file, inc, "the model builds on nothing of fmkeep's " + std::string(layer));
    }
  }

  // The formats stand on the standard library alone, so both ends can build on them.
  void CheckProtocol(const fs::path& path, const std::string& file) {
    for (const Include& inc : ReadIncludes(path)) {
      const std::string target = Resolve(file, inc);
      if (inc.angle && StartsWith(inc.name, "Q")) Report(file, inc, "the format is Qt-free");
      if (!target.empty() && FirstPart(target) != "protocol")
        Report(file, inc, "the format builds on nothing of the tree but itself");
    }
  }

  void CheckGrailFormat(const fs::path& path, const std::string& file, bool offsets) {
    std::ifstream in(path);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      const std::string what = GrailFormatIn(WithoutComment(text), offsets);
      if (!what.empty())
        out_.push_back(file + ":" + std::to_string(line) + ": writes " + what +
                       " (Grail's format has one home: protocol/grail)");
    }
  }

  fs::path root_;
  std::set<std::string> widgets_;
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
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<fs::path> out;
  constexpr std::string_view kCall = "add_subdirectory(";
  for (std::size_t at = text.find(kCall); at != std::string::npos; at = text.find(kCall, at + 1)) {
    // Only a call at the start of a line (after blanks), not one in a comment.
    const std::size_t line = text.rfind('\n', at);
    const std::size_t from = line == std::string::npos ? 0 : line + 1;
    if (text.find_first_not_of(" \t", from) != at) continue;
    std::size_t i = text.find_first_not_of(" \t", at + kCall.size());
    const std::size_t end = text.find_first_of(" \t)", i);
    if (i == std::string::npos || end == std::string::npos) continue;
    out.push_back((dir / text.substr(i, end - i)).lexically_normal());
  }
  return out;
}

}  // namespace

namespace {

// Whether WORD stands in TEXT as a whole (not inside a longer file name).
bool NamesWhole(const std::string& text, const std::string& word) {
  const auto part = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/' ||
           c == '-';
  };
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
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    if (it->is_directory()) {
      if (p.filename().string().starts_with(".") || fs::exists(p / "CMakeCache.txt"))
        it.disable_recursion_pending();
      continue;
    }
    if (p.extension() != ".cpp") continue;
    bool named = false;
    for (fs::path dir = p.parent_path(); !named; dir = dir.parent_path()) {
      const fs::path list = dir / "CMakeLists.txt";
      if (fs::exists(list))
        named = NamesWhole(ReadAll(list), p.lexically_relative(dir).generic_string());
      if (dir == root || dir == dir.parent_path()) break;
    }
    if (!named) out.push_back(p.lexically_relative(root).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> UnbuiltFolders(const fs::path& root) {
  std::set<fs::path> reached;
  std::vector<fs::path> todo = {root.lexically_normal()};
  while (!todo.empty()) {
    const fs::path dir = todo.back();
    todo.pop_back();
    if (!reached.insert(dir).second) continue;
    for (const fs::path& sub : SubdirectoriesOf(dir)) todo.push_back(sub);
  }
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_directory()) continue;
    const fs::path& p = it->path();
    if (p.filename().string().starts_with(".") || fs::exists(p / "CMakeCache.txt")) {
      it.disable_recursion_pending();
      continue;
    }
    if (fs::exists(p / "CMakeLists.txt") && !reached.count(p.lexically_normal()))
      out.push_back(p.lexically_relative(root).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace layering
