#pragma once
// grail check: is a message base whole? SQLite's own checks (integrity, foreign keys) and
// grail's rules (every message in an existing subject of an existing conference, no id
// given twice, the journal's rows naming existing runs, the settings in range, the texts
// within their fields), each finding in words. Reads only, in one read transaction on a
// read-only connection of its own, so it may run while `grail serve` serves: in WAL mode it
// waits for no writer and holds none up.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace grail {

struct CheckReport {
  bool ran = false;  // false: the base could not be read; `error` says why
  std::string error;
  std::vector<std::string> problems;  // what is wrong, one finding each
  std::vector<std::string> notes;     // worth knowing, not wrong
  uint64_t conferences = 0, subjects = 0, messages = 0, runs = 0;
  [[nodiscard]] bool Whole() const { return ran && problems.empty(); }
};

// Checks the base at DB.
CheckReport CheckBase(const std::filesystem::path& db);

}  // namespace grail
