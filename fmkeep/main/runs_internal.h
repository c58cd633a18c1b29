#pragma once
// Shared pieces of the run files.

#include <cstdint>
#include <string>

#include "fmkeep/main/runs.h"

namespace fmkeep {

// Counts one command of kind WHAT sent for a subject or message of CONFERENCE_ID; ACCEPTED is
// what Grail answered.
void CountCommand(std::uint32_t TRunCounters::*what, std::uint32_t conference_id, bool accepted);

// EN or DE by the language flag of the moment.
inline std::string Pick(TRunHost& host, const char* en, const char* de) {
  return host.Program().UseGerman ? de : en;
}

// "%lu" of N.
inline std::string Decimal(std::uint32_t n) {
  return std::to_string(static_cast<unsigned long>(n));
}

}  // namespace fmkeep
