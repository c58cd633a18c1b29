// ShellExecute hands an existing file to the desktop's opener (here a recording hook) and
// answers with the old call's numbers when it cannot.
#include "platform/ui/shell_execute.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/temp_home.h"

namespace ui = platform::ui;

namespace {

class ShellExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetShellOpenHook([this](const QUrl& url) {
      opened.push_back(url);
      return answer;
    });
    ASSERT_TRUE(zeltest::WriteFile(home_.path() / "drive_c/ZEL/README.TXT", "read me"));
  }
  void TearDown() override { ui::SetShellOpenHook(nullptr); }

  zeltest::TempHome home_;
  std::vector<QUrl> opened;
  bool answer = true;
};

TEST_F(ShellExecuteTest, AnExistingFileGoesToTheOpener) {
  EXPECT_EQ(ui::ShellExecute(nullptr, nullptr, "c:\\zel\\readme.txt", "", "", 1),
            ui::kShellExecuteOk);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(
                           (home_.path() / "drive_c/ZEL/README.TXT").string())));
  EXPECT_EQ(ui::ShellExecute(nullptr, "open", "C:\\ZEL\\README.TXT", nullptr, nullptr, 1),
            ui::kShellExecuteOk);
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ShellExecuteTest, FailuresAnswerWithTheOldNumbers) {
  const struct {
    const char* operation;
    const char* file;
    int result;
  } cases[] = {
      {nullptr, "C:\\ZEL\\MISSING.TXT", ui::SE_ERR_FNF},
      {nullptr, "Q:\\ZEL\\README.TXT", ui::SE_ERR_FNF},  // a drive the table does not map
      {nullptr, "", ui::SE_ERR_FNF},
      {"print", "C:\\ZEL\\README.TXT", ui::SE_ERR_NOASSOC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ui::ShellExecute(nullptr, c.operation, c.file, "", "", 1), c.result);
  }
  EXPECT_TRUE(opened.empty());
  answer = false;  // the desktop has nothing to open it with
  EXPECT_EQ(ui::ShellExecute(nullptr, nullptr, "C:\\ZEL\\README.TXT", "", "", 1),
            ui::SE_ERR_NOASSOC);
}

}  // namespace
