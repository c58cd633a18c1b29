// szdd: compress, expand and name SZDD files from the command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/lz/lz.h"
#include "zel_version.h"

namespace {

constexpr const char* kUsage =
    "usage: szdd compress IN OUT   compress IN to OUT (OUT a directory: under the\n"
    "                              DOS-style name in it)\n"
    "       szdd expand IN OUT     expand IN to OUT (OUT a directory: under the\n"
    "                              expanded name in it)\n"
    "       szdd name IN           print the name IN expands to\n"
    "       szdd --help|--version\n"
    "See szdd(1).\n";

// Exit status 2 marks wrong usage, so that a script can tell it from the 1 of an operation that
// failed.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Turns a library result into the exit status: 0 without output on success, else 1 with the
// message on stderr.
int Report(const platform::lz::LzResult& r) {
  if (r.ok()) return 0;
  std::fprintf(stderr, "szdd: %s\n", r.message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Help that was asked for goes to stdout. It must be the sole argument: "szdd --help x" ends as
  // an unknown command.
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    PrintZelVersion("szdd");
    return 0;
  }
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "name" && argc == 3) {
    platform::lz::LzResult why;
    // Inspect runs first because it can say why a file is refused; ExpandedName only gives a name
    // or nothing.
    if (!platform::lz::Inspect(argv[2], &why)) return Report(why);
    std::optional<std::string> name = platform::lz::ExpandedName(argv[2]);
    if (!name) {
      std::fprintf(stderr, "szdd: cannot read '%s'\n", argv[2]);
      return 1;
    }
    std::printf("%s\n", name->c_str());
    return 0;
  }
  if (command == "compress" && argc == 4) return Report(platform::lz::Compress(argv[2], argv[3]));
  if (command == "expand" && argc == 4) return Report(platform::lz::Expand(argv[2], argv[3]));
  // A known command with the wrong number of arguments ends here too, such as "szdd expand IN".
  std::fprintf(stderr, "szdd: unknown command or wrong arguments\n");
  return Usage();
}
