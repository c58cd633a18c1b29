// drives: shows and edits the drive table.
//   drives list
//   drives set X: DIR [fixed|removable|network]
//   drives unset X:
// Exit status 0 on success, 1 when the table cannot be read or the change cannot be made, 2 on
// a usage error. Each line of the table that cannot be used is named on stderr.

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dosfs/drive_table.h"
#include "zel_version.h"

namespace fs = std::filesystem;
using platform::Drive;

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: drives list\n"
               "       drives set X: DIR [fixed|removable|network]\n"
               "       drives unset X:\n"
               "       drives --help|--version\n"
               "Shows or changes which host directory each DOS drive letter stands for.\n"
               "The table is kept in %s\n"
               "See drives(1).\n",
               platform::DriveTableFile().c_str());
}

// Returns the exit status, so a caller can report and leave in one statement.
int UsageError(const char* message) {
  std::fprintf(stderr, "drives: %s\n", message);
  PrintUsage(stderr);
  return kUsage;
}

// "C:", "c:" or "C".
std::optional<char> ParseLetter(const char* arg) {
  const size_t n = std::strlen(arg);
  // "c:" and "c" both give 'C'; "C:\" has three characters and is refused.
  if (n < 1 || n > 2 || (n == 2 && arg[1] != ':')) return std::nullopt;
  const int c = std::toupper(static_cast<unsigned char>(arg[0]));
  if (c < 'A' || c > 'Z') return std::nullopt;
  return char(c);
}

// Reads the table, warning about each line that cannot be used. False, after saying so with
// DOING ("read" or "write"), when the file cannot be read.
bool ReadTable(const char* doing, std::vector<Drive>& table) {
  const platform::DriveTableRead read = platform::ReadDriveTable();
  const std::string file = platform::DriveTableFile().string();
  for (const std::string& problem : read.problems)
    std::fprintf(stderr, "drives: warning: %s %s\n", file.c_str(), problem.c_str());
  if (!read.ok) {
    std::fprintf(stderr, "drives: cannot %s %s: %s\n", doing, file.c_str(),
                 std::strerror(read.error));
    return false;
  }
  // Assigned only on success, so callers must not use TABLE after false.
  table = read.drives;
  return true;
}

int List() {
  std::vector<Drive> table;
  if (!ReadTable("read", table)) return kFailed;
  for (const Drive& d : table) {
    std::error_code ec;
    // With ec given, a failed lookup returns false instead of throwing, so a root that cannot be
    // examined is also shown as not found.
    const bool there = fs::is_directory(d.root, ec);
    // The width of nine fits "removable", the longest type name, and keeps the directories
    // aligned.
    std::printf("%c: %-9s %s%s\n", d.letter, platform::DriveTypeName(d.type), d.root.c_str(),
                there ? "" : "  (not found)");
  }
  return kOk;
}

bool Save(const std::vector<Drive>& table) {
  if (platform::SaveDriveTable(table)) return true;
  // Copied at once, because the calls that build and print the message may change errno.
  const int error = errno;
  std::fprintf(stderr, "drives: cannot write %s: %s\n", platform::DriveTableFile().c_str(),
               std::strerror(error));
  return false;
}

int Set(char letter, const char* dir_arg, const char* type_arg) {
  // Without a type argument the drive becomes fixed, even if the letter was a network drive
  // before.
  int type = platform::DRIVE_FIXED;
  if (type_arg) {
    std::optional<int> t = platform::DriveTypeFromName(type_arg);
    if (!t) return UsageError("the type must be fixed, removable or network");
    type = *t;
  }
  if (!*dir_arg) return UsageError("the directory must not be empty");
  // SaveDriveTable refuses line breaks too, but could only report a bare EINVAL; caught here, it
  // is a usage error with a clear text.
  if (std::strpbrk(dir_arg, "\r\n")) return UsageError("the directory must not hold a line break");
  std::error_code ec;
  // Resolved against the working directory, unlike a relative directory inside drives.ini, which
  // is taken from the platform home. Run in /srv, "bbs/" becomes "/srv/bbs/" here and "/srv/bbs"
  // once the trailing slash is dropped below.
  fs::path dir = fs::absolute(dir_arg, ec).lexically_normal();
  if (ec) {
    std::fprintf(stderr, "drives: cannot make %s absolute: %s\n", dir_arg, ec.message().c_str());
    return kFailed;
  }
  // Same form as the roots read from the table, so setting a drive to the directory it already has
  // compares equal and leaves its lines alone.
  if (dir.has_relative_path() && dir.filename().empty()) dir = dir.parent_path();
  // Only a warning: the letter is mapped even though the directory is missing.
  if (!fs::is_directory(dir, ec))
    std::fprintf(stderr, "drives: warning: %s is not a directory (yet)\n", dir.c_str());

  std::vector<Drive> table;
  // The change must start from the full current table, because SaveDriveTable deletes each mapped
  // letter that its list lacks.
  if (!ReadTable("write", table)) return kFailed;
  bool replaced = false;
  for (Drive& d : table) {
    if (d.letter == letter) {
      d.root = dir;
      d.type = type;
      replaced = true;
    }
  }
  // Appending out of letter order does no harm, since SaveDriveTable sorts the drives into slots
  // by letter.
  if (!replaced) table.push_back({letter, dir, type});
  if (!Save(table)) return kFailed;
  std::printf("%c: %s %s\n", letter, platform::DriveTypeName(type), dir.c_str());
  return kOk;
}

// Saves the table without LETTER; an unchanged count means it was not mapped. On the default
// table, unsetting Z: writes a [Drives] section holding only C:. Unsetting the last drive leaves
// that section empty, so the defaults do not come back.
int Unset(char letter) {
  std::vector<Drive> table;
  if (!ReadTable("write", table)) return kFailed;
  std::vector<Drive> kept;
  for (const Drive& d : table)
    if (d.letter != letter) kept.push_back(d);
  if (kept.size() == table.size()) {
    std::fprintf(stderr, "drives: %c: is not mapped\n", letter);
    return kFailed;
  }
  if (!Save(kept)) return kFailed;
  if (letter == platform::kCurrentDrive)
    std::fprintf(stderr,
                 "drives: warning: C: holds the Windows and temporary directories; programs "
                 "will fail until it is set again\n");
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return UsageError("no command given");
  const std::string command = argv[1];
  if (command == "-h" || command == "--help" || command == "help") {
    PrintUsage(stdout);
    return kOk;
  }
  if (command == "--version") {
    PrintZelVersion("drives");
    return kOk;
  }
  if (command == "list") {
    if (argc != 2) return UsageError("list takes no arguments");
    return List();
  }
  if (command == "set" || command == "unset") {
    const bool set = command == "set";
    // argc includes the program name and the command, so set needs 4 or 5 and unset exactly 3.
    if (set ? (argc < 4 || argc > 5) : argc != 3)
      return UsageError(set ? "usage: set X: DIR [type]" : "usage: unset X:");
    std::optional<char> letter = ParseLetter(argv[2]);
    if (!letter) return UsageError("a drive is a letter A to Z, like C:");
    return set ? Set(*letter, argv[3], argc == 5 ? argv[4] : nullptr) : Unset(*letter);
  }
  std::string message = "unknown command: " + command;
  return UsageError(message.c_str());
}
