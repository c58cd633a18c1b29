#pragma once
// The drive table: which host directory each drive letter stands for, and what kind of drive
// it is.
//
// The table lives in <platform home>/drives.ini, a profile file:
//   [Drives]            [Types]
//   C=/home/me/drive_c  C=fixed
//   F=/srv/bbs          F=network
// A key is a drive letter A-Z; its value is an absolute host directory (a relative one is taken
// relative to the platform home; an empty one leaves the letter unmapped). A type is fixed
// (the default), removable or network. While the file has no [Drives] section the table is
// C: = <platform home>/drive_c and Z: = /. The directory <platform home>/drive_c is made
// whenever C: maps to it.
//
// The file is read again whenever it changes, so a running program sees edits made by hand or
// by the `drives` command.
//
// A line that cannot be used is ignored (ReadDriveTable names each) and kept as it stands
// whenever the table is saved, unless the save maps its letter anew: a key that is not one
// letter, a line without '=', a letter given twice (the first counts), a directory with a
// quote mark at one end only or other quote marks around it ('...', curly quotes), and in
// [Types] an unknown type (the drive is then fixed). A key's letter may be lower case.
// A file that exists but cannot be read (a directory, no permission) maps no letter at all.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Drive types with the numbers of the old GetDriveType.
inline constexpr int DRIVE_UNKNOWN = 0;      // no such drive number
inline constexpr int DRIVE_NO_ROOT_DIR = 1;  // a letter the table does not map
inline constexpr int DRIVE_REMOVABLE = 2;
inline constexpr int DRIVE_FIXED = 3;
inline constexpr int DRIVE_REMOTE = 4;

struct Drive {
  char letter = 0;             // 'A' to 'Z'
  std::filesystem::path root;  // absolute, lexically normal
  int type = DRIVE_FIXED;      // DRIVE_REMOVABLE, DRIVE_FIXED or DRIVE_REMOTE
};

// <platform home>/drives.ini.
std::filesystem::path DriveTableFile();

// The whole table, ordered by letter.
std::vector<Drive> LoadDriveTable();

struct DriveTableRead {
  bool ok = true;  // false: the file is there but cannot be read; ERROR is its errno
  int error = 0;
  std::vector<Drive> drives;  // as LoadDriveTable gives them; empty when not ok
  // One text per line that cannot be used: "line 3: C=\"/srv/bbs: <why>".
  std::vector<std::string> problems;
};

// Reads the table afresh (not from the cache), with what is wrong in it.
DriveTableRead ReadDriveTable();

// The drive of LETTER (either case), or empty when the table does not map it.
[[nodiscard]] std::optional<Drive> FindDrive(char letter);

// Replaces the whole table on disk by DRIVES (letters A-Z, each at most once, absolute roots
// without line breaks). Only the lines of letters that change are rewritten: the lines of
// unchanged drives, comments and lines that cannot be used stay as they stand. Returns false,
// leaving the old file, when a drive is malformed or the file cannot be read or written
// (errno says why).
[[nodiscard]] bool SaveDriveTable(const std::vector<Drive>& drives);

// "fixed", "removable", "network" for the three types; empty for any other number.
const char* DriveTypeName(int type);
// The type of NAME (any case), or empty when it is none of the three names.
[[nodiscard]] std::optional<int> DriveTypeFromName(const char* name);

// The drive the programs start on, and whose root a path without drive is taken from.
inline constexpr char kCurrentDrive = 'C';

}  // namespace platform
