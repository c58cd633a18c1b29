#pragma once
// grail demo: fills an empty message base with made-up BBS traffic.
//
//   grail demo [--db FILE] --seed N [--conferences C] [--subjects S] [--messages M]
//              [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//
// C conferences (default 10), each with exactly S subjects (default 30) and exactly S x M
// messages (M default 8: the average per subject), spread unevenly: a few subjects hold many,
// some none at all. Dates lie between --from and --to inclusive (default 1993-01-01 to
// 1997-12-31), each thread starting at an even spread over the range.
//
// The titles are what maintenance meets: English and German topics, replies in many marker
// forms ("Re: ", "RE: ", "re: ", "AW: ", "Re: Re: ", "AW: Re: ", markers followed by several
// spaces, a marker alone as the whole title), one title given to two subjects of a conference,
// empty titles and titles cut at 40 bytes. In every conference of at least 12 subjects each of
// these forms occurs at least once, and at least one subject is empty.
//
// The result depends on nothing but the arguments: one seed and one set of sizes always make
// the same base, on every machine. The base must hold no conference yet, so demo data never
// mixes with real data.

#include <QStringList>
#include <cstdint>
#include <string>

namespace grail {

class Store;

// Runs the subcommand on the arguments after its name: 0 done, 1 failure, 2 bad usage.
int RunDemoCommand(const QStringList& args);

struct DemoSizes {
  uint64_t seed = 0;
  uint32_t conferences = 10;
  uint32_t subjects = 30;  // per conference
  uint32_t messages = 8;   // per subject, on average
  uint32_t first_day = 0;  // day numbers as the records count them (sent / 1440)
  uint32_t last_day = 0;
};

struct DemoResult {
  bool ok = false;
  std::string error;
  uint64_t conferences = 0, subjects = 0, messages = 0;
};

// Writes the demo base in one transaction. REQUIRES: first_day <= last_day.
DemoResult MakeDemoBase(Store& store, const DemoSizes& sizes, bool progress);

}  // namespace grail
