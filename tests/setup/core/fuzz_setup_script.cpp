// Fuzzes what the installer reads from outside: SETUP.INF as a whole (in a private platform
// home), a [Files] value, and Program Manager's group reply. Whatever the bytes, the limits
// hold.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "setup/core/progman_link.h"
#include "setup/core/setup_paths.h"
#include "setup/core/setup_script.h"

namespace {

// Feeds one input to three parsers in turn and checks the limits of what they return. A broken
// limit aborts, which the fuzzer records as a crash with the input that caused it, and unlike
// assert it also works in builds with NDEBUG.
void Check(bool ok) {
  if (!ok) std::abort();
}

// The static runs the lambda once, so all inputs of a process share one directory and
// PLATFORM_HOME is set before the first script is loaded.
const std::string& Home() {
  static const std::string home = [] {
    char templ[] = "/tmp/fuzzsetup.XXXXXX";
    const char* made = ::mkdtemp(templ);
    Check(made != nullptr);
    ::setenv("PLATFORM_HOME", made, 1);
    return std::string(made);
  }();
  return home;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  for (const std::string& g : setup::ParseGroupList(bytes)) {
    Check(!g.empty() && g.size() <= 255);
    Check(g.find("\r\n") == std::string::npos && g.find('\0') == std::string::npos);
  }
  for (setup::SetupLanguage l : {setup::SetupLanguage::kEnglish, setup::SetupLanguage::kGerman}) {
    const setup::FileEntry e = setup::ParseFileValue(bytes, l);
    Check(e.Description.find(',') == std::string::npos);
    Check(e.Description.size() <= bytes.size());
  }

  const std::string file = Home() + "/SETUP.INF";
  {
    // The inner block closes the stream, so the bytes are on disk before the loader opens the file
    // by name; trunc removes the rest of a longer earlier input.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  setup::TSetupPaths paths;
  paths.SourceDir = "C:\\MEDIUM";
  paths.ScriptPath = "C:\\MEDIUM\\SETUP.INF";
  paths.WindowsDir = "C:\\WINDOWS";
  paths.SystemDir = "C:\\WINDOWS\\SYSTEM";
  paths.WindowsDrive = "C:";
  setup::SetupScript s;
  setup::LoadSetupScript(file, paths, setup::SetupLanguage::kGerman, s);
  Check(s.MaxLineWidth >= 10 && s.MaxLineWidth <= 100);
  for (const setup::TRgb& c : {s.TextColour, s.BackColour})
    Check(c.Red >= 0 && c.Red <= 255 && c.Green >= 0 && c.Green <= 255 && c.Blue >= 0 &&
          c.Blue <= 255);
  // A script that asks for a black background must not get it.
  Check(!(s.BackColour == setup::TRgb{0, 0, 0}));
  // 65535 x 1024 = 67107840, which fits in 32 bits.
  Check(s.MinDiskFree <= 65535u * 1024u);
  Check(s.DestPath.rfind("C:\\", 0) == 0 && s.DestPath.size() <= 2 + 1 + 254);
  Check(s.Notice.size() <= 299 && s.Info.size() <= 499 && s.EndText.size() <= 299);
  Check(s.FileCount == s.Files.size());
  return 0;
}
