#pragma once
// Exit statuses of fmkeep, for cron jobs and scripts (README.md).

namespace fmkeep {

inline constexpr int kExitDone = 0;        // an unattended run was done, or the user ended it
inline constexpr int kExitFailure = 1;     // Grail missing, refusing or gone; memory; a damaged
                                           // settings file; an unreachable BBS directory; a bad
                                           // command line
inline constexpr int kExitUserNeeded = 2;  // the window would have to be shown (the conferences
                                           // changed, or no display and no EXECUTE)
inline constexpr int kExitDoneInPart = 3;  // an unattended run ended, but Grail refused some of
                                           // its commands

}  // namespace fmkeep
