#include <cstdio>
#include <set>

#include "fmkeep/main/runs.h"
#include "fmkeep/main/runs_internal.h"

namespace fmkeep {

namespace {

TRunCounters counters;
std::set<std::uint32_t> touched;

}  // namespace

const TRunCounters& RunCounters() {
  return counters;
}

void ResetRunCounters() {
  counters = TRunCounters();
  touched.clear();
}

void CountCommand(std::uint32_t TRunCounters::*what, std::uint32_t conference_id) {
  ++(counters.*what);
  if (touched.insert(conference_id).second) ++counters.ConferencesTouched;
}

std::string RunCountersText(const TRunCounters& c) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%lu subjects renamed, %lu messages moved, %lu messages deleted, %lu subjects "
                "deleted, in %lu conferences",
                static_cast<unsigned long>(c.Renames), static_cast<unsigned long>(c.Moves),
                static_cast<unsigned long>(c.MessageDeletes),
                static_cast<unsigned long>(c.SubjectDeletes),
                static_cast<unsigned long>(c.ConferencesTouched));
  return line;
}

}  // namespace fmkeep
