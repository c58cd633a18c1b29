#pragma once
// Shared pieces of the run files.

#include <cstdint>
#include <string>

#include "fmkeep/main/runs.h"

namespace fmkeep {

// Counts one command of kind WHAT sent for a subject or message of CONFERENCE_ID; ACCEPTED is
// what Grail answered. A command left unanswered because the program is ending meanwhile
// (Grail gone) is counted as neither done nor refused.
void CountCommand(TRunHost& host, std::uint32_t TRunCounters::*what, std::uint32_t conference_id,
                  bool accepted);

// Whether a run must stop before its next transaction: the program is ending (Grail shut
// down or the link broke, or another failure was reported).
inline bool RunStopped(TRunHost& host) {
  return host.QuitRequested();
}

// EN or DE by the language flag of the moment.
inline std::string Pick(TRunHost& host, const char* en, const char* de) {
  return host.Program().UseGerman ? de : en;
}

// "%lu" of N.
inline std::string Decimal(std::uint32_t n) {
  return std::to_string(static_cast<unsigned long>(n));
}

}  // namespace fmkeep
