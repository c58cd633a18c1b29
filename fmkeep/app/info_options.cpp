/*
 * Answers a help or version option from the first argument alone and hands back an exit status.
 * The caller is expected to end with that status when there is one, and to go on with its normal
 * start when there is none.
 */
#include "fmkeep/app/info_options.h"

#include <cstdio>
#include <cstring>

#include "zel_version.h"

namespace fmkeep {

namespace {

// One string made of adjacent literals, so each line needs its own \n. It is written with fputs,
// which prints it as it stands: the % in "N% of a conference" would be read as a conversion if the
// text became a printf format. The doubled backslash in C:\\ZEL prints as one.
constexpr char kUsage[] =
    "usage: fmkeep [--quiet] [--password-file FILE] [EXECUTE|PREVIEW|PREVIEW:JSON]\n"
    "              [SERVER:HOST] [PASSWORD:SECRET]\n"
    "       fmkeep --list [--json] [--server HOST] [--password-file FILE]\n"
    "       fmkeep --set CONF... [--select|--unselect] [--pack|--no-pack] [--days N]\n"
    "              [--keep N] [--server HOST] [--password-file FILE] [--quiet]\n"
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
    "  --password-file FILE  Grail's password from FILE (refused when others may\n"
    "                   read it); under systemd, the credential grail-password\n"
    "  --quiet          no progress on standard error\n"
    "  --list           the conferences with their settings (--json: as JSON)\n"
    "  --set CONF...    change the settings of conferences (an id, a description\n"
    "                   or all): --select, --unselect, --pack, --no-pack, --days N,\n"
    "                   --keep N (keep at most the N newest messages; 0: no limit)\n"
    "  --server HOST    with --list and --set: the Grail on HOST\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "Only the first three arguments count; a keyword is found anywhere in an\n"
    "argument, in any case (/execute, server:bbs1); other arguments that begin\n"
    "with - are refused. FMKEEP.INI and FMKEEP.CFG are\n"
    "kept beside the program, or in C:\\ZEL of the platform home when the program's\n"
    "directory is an installed or read-only one. Without a display, only EXECUTE\n"
    "and PREVIEW have anything to do. [Preferences] MaxDeletePercent=N of\n"
    "FMKEEP.INI stops a run that would delete more than N% of a conference.\n"
    "\n"
    "Exit status: 0 done, 1 a failure (also a stop by SIGTERM, SIGINT, SIGHUP),\n"
    "2 a user is needed (no display, no conference selected, over\n"
    "MaxDeletePercent) or a refused command line, 3 done in part.\n"
    "See fmkeep(1).\n";

}  // namespace

std::optional<int> AnswerInfoOption(int argc, const char* const* argv) {
  // An empty command line, or an argv that ends early with a null pointer, counts as no option, so
  // strcmp never gets a null.
  if (argc < 2 || !argv[1]) return std::nullopt;
  const char* first = argv[1];
  // The match is exact and in lower case, unlike that of the keywords: "--HELP" or "--help=x"
  // falls through to nullopt, and so does "--quiet --help", where the option comes second.
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (std::strcmp(first, "--version") == 0) {
    PrintZelVersion("fmkeep");
    return 0;
  }
  // No value is different from the value 0, which means that the answer was printed and the
  // program is done.
  return std::nullopt;
}

}  // namespace fmkeep
