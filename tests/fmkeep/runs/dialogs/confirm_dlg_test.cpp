// The confirmation dialog: its texts in red, the sound, the blinking sign, the unattended
// count-down that confirms by itself, and the keys.
#include "fmkeep/runs/dialogs/confirm_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest/QTest>

#include "platform/ui/icon_control.h"
#include "platform/ui/recorder.h"
#include "platform/ui/resources.h"
#include "platform/ui/sound.h"
#include "tests/support/modal_dialog.h"

namespace runstest {

using zeltest::OnModal;
namespace {

namespace ui = platform::ui;
using fmkeep::TConfirmDlg;
using Kind = ui::Recorder::Kind;

struct Lines {
  const char* name;
  bool german;
  std::uint32_t total, selected;
  const char* system;
  const char* selection;
};

void PrintTo(const Lines& lines, std::ostream* os) {
  *os << lines.name;
}

class ConfirmTextTest : public ::testing::TestWithParam<Lines> {};

TEST_P(ConfirmTextTest, ShowsBothLinesInRedAndEndsWithOk) {
  const Lines& p = GetParam();
  ui::Recorder rec;
  TConfirmDlg dlg(nullptr, p.total, p.selected, false, p.german);
  QString system, selection, cancel;
  QColor system_colour, colour;
  OnModal<TConfirmDlg>([&](TConfirmDlg& d) {
    system = d.GetItemText(101);
    selection = d.GetItemText(102);
    cancel = d.GetItemText(2);
    system_colour = d.Control(101)->palette().color(QPalette::WindowText);
    colour = d.Control(102)->palette().color(QPalette::WindowText);
    QTest::keyClick(&d, Qt::Key_Return);
  });
  EXPECT_EQ(dlg.Execute(), ui::IDOK);
  EXPECT_EQ(system, QString::fromUtf8(p.system));
  EXPECT_EQ(selection, QString::fromUtf8(p.selection));
  EXPECT_EQ(cancel, p.german ? "Abbrechen" : "Cancel");
  EXPECT_EQ(system_colour, QColor(255, 0, 0));
  EXPECT_EQ(colour, QColor(255, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmTextTest,
    ::testing::Values(Lines{"EnglishOne", false, 12, 1, "Your system contains 12 Conferences.",
                            "From these, 1 shall be modified !"},
                      Lines{"EnglishNone", false, 3, 0, "Your system contains 3 Conferences.",
                            "From these, 0 shall be modified !"},
                      Lines{"GermanOne", true, 12, 1, "Ihr System enthält 12 Konferenzen.",
                            "Von diesen soll 1 modifiziert werden !"},
                      Lines{"GermanNone", true, 12, 0, "Ihr System enthält 12 Konferenzen.",
                            "Von diesen sollen 0 modifiziert werden !"},
                      Lines{"GermanMany", true, 4000000000u, 7,
                            "Ihr System enthält 4000000000 Konferenzen.",
                            "Von diesen sollen 7 modifiziert werden !"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfirmDlgTest, EscapeAndCancelCancelAndTheSoundStopsWithTheDialog) {
  for (bool escape : {true, false}) {
    ui::Recorder rec;
    TConfirmDlg dlg(nullptr, 2, 1, false, false);
    OnModal<TConfirmDlg>([&](TConfirmDlg& d) {
      if (escape)
        QTest::keyClick(&d, Qt::Key_Escape);
      else
        QTest::mouseClick(d.GetButton(2), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(), ui::IDCANCEL);
    const auto sounds = rec.Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].sound, "ALERT");
    EXPECT_EQ(sounds[0].sound_flags, ui::SND_ASYNC | ui::SND_MEMORY);
    EXPECT_EQ(sounds[1].kind, Kind::kSoundStop);
  }
}

TEST(ConfirmDlgTest, TheSignBlinksEveryQuarterSecond) {
  ui::Recorder rec;
  TConfirmDlg dlg(nullptr, 2, 1, false, false);
  std::vector<int> icons;
  qint64 first_change = -1;
  QElapsedTimer clock;
  // The clock starts before the dialog (and so before its blink timer): a late start of the
  // watcher under load can then only lengthen the measured time, never shorten it. Coarse
  // timers may fire up to 5 % early.
  clock.start();
  OnModal<TConfirmDlg>([&](TConfirmDlg& d) {
    icons.push_back(d.GetIconControl(10)->IconId().Number());
    // Watch the icon until it has blinked off and on again.
    auto* watch = new QTimer(&d);
    QObject::connect(watch, &QTimer::timeout, &d, [&, watch] {
      const int now = d.GetIconControl(10)->IconId().Number();
      if (now != icons.back()) {
        if (first_change < 0) first_change = clock.elapsed();
        icons.push_back(now);
      }
      if (icons.size() == 3 || clock.elapsed() > 5000) {
        watch->stop();
        d.EndDialog(ui::IDOK);
      }
    });
    watch->start(10);
  });
  dlg.Execute();
  EXPECT_EQ(icons, (std::vector<int>{200, 210, 200}));
  EXPECT_GE(first_change, 237);
  EXPECT_TRUE(rec.Beeps().empty()) << "the sound plays, no beep";
}

TEST(ConfirmDlgTest, CountsDownWithABeepAndTheSoundEachStepThenConfirmsItself) {
  ui::Recorder rec;
  TConfirmDlg dlg(nullptr, 5, 2, true, false);
  std::vector<int> icons;
  OnModal<TConfirmDlg>([&](TConfirmDlg& d) {
    // The steps of the 1000 ms timer, driven at once.
    for (int i = 0; i < 11 && d.isVisible(); ++i) {
      d.DispatchTimer(TConfirmDlg::kTimer);
      icons.push_back(d.GetIconControl(10)->IconId().Number());
    }
  });
  EXPECT_EQ(dlg.Execute(), ui::IDOK);
  EXPECT_EQ(icons, (std::vector<int>{209, 208, 207, 206, 205, 204, 203, 202, 201, 200, 200}));
  // Set-up: the sound; each of the ten steps: the default beep, then the sound; closing: stop.
  std::vector<Kind> expected{Kind::kSoundStart};
  for (int i = 0; i < 10; ++i) {
    expected.push_back(Kind::kBeep);
    expected.push_back(Kind::kSoundStart);
  }
  expected.push_back(Kind::kSoundStop);
  EXPECT_EQ(rec.Sequence(), expected);
  for (const auto& b : rec.Beeps()) EXPECT_EQ(b.beep, ui::MB_OK);
}

TEST(ConfirmDlgTest, CancelWorksDuringTheCountDown) {
  ui::Recorder rec;
  TConfirmDlg dlg(nullptr, 5, 2, true, true);
  OnModal<TConfirmDlg>([&](TConfirmDlg& d) {
    d.DispatchTimer(TConfirmDlg::kTimer);
    d.DispatchTimer(TConfirmDlg::kTimer);
    EXPECT_EQ(d.CountDown(), 8);
    QTest::mouseClick(d.GetButton(2), Qt::LeftButton);
  });
  EXPECT_EQ(dlg.Execute(), ui::IDCANCEL);
}

// The program's own template in a module of its own, without the "ALERT" sound and the icons,
// and when asked without the icon control; the program's resources come back afterwards.
class WithoutResources {
 public:
  explicit WithoutResources(bool icon_control) : saved_(ui::AppResources()) {
    QFile file(ZEL_SOURCE_DIR "/fmkeep/resources/dialogs/confirm.rcs");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    if (!icon_control) text.remove(QRegularExpression("[^\n]*CONTROL ICON[^\n]*\n"));
    ui::ResourceError error;
    std::optional<ui::ResourceModule> module = ui::ResourceModule::Parse(text, ".", &error);
    EXPECT_TRUE(module) << error.ToString().toStdString();
    if (module) ui::SetAppResources(*module);
  }
  ~WithoutResources() { ui::SetAppResources(saved_); }

 private:
  ui::ResourceModule saved_;
};

TEST(ConfirmDlgTest, WithoutTheSoundItBeepsAndWithoutTheIconItStillCountsDown) {
  for (bool icon_control : {true, false}) {
    WithoutResources bare(icon_control);
    ui::Recorder rec;
    TConfirmDlg dlg(nullptr, 5, 2, true, false);
    OnModal<TConfirmDlg>([&](TConfirmDlg& d) {
      EXPECT_EQ(d.GetIconControl(10) != nullptr, icon_control);
      for (int i = 0; i < 11 && d.isVisible(); ++i) d.DispatchTimer(TConfirmDlg::kTimer);
    });
    EXPECT_EQ(dlg.Execute(), ui::IDOK) << "confirmed by the count-down";
    // Set-up: the exclamation beep; each of the ten steps: the default beep, the exclamation.
    std::vector<unsigned> expected{ui::MB_ICONEXCLAMATION};
    for (int i = 0; i < 10; ++i) {
      expected.push_back(ui::MB_OK);
      expected.push_back(ui::MB_ICONEXCLAMATION);
    }
    std::vector<unsigned> beeps;
    for (const auto& b : rec.Beeps()) beeps.push_back(b.beep);
    EXPECT_EQ(beeps, expected);
    EXPECT_TRUE(rec.Sounds().empty());
  }
}

}  // namespace
}  // namespace runstest
