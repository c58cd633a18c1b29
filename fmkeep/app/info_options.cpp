#include "fmkeep/app/info_options.h"

#include <cstdio>
#include <cstring>

#include "zel_version.h"

namespace fmkeep {

namespace {

constexpr char kUsage[] =
    "usage: fmkeep [EXECUTE | PREVIEW | PREVIEW:JSON] [SERVER:HOST] [PASSWORD:SECRET]\n"
    "\n"
    "ZEL Forumkeeper keeps a Grail message base in order: it merges subjects whose\n"
    "titles differ only by a reply marker, deletes messages older than each\n"
    "conference's limit and the subjects left empty, and shows statistics.\n"
    "\n"
    "  EXECUTE          unattended: pack and delete in the selected conferences,\n"
    "                   then end\n"
    "  PREVIEW          unattended: print the plan of that run (every rename,\n"
    "                   move, deletion) and change nothing; PREVIEW:JSON as JSON\n"
    "  SERVER:HOST      the Grail on HOST over network DDE (share GRAIL$); without\n"
    "                   it, the Grail of this computer\n"
    "  PASSWORD:SECRET  Grail's password\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "Only the first three arguments count; a keyword is found anywhere in an\n"
    "argument, in any case (/execute, server:bbs1). FMKEEP.INI and FMKEEP.CFG are\n"
    "kept beside the program, or in C:\\ZEL of the platform home when the program's\n"
    "directory is an installed or read-only one. Without a display, only EXECUTE\n"
    "and PREVIEW have anything to do. [Preferences] MaxDeletePercent=N of\n"
    "FMKEEP.INI stops a run that would delete more than N% of a conference.\n"
    "\n"
    "Exit status: 0 done, 1 a failure, 2 a user is needed (no display, or over\n"
    "MaxDeletePercent), 3 done in part.\n"
    "See fmkeep(1).\n";

}  // namespace

std::optional<int> AnswerInfoOption(int argc, const char* const* argv) {
  if (argc < 2 || !argv[1]) return std::nullopt;
  const char* first = argv[1];
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (std::strcmp(first, "--version") == 0) {
    PrintZelVersion("fmkeep");
    return 0;
  }
  return std::nullopt;
}

}  // namespace fmkeep
