#pragma once
// The BBS directory check at every start: the first directory of Grail's "settings
// screendir" reply must take a new file; else its drive letters are translated through
// [Settings] DriveMap, and if that fails too the user may correct the map in TRemapDlg before
// one last try. DOS paths reach the disk through the drive table (platform/dosfs): a directory
// on a drive this computer does not map simply cannot be written.

#include <string>
#include <string_view>

namespace fmkeep {

class TCuratorApp;

inline constexpr char kTestFileName[] = "\\TESTFILE.$$$";

// True when DOS_DIR + "\TESTFILE.$$$" can be created (an existing one is emptied); the file
// is deleted again. Shows the wait cursor meanwhile.
[[nodiscard]] bool CanWriteDir(std::string_view dos_dir);

// Replaces, in PATH, each drive letter A-Z directly before a ":\" by the letter at its place
// in MAP. Letters the map does not cover (a short map, a character other than A-Z in the map)
// and characters other than A-Z before ":\" stay as they are.
void TranslateDrives(std::string& path, std::string_view map);
// TranslateDrives with [Settings] DriveMap of INI_HOST_PATH, read now.
void RemapDrives(std::string& path, const std::string& ini_host_path);

// The BBS directory check on APP.Program(): sets BbsDir and checks it as described above. On the
// final failure it shows its warning, closes the main window (TMainWindowHooks::
// CloseMainWindow), requests the end of the program (kExitFailure) and returns false.
[[nodiscard]] bool CheckBbsAccess(TCuratorApp& app);

}  // namespace fmkeep
