/*
 * Turns drives.ini into a list of drives and writes changed lists back. Text goes from
 * ReadFileBytes through ProfileDocument and ParseTable to DrivesOf, which supplies two default
 * drives when the file has no [Drives] section. LoadDriveTable serves a process-wide cached copy
 * under a mutex and parses again when the file's stat signature differs, while ReadDriveTable
 * bypasses the cache and also returns the problems found. SaveDriveTable compares the wanted
 * drives with the file as it stands, edits the entries that differ, replaces the file atomically
 * and drops the cache.
 */
#include "platform/dosfs/drive_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/codepage/codepage.h"
#include "platform/home/platform_home.h"
#include "platform/profile/atomic_file.h"
#include "platform/profile/profile_document.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr char kDrivesSection[] = "Drives";
constexpr char kTypesSection[] = "Types";

// Works on the text alone, so symbolic links stay unresolved. "/srv/bbs/" loses its empty last
// element and becomes "/srv/bbs", while "/" has no relative part and is returned as it is.
fs::path NormalRoot(const fs::path& root) {
  fs::path p = root.lexically_normal();
  // "/a/b/" normalises with an empty last element; roots are kept without it.
  if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
  return p;
}

fs::path DefaultDriveC() {
  return PlatformHome() / "drive_c";
}

// False, with ERROR in errno.
bool Refuse(int error) {
  errno = error;
  return false;
}

// What the cached table was read from; a change of any part means the file changed.
struct Signature {
  std::string file;
  bool exists = false;
  dev_t dev = 0;
  // An editor that saves by renaming a new file into place usually changes the inode, even where
  // size and time happen to match.
  ino_t ino = 0;
  off_t size = 0;
  long long mtime_ns = 0;
  bool operator==(const Signature&) const = default;
};

// When stat fails, the fields after the name keep their zeros, so a missing file equals itself and
// the cached table is reused until the file appears.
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

// Tests one end of TEXT against each mark. Some marks are several bytes long, hence the comparison
// by substring; the size check comes first so that the unsigned subtraction cannot wrap.
bool IsQuoteMark(std::string_view text, bool at_start) {
  static constexpr std::string_view kMarks[] = {
      "\"", "'", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x9E", "\xE2\x80\x98", "\xE2\x80\x99"};
  for (std::string_view mark : kMarks)
    if (text.size() >= mark.size() &&
        (at_start ? text.substr(0, mark.size()) : text.substr(text.size() - mark.size())) == mark)
      return true;
  return false;
}

// The letter a [Drives] or [Types] key names, either case.
std::optional<char> KeyLetter(const std::string& key) {
  if (key.size() != 1) return std::nullopt;
  const int c = std::toupper(static_cast<unsigned char>(key[0]));
  if (c < 'A' || c > 'Z') return std::nullopt;
  return char(c);
}

std::string Problem(const ProfileDocument::BodyLine& line, const char* why) {
  return "line " + std::to_string(line.number) + ": " + line.text + ": " + why;
}

// The table as one parse of the file finds it.
struct ParsedTable {
  bool has_drives = false;                      // a [Drives] section: it is the whole table
  std::array<std::optional<Drive>, 26> mapped;  // by letter
  std::vector<std::string> problems;
};

// Makes two passes, [Drives] before [Types], because a type can only be put on a drive that is
// already mapped. Without a [Drives] section it returns at once, so [Types] then has no effect and
// no problems are reported.
ParsedTable ParseTable(const ProfileDocument& doc) {
  ParsedTable table;
  const std::vector<std::string> sections = doc.SectionNames();
  table.has_drives = std::any_of(sections.begin(), sections.end(), [](const std::string& name) {
    return AsciiEqualNoCase(name, kDrivesSection);
  });
  if (!table.has_drives) return table;
  const fs::path home = PlatformHome();
  std::array<bool, 26> seen{};
  for (const ProfileDocument::BodyLine& line : doc.SectionBody(kDrivesSection)) {
    if (line.kind == ProfileDocument::BodyLine::kBlank) continue;
    if (line.kind == ProfileDocument::BodyLine::kUnknown) {
      table.problems.push_back(Problem(line, "not a LETTER=DIRECTORY line, ignored"));
      continue;
    }
    const std::optional<char> letter = KeyLetter(line.key);
    if (!letter) {
      table.problems.push_back(Problem(line, "the key is not a drive letter, ignored"));
      continue;
    }
    if (seen[*letter - 'A']) {
      table.problems.push_back(Problem(line, "the letter is given before, ignored"));
      continue;
    }
    // Marked before the value is checked, so a first line that is empty or badly quoted still
    // blocks later ones: "C=" followed by "C=/srv" leaves C: unmapped.
    seen[*letter - 'A'] = true;
    const std::string& root = line.value;
    // A mark left at either end rejects the line; one in the middle of the directory name is
    // accepted.
    if (IsQuoteMark(root, true) || IsQuoteMark(root, false)) {
      table.problems.push_back(
          Problem(line,
                  "odd quoting (only plain double quotes around the whole directory), "
                  "the letter is left unmapped"));
      continue;
    }
    // An empty value leaves the letter unmapped and is not counted as a problem.
    if (root.empty()) continue;
    fs::path p(root);
    if (p.is_relative()) p = home / p;
    // Starts as fixed; the [Types] pass below may change that.
    table.mapped[*letter - 'A'] = Drive{*letter, NormalRoot(p), DRIVE_FIXED};
  }
  std::array<bool, 26> typed{};
  for (const ProfileDocument::BodyLine& line : doc.SectionBody(kTypesSection)) {
    if (line.kind == ProfileDocument::BodyLine::kBlank) continue;
    if (line.kind == ProfileDocument::BodyLine::kUnknown) {
      table.problems.push_back(Problem(line, "not a LETTER=TYPE line, ignored"));
      continue;
    }
    const std::optional<char> letter = KeyLetter(line.key);
    if (!letter) {
      table.problems.push_back(Problem(line, "the key is not a drive letter, ignored"));
      continue;
    }
    if (typed[*letter - 'A']) {
      table.problems.push_back(Problem(line, "the letter is given before, ignored"));
      continue;
    }
    // The first line of a letter counts here too, even with an unknown type: "C=disk" followed by
    // "C=network" leaves C: fixed.
    typed[*letter - 'A'] = true;
    const std::optional<int> type = DriveTypeFromName(line.value.c_str());
    if (!type) {
      // A misspelt type in a hand-edited table still leaves a usable drive.
      table.problems.push_back(
          Problem(line, "not fixed, removable or network: the drive is taken as fixed"));
      continue;
    }
    // A type for an unmapped letter is dropped without a problem, as there is no drive to carry
    // it.
    if (std::optional<Drive>& d = table.mapped[*letter - 'A']) d->type = *type;
  }
  return table;
}

// The array runs from A to Z, so the list is ordered by letter whatever the order of lines in the
// file. A [Drives] section that maps nothing gives an empty list, not the defaults.
std::vector<Drive> DrivesOf(const ParsedTable& table) {
  std::vector<Drive> drives;
  if (!table.has_drives) {
    drives.push_back({'C', DefaultDriveC(), DRIVE_FIXED});
    drives.push_back({'Z', fs::path("/"), DRIVE_FIXED});
    return drives;
  }
  for (const std::optional<Drive>& d : table.mapped)
    if (d) drives.push_back(*d);
  return drives;
}

// Any status other than kOk and kError is parsed as empty text, which has no [Drives] section and
// so gives the default drives. An error gives no drives at all, and EIO stands in when no error
// number came with it.
DriveTableRead ReadTable(const fs::path& file) {
  DriveTableRead result;
  const FileBytes read = ReadFileBytes(file.string());
  if (read.status == FileBytes::kError) {
    result.ok = false;
    result.error = read.error ? read.error : EIO;
    return result;
  }
  const ParsedTable table =
      ParseTable(ProfileDocument(read.status == FileBytes::kOk ? read.bytes : std::string()));
  result.drives = DrivesOf(table);
  result.problems = table.problems;
  return result;
}

// Acts only when C: maps to the default directory; any other missing root is left missing. Failure
// is swallowed in ec, so callers get their table either way.
void MakeDefaultDriveC(const std::vector<Drive>& table) {
  const fs::path c = DefaultDriveC();
  for (const Drive& d : table) {
    if (d.letter == 'C' && d.root == c) {
      std::error_code ec;
      if (!fs::is_directory(c, ec)) fs::create_directories(c, ec);
    }
  }
}

bool SameDrive(const Drive& a, const Drive& b) {
  return a.letter == b.letter && a.root == b.root && a.type == b.type;
}

// Guards the three variables below.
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
    // Taken before the file is read. If the file changes in between, the new content is stored
    // under the old signature and the next call simply reads again; taken afterwards, old content
    // could be kept under the new signature.
    Signature sig = SignatureOf(file);
    if (!cache_valid || !(sig == cached_signature)) {
      cached_table = ReadTable(file).drives;
      cached_signature = sig;
      cache_valid = true;
    }
    table = cached_table;
  }
  // Works on the copy, outside the lock, and on every call, so a default directory deleted while
  // the program runs is made again.
  MakeDefaultDriveC(table);
  return table;
}

DriveTableRead ReadDriveTable() {
  DriveTableRead read = ReadTable(DriveTableFile());
  MakeDefaultDriveC(read.drives);
  return read;
}

std::optional<Drive> FindDrive(char letter) {
  const char upper = char(std::toupper(static_cast<unsigned char>(letter)));
  for (Drive& d : LoadDriveTable())
    if (d.letter == upper) return d;
  return std::nullopt;
}

bool SaveDriveTable(const std::vector<Drive>& drives) {
  // Indexed by letter; a slot already filled reveals a duplicate. The pointers refer into DRIVES
  // and are used only during this call.
  std::array<const Drive*, 26> wanted{};
  for (const Drive& d : drives) {
    if (d.letter < 'A' || d.letter > 'Z' || wanted[d.letter - 'A']) return Refuse(EINVAL);
    wanted[d.letter - 'A'] = &d;
    const std::string root = d.root.string();
    // A line break or NUL would split the entry (or the list) and corrupt the table.
    if (!d.root.is_absolute() || root.find_first_of(std::string_view("\r\n\0", 3)) != root.npos)
      return Refuse(EINVAL);
    // An unknown type number has an empty name, which could not be read back.
    if (!*DriveTypeName(d.type)) return Refuse(EINVAL);
  }
  const std::string file = DriveTableFile().string();
  const FileBytes read = ReadFileBytes(file);
  if (read.status == FileBytes::kError) return Refuse(read.error ? read.error : EIO);
  ProfileDocument doc(read.status == FileBytes::kOk ? read.bytes : std::string());
  const ParsedTable before = ParseTable(doc);
  // An empty [Drives] section is an empty table, not the default one.
  if (!before.has_drives) doc.ReplaceSection(kDrivesSection, {});
  // An unchanged drive is skipped, a new or changed one is set, and one no longer wanted is
  // deleted. A letter that is neither wanted nor mapped is not touched, which keeps its unusable
  // lines. If the file had no [Drives] section, nothing counts as mapped before, so each wanted
  // drive is written out, defaults included.
  for (int i = 0; i < 26; ++i) {
    const std::string key(1, char('A' + i));
    const std::optional<Drive>& had = before.mapped[i];
    if (const Drive* d = wanted[i]) {
      if (had && SameDrive(*had, *d)) continue;  // its lines stay as the user wrote them
      // Quoted, so blanks at either end of a directory name survive the profile reader's trim.
      doc.SetValue(kDrivesSection, key, "\"" + d->root.string() + "\"");
      doc.SetValue(kTypesSection, key, DriveTypeName(d->type));
    } else if (had) {
      doc.DeleteKey(kDrivesSection, key);
      doc.DeleteKey(kTypesSection, key);
    }
  }
  int error = 0;
  const bool ok = ReplaceFileAtomically(file, doc.Serialize(), &error);
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    // Dropped whether or not the write succeeded, so the next LoadDriveTable reads the file again.
    cache_valid = false;
  }
  // errno is set last, from the saved number, so that the steps in between cannot overwrite it.
  return ok || Refuse(error);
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

// Compares with what DriveTypeName returns, so the spellings are kept in one place for reading and
// writing.
std::optional<int> DriveTypeFromName(const char* name) {
  if (!name) return std::nullopt;
  for (int type : {DRIVE_FIXED, DRIVE_REMOVABLE, DRIVE_REMOTE})
    if (AsciiEqualNoCase(name, DriveTypeName(type))) return type;
  return std::nullopt;
}

}  // namespace platform
