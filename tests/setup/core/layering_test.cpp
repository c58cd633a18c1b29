// The installer stands on platform/ alone: it includes nothing of the other programs, and its
// logic (setup/core) no widgets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Collects the lines that begin with #include in the first column, since rfind from position 0 can
// match nowhere else. Each line is kept whole, quote or angle bracket included, because the checks
// below search for that character too.
std::vector<std::string> Includes(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("#include", 0) == 0) out.push_back(line);
  return out;
}

TEST(SetupLayering, OnlyPlatformBelowAndNoWidgetsInTheLogic) {
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(ZEL_SOURCE_DIR "/setup")) {
    const std::string ext = e.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    ++files;
    const bool core = e.path().parent_path().filename() == "core";
    for (const std::string& inc : Includes(e.path())) {
      SCOPED_TRACE(e.path().string() + ": " + inc);
      // The opening quote is part of each pattern, so a match means a path that starts at the
      // named program's directory, not one with the same word further in.
      for (const char* other : {"\"fmkeep/", "\"grail/", "\"progman/", "\"tools/", "\"tests/"})
        EXPECT_EQ(inc.find(other), std::string::npos);
      if (!core) continue;
      EXPECT_EQ(inc.find("\"setup/ui/"), std::string::npos);
      for (const char* widget : {"<QWidget", "<QApplication", "<QDialog", "<QPainter"})
        EXPECT_EQ(inc.find(widget), std::string::npos);
      if (inc.find("\"platform/ui/") != std::string::npos) {
        EXPECT_NE(inc.find("message_box_flags.h"), std::string::npos);  // numbers only
      }
    }
  }
  // A walk that meets no source file would make no checks at all and pass; this turns that case
  // into a failure.
  EXPECT_GT(files, 0);
}

}  // namespace
