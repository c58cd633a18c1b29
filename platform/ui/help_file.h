#pragma once
// Help files of our own text format (HELP_FORMAT.md beside this file): parsing, lookups and
// rendering of a topic to the HTML that the viewer shows.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::ui {

struct HelpBlock {
  enum class Kind { kParagraph, kHeading, kBullet, kNumbered };
  Kind kind = Kind::kParagraph;
  QString text;  // with inline markup still in it
  int line = 0;
};

struct HelpTopic {
  QString id;
  QString title;
  std::vector<std::uint32_t> contexts;
  QStringList keywords;
  std::vector<HelpBlock> blocks;
  int line = 0;  // of its @topic
};

struct HelpWarning {
  int line = 0;
  QString message;
};

struct HelpKeyword {
  QString text;             // as first written
  std::vector<int> topics;  // indices into HelpFile::topics, in file order
};

struct HelpFile {
  QString language;  // the @language part it was read from; empty: the part before any
  QString title;
  std::vector<HelpTopic> topics;
  std::vector<HelpWarning> warnings;
  int contents = 0;  // index of the contents topic

  const HelpTopic* Find(const QString& id) const;  // ignoring case
  const HelpTopic* ByContext(std::uint32_t context) const;
  const HelpTopic& Contents() const { return topics[std::size_t(contents)]; }
  // The keyword index, sorted without regard to case; equal keywords (ignoring case) merged.
  std::vector<HelpKeyword> KeywordIndex() const;
  // The topic as HTML: title, then body. Links are "topic:<id>" URLs.
  QString TopicHtml(const HelpTopic& topic) const;
};

// Parses the text of a help file: the part of LANGUAGE ("de"; without regard to case) when the
// file has one, else its first part, before any @language. nullopt (with *error) when that
// part has no topic.
[[nodiscard]] std::optional<HelpFile> ParseHelpFile(std::string_view utf8, QString* error = nullptr,
                                                    const QString& language = {});
// Reads and parses a file; nullopt when it cannot be read or is refused.
[[nodiscard]] std::optional<HelpFile> LoadHelpFile(const std::filesystem::path& file,
                                                   QString* error = nullptr,
                                                   const QString& language = {});
// The language codes of the file's @language parts, lower case, in file order.
QStringList HelpLanguages(std::string_view utf8);

}  // namespace platform::ui
