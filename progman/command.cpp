/*
 * Parses the text of an execute into a list of checked commands with a single forward pass, one
 * byte position and no backtracking. Each command is read by name, looked up in a table that gives
 * its kind and argument count, and checked for its own rules before it joins the list. The first
 * error stops the parse, and its message carries the byte position reached. The same byte test
 * decides what an argument may hold, what counts as clean text and what is escaped for the log.
 */
#include "progman/command.h"

#include <cstdio>

#include "platform/codepage/codepage.h"

namespace progman {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsSpace(char c) {
  return IsBlank(c) || c == '\r' || c == '\n';
}

// Bytes no name, title or command line may hold: C0 controls, DEL and the five bytes that
// code page 1252 leaves undefined (they would come out as C1 controls).
bool IsForbidden(unsigned char c) {
  // Tab, CR and LF fall under the first test too, so callers that allow them around arguments or
  // between commands must handle them separately.
  return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

struct Known {
  const char* name;
  CommandKind kind;
  size_t min_args;
  size_t max_args;
};

constexpr Known kKnown[] = {
    {"CreateGroup", CommandKind::kCreateGroup, 1, 1},
    {"ShowGroup", CommandKind::kShowGroup, 2, 2},
    {"AddItem", CommandKind::kAddItem, 1, 2},
};

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  ParseResult Run() {
    ParseResult result;
    SkipSpace();
    if (AtEnd()) return Fail("no command");
    while (!AtEnd()) {
      Command command;
      // Fail builds a fresh result, so commands parsed before the bad one are dropped and the
      // caller never sees half a list.
      if (!ParseCommand(&command)) return Fail(error_);
      result.commands.push_back(std::move(command));
      SkipSpace();
    }
    result.ok = true;
    return result;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(Peek())) ++pos_;
  }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(Peek())) ++pos_;
  }

  // Returning false lets a parsing step record its message and give up in one statement.
  bool Error(const std::string& what) {
    error_ = what + " at byte " + std::to_string(pos_);
    return false;
  }
  ParseResult Fail(const std::string& what) {
    ParseResult r;
    r.error = what;
    return r;
  }

  // The caller must make sure that text remains, because the first Peek is not guarded.
  bool ParseCommand(Command* out) {
    if (Peek() != '[') return Error("'[' expected");
    ++pos_;
    size_t start = pos_;
    while (!AtEnd() && ((Peek() >= 'A' && Peek() <= 'Z') || (Peek() >= 'a' && Peek() <= 'z'))) {
      ++pos_;
    }
    out->name = std::string(text_.substr(start, pos_ - start));
    if (out->name.empty()) return Error("command name expected");
    const Known* known = nullptr;
    for (const Known& k : kKnown) {
      if (platform::AsciiEqualNoCase(out->name, k.name)) known = &k;
    }
    if (!known) return Error("unknown command '" + Printable(out->name) + "'");
    out->kind = known->kind;
    if (AtEnd() || Peek() != '(') return Error("'(' expected");
    ++pos_;
    // Each pass reads one argument, so empty parentheses give one empty argument rather than none.
    for (;;) {
      std::string arg;
      // Looks past the blanks without moving pos_. This has to happen before ParseArgument, which
      // strips the quotes and leaves no trace of them.
      const bool quoted = [&] {
        size_t at = pos_;
        while (at < text_.size() && IsBlank(text_[at])) ++at;
        return at < text_.size() && text_[at] == '"';
      }();
      if (!ParseArgument(&arg)) return false;
      out->args.push_back(std::move(arg));
      out->quoted.push_back(quoted);
      if (AtEnd()) return Error("')' expected");
      if (Peek() == ')') break;
      // ParseArgument succeeds only in front of a comma or a closing parenthesis, so what stands
      // here is the comma.
      ++pos_;  // ','
    }
    ++pos_;  // ')'
    if (AtEnd() || Peek() != ']') return Error("']' expected");
    ++pos_;
    if (out->args.size() < known->min_args || out->args.size() > known->max_args) {
      return Error(
          std::string(known->name) + " takes " + std::to_string(known->min_args) +
          (known->min_args == known->max_args ? "" : " or " + std::to_string(known->max_args)) +
          " arguments, not " + std::to_string(out->args.size()));
    }
    if (out->kind == CommandKind::kShowGroup) {
      const std::string& code = out->args[1];
      // The count check above guarantees that args[1] exists. The size test refuses "10", which
      // would otherwise pass on its first digit.
      if (code.size() != 1 || code[0] < '1' || code[0] > '8')
        return Error("show code 1 to 8 expected, not '" + Printable(code) + "'");
    }
    return true;
  }

  // One argument up to (not including) the ',' or ')' after it.
  bool ParseArgument(std::string* out) {
    SkipBlanks();
    if (AtEnd()) return Error("argument expected");
    if (Peek() == '"') {
      ++pos_;
      // There is no escape for a quote: the next one ends the argument. Blanks inside are kept,
      // but a tab is refused here.
      while (!AtEnd() && Peek() != '"') {
        if (IsForbidden(static_cast<unsigned char>(Peek())))
          return Error("control character in an argument");
        out->push_back(Peek());
        ++pos_;
      }
      if (AtEnd()) return Error("closing '\"' expected");
      ++pos_;
      SkipBlanks();
    } else {
      while (!AtEnd()) {
        char c = Peek();
        if (c == ',' || c == ')') break;
        if (c == '(' || c == '[' || c == ']' || c == '"')
          return Error(std::string("'") + c + "' in an unquoted argument");
        // Tabs are let through for now because they may turn out to be trailing blanks, which are
        // cut off after the loop.
        if (IsForbidden(static_cast<unsigned char>(c)) && !IsBlank(c))
          return Error("control character in an argument");
        out->push_back(c);
        ++pos_;
      }
      while (!out->empty() && IsBlank(out->back())) out->pop_back();
      // A tab still present stands between other characters: "a" followed by a tab is accepted,
      // while a tab between "a" and "b" is refused.
      for (char c : *out) {
        if (c == '\t') return Error("control character in an argument");
      }
    }
    if (AtEnd() || (Peek() != ',' && Peek() != ')')) return Error("',' or ')' expected");
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

ParseResult ParseExecute(std::string_view text) {
  return Parser(text).Run();
}

bool IsCleanText(std::string_view text) {
  for (unsigned char c : text) {
    if (IsForbidden(c)) return false;
  }
  return true;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    // A line feed becomes the four characters \x0A, so logged text cannot start a new line.
    if (IsForbidden(c)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += platform::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
  }
  return out;
}

}  // namespace progman
