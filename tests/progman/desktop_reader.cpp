/*
 * Turns an entry file into plain values in two stages, because an Exec line is encoded twice.
 * ReadDesktopEntry undoes the backslash escapes of the file's values, and its Exec value can then
 * go to SplitExec, which undoes quoting and %% and yields the arguments. Both are strict and give
 * nullopt at the first departure, not a partial result. ValidateDesktopFile stands apart from them
 * and reports what an external checker says about the same file.
 */
#include "tests/progman/desktop_reader.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "tests/support/temp_home.h"

namespace progmantest {

std::optional<std::map<std::string, std::string>> ReadDesktopEntry(
    const std::filesystem::path& file) {
  std::istringstream in(zeltest::ReadFile(file));
  std::map<std::string, std::string> keys;
  std::string line;
  bool in_group = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      if (in_group || line != "[Desktop Entry]") return std::nullopt;
      in_group = true;
      continue;
    }
    size_t eq = line.find('=');
    // A key before the header, a line without '=' and an empty key all fail here.
    if (!in_group || eq == std::string::npos || eq == 0) return std::nullopt;
    // Only the first '=' separates, so "Exec=env A=b" gives the key Exec and the value "env A=b".
    std::string key = line.substr(0, eq), raw = line.substr(eq + 1), value;
    for (size_t i = 0; i < raw.size(); ++i) {
      // The cast keeps bytes from 0x80 up from turning negative where char is signed. A raw tab or
      // carriage return fails, so a file with CRLF line ends is refused.
      if (static_cast<unsigned char>(raw[i]) < 0x20) return std::nullopt;
      if (raw[i] != '\\') {
        value.push_back(raw[i]);
        continue;
      }
      if (++i == raw.size()) return std::nullopt;
      switch (raw[i]) {
        case 's':
          value.push_back(' ');
          break;
        case 'n':
          value.push_back('\n');
          break;
        case 't':
          value.push_back('\t');
          break;
        case 'r':
          value.push_back('\r');
          break;
        case '\\':
          value.push_back('\\');
          break;
        default:
          return std::nullopt;
      }
    }
    // emplace leaves an existing key alone and reports false, which is how a repeated key is
    // noticed.
    if (!keys.emplace(key, value).second) return std::nullopt;
  }
  if (!in_group) return std::nullopt;
  return keys;
}

std::optional<std::vector<std::string>> SplitExec(const std::string& exec) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < exec.size()) {
    if (exec[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    if (exec[i] == '"') {
      // The loop has no end condition of its own: it leaves at the closing quote, and running out
      // of text before that is an error. An empty pair of quotes yields an empty argument, which
      // runs of blanks never do.
      for (++i;; ++i) {
        if (i >= exec.size()) return std::nullopt;
        char c = exec[i];
        if (c == '"') break;
        if (c == '\\') {
          if (i + 1 >= exec.size()) return std::nullopt;
          char n = exec[++i];
          if (n != '"' && n != '`' && n != '$' && n != '\\') return std::nullopt;
          arg.push_back(n);
        } else if (c == '`' || c == '$') {
          return std::nullopt;  // must be escaped inside quotes
        } else if (c == '%') {
          if (i + 1 >= exec.size() || exec[i + 1] != '%') return std::nullopt;
          arg.push_back('%');
          ++i;
        } else {
          arg.push_back(c);
        }
      }
      ++i;
      // A quoted argument must end at a blank or at the end of the text, so "a"b is refused, not
      // joined.
      if (i < exec.size() && exec[i] != ' ') return std::nullopt;
    } else {
      for (; i < exec.size() && exec[i] != ' '; ++i) {
        char c = exec[i];
        if (c == '%') {
          if (i + 1 >= exec.size() || exec[i + 1] != '%') return std::nullopt;
          arg.push_back('%');
          ++i;
        } else if (std::string("\"'\\><~|&;$*?#()`").find(c) != std::string::npos) {
          return std::nullopt;  // reserved: would need quoting
        } else {
          arg.push_back(c);
        }
      }
    }
    args.push_back(arg);
  }
  return args;
}

Validation ValidateDesktopFile(const std::filesystem::path& file) {
  Validation v;
  std::string cmd = "desktop-file-validate '" + file.string() + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return v;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) v.output.append(buf, n);
  int status = ::pclose(p);
  // The status stays -1 when the command could not be started or was ended by a signal, so it
  // cannot pass for exit status 0.
  if (WIFEXITED(status)) v.status = WEXITSTATUS(status);
  return v;
}

}  // namespace progmantest
