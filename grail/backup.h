#pragma once
// grail backup: a consistent copy of a message base, also of one being served. The copy is
// made by SQLite's VACUUM INTO inside one read transaction of a read-only connection of its
// own: it is the base as one commit left it, whatever is written meanwhile (in WAL mode the
// copy waits for no writer and holds none up), and compact. It goes to a new file beside the
// target, mode 0600 from the start (the base holds the password hash), is flushed to disk and
// then renamed over the target, so the target is the old copy or the whole new one, never a
// part.

#include <cstdint>
#include <filesystem>
#include <string>

namespace grail {

struct BackupResult {
  bool ok = false;
  std::string error;  // why not; nothing was written then
  uint64_t bytes = 0;
};

BackupResult BackupBase(const std::filesystem::path& db, const std::filesystem::path& target);

}  // namespace grail
