/*
 * Builds temporary file names under C:\TEMP and, when no number is given, reserves a free one by
 * creating its file. GetTempFileName has GetTempDirectory make the directory first, then formats
 * names with NameFor and maps them through ToHostPath.
 */
#include "platform/dosfs/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/dosfs/dos_path.h"

namespace platform {

namespace {

constexpr char kTempDir[] = "C:\\TEMP";

// Prefix "zel" and number 0x1A2B give "C:\TEMP\~zel1A2B.TMP"; the mask keeps the number to four
// digits.
std::string NameFor(std::string_view prefix, unsigned number) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", number & 0xFFFFu);
  return std::string(kTempDir) + "\\~" + std::string(prefix.substr(0, 3)) + hex + ".TMP";
}

}  // namespace

std::optional<std::string> GetTempDirectory() {
  std::optional<std::filesystem::path> host = ToHostPath(kTempDir);
  if (!host) return std::nullopt;
  struct stat st;
  if (::stat(host->c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return std::nullopt;
  } else if (::mkdir(host->c_str(), 0777) != 0 && errno != EEXIST) {
    return std::nullopt;
  }
  return std::string(kTempDir);
}

std::optional<std::string> GetTempFileName(std::string_view prefix, unsigned unique) {
  // The prefix becomes part of a file name; it must not lead anywhere else.
  if (prefix.substr(0, 3).find_first_of(std::string_view("\\/:\0", 4)) != prefix.npos)
    return std::nullopt;
  if (!GetTempDirectory()) return std::nullopt;
  // Only the low 16 bits count, so 0x10000 asks for a chosen number just as 0 does.
  if ((unique & 0xFFFFu) != 0) return NameFor(prefix, unique);
  // Start somewhere different in each process so that parallel callers rarely collide.
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  unsigned number = (unsigned(ticks) ^ (unsigned(::getpid()) << 4)) & 0xFFFFu;
  // Zero is skipped, so 0xFFFF tries visit each number from 1 to 0xFFFF once.
  for (unsigned tries = 0; tries < 0xFFFFu; ++tries, number = (number + 1) & 0xFFFFu) {
    if (number == 0) number = 1;
    std::string name = NameFor(prefix, number);
    std::optional<std::filesystem::path> host = ToHostPath(name);
    if (!host) return std::nullopt;
    // O_EXCL makes the check and the creation one step, so two processes cannot both obtain a
    // name.
    int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace platform
