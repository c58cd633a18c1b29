#pragma once
// Shared pieces of the run files.

#include <cstdint>
#include <string>

#include "fmkeep/model/texts.h"
#include "fmkeep/runs/runs.h"

namespace fmkeep {

// Counts one command of kind WHAT sent for a subject or message of CONFERENCE_ID; ACCEPTED is
// what Grail answered. A command left unanswered because the program is ending meanwhile
// (Grail gone) is counted as neither done nor refused.
inline void CountCommand(TRunHost& host, TRunCounters& counters, std::uint32_t TRunCounters::*what,
                         std::uint32_t conference_id, bool accepted) {
  counters.Count(what, conference_id, accepted, host.QuitRequested());
}

// Whether a run must stop before its next transaction: the program is ending (Grail shut
// down or the link broke, or another failure was reported).
[[nodiscard]] inline bool RunStopped(TRunHost& host) {
  return host.QuitRequested();
}

// The text ID in the language of the moment.
inline std::string Pick(TRunHost& host, TText id) {
  return Text(id, host.Program().UseGerman);
}

}  // namespace fmkeep
