/*
 * Translates between DOS paths in code page 1252 and host paths in UTF-8. Going to the host, a
 * path is split into a drive and plain components, and these are matched one by one, ignoring
 * case, against what is on disk below the drive's root. Going back, the drive whose root lies
 * deepest above the path is chosen and the rest is spelt in 1252. Names that cannot be expressed
 * on the other side give no result rather than an altered one.
 */
#include "platform/dosfs/dos_path.h"

#include <sys/stat.h>

#include <system_error>

#include "platform/codepage/codepage.h"
#include "platform/dosfs/drive_table.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The 1252 form of a host name, or empty when the name has characters 1252 lacks.
std::optional<std::string> AnsiName(const std::string& utf8) {
  // Converting there and back shows whether anything was lost: a name that does not return
  // unchanged has no 1252 form.
  std::string ansi = Utf8ToCp1252(utf8);
  if (Cp1252ToUtf8(ansi) != utf8) return std::nullopt;
  return ansi;
}

// Uses lstat, so a symbolic link counts as an entry even when its target is gone.
bool EntryExists(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of DIR that COMPONENT names: the exact name when there is one, else the first
// case-insensitive match in byte order, else none.
std::optional<std::string> MatchEntry(const fs::path& dir, const std::string& component,
                                      const std::string& utf8) {
  if (EntryExists(dir / utf8)) return utf8;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  const std::string wanted = Cp1252FoldCase(component);
  // Directory order is not defined, so among names differing only in case the smallest is taken:
  // with "README" and "ReadMe" on disk, "readme" finds "README", as 'E' sorts before 'e'.
  std::optional<std::string> best;
  for (const fs::directory_entry& entry : it) {
    std::string name = entry.path().filename().string();
    std::optional<std::string> ansi = AnsiName(name);
    if (!ansi || Cp1252FoldCase(*ansi) != wanted) continue;
    if (!best || name < *best) best = std::move(name);
  }
  return best;
}

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  if (ec) c = p.lexically_normal();
  // A trailing slash leaves an empty last component, which would spoil the comparison in
  // PrefixLength; "/data/" becomes "/data". The root "/" has no relative part and stays.
  if (c.has_relative_path() && c.filename().empty()) c = c.parent_path();
  return c;
}

// Number of leading components ROOT shares with PATH when ROOT is a whole-component prefix of
// it, else -1.
int PrefixLength(const fs::path& root, const fs::path& path) {
  // Compares whole components, not characters: "/srv/c" against "/srv/c/x" gives 3 (the root, srv
  // and c), while against "/srv/cd" it gives -1.
  auto r = root.begin();
  auto p = path.begin();
  int n = 0;
  for (; r != root.end(); ++r, ++p, ++n) {
    if (p == path.end() || *r != *p) return -1;
  }
  return n;
}

}  // namespace

std::optional<DosPathParts> SplitDosPath(std::string_view dos_path) {
  // A NUL would cut the name short once it is passed to the system as a C string.
  if (dos_path.find('\0') != dos_path.npos) return std::nullopt;
  DosPathParts parts;
  std::string_view rest = dos_path;
  if (rest.size() >= 2 && rest[1] == ':') {
    const char c = rest[0];
    if (c >= 'a' && c <= 'z')
      parts.drive = char(c - 32);
    else if (c >= 'A' && c <= 'Z')
      parts.drive = c;
    else
      return std::nullopt;
    rest.remove_prefix(2);
  } else if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    return std::nullopt;  // UNC names have no drive to map through
  } else {
    parts.drive = kCurrentDrive;
  }
  // Empty components are dropped, so "C:\a\\b" and "C:a\b" both give a and b; a path after a drive
  // letter is taken from the drive's root with or without the separator.
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t end = pos;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view comp = rest.substr(pos, end - pos);
    if (comp == "..") {
      // Going up from the root stays at the root: "C:\a\..\..\b" leaves only b, so ".." cannot
      // climb above the drive.
      if (!parts.components.empty()) parts.components.pop_back();
    } else if (comp.find(':') != comp.npos) {
      return std::nullopt;  // a colon belongs only after the drive letter
    } else if (!comp.empty() && comp != ".") {
      parts.components.emplace_back(comp);
    }
    pos = end + 1;
  }
  return parts;
}

std::optional<fs::path> ToHostPath(std::string_view dos_path) {
  std::optional<DosPathParts> parts = SplitDosPath(dos_path);
  if (!parts) return std::nullopt;
  std::optional<Drive> drive = FindDrive(parts->drive);
  if (!drive) return std::nullopt;
  fs::path host = drive->root;
  // Once a component is not found, nothing below it can exist either, so the remaining ones are
  // appended as written without searching. This is how a file yet to be created gets its path.
  bool matching = true;
  for (const std::string& comp : parts->components) {
    const std::string utf8 = Cp1252ToUtf8(comp);
    if (matching) {
      if (std::optional<std::string> entry = MatchEntry(host, comp, utf8)) {
        host /= *entry;
        continue;
      }
      matching = false;
    }
    host /= utf8;
  }
  return host;
}

std::optional<std::string> ToDosPath(const fs::path& host_path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(host_path, ec);
  if (ec) return std::nullopt;
  const fs::path path = Canonical(absolute);
  const Drive* best = nullptr;
  fs::path best_root;
  int best_len = -1;
  const std::vector<Drive> table = LoadDriveTable();
  // With roots "/" and "/srv/c", the path "/srv/c/x" scores 1 and 3, and the second drive wins.
  // The strict comparison keeps the earlier drive when two roots are equal.
  for (const Drive& d : table) {
    fs::path root = Canonical(d.root);
    int len = PrefixLength(root, path);
    if (len > best_len) {
      best = &d;
      best_root = root;
      best_len = len;
    }
  }
  if (!best) return std::nullopt;
  std::string dos{best->letter, ':', '\\'};
  auto p = path.begin();
  // Steps over the components that the drive letter stands for.
  for (int i = 0; i < best_len; ++i) ++p;
  bool first = true;
  for (; p != path.end(); ++p) {
    const std::string name = p->string();
    if (name.empty()) continue;
    // Either character is legal in a host name but would be read as a separator or a drive mark in
    // the DOS path.
    if (name.find_first_of("\\:") != name.npos) return std::nullopt;
    std::optional<std::string> ansi = AnsiName(name);
    if (!ansi) return std::nullopt;
    // The separator goes between names only, since the drive prefix already ends in one; the root
    // itself comes out as "C:\".
    if (!first) dos.push_back('\\');
    dos += *ansi;
    first = false;
  }
  return dos;
}

}  // namespace platform
