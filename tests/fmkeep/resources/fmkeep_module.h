#pragma once
// The Forumkeeper's resource script as the program loads it: from its compiled-in resources.

#include "platform/ui/resources.h"

namespace fmkeeptest {

inline constexpr char kScriptInProgram[] = ":/fmkeep/fmkeep.rcs";

// Loaded once; fails the calling test (and returns an empty module) when it does not load.
const platform::ui::ResourceModule& FmkeepResources();

}  // namespace fmkeeptest
