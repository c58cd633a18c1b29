#include "platform/dosfs/drive_info.h"

#include <sys/statvfs.h>

#include <cctype>
#include <limits>

#include "platform/dosfs/drive_table.h"

namespace platform {

int GetDriveType(int drive) {
  if (drive < 0 || drive > 25) return DRIVE_UNKNOWN;
  std::optional<Drive> d = FindDrive(char('A' + drive));
  return d ? d->type : DRIVE_NO_ROOT_DIR;
}

int GetDriveTypeOf(char letter) {
  const int c = std::toupper(static_cast<unsigned char>(letter));
  return (c >= 'A' && c <= 'Z') ? GetDriveType(c - 'A') : DRIVE_UNKNOWN;
}

std::int32_t GetDiskFreeBytes(int drive) {
  if (drive == 0) return GetDiskFreeBytesOf(kCurrentDrive);
  if (drive < 1 || drive > 26) return -1;
  return GetDiskFreeBytesOf(char('A' + drive - 1));
}

std::int32_t GetDiskFreeBytesOf(char letter) {
  std::optional<Drive> d = FindDrive(letter);
  if (!d) return -1;
  struct statvfs vfs;
  if (::statvfs(d->root.c_str(), &vfs) != 0) return -1;
  // Today's disks hold more than a signed 32-bit count; the old call wrapped into a negative
  // or small number, which made callers think the disk full. Saturate instead.
  constexpr unsigned long long kMax = std::numeric_limits<std::int32_t>::max();
  const unsigned long long block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  const unsigned long long blocks = vfs.f_bavail;
  if (block != 0 && blocks > kMax / block) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(blocks * block);
}

}  // namespace platform
