// What the runs sent to Grail, for the report of an unattended run.
#include <set>

#include "fmkeep/main/runs.h"
#include "fmkeep/main/runs_internal.h"

namespace fmkeep {

namespace {

TRunCounters counters;
std::set<std::uint32_t> touched;

// "1 subject", "2 subjects".
std::string Counted(std::uint32_t n, const char* one, const char* many) {
  return Decimal(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const TRunCounters& RunCounters() {
  return counters;
}

void ResetRunCounters() {
  counters = TRunCounters();
  touched.clear();
}

void CountCommand(std::uint32_t TRunCounters::*what, std::uint32_t conference_id, bool accepted) {
  ++(counters.*what);
  if (!accepted) ++counters.Refused;
  if (touched.insert(conference_id).second) ++counters.ConferencesTouched;
}

std::string RunCountersText(const TRunCounters& c) {
  return Counted(c.Renames, "subject", "subjects") + " renamed, " +
         Counted(c.Moves, "message", "messages") + " moved, " +
         Counted(c.MessageDeletes, "message", "messages") + " and " +
         Counted(c.SubjectDeletes, "empty subject", "empty subjects") + " deleted, in " +
         Counted(c.ConferencesTouched, "conference", "conferences") + " (Grail refused " +
         Decimal(c.Refused) + " of these commands)";
}

}  // namespace fmkeep
