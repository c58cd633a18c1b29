#include "platform/dosfs/drive_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/codepage/codepage.h"
#include "platform/home/platform_home.h"
#include "platform/profile/atomic_file.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_document.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr char kDrivesSection[] = "Drives";
constexpr char kTypesSection[] = "Types";

fs::path NormalRoot(const fs::path& root) {
  fs::path p = root.lexically_normal();
  // "/a/b/" normalises with an empty last element; roots are kept without it.
  if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
  return p;
}

fs::path DefaultDriveC() {
  return PlatformHome() / "drive_c";
}

// What the cached table was read from; a change of any part means the file changed.
struct Signature {
  std::string file;
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtime_ns = 0;
  bool operator==(const Signature&) const = default;
};

Signature SignatureOf(const fs::path& file) {
  Signature s;
  s.file = file.string();
  struct stat st;
  if (::stat(file.c_str(), &st) == 0) {
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  return s;
}

// The table is read in one go: one parse of the file for all its drives and types.
std::vector<Drive> ReadTable(const fs::path& file) {
  std::vector<Drive> drives;
  const FileBytes read = ReadFileBytes(file.string());
  const ProfileDocument doc(read.status == FileBytes::kOk ? read.bytes : std::string());
  const std::vector<std::string> sections = doc.SectionNames();
  if (std::none_of(sections.begin(), sections.end(), [](const std::string& name) {
        return AsciiEqualNoCase(name, kDrivesSection);
      })) {
    drives.push_back({'C', DefaultDriveC(), DRIVE_FIXED});
    drives.push_back({'Z', fs::path("/"), DRIVE_FIXED});
    return drives;
  }
  const fs::path home = PlatformHome();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string key(1, letter);
    const std::string root = doc.Value(kDrivesSection, key).value_or("");
    if (root.empty()) continue;
    fs::path p(root);
    if (p.is_relative()) p = home / p;
    const std::string type = doc.Value(kTypesSection, key).value_or("fixed");
    // A misspelt type in a hand-edited table still leaves a usable drive.
    drives.push_back(
        {letter, NormalRoot(p), DriveTypeFromName(type.c_str()).value_or(DRIVE_FIXED)});
  }
  return drives;
}

std::mutex cache_mutex;
Signature cached_signature;
std::vector<Drive> cached_table;
bool cache_valid = false;

}  // namespace

fs::path DriveTableFile() {
  return PlatformHome() / "drives.ini";
}

std::vector<Drive> LoadDriveTable() {
  const fs::path file = DriveTableFile();
  std::vector<Drive> table;
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    Signature sig = SignatureOf(file);
    if (!cache_valid || !(sig == cached_signature)) {
      cached_table = ReadTable(file);
      cached_signature = sig;
      cache_valid = true;
    }
    table = cached_table;
  }
  const fs::path c = DefaultDriveC();
  for (const Drive& d : table) {
    if (d.letter == 'C' && d.root == c) {
      std::error_code ec;
      if (!fs::is_directory(c, ec)) fs::create_directories(c, ec);
    }
  }
  return table;
}

std::optional<Drive> FindDrive(char letter) {
  const char upper = char(std::toupper(static_cast<unsigned char>(letter)));
  for (Drive& d : LoadDriveTable())
    if (d.letter == upper) return d;
  return std::nullopt;
}

bool SaveDriveTable(const std::vector<Drive>& drives) {
  std::array<bool, 26> seen{};
  std::string roots, types;
  for (const Drive& d : drives) {
    if (d.letter < 'A' || d.letter > 'Z' || seen[d.letter - 'A']) return false;
    seen[d.letter - 'A'] = true;
    const std::string root = d.root.string();
    // A line break or NUL would split the entry (or the list) and corrupt the table.
    if (!d.root.is_absolute() || root.find_first_of(std::string_view("\r\n\0", 3)) != root.npos)
      return false;
    const char* type = DriveTypeName(d.type);
    if (!*type) return false;
    // Quoted, so blanks at either end of a directory name survive the profile reader's trim.
    roots += std::string(1, d.letter) + "=\"" + root + "\"";
    roots.push_back('\0');
    types += std::string(1, d.letter) + "=" + type;
    types.push_back('\0');
  }
  roots.push_back('\0');
  types.push_back('\0');
  const std::string file = DriveTableFile().string();
  bool ok = WritePrivateProfileSection(kDrivesSection, roots.data(), file) &&
            WritePrivateProfileSection(kTypesSection, types.data(), file);
  std::lock_guard<std::mutex> lock(cache_mutex);
  cache_valid = false;
  return ok;
}

const char* DriveTypeName(int type) {
  switch (type) {
    case DRIVE_FIXED:
      return "fixed";
    case DRIVE_REMOVABLE:
      return "removable";
    case DRIVE_REMOTE:
      return "network";
    default:
      return "";
  }
}

std::optional<int> DriveTypeFromName(const char* name) {
  if (!name) return std::nullopt;
  for (int type : {DRIVE_FIXED, DRIVE_REMOVABLE, DRIVE_REMOTE})
    if (AsciiEqualNoCase(name, DriveTypeName(type))) return type;
  return std::nullopt;
}

}  // namespace platform
