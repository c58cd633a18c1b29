/*
 * Points PLATFORM_HOME at a fresh directory and puts the old value back on destruction, and moves
 * whole files to and from disk. The variable belongs to the whole process, so nested homes must
 * end in reverse order of their creation.
 */
#include "tests/support/temp_home.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zeltest {

TempHome::TempHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelhome.XXXXXX";
  // mkdtemp writes the chosen name over the X's in templ itself, which is why path_ is taken only
  // afterwards.
  if (!::mkdtemp(templ.data())) std::abort();
  path_ = templ;
  if (const char* old = std::getenv("PLATFORM_HOME")) {
    old_ = old;
    // Kept apart from old_, since a variable set to an empty value must be restored, not unset.
    had_old_ = true;
  }
  ::setenv("PLATFORM_HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
  if (had_old_)
    ::setenv("PLATFORM_HOME", old_.c_str(), 1);
  else
    ::unsetenv("PLATFORM_HOME");
  const char* keep = std::getenv("ZEL_KEEP_TEST_HOME");
  if (!(keep && *keep == '1')) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
}

bool WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing first makes a write error that was still buffered show in the result.
  return bool(out.flush());
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zeltest
