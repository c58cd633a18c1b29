// The source tree keeps its layers, and the checker finds each kind of broken rule.
#include "tests/layering/layering.h"

#include <gtest/gtest.h>

#include <cctype>

#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

std::string Join(const std::vector<layering::Violation>& v) {
  std::string s;
  for (const auto& line : v) s += line + "\n";
  return s;
}

TEST(LayeringTest, TheSourceTreeKeepsItsLayers) {
  ASSERT_TRUE(fs::exists(fs::path(ZEL_QT_WIDGETS_DIR) / "QWidget")) << ZEL_QT_WIDGETS_DIR;
  ASSERT_TRUE(fs::exists(fs::path(ZEL_SOURCE_DIR) / "fmkeep/model/model.h"));
  const auto violations = layering::Check(ZEL_SOURCE_DIR, ZEL_QT_WIDGETS_DIR);
  EXPECT_TRUE(violations.empty()) << Join(violations);
}

struct Case {
  const char* file;
  const char* include;  // the whole directive
  bool broken;
};

class LayeringRuleTest : public ::testing::TestWithParam<Case> {};

TEST_P(LayeringRuleTest, OneFileOneInclude) {
  const Case& c = GetParam();
  zeltest::TempHome home;
  const fs::path root = home.path() / "src";
  // Every top-level folder the rules name exists, as in the real tree.
  for (const char* dir : {"platform/ui", "platform/codepage", "fmkeep/model", "fmkeep/app",
                          "fmkeep/runs", "fmkeep/main", "grail", "progman", "tests"})
    fs::create_directories(root / dir);
  ASSERT_TRUE(zeltest::WriteFile(root / c.file, std::string("// x\n") + c.include + "\n"));

  const auto violations = layering::Check(root, ZEL_QT_WIDGETS_DIR);
  if (c.broken) {
    ASSERT_EQ(violations.size(), 1u) << Join(violations);
    EXPECT_EQ(violations[0].rfind(std::string(c.file) + ":2: includes ", 0), 0u) << violations[0];
  } else {
    EXPECT_TRUE(violations.empty()) << Join(violations);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LayeringRuleTest,
    ::testing::Values(Case{"platform/ui/a.cpp", "#include \"fmkeep/model/model.h\"", true},
                      Case{"platform/ui/a.h", "#include \"grail/store.h\"", true},
                      Case{"platform/ui/a.cpp", "#include \"tests/support/temp_home.h\"", true},
                      Case{"platform/ui/a.cpp", "#include \"platform/codepage/codepage.h\"", false},
                      Case{"platform/ui/a.cpp", "#include <QWidget>", false},
                      Case{"fmkeep/model/a.cpp", "#include <QWidget>", true},
                      Case{"fmkeep/model/a.cpp", "#  include <QtWidgets/QDialog>", true},
                      Case{"fmkeep/model/a.h", "#include <QtWidgets>", true},
                      Case{"fmkeep/model/a.cpp", "#include <QString>", false},
                      Case{"fmkeep/model/a.cpp", "#include <string>", false},
                      Case{"fmkeep/model/a.cpp", "#include \"fmkeep/app/grail_link.h\"", true},
                      Case{"fmkeep/model/a.cpp", "#include \"fmkeep/runs/runs.h\"", true},
                      Case{"fmkeep/model/a.cpp", "#include \"fmkeep/main/curator_dlg.h\"", true},
                      Case{"fmkeep/model/a.cpp", "#include \"../app/grail_link.h\"", true},
                      Case{"fmkeep/model/a.cpp", "#include \"platform/ui/message_box.h\"", true},
                      Case{"fmkeep/model/a.cpp", "#include \"platform/profile/profile.h\"", false},
                      Case{"fmkeep/model/a.cpp", "#include \"fmkeep/model/records.h\"", false},
                      Case{"fmkeep/app/a.cpp", "#include \"fmkeep/model/model.h\"", false},
                      Case{"fmkeep/main/a.cpp", "#include \"grail/store.h\"", true},
                      Case{"grail/a.cpp", "#include \"fmkeep/model/model.h\"", true},
                      Case{"progman/a.cpp", "#include \"grail/item.h\"", true},
                      Case{"grail/a.cpp", "#include \"platform/dde/dde_server.h\"", false},
                      Case{"tests/a.cpp", "#include \"fmkeep/main/curator_dlg.h\"", false}),
    [](const auto& info) {
      std::string name = std::to_string(info.index) + "_" + info.param.file;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name + (info.param.broken ? "_broken" : "_kept");
    });

}  // namespace
