#pragma once
// Drive type and free space, numbered as the old calls numbered drives.

#include <cstdint>

namespace platform {

// The type of drive number DRIVE (0 = A:, 1 = B:, ...), as GetDriveType numbered them:
// DRIVE_REMOVABLE, DRIVE_FIXED or DRIVE_REMOTE for a mapped letter (whether or not its root
// is there, as a floppy drive without a disk), DRIVE_NO_ROOT_DIR for an unmapped letter,
// DRIVE_UNKNOWN for a number outside 0-25.
int GetDriveType(int drive);
// The same by letter (either case).
int GetDriveTypeOf(char letter);

// Bytes free to the user on drive number DRIVE, numbered as DOS did: 1 = A:, 2 = B:, ...,
// 0 = the current drive. The count saturates at 2147483647; -1 when the drive is unmapped,
// its root is missing or its file system cannot be asked.
std::int32_t GetDiskFreeBytes(int drive);
// The same by letter (either case).
std::int32_t GetDiskFreeBytesOf(char letter);

}  // namespace platform
