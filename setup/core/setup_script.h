#pragma once
// SETUP.INF, the installation script, as read: what to install, where, under which title and
// with which texts.
//
// The script is a profile file beside the program. [Setup] holds the title, the lettering of
// the backdrop, its colours, the minimum free space and the file to open at the end;
// [Defaults] the destination directory and the Program Manager group; [Text] the notice, info
// and end texts of each language; [SubDirs] the subdirectories to make; [Files] one entry per
// file to install: key the name on the medium, value
//   English description,German description,D,S,I
// where D (fifth character from the end) is where it goes ("0" destination, "S" system
// directory, "W" Windows directory, "1".."9" a [SubDirs] entry), S (third from the end) "1"
// for a shared file and I (the last) "1" for a Program Manager item.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/core/setup_paths.h"

namespace setup {

struct TRgb {
  int Red = 0, Green = 0, Blue = 0;
  bool operator==(const TRgb&) const = default;
};

struct FileEntry {
  std::string SourceName;   // on the medium, relative to the source directory
  std::string DestName;     // the expanded name; file name only
  std::string Description;  // in the chosen language
  char DestCode = '0';
  bool Shared = false;
  bool GroupItem = false;
  // The directory (DOS path) the installation put the file into, which for a shared file may
  // differ from its destination code's; empty until it is installed.
  std::string InstalledDir;
};

struct SubDirEntry {
  std::string Path;  // the name (upper case) until the installation makes it the full path
};

struct SetupScript {
  std::string Title;
  std::string FontName = "Arial";
  bool FontBold = true;
  bool FontItalic = true;
  std::string TopLine = "Setup";
  std::string BottomLine;
  int MaxLineWidth = 75;  // percent of the screen width less 30 pixels
  TRgb TextColour{255, 255, 255};
  TRgb BackColour{0, 0, 255};
  TRgb ShadowColour{0, 0, 127};   // the background halved
  std::uint32_t MinDiskFree = 0;  // bytes
  std::string Initialize;
  std::string DestPath;  // upper case; the user may change it in OPTIONS
  std::string DefaultGroup;
  bool AddToGroup = false;
  std::string Group;  // chosen in OPTIONS
  std::string Notice;
  std::string Info;
  std::string EndText;
  std::vector<SubDirEntry> SubDirs;
  std::vector<FileEntry> Files;
  std::size_t FileCount = 0;
};

// The limits of the profile reads: buffer sizes with the terminating zero.
inline constexpr int kTextBuffer = 255;
inline constexpr int kNoticeBuffer = 300;
inline constexpr int kInfoBuffer = 500;
inline constexpr int kKeyListBuffer = 25000;

// The title of the script at SCRIPT_FILE (a host path), or the default title.
std::string ReadScriptTitle(const std::string& script_file);

struct TScriptLoad {
  bool Ok = true;
  std::string Missing;
  // With !ok: the [Files] key whose source file is not there (or is no regular file: a FIFO
  // or a device would leave the installer waiting for ever on its first read).
};

// Reads everything but the title from SCRIPT_FILE (a host path; missing reads as empty) into
// SCRIPT, for the paths and language given; PUMP runs between two entries of [SubDirs] and
// [Files]. Stops at the first [Files] entry whose source file is missing.
TScriptLoad LoadSetupScript(const std::string& script_file, const TSetupPaths& paths,
                            SetupLanguage language, SetupScript& script,
                            const std::function<void()>& pump = {});

// One [Files] entry: the descriptions and flags of VALUE (English or German), without the
// names. A value shorter than five characters has no flags ('\0' each).
FileEntry ParseFileValue(const std::string& value, SetupLanguage language);

}  // namespace setup
