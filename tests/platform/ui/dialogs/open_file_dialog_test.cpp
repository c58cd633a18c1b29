// The file-open dialog as a directory picker over the drive table: the rows it shows, moving
// up and down the tree and across drives, and what OK yields.
#include "platform/ui/open_file_dialog.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <filesystem>

#include "dialog_fixture.h"
#include "platform/dosfs/drive_table.h"
#include "platform/ui/controls.h"
#include "platform/ui/owner_draw_list.h"
#include "tests/support/temp_home.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

// List 1120 lies off the left edge, has no size and is disabled, so the user sees just the
// directory list 1121, the label and the drive box. Buttons 1 and 2 are OK and Cancel.
const char kPickerScript[] = R"(
DIALOG "PICK" 0, 0, 136, 116
STYLE CAPTION MODALFRAME
CAPTION "Pick"
FONT 8, "MS Sans Serif"
BEGIN
  CONTROL LISTBOX 1120 "" -16, 4, 0, 0 DISABLED NOINTEGRALHEIGHT
  CONTROL LISTBOX 1121 "" 4, 4, 80, 82 VSCROLL NOINTEGRALHEIGHT
  CONTROL LTEXT 1088 "" 4, 90, 80, 9
  CONTROL COMBOBOX 1137 "" 4, 100, 80, 65 DROPDOWNLIST VSCROLL
  CONTROL PUSHBUTTON 1 "&OK" 88, 4, 44, 14
  CONTROL PUSHBUTTON 2 "&Cancel" 88, 20, 44, 14
END
)";

// Builds a small directory tree for two drives under a temporary home and enters both in the drive
// table. The table must be saved before a dialog is created, since the dialogs here work with
// drive letters. GoogleTest makes a new fixture for each test, so a test may delete directories
// freely.
class OpenFileDialogTest : public uitest::ScratchResources {
 protected:
  void SetUp() override {
    Load(kPickerScript);
    c_ = home_.path() / "drive_c";
    d_ = home_.path() / "drive_d";
    for (const fs::path& p : {c_ / "APPS/ZEL", c_ / "APPS/Games", c_ / "Windows", d_ / "DATA"})
      fs::create_directories(p);
    ASSERT_TRUE(platform::SaveDriveTable(
        {{'C', c_, platform::DRIVE_FIXED}, {'D', d_, platform::DRIVE_REMOVABLE}}));
  }
  zeltest::TempHome home_;
  fs::path c_, d_;
};

using Rows = std::vector<std::string>;

TEST_F(OpenFileDialogTest, ItOpensAtTheStartDirectoryAndShowsItsTree) {
  ui::TOpenFileDialog dlg(nullptr, "PICK", "c:\\apps", &module_);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.CurrentDirectory(), "C:\\APPS");
  // The rows are the root, then each directory on the way to the open one, then its subdirectories
  // by name. Windows is missing because it lies beside APPS, not inside it. The start path was
  // given in lower case and is found all the same.
  EXPECT_EQ(dlg.DirectoryRows(), (Rows{"c:\\", "APPS", "Games", "ZEL"}));
  EXPECT_EQ(dlg.GetItemTextAnsi(ui::kDirLabel), "C:\\APPS");
  ui::TListBox* list = dlg.GetListBox(ui::kDirList);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list->GetSelIndex(), 1);  // the open directory
  ui::TComboBox* drives = dlg.GetComboBox(ui::kDriveList);
  ASSERT_TRUE(drives);
  EXPECT_EQ(drives->GetCount(), 2);
  EXPECT_EQ(drives->GetText(), "c:");
  EXPECT_EQ(dlg.GetCount(ui::kFileList), 0);
  dlg.Destroy();
}

TEST_F(OpenFileDialogTest, RowsOpenDownAndUpTheTree) {
  ui::TOpenFileDialog dlg(nullptr, "PICK", "C:\\", &module_);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.DirectoryRows(), (Rows{"c:\\", "APPS", "Windows"}));
  ASSERT_TRUE(dlg.OpenDirectoryRow(1));
  EXPECT_EQ(dlg.CurrentDirectory(), "C:\\APPS");
  // Row 3 counts in the list as it is after APPS was opened: root, APPS, Games, ZEL. Each move
  // rebuilds the rows, so an index is good for one move only.
  ASSERT_TRUE(dlg.OpenDirectoryRow(3));  // ZEL
  EXPECT_EQ(dlg.CurrentDirectory(), "C:\\APPS\\ZEL");
  // Games has gone from the list, because it is neither on the path to ZEL nor below it.
  EXPECT_EQ(dlg.DirectoryRows(), (Rows{"c:\\", "APPS", "ZEL"}));
  ASSERT_TRUE(dlg.OpenDirectoryRow(0));
  EXPECT_EQ(dlg.CurrentDirectory(), "C:\\");
  EXPECT_FALSE(dlg.OpenDirectoryRow(9));
  // A row or directory that does not exist is reported as false and leaves the open directory
  // alone.
  EXPECT_FALSE(dlg.ChangeDirectory("C:\\NOWHERE"));
  EXPECT_EQ(dlg.CurrentDirectory(), "C:\\");
  dlg.Destroy();
}

TEST_F(OpenFileDialogTest, ADoubleClickOpensARow) {
  ui::TOpenFileDialog dlg(nullptr, "PICK", "C:\\", &module_);
  ASSERT_TRUE(dlg.Create());
  ui::TListBox* list = dlg.GetListBox(ui::kDirList);
  const QRect row = list->visualItemRect(list->item(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
  // Lets pending events run before the directory is read, so the test also holds if the move waits
  // until the list is done with the click.
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg.CurrentDirectory(), "C:\\APPS");
  dlg.Destroy();
}

TEST_F(OpenFileDialogTest, PickingADriveOpensItsRoot) {
  ui::TOpenFileDialog dlg(nullptr, "PICK", "C:\\APPS", &module_);
  ASSERT_TRUE(dlg.Create());
  ui::TComboBox* drives = dlg.GetComboBox(ui::kDriveList);
  drives->setCurrentIndex(1);
  // Qt sends activated() only for a choice made by the user, so setting the index is not enough
  // and the signal is emitted by hand.
  emit drives->activated(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg.CurrentDirectory(), "D:\\");
  EXPECT_EQ(dlg.DirectoryRows(), (Rows{"d:\\", "DATA"}));
  // A drive whose root is gone (a diskette taken out) leaves the dialog where it was.
  fs::remove_all(d_);
  // Leaves D: first, since its directory has just been deleted, so that the failed pick below has
  // a valid place to stay.
  ASSERT_TRUE(dlg.ChangeDirectory("C:\\APPS"));
  drives->setCurrentIndex(1);
  emit drives->activated(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg.CurrentDirectory(), "C:\\APPS");
  // The index was moved to D: above, so the dialog must put the box back to the drive that is
  // still open.
  EXPECT_EQ(drives->GetText(), "c:");
  dlg.Destroy();
}

TEST_F(OpenFileDialogTest, AStartThatIsNotThereOpensTheDrivesRoot) {
  ui::TOpenFileDialog dlg(nullptr, "PICK", "C:\\NOT\\THERE", &module_);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.CurrentDirectory(), "C:\\");
  dlg.Destroy();
  ui::TOpenFileDialog other(nullptr, "PICK", "Q:\\X", &module_);
  ASSERT_TRUE(other.Create());
  EXPECT_EQ(other.CurrentDirectory(), "C:\\");
  other.Destroy();
}

TEST_F(OpenFileDialogTest, OkYieldsTheOpenDirectory) {
  ui::TOpenFileDialog dlg(nullptr, "PICK", "C:\\APPS\\ZEL", &module_);
  // Has to be queued before Execute, which does not return until the dialog is closed. The key
  // press then runs inside the dialog's own event loop, and Space presses OK.
  uitest::Later([&] { QTest::keyClick(dlg.GetButton(1), Qt::Key_Space); });
  EXPECT_EQ(dlg.Execute(), ui::IDOK);
  // The chosen directory can still be read after the dialog has closed, which is how a caller gets
  // the result.
  EXPECT_EQ(dlg.CurrentDirectory(), "C:\\APPS\\ZEL");
}

}  // namespace
