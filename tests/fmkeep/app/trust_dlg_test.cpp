// The question on first contact with a Grail server whose certificate is not known: the
// dialog alone (its answers, both languages, a picture when ZEL_SCREENSHOT_DIR is set), and
// fmkeep's Grail link asking it against a real grail that requires TLS.
#include "fmkeep/app/trust_dlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QtTest/QTest>

#include "fmkeep/app/grail_link.h"
#include "platform/dde/dde_tls.h"
#include "platform/home/platform_home.h"
#include "platform/msgbox/message_box_flags.h"
#include "platform/profile/profile.h"
#include "tests/fmkeep/app/app_fixture.h"
#include "tests/support/modal_dialog.h"

namespace fmkeeptest {
namespace {

namespace dde = platform::dde;
using fmkeep::TTrustDlg;
using zeltest::OnModal;

// Thirty-two hex pairs, the length of a SHA-256 digest; the dialog is expected to break the line
// after the sixteenth.
constexpr char kFingerprint[] =
    "sha256:0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:"
    "C6:D7:E8:F9";

// Shown reads a dialog without running it, which is enough for the text checks. TlsInit prepares
// the certificate for the tests that start a real server.
class TrustDlgTest : public AppTest {
 protected:
  // The texts of the dialog's labels and buttons, joined.
  static std::string Shown(const TTrustDlg& d) {
    // A newline follows each text, so a search can include the line end and thereby check where
    // the fingerprint is broken.
    std::string all = d.windowTitle().toStdString() + "\n";
    for (const QLabel* l : d.findChildren<QLabel*>()) all += l->text().toStdString() + "\n";
    for (const QPushButton* b : d.findChildren<QPushButton*>())
      all += b->text().toStdString() + "\n";
    return all;
  }

  // Returns the fingerprint that tls-init prints, or an empty string when its output has none. The
  // status is checked with EXPECT because the ASSERT macros need a function returning void.
  std::string TlsInit() {
    const zeltest::GrailRun run = zeltest::RunGrail({"tls-init"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The marker is 13 characters long. Found at 5 with the line ending at 40, it leaves 40 - 5 -
    // 13 = 22 characters from position 18. Without a line end the count is huge and substr stops
    // at the end of the output.
    const std::size_t at = run.out.find("fingerprint: ");
    return at == std::string::npos ? std::string()
                                   : run.out.substr(at + 13, run.out.find('\n', at) - at - 13);
  }
};

TEST_F(TrustDlgTest, EachButtonGivesItsAnswerAndEscapeCancels) {
  struct Case {
    const char* name;
    std::function<void(TTrustDlg&)> act;
    dde::TrustAnswer answer;
  };
  const Case cases[] = {
      {"once", [](TTrustDlg& d) { d.OnceButton()->click(); }, dde::TrustAnswer::kOnce},
      {"always", [](TTrustDlg& d) { d.AlwaysButton()->click(); }, dde::TrustAnswer::kAlways},
      {"cancel", [](TTrustDlg& d) { d.CancelButton()->click(); }, dde::TrustAnswer::kCancel},
      {"escape", [](TTrustDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
       dde::TrustAnswer::kCancel},
      // Enter takes the default, which never trusts.
      {"enter", [](TTrustDlg& d) { QTest::keyClick(&d, Qt::Key_Return); },
       dde::TrustAnswer::kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTrustDlg dlg(nullptr, "bbs.example", kFingerprint, false);
    // Set up before Ask, which does not return until the dialog has its answer.
    OnModal<TTrustDlg>([&c](TTrustDlg& d) { c.act(d); });
    EXPECT_EQ(dlg.Ask(), c.answer);
  }
}

TEST_F(TrustDlgTest, ShowsHostAndFingerprintInEitherLanguage) {
  for (const bool german : {false, true}) {
    TTrustDlg dlg(nullptr, "bbs.example", kFingerprint, german);
    // Read before the dialog is shown or asked, so the constructor must already have set all the
    // texts.
    const std::string shown = Shown(dlg);
    // The fingerprint, all of it, in two lines.
    EXPECT_NE(shown.find("sha256:0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9"), std::string::npos);
    EXPECT_NE(shown.find("bbs.example"), std::string::npos);
    // The button texts include the & that marks the shortcut letter.
    for (const char* text :
         german ? std::vector<const char*>{"Unbekannter Grail-Server", "&Einmal vertrauen",
                                           "&Immer vertrauen", "Abbrechen", "Fingerabdruck"}
                : std::vector<const char*>{"Unknown Grail server", "Trust &once", "Trust &always",
                                           "Cancel", "fingerprint"})
      EXPECT_NE(shown.find(text), std::string::npos) << text << " in\n" << shown;
    // Without the variable the loop goes on to the next language. The directory must exist
    // already, as saving a pixmap does not create it.
    const QString dir = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
    if (dir.isEmpty()) continue;
    dlg.show();
    // Runs the event loop for a moment so that the window is laid out and painted before it is
    // grabbed.
    QTest::qWait(50);
    const QPixmap picture = dlg.grab();
    ASSERT_TRUE(picture.save(dir + (german ? "/trust_de.png" : "/trust_en.png")));
    dlg.hide();
  }
}

// fmkeep SERVER:127.0.0.1 against a grail that requires TLS, its certificate not known: the
// window asks; "always" writes the pin and the link opens, "cancel" ends with the refusal.
TEST_F(TrustDlgTest, TheGrailLinkAsksOnFirstContact) {
  ASSERT_NO_FATAL_FAILURE(MakeBase("C:\\BBS\\"));
  // The certificate and the TLS setting are both in place before the server starts.
  const std::string fp = TlsInit();
  const std::string settings = platform::PlatformSettingsFile().string();
  ASSERT_TRUE(platform::WritePrivateProfileString("NetDDE", "TLS", "required", settings));
  ASSERT_NO_FATAL_FAILURE(StartGrail(/*network=*/true));

  std::string shown;
  // Runs inside OpenLink. The texts are copied out here because the dialog is gone by the time
  // they are checked.
  OnModal<TTrustDlg>([&shown](TTrustDlg& d) {
    shown = Shown(d);
    d.AlwaysButton()->click();
  });
  std::string password;
  ASSERT_TRUE(Link().OpenLink("127.0.0.1", password)) << server_.Log();
  EXPECT_NE(shown.find("127.0.0.1"), std::string::npos) << shown;
  // Only the beginning is looked up: the dialog breaks the fingerprint in two, so the whole string
  // would not be found. The pin below is compared in full.
  EXPECT_NE(shown.find(fp.substr(0, 30)), std::string::npos) << shown;
  EXPECT_EQ(dde::PinnedFingerprint("127.0.0.1").value_or(""), fp);
  EXPECT_TRUE(recorder_.Events().empty());
  EXPECT_FALSE(app_->QuitRequested());
}

TEST_F(TrustDlgTest, CancelledFirstContactEndsWithTheRefusal) {
  ASSERT_NO_FATAL_FAILURE(MakeBase("C:\\BBS\\"));
  // Run for the certificate alone; the fingerprint is of no use here, as nothing gets pinned.
  TlsInit();
  ASSERT_TRUE(platform::WritePrivateProfileString("NetDDE", "TLS", "required",
                                                  platform::PlatformSettingsFile().string()));
  ASSERT_NO_FATAL_FAILURE(StartGrail(/*network=*/true));
  OnModal<TTrustDlg>([](TTrustDlg& d) { d.CancelButton()->click(); });
  // Set before the link opens, so that the refusal comes in German. Only the heading is
  // translated: the reason in the same box, checked below, stays English.
  app_->Program().UseGerman = true;
  // The answer is queued beforehand because the box comes up inside OpenLink.
  recorder_.Answer(platform::ui::IDOK);
  std::string password;
  EXPECT_FALSE(Link().OpenLink("127.0.0.1", password));
  // Must stop the test on failure, since the first box is indexed next.
  ASSERT_EQ(recorder_.Boxes().size(), 1u);
  EXPECT_NE(recorder_.Boxes()[0].text.find("Die Verbindung zu Grail wurde abgelehnt:"),
            std::string::npos)
      << recorder_.Boxes()[0].text;
  EXPECT_NE(recorder_.Boxes()[0].text.find("is not known here"), std::string::npos);
  // Cancelling leaves no pin, and the refusal asks the program to quit; after "always" neither
  // holds.
  EXPECT_FALSE(dde::PinnedFingerprint("127.0.0.1"));
  EXPECT_TRUE(app_->QuitRequested());
}

}  // namespace
}  // namespace fmkeeptest
