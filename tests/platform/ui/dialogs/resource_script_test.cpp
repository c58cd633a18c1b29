// The resource script parser: what a valid script yields, and where a malformed one fails.
#include <gtest/gtest.h>

#include <QFile>
#include <cctype>

#include "dialog_fixture.h"
#include "platform/ui/resources.h"

namespace ui = platform::ui;
using ui::ControlKind;
using uitest::ScratchResources;

namespace {

// Checks the script parser from both sides: valid scripts become templates, pictures and data
// whose contents are compared with the text, and malformed ones must yield no module but an error
// with file, line and message. The valid cases mostly go through the fixture's Load and then query
// module_. The malformed ones are rows of a table, each written to a file in the scratch directory
// and loaded with an error object. Line numbers count from 1 within the script that holds the
// mistake, also when another script includes it.
class ResourceScriptTest : public ScratchResources {};

TEST_F(ResourceScriptTest, DialogHeaderAndControlsAsWritten) {
  Load(QString::fromUtf8(R"(
    DIALOG "remap" 44, 39, 254, 132   // name in small letters
    STYLE MODALFRAME
    CAPTION "ZEL - Drive-Remapping"
    FONT 8, "MS Sans Serif"
    BEGIN
      CONTROL CTEXT -1 "Please check" 4, 4, 246, 8
      CONTROL COMBOBOX 101 "" 20, 28, 30, 100 DROPDOWNLIST SORT VSCROLL
      CONTROL DEFPUSHBUTTON 1 "OK" 200, 20, 50, 14
      CONTROL LTEXT 5 "Tab\there \"quoted\" Lösche" -16, 4, 0, 0 NOPREFIX DISABLED
    END)"));
  const ui::DialogTemplate* d = module_.FindDialog("REMAP");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(module_.FindDialog("Remap"), d) << "names match without regard to case";
  EXPECT_EQ(d->rect, QRect(44, 39, 254, 132));
  // The script names only MODALFRAME; the CAPTION statement adds the kCaption style by itself.
  EXPECT_EQ(d->style, ui::ds::kModalFrame | ui::ds::kCaption);
  EXPECT_EQ(d->caption, "ZEL - Drive-Remapping");
  EXPECT_EQ(d->font_points, 8);
  EXPECT_EQ(d->font_face, "MS Sans Serif");
  ASSERT_EQ(d->controls.size(), 4u);

  const ui::ControlTemplate& label = d->controls[0];
  EXPECT_EQ(label.kind, ControlKind::kStatic);
  // The -1 written in the script must come out as kNoId.
  EXPECT_EQ(label.id, ui::kNoId);
  // No flag word follows the control: the keyword CTEXT alone sets kCenter, just as DEFPUSHBUTTON
  // below sets kDefault.
  EXPECT_EQ(label.flags, ui::cf::kCenter);
  EXPECT_EQ(label.line, 7);

  const ui::ControlTemplate& combo = d->controls[1];
  EXPECT_EQ(combo.kind, ControlKind::kComboBox);
  EXPECT_EQ(combo.rect, QRect(20, 28, 30, 100));
  EXPECT_EQ(combo.flags, ui::cf::kDropDownList | ui::cf::kSort | ui::cf::kVScroll);

  EXPECT_EQ(d->controls[2].flags, ui::cf::kDefault);
  // Find returns the address of the element in controls, not a copy, and null for an id that no
  // control has.
  EXPECT_EQ(d->Find(1), &d->controls[2]);
  EXPECT_EQ(d->Find(4711), nullptr);

  const ui::ControlTemplate& odd = d->controls[3];
  // In the raw string the backslashes reach the parser, which has to turn \t and \" into a tab and
  // quotes. Here the C++ compiler does the same, so both sides must agree.
  EXPECT_EQ(odd.text, QString::fromUtf8("Tab\there \"quoted\" Lösche"));
  // A negative position and a size of zero are valid; a negative size is an error, as the table of
  // malformed scripts shows.
  EXPECT_EQ(odd.rect, QRect(-16, 4, 0, 0));
  EXPECT_EQ(odd.flags, ui::cf::kNoPrefix | ui::cf::kDisabled);
}

TEST_F(ResourceScriptTest, MenusNestAndKeepFlags) {
  Load(uitest::kSampleScript);
  const ui::MenuTemplate* m = module_.FindMenu(2);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->items.size(), 2u);
  const ui::MenuItemTemplate& settings = m->items[1];
  EXPECT_EQ(settings.kind, ui::MenuItemTemplate::Kind::kPopup);
  EXPECT_EQ(settings.text, "&Einstellungen");
  ASSERT_EQ(settings.items.size(), 3u);
  EXPECT_EQ(settings.items[1].kind, ui::MenuItemTemplate::Kind::kSeparator);
  const ui::MenuItemTemplate& language = settings.items[2];
  ASSERT_EQ(language.items.size(), 2u);
  EXPECT_EQ(language.items[0].id, 1312);
  EXPECT_EQ(language.items[1].text, "&Englisch");
  EXPECT_EQ(module_.FindMenu(3), nullptr);

  // A menu can be flagged and named too: CHECKED and GRAYED may stand together, and "X" is found
  // as "x".
  auto parsed = ui::ResourceModule::Parse(
      "MENU \"X\"\nBEGIN\nMENUITEM \"&A\" 5 CHECKED GRAYED\nMENUITEM SEPARATOR\nEND\n", ".");
  ASSERT_TRUE(parsed);
  const ui::MenuTemplate* x = parsed->FindMenu("x");
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->items[0].checked);
  EXPECT_TRUE(x->items[0].grayed);
  EXPECT_EQ(x->items[1].kind, ui::MenuItemTemplate::Kind::kSeparator);
}

TEST_F(ResourceScriptTest, FileResourcesByNumberOrName) {
  QDir(dir_.path()).mkpath("sounds");
  QFile wav(Path("sounds/alert.wav"));
  ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
  wav.write("RIFF....WAVE");
  // The file is closed before Load so that its buffered bytes are on disk when the script refers
  // to it.
  wav.close();
  Load(R"(
    ICON 101 "icons/b.png"
    ICON "WARN" "icons/c.ico"
    BITMAP "LOGO" "icons/a.png"
    DATA "ALERT" "WAV" "sounds/alert.wav"
  )");
  EXPECT_FALSE(module_.LoadIcon(101).isNull());
  EXPECT_FALSE(module_.LoadIcon("#101").isNull()) << "#101 names the number";
  EXPECT_FALSE(module_.LoadIcon("warn").isNull()) << ".ico files load";
  EXPECT_TRUE(module_.LoadIcon(102).isNull());
  const QImage logo = module_.LoadBitmap("LOGO");
  EXPECT_EQ(logo.size(), QSize(32, 32));
  // Both keys of a DATA entry, type and name, match without regard to case. The two checks below
  // miss on one key each: an unknown name under a known type, then a known name under another
  // type.
  EXPECT_EQ(module_.LoadData("wav", "alert"), QByteArray("RIFF....WAVE"));
  EXPECT_FALSE(module_.LoadData("WAV", "ABOUT"));
  EXPECT_FALSE(module_.LoadData("RCDATA", "ALERT"));
}

// The included script lies in dialogs/, so its "../icons/b.png" reaches the pictures only when
// resolved from there. The ICON after the INCLUDE shows that the outer script's own directory
// applies again afterwards.
TEST_F(ResourceScriptTest, IncludedScriptsResolveRelativeToThemselves) {
  QDir(dir_.path()).mkpath("dialogs");
  QFile inc(Path("dialogs/small.rcs"));
  ASSERT_TRUE(inc.open(QIODevice::WriteOnly));
  inc.write("ICON 7 \"../icons/b.png\"\nDIALOG 9 0,0,10,10\nBEGIN\nEND\n");
  inc.close();
  Load("INCLUDE \"dialogs/small.rcs\"\nICON 8 \"icons/a.png\"\n");
  EXPECT_NE(module_.FindDialog(9), nullptr);
  EXPECT_FALSE(module_.LoadIcon(7).isNull());
  EXPECT_FALSE(module_.LoadIcon(8).isNull());
}

TEST_F(ResourceScriptTest, ScriptCompiledIntoTheProgram) {
  ui::ResourceError error;
  // A path starting with ":/" is read from the Qt resources linked into the program, so no scratch
  // file is involved.
  auto module = ui::ResourceModule::Load(":/uitest/uitest.rcs", &error);
  ASSERT_TRUE(module) << error.ToString().toStdString();
  EXPECT_NE(module->FindDialog("TINY"), nullptr);
  EXPECT_NE(module->FindMenu(1), nullptr);
  EXPECT_FALSE(module->LoadIcon(1).isNull());
}

// One bad script with the line the error must carry and a part of its message. The message is
// matched as a substring and also supplies the name of the test.
struct Malformed {
  const char* script;
  int line;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Malformed; without it a failure would show the struct as raw bytes.
void PrintTo(const Malformed& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.script) << " -> line " << c.line << ": " << c.message;
}

// WithParamInterface adds only the parameter. The test base class comes from ScratchResources, and
// a second one through TestWithParam would make it ambiguous.
class MalformedScriptTest : public ScratchResources,
                            public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedScriptTest, FailsWithLineAndReason) {
  ASSERT_TRUE(dir_.isValid());
  // The name is part of the table: the INCLUDE case includes this very file until the depth limit
  // stops it, and the duplicate ICON case needs it as a file that exists.
  QFile f(Path("bad.rcs"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(GetParam().script);
  f.close();
  ui::ResourceError error;
  EXPECT_FALSE(ui::ResourceModule::Load(Path("bad.rcs"), &error));
  EXPECT_EQ(error.line, GetParam().line) << error.ToString().toStdString();
  EXPECT_TRUE(error.message.contains(GetParam().message)) << error.ToString().toStdString();
  EXPECT_TRUE(error.file.endsWith("bad.rcs"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedScriptTest,
    ::testing::Values(
        Malformed{"WIDGET 1\n", 1, "unknown statement WIDGET"},
        Malformed{"\n\nDIALOG 1 0, 0, 10\nBEGIN\nEND\n", 3, "expected ','"},
        Malformed{"DIALOG 1 0 0 10 10\n", 1, "expected ','"},
        Malformed{"DIALOG 1 0, 0, -4, 10\n", 1, "negative size"},
        Malformed{"DIALOG 1 0, 0, 10, 10\nBEGIN\nCONTROL LTEXT 1 \"x\" 1,1,1,1\n", 1,
                  "DIALOG without END"},
        Malformed{"DIALOG 1 0, 0, 10, 10\nFONT 8 \"MS Sans Serif\"\n", 2, "expected ','"},
        Malformed{"DIALOG 1 0, 0, 10, 10\nSTYLE CAPTION WOBBLY\n", 2, "unknown style WOBBLY"},
        Malformed{"DIALOG 1 0,0,10,10\nBEGIN\nCONTROL SLIDER 5 \"\" 1,1,1,1\nEND\n", 3,
                  "unknown control kind SLIDER"},
        Malformed{"DIALOG 1 0,0,10,10\nBEGIN\nCONTROL LTEXT 5 \"a\" 1,1,1,1 SORT\nEND\n", 3,
                  "flag SORT does not fit LTEXT"},
        Malformed{"DIALOG 1 0,0,10,10\nBEGIN\nCONTROL LTEXT 5 \"a\" 1,1,1,1 SHINY\nEND\n", 3,
                  "unknown flag SHINY"},
        Malformed{"DIALOG 1 0,0,10,10\nBEGIN\nCONTROL LTEXT 5 \"a\" 1,1,1,1\n"
                  "CONTROL LTEXT 5 \"b\" 1,1,1,1\nEND\n",
                  4, "duplicate control id 5"},
        Malformed{"DIALOG 1 0,0,10,10\nBEGIN\nCONTROL LTEXT 5 \"open 1,1,1,1\nEND\n", 3,
                  "unterminated string"},
        Malformed{"DIALOG 1 0,0,10,10\nBEGIN\nCONTROL LTEXT 5 \"a\\q\" 1,1,1,1\nEND\n", 3,
                  "unknown escape"},
        Malformed{"DIALOG 1 0,0,10,10\nBEGIN\nCONTROL COMBOBOX 5 \"\" 1,1,1,1 DROPDOWN "
                  "DROPDOWNLIST\nEND\n",
                  3, "exclude each other"},
        Malformed{"DIALOG 1 0,0,10,10\nBEGIN\nCONTROL ICON 5 \"\" 1,1,1,1\nEND\n", 3,
                  "names its icon resource"},
        Malformed{"DIALOG 1 0,0,10,10\nBEGIN\nEND\nDIALOG 1 0,0,5,5\nBEGIN\nEND\n", 4,
                  "duplicate DIALOG 1"},
        Malformed{"DIALOG 1 0,0,10,10\nBEGIN\nEND extra\n", 3, "unexpected 'EXTRA'"},
        Malformed{"ICON 1 \"missing.ico\"\n", 1, "file not found: missing.ico"},
        Malformed{"ICON 1 \"bad.rcs\"\nICON 1 \"bad.rcs\"\n", 2, "duplicate ICON 1"},
        Malformed{"DATA \"A\" \"WAV\"\n", 1, "expected a file name"},
        Malformed{"MENU 1\nBEGIN\nMENUITEM \"&Open\"\nEND\n", 3, "expected the command id"},
        Malformed{"MENU 1\nBEGIN\nPOPUP \"&File\"\nBEGIN\nMENUITEM \"x\" 1 BOLD\nEND\nEND\n", 5,
                  "unexpected 'BOLD'"},
        Malformed{"MENU 1\nBEGIN\nPOPUP \"&File\"\nBEGIN\nMENUITEM \"x\" 1\nEND\n", 1,
                  "MENU without END"},
        Malformed{"MENU 1\nMENUITEM \"x\" 1\n", 2, "expected BEGIN"},
        Malformed{"DIALOG 1 0, 0, 10, 10 @\n", 1, "unexpected character '@'"},
        Malformed{"INCLUDE \"bad.rcs\"\n", 1, "nested too deeply"}),
    // Number and message: "3_negative_size".
    [](const ::testing::TestParamInfo<Malformed>& info) {
      // The index keeps names unique, since several cases share a message such as "expected ','".
      // It also ensures that name is never empty when back() is called below.
      std::string name = std::to_string(info.index) + "_";
      // GoogleTest allows only letters, digits and underscores, so each run of other characters
      // becomes one underscore, and those at the end are dropped. Case 1, "expected ','", becomes
      // "1_expected".
      for (const char* p = info.param.message; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
          name += *p;
        else if (name.back() != '_')
          name += '_';
      while (name.back() == '_') name.pop_back();
      return name;
    });

TEST_F(ResourceScriptTest, ErrorsInIncludedScriptNameThatScript) {
  QFile inc(Path("inner.rcs"));
  ASSERT_TRUE(dir_.isValid());
  ASSERT_TRUE(inc.open(QIODevice::WriteOnly));
  inc.write("\nMENU 1\nBEGIN\nPOPUP 5\n");
  inc.close();
  QFile outer(Path("outer.rcs"));
  ASSERT_TRUE(outer.open(QIODevice::WriteOnly));
  outer.write("ICON 1 \"inner.rcs\"\nINCLUDE \"inner.rcs\"\n");
  outer.close();
  ui::ResourceError error;
  EXPECT_FALSE(ui::ResourceModule::Load(Path("outer.rcs"), &error));
  EXPECT_TRUE(error.file.endsWith("inner.rcs"));
  EXPECT_EQ(error.line, 4);
}

}  // namespace
