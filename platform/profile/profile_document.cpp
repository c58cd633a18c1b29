/*
 * Holds an INI file as a list of lines, each with its raw text, its own line ending and what
 * ParseLine read from it. Lookups scan the parsed fields, while Serialize joins only text and
 * endings, so lines that no edit touched come back byte for byte. Edits build new lines through
 * ParseLine to keep both views in step, and return whether anything changed. They do not check
 * their arguments: callers run the IsValid functions first, since a bad name or value would read
 * back as something else.
 */
#include "platform/profile/profile_document.h"

#include <unordered_set>

#include "platform/codepage/codepage.h"

namespace platform {

namespace {

// '\n' is not needed here, as lines are split at it. '\r' is, because one without a '\n' after it
// stays in the text.
constexpr std::string_view kBlanks = " \t\r\v\f";

// Folds ASCII letters only and ignores the locale; accented code page letters stay distinct by
// case.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// A lone '\r' counts as a break as well, although the parser splits only at '\n'.
bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// Collects names once each, first spelling first.
class NameList {
 public:
  // The set holds lower-case copies and the vector the spelling as given, so "Key" followed by
  // "KEY" lists just "Key".
  void Add(const std::string& name) {
    if (seen_.insert(LowerCopy(name)).second) names_.push_back(name);
  }
  std::vector<std::string> Take() { return std::move(names_); }

 private:
  std::unordered_set<std::string> seen_;
  std::vector<std::string> names_;
};

}  // namespace

// The result points into S, which must outlive it. Text of blanks alone gives an empty view.
std::string_view ProfileDocument::Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

ProfileDocument::Line ProfileDocument::ParseLine(std::string text, std::string eol) {
  Line line;
  line.text = std::move(text);
  line.eol = std::move(eol);
  // A NUL ends what a C string of the line would hold; the rest is kept but not read.
  std::string_view view(line.text);
  // The view is taken from line.text, as the argument has been moved from by now.
  view = Trim(view.substr(0, view.find('\0')));
  if (view.empty() || view.front() == ';') return line;
  if (view.front() == '[') {
    const std::size_t close = view.find(']');
    line.kind = Kind::kSection;
    // Text after the first ']' is ignored: in "[ main ] x" the bracket is at 7, so the six
    // characters from 1 are taken and trimmed to "main". Without a ']' the rest of the line is the
    // name.
    line.name = Trim(view.substr(1, close == std::string_view::npos ? view.npos : close - 1));
    return line;
  }
  // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
  const std::size_t eq = view.find('=');
  if (eq == std::string_view::npos) return line;
  const std::string_view key = Trim(view.substr(0, eq));
  if (key.empty()) return line;
  std::string_view value = Trim(view.substr(eq + 1));
  // The size test keeps a single '"' from counting as both ends. One pair is removed after
  // trimming, so blanks inside the quotes survive.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  line.kind = Kind::kKey;
  line.name = key;
  line.value = value;
  return line;
}

ProfileDocument::ProfileDocument(std::string_view bytes) {
  // The first line's ending decides what new lines get. Without any '\n', eol_ keeps its initial
  // value.
  const std::size_t first_lf = bytes.find('\n');
  if (first_lf != std::string_view::npos)
    eol_ = (first_lf > 0 && bytes[first_lf - 1] == '\r') ? "\r\n" : "\n";
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t lf = bytes.find('\n', pos);
    if (lf == std::string_view::npos) {
      // The empty ending records that the file stops without a line break, so Serialize does not
      // add one.
      lines_.push_back(ParseLine(std::string(bytes.substr(pos)), ""));
      break;
    }
    std::size_t end = lf;
    std::string eol = "\n";
    // The test against pos keeps an empty line from looking at a byte before its own start. Each
    // line stores the ending it had, so a file with mixed endings keeps them.
    if (end > pos && bytes[end - 1] == '\r') {
      --end;
      eol = "\r\n";
    }
    lines_.push_back(ParseLine(std::string(bytes.substr(pos, end - pos)), std::move(eol)));
    pos = lf + 1;
  }
}

std::string ProfileDocument::Serialize() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.eol;
  }
  return out;
}

// The first match wins, so later sections of the same name are not seen by reads, SetValue or
// DeleteKey.
std::size_t ProfileDocument::FindSection(std::string_view name) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::kSection && AsciiEqualNoCase(lines_[i].name, name)) return i;
  return std::string::npos;
}

// Returns the index just past the section's body: the next header or the end of the file. For a
// header with nothing under it that is header + 1, an empty range.
std::size_t ProfileDocument::SectionEnd(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::kSection) ++i;
  return i;
}

std::size_t ProfileDocument::FindKey(std::size_t header, std::string_view key) const {
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (lines_[i].kind == Kind::kKey && AsciiEqualNoCase(lines_[i].name, key)) return i;
  return std::string::npos;
}

// No value means the section or key is missing; a line "k=" gives an empty string instead.
std::optional<std::string> ProfileDocument::Value(std::string_view section,
                                                  std::string_view key) const {
  const std::size_t header = FindSection(section);
  if (header == std::string::npos) return std::nullopt;
  const std::size_t at = FindKey(header, key);
  if (at == std::string::npos) return std::nullopt;
  return lines_[at].value;
}

std::vector<std::string> ProfileDocument::KeyNames(std::string_view section) const {
  NameList names;
  const std::size_t header = FindSection(section);
  if (header == std::string::npos) return {};
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (lines_[i].kind == Kind::kKey) names.Add(lines_[i].name);
  return names.Take();
}

std::vector<std::string> ProfileDocument::SectionNames() const {
  NameList names;
  for (const Line& line : lines_)
    if (line.kind == Kind::kSection && !line.name.empty()) names.Add(line.name);
  return names.Take();
}

std::vector<ProfileDocument::BodyLine> ProfileDocument::SectionBody(
    std::string_view section) const {
  std::vector<BodyLine> body;
  const std::size_t header = FindSection(section);
  if (header == std::string::npos) return body;
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    BodyLine line;
    // Line numbers count from 1 over the whole file: with the header on the first line, the body
    // starts at 2.
    line.number = i + 1;
    line.text = lines_[i].text;
    if (lines_[i].kind == Kind::kKey) {
      line.kind = BodyLine::kKey;
      line.key = lines_[i].name;
      line.value = lines_[i].value;
    } else {
      // Cuts at a NUL as ParseLine does, so both agree on what the line says. What is then neither
      // blank nor a comment lacks a '=' or has an empty key.
      const std::string_view text =
          Trim(std::string_view(line.text).substr(0, std::string_view(line.text).find('\0')));
      line.kind = (text.empty() || text.front() == ';') ? BodyLine::kBlank : BodyLine::kUnknown;
    }
    body.push_back(std::move(line));
  }
  return body;
}

// Without this, appending "b=2" to a file ending in an unterminated "a=1" would give "a=1b=2".
void ProfileDocument::TerminateLastLine() {
  if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = eol_;
}

// Only the last line can lack an ending, so an insert further up needs no repair. Indices from AT
// on shift by one.
void ProfileDocument::Insert(std::size_t at, std::string text) {
  if (at == lines_.size()) TerminateLastLine();
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), ParseLine(std::move(text), eol_));
}

bool ProfileDocument::SetValue(std::string_view section, std::string_view key,
                               std::string_view value) {
  const std::size_t header = FindSection(section);
  if (header == std::string::npos) {
    // Sets the new section off with a blank line, unless the file is empty or already ends in one.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) Insert(lines_.size(), "");
    Insert(lines_.size(), "[" + std::string(section) + "]");
    Insert(lines_.size(), std::string(key) + "=" + std::string(value));
    return true;
  }
  const std::size_t at = FindKey(header, key);
  if (at != std::string::npos) {
    // Keep the file's spelling of the key; leave the line alone when it already says this.
    Line line = ParseLine(lines_[at].name + "=" + std::string(value), lines_[at].eol);
    // Compares values as read, without quotes: setting x where the file has k="x" changes nothing.
    // Only the first copy of a duplicate key is updated, the one that Value returns.
    if (line.value == lines_[at].value) return false;
    lines_[at] = std::move(line);
    return true;
  }
  // After the section's last key, so that comments and blank lines before the next
  // section stay where they are.
  std::size_t after = header;
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (lines_[i].kind == Kind::kKey) after = i;
  // With "[s]", "a=1", a blank line and "[t]", the new key goes in at index 2, right under "a=1".
  // In a section without keys it goes directly under the header.
  Insert(after + 1, std::string(key) + "=" + std::string(value));
  return true;
}

bool ProfileDocument::DeleteKey(std::string_view section, std::string_view key) {
  const std::size_t header = FindSection(section);
  if (header == std::string::npos) return false;
  bool changed = false;
  // Every copy of the key goes, or a later duplicate would take the deleted one's place.
  for (std::size_t at = FindKey(header, key); at != std::string::npos; at = FindKey(header, key)) {
    // Erasing shifts the lines behind, so the loop searches afresh instead of keeping an index.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
    changed = true;
  }
  return changed;
}

bool ProfileDocument::DeleteSection(std::string_view section) {
  bool changed = false;
  for (std::size_t header = FindSection(section); header != std::string::npos;
       header = FindSection(section)) {
    // The body goes with its header, comments included, up to the next header. The loop then looks
    // for another section of the same name, which would otherwise take this one's place.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    changed = true;
  }
  return changed;
}

bool ProfileDocument::ReplaceSection(std::string_view section,
                                     const std::vector<std::string>& lines) {
  std::size_t header = FindSection(section);
  if (header == std::string::npos) {
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) Insert(lines_.size(), "");
    Insert(lines_.size(), "[" + std::string(section) + "]");
    for (const std::string& text : lines) Insert(lines_.size(), text);
    return true;
  }
  std::size_t end = SectionEnd(header);
  while (end > header + 1 && Trim(lines_[end - 1].text).empty()) --end;
  // Compares raw text, not parsed values, so a change in spacing alone still counts as a change.
  // Blank lines at the section's end were left out above and stay in place.
  bool same = end - header - 1 == lines.size();
  for (std::size_t i = 0; same && i < lines.size(); ++i)
    same = lines_[header + 1 + i].text == lines[i];
  if (same) return false;
  // The body's last line may be the file's last; the new lines end the way it did.
  const bool was_last = end == lines_.size();
  // Copied before the erase below removes the line it comes from.
  const std::string last_eol = was_last && end > header + 1 ? lines_[end - 1].eol : eol_;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header + 1),
               lines_.begin() + static_cast<std::ptrdiff_t>(end));
  std::size_t at = header + 1;
  for (const std::string& text : lines) Insert(at++, text);
  // Insert gave the new line the usual ending; this restores the old one. Replacing the body of
  // "[s]\na=1" by "b=2" gives "[s]\nb=2", again without a final break.
  if (was_last && !lines.empty() && at == lines_.size()) lines_.back().eol = last_eol;
  return true;
}

// A ']' would end the name early: "a]b" would read back as "a". An empty name is accepted.
bool ProfileDocument::IsValidSectionName(std::string_view name) {
  return !HasLineBreak(name) && name.find(']') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The first character is tested after trimming, as ParseLine does: a key starting with ';' would
// read back as a comment, one starting with '[' as a section.
bool ProfileDocument::IsValidKeyName(std::string_view name) {
  const std::string_view key = Trim(name);
  return !key.empty() && key.front() != ';' && key.front() != '[' && !HasLineBreak(name) &&
         name.find('=') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// A NUL would cut the value short when read back.
bool ProfileDocument::IsValidValue(std::string_view value) {
  return !HasLineBreak(value) && value.find('\0') == std::string_view::npos;
}

// Comments, blank lines and lines without '=' are accepted. A '[' after leading blanks is refused
// too, because ParseLine trims before it looks for a header.
bool ProfileDocument::IsValidSectionLine(std::string_view line) {
  const std::string_view text = Trim(line);
  return !HasLineBreak(line) && line.find('\0') == std::string_view::npos &&
         (text.empty() || text.front() != '[');
}

}  // namespace platform
