/*
 * Resolves the names typed for --set to conference ids, applies a change to the settings of those
 * ids, and renders the settings as a table or as JSON. Apart from ApplySettingChange, the public
 * functions work on the rows of Listed, which joins the conference list with the setting list, so
 * a conference without a setting is not matched, counted or shown. The Ids of a match feed
 * ApplySettingChange, and SettingsListText can take the same ids to show just those rows.
 * Descriptions are compared in code page 1252 and turned into UTF-8 for output.
 */
#include "fmkeep/model/conference_settings.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage/codepage.h"

namespace fmkeep {

namespace {

// The conferences of the list that have a setting, in id order.
std::vector<std::pair<const TConference*, const TConfSetting*>> Listed(
    const TConferenceList& conferences, const TSettingList& settings) {
  // The rows hold pointers into both lists, not copies, so they must not be used after either list
  // has changed.
  std::vector<std::pair<const TConference*, const TConfSetting*>> rows;
  for (const TConference& c : conferences)
    if (const TConfSetting* s = settings.Find(c.Id)) rows.emplace_back(&c, s);
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.first->Id < b.first->Id; });
  return rows;
}

// Takes plain decimal digits, with no sign or blank. The limit of ten digits keeps the 64-bit sum
// from overflowing; 4294967294 is the largest id let through. Leading zeros pass, so "007" is id
// 7.
std::optional<std::uint32_t> Id(const std::string& name) {
  if (name.empty() || name.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 0xFFFFFFFEu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// A description for a terminal or a log: its controls cannot move the cursor or colour it.
std::string Printable(std::string_view ansi) {
  std::string text = platform::Cp1252ToUtf8(ansi);
  // The cast keeps UTF-8 intact: the bytes of a multi-byte character are 0x80 or more, and as a
  // signed char they would be negative and turn into '?' too.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

}  // namespace

TConferenceMatch MatchConferences(const TConferenceList& conferences, const TSettingList& settings,
                                  const std::vector<std::string>& names) {
  // Ids is filled only after every name has been resolved, so a return with Error leaves it empty
  // and one bad name in the list selects nothing.
  TConferenceMatch match;
  const auto rows = Listed(conferences, settings);
  std::vector<std::uint32_t> found;
  for (const std::string& name : names) {
    // The word goes before any description, so a conference described as "all" has to be given by
    // its id. With no rows it adds nothing and is no error.
    if (platform::AsciiEqualNoCase(name, "all")) {
      for (const auto& row : rows) found.push_back(row.first->Id);
      continue;
    }
    const std::string ansi = platform::Utf8ToCp1252(name);
    std::vector<std::uint32_t> hits;
    // An id goes first, but a number that is no listed id falls through to the descriptions, so a
    // conference called "1999" can still be named that way.
    if (const std::optional<std::uint32_t> id = Id(name)) {
      for (const auto& row : rows)
        if (row.first->Id == *id) hits.push_back(*id);
    }
    if (hits.empty()) {
      for (const auto& row : rows)
        if (row.first->DescriptionText() == ansi) hits.push_back(row.first->Id);
    }
    // Case is ignored only when the exact comparison found nothing. With conferences "Linux" and
    // "LINUX", typing LINUX finds one, while linux finds both and ends in the error below.
    if (hits.empty()) {
      for (const auto& row : rows)
        if (platform::Cp1252EqualNoCase(row.first->DescriptionText(), ansi))
          hits.push_back(row.first->Id);
    }
    if (hits.empty()) {
      match.Error = "no conference \"" + Printable(ansi) + "\" (fmkeep --list shows them)";
      return match;
    }
    if (hits.size() > 1) {
      match.Error = "\"" + Printable(ansi) + "\" names " + std::to_string(hits.size()) +
                    " conferences: give the id of one (";
      for (std::size_t i = 0; i < hits.size(); ++i)
        match.Error += (i ? ", " : "") + std::to_string(hits[i]);
      match.Error += ")";
      return match;
    }
    found.push_back(hits.front());
  }
  // Walking the rows instead of the found ids gives id order and drops repeats: found 7, 3, 7
  // becomes Ids 3, 7.
  for (const auto& row : rows)
    if (std::find(found.begin(), found.end(), row.first->Id) != found.end())
      match.Ids.push_back(row.first->Id);
  return match;
}

std::uint32_t SelectedConferenceCount(const TConferenceList& conferences,
                                      const TSettingList& settings) {
  std::uint32_t selected = 0;
  for (const auto& row : Listed(conferences, settings))
    if (row.second->Selected) ++selected;
  return selected;
}

std::size_t ApplySettingChange(TSettingList& settings, const std::vector<std::uint32_t>& ids,
                               const TSettingChange& change) {
  std::size_t changed = 0;
  for (std::uint32_t id : ids) {
    TConfSetting* s = settings.Find(id);
    if (!s) continue;
    // The copy lets the result count real changes: setting 90 days where 90 is stored already adds
    // nothing. An id without a setting is skipped and not counted.
    const TConfSetting before = *s;
    if (change.Select) s->Selected = *change.Select ? 1 : 0;
    if (change.Pack) s->Pack = *change.Pack ? 1 : 0;
    if (change.Days) s->MaxAgeDays = *change.Days;
    if (before.Selected != s->Selected || before.Pack != s->Pack ||
        before.MaxAgeDays != s->MaxAgeDays)
      ++changed;
  }
  return changed;
}

namespace {

std::uint32_t KeepOf(const TKeepNewestLimits& keep, std::uint32_t id) {
  const auto it = keep.find(id);
  return it == keep.end() ? 0 : it->second;
}

}  // namespace

std::string SettingsListText(const TConferenceList& conferences, const TSettingList& settings,
                             const TKeepNewestLimits& keep, bool german,
                             const std::vector<std::uint32_t>* ids) {
  const char* yes = german ? "ja" : "yes";
  const char* no = german ? "nein" : "no";
  std::string out = german ? "        id  gewählt  packen   Tage   behalten  Beschreibung\n"
                           : "        id  selected  pack    days       keep  description\n";
  for (const auto& [c, s] : Listed(conferences, settings)) {
    if (ids && std::find(ids->begin(), ids->end(), c->Id) == ids->end()) continue;
    // Holds the columns before the description, 49 characters at their widest. The description is
    // appended afterwards, so its length does not matter here. The widths in the two formats
    // follow the two headings and have to change with them.
    char line[80];
    const std::uint32_t limit = KeepOf(keep, c->Id);
    // The keep column: the limit, or "-" for none.
    const std::string kept = limit ? std::to_string(limit) : std::string("-");
    std::snprintf(line, sizeof line,
                  german ? "%10u  %-7s  %-6s  %5u  %9s  " : "%10u  %-8s  %-6s  %4u  %9s  ", c->Id,
                  s->Selected ? yes : no, s->Pack ? yes : no, s->MaxAgeDays, kept.c_str());
    out += line;
    out += Printable(c->DescriptionText());
    out += '\n';
  }
  return out;
}

std::string SettingsListJson(const TConferenceList& conferences, const TSettingList& settings,
                             const TKeepNewestLimits& keep) {
  std::string out = "{\"conferences\":[";
  bool first = true;
  for (const auto& [c, s] : Listed(conferences, settings)) {
    // The separator goes before each object, so none trails the last one; without rows the result
    // is {"conferences":[]}.
    out += first ? "\n" : ",\n";
    first = false;
    out += "{\"id\":" + std::to_string(c->Id) + ",\"description\":";
    // The description does not pass through Printable, so its control characters are not replaced
    // by '?' as in the table.
    platform::AppendJsonString(out, platform::Cp1252ToUtf8(c->DescriptionText()));
    out += std::string(",\"selected\":") + (s->Selected ? "true" : "false") +
           ",\"pack\":" + (s->Pack ? "true" : "false") +
           ",\"days\":" + std::to_string(s->MaxAgeDays) +
           ",\"maxMessages\":" + std::to_string(KeepOf(keep, c->Id)) + "}";
  }
  out += "]}\n";
  return out;
}

}  // namespace fmkeep
