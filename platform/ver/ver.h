#pragma once
// Version-aware installation of files, shaped like the old version library's find-file and
// install-file calls and reporting their result bits under their old names and values.
//
// All paths are host paths; the caller passes the Windows and system directories. File names
// are looked up in a directory without regard to (ASCII) case, as the DOS world expects, and
// an existing entry keeps its spelling when it is replaced.
//
// Files carry no version resources here, so installing is always what the old call did with
// the force option: the source replaces the destination whatever their versions.

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform::ver {

// FindFile input flags.
constexpr std::uint32_t VFFF_ISSHAREDFILE = 1;

// FindFile result bits.
constexpr std::uint32_t VFF_CURNEDEST = 1;     // the current copy is not in the destination
constexpr std::uint32_t VFF_FILEINUSE = 2;     // the current copy is in use
constexpr std::uint32_t VFF_BUFFTOOSMALL = 4;  // a directory is longer than the caller's buffer

// InstallFile input flags.
constexpr std::uint32_t VIFF_FORCEINSTALL = 1;
constexpr std::uint32_t VIFF_DONTDELETEOLD = 2;  // keep a current copy outside the destination

// InstallFile result bits.
constexpr std::uint32_t VIF_TEMPFILE = 0x1;  // the temporary file was left in the destination
constexpr std::uint32_t VIF_MISMATCH = 0x2;
constexpr std::uint32_t VIF_SRCOLD = 0x4;
constexpr std::uint32_t VIF_DIFFLANG = 0x8;
constexpr std::uint32_t VIF_DIFFCODEPG = 0x10;
constexpr std::uint32_t VIF_DIFFTYPE = 0x20;
constexpr std::uint32_t VIF_WRITEPROT = 0x40;
constexpr std::uint32_t VIF_FILEINUSE = 0x80;
constexpr std::uint32_t VIF_OUTOFSPACE = 0x100;
constexpr std::uint32_t VIF_ACCESSVIOLATION = 0x200;
constexpr std::uint32_t VIF_SHARINGVIOLATION = 0x400;
constexpr std::uint32_t VIF_CANNOTCREATE = 0x800;
constexpr std::uint32_t VIF_CANNOTDELETE = 0x1000;
constexpr std::uint32_t VIF_CANNOTRENAME = 0x2000;
constexpr std::uint32_t VIF_CANNOTDELETECUR = 0x4000;
constexpr std::uint32_t VIF_OUTOFMEMORY = 0x8000;
constexpr std::uint32_t VIF_CANNOTREADSRC = 0x10000;
constexpr std::uint32_t VIF_CANNOTREADDST = 0x20000;
constexpr std::uint32_t VIF_BUFFTOOSMALL = 0x40000;

// The bits after which the file is not in place under its destination name.
constexpr std::uint32_t kVifNotInstalled =
    VIF_TEMPFILE | VIF_MISMATCH | VIF_SRCOLD | VIF_DIFFLANG | VIF_DIFFCODEPG | VIF_DIFFTYPE |
    VIF_WRITEPROT | VIF_FILEINUSE | VIF_OUTOFSPACE | VIF_ACCESSVIOLATION | VIF_SHARINGVIOLATION |
    VIF_CANNOTCREATE | VIF_CANNOTDELETE | VIF_CANNOTRENAME | VIF_OUTOFMEMORY | VIF_CANNOTREADSRC |
    VIF_CANNOTREADDST | VIF_BUFFTOOSMALL;

// The directory buffer size of the old API (255 characters and the terminating zero).
constexpr std::size_t kDirBufferSize = 256;

struct FindFileResult {
  std::uint32_t flags = 0;         // VFF_* bits
  std::filesystem::path cur_dir;   // where a copy is now; empty when there is none
  std::filesystem::path dest_dir;  // where the file should go
};

// Where FILE_NAME is installed now and where it should go. A shared file (VFFF_ISSHAREDFILE)
// is looked for in WINDOWS_DIR, then SYSTEM_DIR, and belongs in SYSTEM_DIR; any other file is
// looked for in and belongs in APP_DIR. VFF_BUFFTOOSMALL is set when either directory has
// DIR_BUFFER_SIZE characters or more.
FindFileResult FindFile(std::uint32_t flags, const std::string& file_name,
                        const std::filesystem::path& windows_dir,
                        const std::filesystem::path& system_dir,
                        const std::filesystem::path& app_dir,
                        std::size_t dir_buffer_size = kDirBufferSize);

struct InstallFileResult {
  std::uint32_t flags = 0;  // VIF_* bits; 0 when the file was installed
  std::string temp_name;    // with VIF_TEMPFILE: the left file's name, in the destination dir

  [[nodiscard]] bool installed() const { return (flags & kVifNotInstalled) == 0; }
};

// Installs SRC_DIR/SRC_NAME as DEST_DIR/DEST_NAME: copies it, expanding it when it is an SZDD
// file, into a temporary file in DEST_DIR and renames that over the destination name. On any
// failure before the rename the temporary file is removed; when the rename fails it is left,
// VIF_TEMPFILE is set and TEMP_NAME names it. The new file keeps the permissions of the file
// it replaces (else the umask decides) and gains run bits when it is an executable (ELF or
// "#!" script). A current copy in CUR_DIR, when that is not DEST_DIR, is deleted afterwards
// unless VIFF_DONTDELETEOLD is given (VIF_CANNOTDELETECUR when that fails).
// DEST_NAME must be a plain file name (no directory part); otherwise VIF_CANNOTCREATE.
InstallFileResult InstallFile(std::uint32_t flags, const std::string& src_name,
                              const std::string& dest_name, const std::filesystem::path& src_dir,
                              const std::filesystem::path& dest_dir,
                              const std::filesystem::path& cur_dir);

// Whether a running process maps FILE (its executable or any mapping, as /proc shows them).
// Processes whose maps we may not read are not seen.
[[nodiscard]] bool IsFileInUse(const std::filesystem::path& file);

// FILE_NAME in DIR: the exact entry when it exists, else one that matches without regard to
// ASCII case, else DIR/FILE_NAME as given.
std::filesystem::path ResolveEntry(const std::filesystem::path& dir, const std::string& file_name);

}  // namespace platform::ver
