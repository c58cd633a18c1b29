// The 3-D controls library is a function of the system's version: this platform's 3.95 needs
// none, so nothing of it is loaded.
#include "setup/core/ctl3d.h"

#include <gtest/gtest.h>

namespace {

TEST(Ctl3d, OnlyVersionsBefore3Point12NeedTheLibrary) {
  const struct {
    int major, minor;
    bool needs;
  } cases[] = {{3, 0, true},   {3, 10, true}, {3, 11, true},  {3, 12, false},
               {3, 95, false}, {4, 0, false}, {4, 10, false}, {2, 11, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    EXPECT_EQ(setup::NeedsCtl3d({c.major, c.minor}), c.needs);
  }
}

TEST(Ctl3d, ThisPlatformRunsWithout) {
  EXPECT_FALSE(setup::NeedsCtl3d());
}

}  // namespace
