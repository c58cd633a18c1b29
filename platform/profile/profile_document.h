#pragma once
// The lines of one profile file, as parsed for reading and edited for writing.
//
// Every line keeps its bytes and its own line ending, so a rewrite changes only the lines
// an edit touches. Names compare without regard to ASCII case; the first of duplicate
// sections (and, within a section, of duplicate keys) is the one that counts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ProfileDocument {
 public:
  // Parses the bytes of a profile file (CRLF or LF line ends).
  explicit ProfileDocument(std::string_view bytes);

  // The bytes of the file, unchanged lines exactly as they were read.
  std::string Serialize() const;

  // The value of KEY in SECTION: trimmed, without matching outer double quotes.
  [[nodiscard]] std::optional<std::string> Value(std::string_view section,
                                                 std::string_view key) const;
  // Key names of SECTION in file order, each once (its first spelling). Empty when missing.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // Section names in file order, each once (its first spelling); empty names are left out.
  std::vector<std::string> SectionNames() const;

  // One line of a section's body, for a reader that checks each line of a file it owns.
  struct BodyLine {
    enum Kind {
      kBlank,    // empty, blanks only, or a ';' comment
      kKey,      // key=value: KEY and VALUE as Value() reads them
      kUnknown,  // anything else: a reader ignores it
    };
    std::size_t number = 0;  // in the file, from 1
    std::string text;        // as it stands, without its line ending
    Kind kind = kBlank;
    std::string key;
    std::string value;
  };
  // The body of the first section named SECTION, in file order; empty when it is missing.
  std::vector<BodyLine> SectionBody(std::string_view section) const;

  // Edits. Each returns whether the document changed. Names must be valid (see
  // IsValidSectionName and friends); the caller checks.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes every section of that name, with all the lines up to the next section.
  bool DeleteSection(std::string_view section);
  // Replaces the body of the first section of that name by LINES (made at the end when
  // missing); blank lines that separate it from the next section stay.
  bool ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

  // Whether a name or value can be written so that it reads back as itself and changes
  // nothing else: no line breaks, no ']' in a section name, no '=' in a key, a key that
  // is not empty and does not look like a comment or a section.
  [[nodiscard]] static bool IsValidSectionName(std::string_view name);
  [[nodiscard]] static bool IsValidKeyName(std::string_view name);
  [[nodiscard]] static bool IsValidValue(std::string_view value);
  // A whole "key=value" line given for ReplaceSection.
  [[nodiscard]] static bool IsValidSectionLine(std::string_view line);

  static std::string_view Trim(std::string_view s);

 private:
  enum class Kind { kOther, kSection, kKey };
  struct Line {
    std::string text;  // without its line ending
    std::string eol;   // "\r\n", "\n", or "" for a last line without one
    Kind kind = Kind::kOther;
    std::string name;  // section or key name, trimmed
    std::string value;
  };

  static Line ParseLine(std::string text, std::string eol);
  // Index of the header of the first section named NAME, or npos.
  std::size_t FindSection(std::string_view name) const;
  // One past the last line of the section whose header is at HEADER.
  std::size_t SectionEnd(std::size_t header) const;
  std::size_t FindKey(std::size_t header, std::string_view key) const;
  void Insert(std::size_t at, std::string text);
  // Makes the last line end in a line break, so that lines can follow it.
  void TerminateLastLine();

  std::vector<Line> lines_;
  std::string eol_ = "\r\n";  // line ending of new lines: the file's first one
};

}  // namespace platform
