#include "tests/layering/layering.h"

#include <algorithm>
#include <fstream>
#include <optional>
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
    if (!in_platform && !IsProgram(top)) return;
    for (const Include& inc : ReadIncludes(path)) {
      const std::string target = Resolve(file, inc);
      const std::string target_top = FirstPart(target);
      if (in_platform && !target.empty() && target_top != "platform" && tops_.count(target_top))
        Report(file, inc, "platform/ builds on nothing of a program");
      if (IsProgram(top) && IsProgram(target_top) && target_top != top)
        Report(file, inc, "a program includes nothing of another program");
      if (!in_model) continue;
      if (IsWidgetsHeader(inc)) Report(file, inc, "the model uses no Qt Widgets");
      if (StartsWith(target, "platform/ui/"))
        Report(file, inc, "the model reaches the user only through its port");
      for (const char* layer : {"app", "main", "dialogs", "runs", "resources"})
        if (StartsWith(target, std::string("fmkeep/") + layer + "/"))
          Report(file, inc, "the model builds on nothing of fmkeep's " + std::string(layer));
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

}  // namespace layering
