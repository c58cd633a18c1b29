// Paths come from outside (a server's directory list, an installer script): whatever the
// bytes, a DOS path must never lead out of its drive's root.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dosfs/dos_path.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

// Drive D's root lies inside drive C's, so a path that climbs out of D can still be under C.
// Testing such a path against C alone would miss the escape.
struct World {
  zeltest::TempHome home;
  fs::path c, d;
  World() {
    c = home.path() / "c";
    d = home.path() / "c/inner";
    fs::create_directories(c / "Sub/Deep");
    fs::create_directories(d);
    zeltest::WriteFile(home.path() / "drives.ini",
                       "[Drives]\nC=" + c.string() + "\nD=" + d.string() + "\n");
  }
};

// Compares whole components, so /x/cc does not count as inside /x/c. The comparison is by name, so
// a later ".." could undo the matched prefix and is refused.
bool Inside(const fs::path& root, const fs::path& p) {
  auto r = root.begin();
  auto q = p.begin();
  for (; r != root.end(); ++r, ++q)
    if (q == p.end() || *r != *q) return false;
  for (; q != p.end(); ++q)
    if (*q == ".." || *q == ".") return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  const std::string_view dos(reinterpret_cast<const char*>(data), size);
  std::optional<fs::path> host = platform::ToHostPath(dos);
  if (!host) return 0;
  // Whatever does not start with "d:" or "D:" must land under C's root.
  const fs::path& root =
      (size >= 2 && dos[1] == ':' && (dos[0] == 'd' || dos[0] == 'D')) ? world.d : world.c;
  if (!Inside(root, *host)) {
    std::fprintf(stderr, "escaped: %s\n", host->c_str());
    abort();
  }
  return 0;
}
