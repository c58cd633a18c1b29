/*
 * Checks the type and the free space reported for drives, including letters that are unmapped or
 * malformed. Two numberings are in play: types count from 0 for A:, while free space counts from 1
 * for A: and takes 0 as the current drive. Free space is a signed 32-bit byte count, so larger
 * amounts must stop at its maximum, and -1 stands for a drive that cannot be measured.
 */
#include "platform/dosfs/drive_info.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/dosfs/drive_table.h"
#include "tests/platform/dosfs/dosfs_fixture.h"

namespace {

namespace fs = std::filesystem;
// 2147483647, one byte short of 2 GB.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

class DriveInfoTest : public dosfstest::DosfsTest {
 protected:
  void SetUp() override {
    MakeDir("c");
    MakeDir("net");
    // The directory no-disk is not made, which leaves E: mapped but without a root.
    WriteDriveTable(
        "[Drives]\nC=$HOME/c\nD=$HOME/net\nE=$HOME/no-disk\nP=/proc\n"
        "[Types]\nD=network\nE=removable\n");
  }
};

TEST_F(DriveInfoTest, DriveTypesByNumberAndLetter) {
  const struct {
    int number;
    int type;
  } cases[] = {
      {0, platform::DRIVE_NO_ROOT_DIR},  // A: unmapped
      {2, platform::DRIVE_FIXED},        {3, platform::DRIVE_REMOTE},
      {4, platform::DRIVE_REMOVABLE},  // root missing, like a drive without a disk
      {25, platform::DRIVE_NO_ROOT_DIR}, {-1, platform::DRIVE_UNKNOWN},
      {26, platform::DRIVE_UNKNOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(platform::GetDriveType(c.number), c.type);
    // Only 0 to 25 have a letter: 'A' + 26 would be '['.
    if (c.number >= 0 && c.number < 26) {
      EXPECT_EQ(platform::GetDriveTypeOf(char('A' + c.number)), c.type);
      EXPECT_EQ(platform::GetDriveTypeOf(char('a' + c.number)), c.type);
    }
  }
  EXPECT_EQ(platform::GetDriveTypeOf(':'), platform::DRIVE_UNKNOWN);
}

TEST_F(DriveInfoTest, MissingDrivesHaveNoFreeSpace) {
  for (int number : {1, 5, 26, 27, -1}) {  // A: unmapped, E: without root, Z: unmapped, bad
    SCOPED_TRACE(number);
    EXPECT_EQ(platform::GetDiskFreeBytes(number), -1);
  }
  EXPECT_EQ(platform::GetDiskFreeBytesOf('e'), -1);
  EXPECT_EQ(platform::GetDiskFreeBytesOf('?'), -1);
}

TEST_F(DriveInfoTest, AFullFileSystemHasZeroNotMinusOne) {
  EXPECT_EQ(platform::GetDiskFreeBytesOf('P'), 0);  // /proc reports no free blocks
}

TEST_F(DriveInfoTest, NumberZeroIsTheCurrentDrive) {
  // Number 3 is C:, which answers while it is mapped. The next table has only D:, so number 0 must
  // fail rather than fall back to a drive that exists.
  EXPECT_GE(platform::GetDiskFreeBytes(3), 0);
  WriteDriveTable("[Drives]\nD=/\n");
  EXPECT_EQ(platform::GetDiskFreeBytes(0), -1);  // no C: now
}

TEST_F(DriveInfoTest, LargeFileSystemSaturates) {
  struct statvfs vfs;
  ASSERT_EQ(::statvfs("/", &vfs), 0);
  // The product is formed in 64 bits so that it cannot wrap. The bound of 3 GB lies a gigabyte
  // above the limit, which leaves room for space that other programs take before the checks.
  if (static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize <= 3ULL << 30)
    GTEST_SKIP() << "the root file system has less than 3 GB free";
  WriteDriveTable("[Drives]\nZ=/\n");
  EXPECT_EQ(platform::GetDiskFreeBytes(26), kMax);
  EXPECT_EQ(platform::GetDiskFreeBytesOf('z'), kMax);
}

// Sizes of an empty tmpfs around the limit; 4 GB and 5 GB are the sizes a 32-bit count wraps
// to 0 and to 1 GB.
TEST_F(DriveInfoTest, FreeSpaceAroundTheLimitOnTmpfs) {
  // 2047 << 20 is 2146435072, the last whole megabyte count that fits; 2 GB is already one more
  // than kMax.
  const struct {
    const char* size;
    std::int32_t free;
  } cases[] = {
      {"1m", 1 << 20}, {"2047m", 2047 << 20}, {"2g", kMax}, {"4g", kMax}, {"5g", kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path mnt = MakeDir(std::string("mnt") + c.size);
    const std::string options = std::string("size=") + c.size;
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, options.c_str()) != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    WriteDriveTable("[Drives]\nT=" + mnt.string() + "\n");
    // T: is number 20 when A: is 1. The figure has to be taken before the unmount, since
    // afterwards the same directory belongs to the file system below.
    const std::int32_t free = platform::GetDiskFreeBytes(20);
    ::umount(mnt.c_str());
    EXPECT_EQ(free, c.free);
  }
}

}  // namespace
