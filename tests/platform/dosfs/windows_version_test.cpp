/*
 * Checks that the reported version is 3.95, both as separate fields and packed into one number: 95
 * is 0x5F, so 0x5F << 8 | 3 gives 0x5F03.
 */
#include "platform/dosfs/windows_version.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsVersion, ThePlatformIsVersion3Point95) {
  const platform::WindowsVersion v = platform::GetWindowsVersion();
  EXPECT_EQ(v.major, 3);
  EXPECT_EQ(v.minor, 95);
}

TEST(WindowsVersion, ThePackedFormHasTheMajorInTheLowByte) {
  const std::uint32_t packed = platform::GetVersion();
  EXPECT_EQ(packed & 0xFF, 3u);
  EXPECT_EQ((packed >> 8) & 0xFF, 95u);
  EXPECT_EQ(packed, 0x5F03u);
}

}  // namespace
