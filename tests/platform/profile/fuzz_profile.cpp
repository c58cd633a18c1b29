// Feeds arbitrary bytes to the profile reader and writer as the contents of a profile file.
// Besides not crashing, a write must read back as written and must not lose a section.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/profile/profile.h"

namespace {

const std::string& Dir() {
  static const std::string dir = [] {
    std::string templ = "/tmp/fuzz_profile.XXXXXX";
    if (!::mkdtemp(templ.data())) std::abort();
    return templ;
  }();
  return dir;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = Dir() + "/FUZZ.INI";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  // Lists in small and large buffers, and every value of every key.
  std::vector<char> buf(4096);
  for (int size : {1, 2, 3, 7, 4096}) {
    const int n = platform::GetPrivateProfileString(nullptr, nullptr, "", buf.data(), size, file);
    Check(n >= 0 && n < size && buf[static_cast<std::size_t>(n)] == '\0');
  }
  const std::vector<std::string> sections = platform::GetProfileSectionNames(file);
  for (const std::string& section : sections) {
    for (const std::string& key : platform::GetProfileKeyNames(section, file)) {
      const int n =
          platform::GetPrivateProfileString(section.c_str(), key.c_str(), "", buf.data(), 5, file);
      Check(n >= 0 && n <= 4);
      platform::GetPrivateProfileInt(section.c_str(), key.c_str(), -1, file);
    }
    platform::GetPrivateProfileString(section.c_str(), nullptr, "", buf.data(), 9, file);
  }

  // A write reads back and keeps every other section.
  if (platform::WritePrivateProfileString("Fuzz", "Key", "value", file)) {
    Check(platform::GetProfileValue("fuzz", "key", "", file) == "value");
    std::vector<std::string> after = platform::GetProfileSectionNames(file);
    for (const std::string& section : sections) {
      bool found = false;
      for (const std::string& name : after) found = found || name == section;
      Check(found);
    }
  }
  if (!sections.empty()) {
    if (platform::WritePrivateProfileString(sections.front().c_str(), nullptr, nullptr, file))
      Check(platform::GetProfileKeyNames(sections.front(), file).empty());
  }
  if (platform::WritePrivateProfileSection("Fuzz", "a=1\0b=2\0", file))
    Check(platform::GetProfileValue("Fuzz", "b", "", file) == "2");
  return 0;
}
