#pragma once
// The layout of grail's message base: every table, index and version step, in this one place.
// grail::Store alone runs it (on a new file, and on a base of an earlier version when it opens
// one); no other code writes the base.
//
// The version is PRAGMA user_version. A new base is made by running every step from version 1
// on, so a base made new and one upgraded in place always end alike.

namespace grail::schema {

// The version this build writes and reads.
inline constexpr int kVersion = 4;
// The step that keeps journal runs whole (their counts written at their end, `bytes` and `cut`).
inline constexpr int kWholeRunsVersion = 3;

struct Step {
  int to;           // user_version after the step
  const char* sql;  // run inside one write transaction
};

// kSteps[i] makes version i + 1 from version i (version 0: an empty file).
extern const Step kSteps[];
extern const int kStepCount;

}  // namespace grail::schema
