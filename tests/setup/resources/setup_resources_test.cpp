// The installer's resources: every dialog with its controls where the chain expects them, the
// icons of the animation, and the generator reproducing the kept icons byte for byte.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/ui/resources.h"
#include "setup/resources/init_setup_resources.h"

namespace {

namespace ui = platform::ui;

// Loads the module at the first call and hands the same one to every test. A failed load is
// recorded in the test that called first, and an empty module is returned so that the reference
// stays valid.
const ui::ResourceModule& SetupModule() {
  static const ui::ResourceModule module = [] {
    InitSetupResources();
    ui::ResourceError error;
    auto m = ui::ResourceModule::Load(QStringLiteral(":/setup/setup.rcs"), &error);
    EXPECT_TRUE(m) << error.ToString().toStdString();
    return m.value_or(ui::ResourceModule());
  }();
  return module;
}

TEST(SetupResources, EveryDialogHasItsSizeAndControls) {
  // Sizes must match exactly, but the ids are only looked up: a control that is in a dialog and
  // not in this table goes unnoticed, so add new ones here.
  const struct {
    const char* name;
    int width, height;
    std::vector<int> ids;
  } cases[] = {
      {"INITWAIT", 124, 42, {100, 10}},
      {"START", 216, 78, {100, 200, 2, 1}},
      {"OPTIONS", 166, 108, {100, 200, 201, 202, 300, 301, 2, 1}},
      {"PROGRESS", 170, 116, {100, 200, 300}},
      {"THEEND", 216, 78, {100, 200, 1}},
      {"SDDIALOG", 136, 116, {1120, 1121, 1091, 1137, 1, 2, 100}},
      {"NEUEDIR", 100, 52, {0, 100, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::DialogTemplate* t = SetupModule().FindDialog(c.name);
    // Ends the whole test at the first absent dialog, which is why the lookups after the loop use
    // FindDialog's result without asking again.
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rect.width(), c.width);
    EXPECT_EQ(t->rect.height(), c.height);
    EXPECT_EQ(t->font_points, 8);
    EXPECT_EQ(t->font_face, "MS Sans Serif");
    EXPECT_FALSE(t->style & ui::ds::kSysMenu);  // left only through the buttons
    for (int id : c.ids) EXPECT_TRUE(t->Find(id)) << id;
  }
  const ui::ControlTemplate* combo = SetupModule().FindDialog("OPTIONS")->Find(301);
  EXPECT_TRUE(combo->flags & ui::cf::kDisabled);
  EXPECT_TRUE(combo->flags & ui::cf::kSort);
  EXPECT_TRUE(SetupModule().FindDialog("OPTIONS")->Find(201)->flags & ui::cf::kReadOnly);
  EXPECT_TRUE(SetupModule().FindDialog("PROGRESS")->Find(200)->flags & ui::cf::kOwnerDrawFixed);
  EXPECT_TRUE(SetupModule().FindDialog("SDDIALOG")->Find(100)->flags & ui::cf::kHidden);
}

TEST(SetupResources, TheIconsOfTheAnimationLoad) {
  for (int id : {1, 100, 101, 102, 103, 104, 105, 106, 107, 108, 200, 201}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(SetupModule().LoadIcon(id).isNull());
  }
}

// An unreadable file gives a marker text instead of an empty array, so it cannot pass for an empty
// file.
QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST(SetupResources, TheGeneratorReproducesTheKeptIcons) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  QProcess generator;
  // The generator writes into a temporary directory, so the kept icons in the source tree stay
  // untouched by the test.
  generator.start(QStringLiteral(ZEL_BIN_DIR "/setup_assets"), {out.path()});
  // Also false when the program could not be started, so that case stops here too, with Qt's error
  // text.
  ASSERT_TRUE(generator.waitForFinished(60000)) << generator.errorString().toStdString();
  ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
  int files = 0;
  QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString made = it.next();
    // The path below the output directory is looked up unchanged below setup/resources, so both
    // trees must have the same layout.
    const QString rel = QDir(out.path()).relativeFilePath(made);
    ++files;
    EXPECT_TRUE(ReadAll(made) == ReadAll(QStringLiteral(ZEL_SOURCE_DIR "/setup/resources/") + rel))
        << rel.toStdString() << " differs; run the target setup_assets_update";
  }
  // The loop would pass on an empty directory; the count catches missing and surplus files. It
  // equals the number of icon ids loaded in the test above, so a new icon changes both.
  EXPECT_EQ(files, 12);
  for (int id : {1, 100, 108, 200, 201}) {
    // Cutting the resource prefix leaves a path relative to the output directory, which ties the
    // names the module uses to the files the generator makes.
    const QString rel = SetupModule().IconFile(id).remove(QStringLiteral(":/setup/"));
    EXPECT_TRUE(QFile::exists(out.filePath(rel))) << id;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Must come before the application object, which picks its platform as it is made.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // icons are decoded by Qt's image plug-ins
  return RUN_ALL_TESTS();
}
