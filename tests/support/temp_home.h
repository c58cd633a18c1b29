#pragma once
// A private platform home for one test: a fresh directory under $TMPDIR, set as PLATFORM_HOME
// for the lifetime of the object and removed afterwards (keep it with ZEL_KEEP_TEST_HOME=1).

#include <filesystem>
#include <string>

namespace zeltest {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string old_;
  bool had_old_ = false;
};

// Writes bytes to a file, making parent directories. Returns false on failure.
bool WriteFile(const std::filesystem::path& file, const std::string& bytes);
// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

}  // namespace zeltest
