/*
 * Shows a server's name and certificate fingerprint and asks whether to trust it once, always or
 * not at all. The constructor builds the window from one of two text tables, chosen by language.
 * The trust buttons record their answer and accept the dialog, and Ask runs it and returns what
 * was recorded. Nothing is stored here; the caller gets only the answer.
 */
#include "fmkeep/app/trust_dlg.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace fmkeep {

namespace {

// Both tables are filled by position, so a new field needs its text at the same place in each. An
// ampersand marks the shortcut letter of a button.
struct TTexts {
  const char* Caption;
  const char* Intro;  // %1 the host
  const char* Fingerprint;
  const char* Advice;  // %1 the host
  const char* Once;
  const char* Always;
  const char* Cancel;
};

constexpr TTexts kEnglish{
    "Unknown Grail server",
    "This is the first connection to %1. Its certificate is not known on this computer.",
    "SHA-256 fingerprint of the certificate:",
    "Compare it with the fingerprint that 'grail tls-init' printed on %1 (ask its sysop). "
    "Trust the server only if both are the same: otherwise someone may be listening in.",
    "Trust &once",
    "Trust &always",
    "Cancel",
};

constexpr TTexts kGerman{
    "Unbekannter Grail-Server",
    "Dies ist die erste Verbindung zu %1. Sein Zertifikat ist auf diesem Computer nicht "
    "bekannt.",
    "SHA-256-Fingerabdruck des Zertifikats:",
    "Vergleichen Sie ihn mit dem Fingerabdruck, den 'grail tls-init' auf %1 ausgegeben hat "
    "(fragen Sie den Sysop). Vertrauen Sie dem Server nur, wenn beide gleich sind: sonst hört "
    "vielleicht jemand mit.",
    "&Einmal vertrauen",
    "&Immer vertrauen",
    "Abbrechen",
};

}  // namespace

std::string FingerprintLines(const std::string& fingerprint) {
  // "sha256:" and 32 pairs with colons: the first sixteen pairs, then the rest.
  constexpr std::size_t kPrefix = 7;
  constexpr std::size_t kHalf = 16 * 3;
  // A full fingerprint has 7 + 95 = 102 characters: the first line takes 55, ending in a colon,
  // and the second gets 7 spaces and the remaining 47. Anything of 55 characters or fewer is
  // returned unbroken.
  if (fingerprint.size() <= kPrefix + kHalf) return fingerprint;
  return fingerprint.substr(0, kPrefix + kHalf) + "\n" + std::string(kPrefix, ' ') +
         fingerprint.substr(kPrefix + kHalf);
}

TTrustDlg::TTrustDlg(QWidget* parent, const std::string& host, const std::string& fingerprint,
                     bool german)
    : QDialog(parent) {
  const TTexts& t = german ? kGerman : kEnglish;
  const QString name = QString::fromStdString(host);
  setWindowTitle(QString::fromUtf8(t.Caption));
  setObjectName("TrustDlg");
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  auto* intro = new QLabel(QString::fromUtf8(t.Intro).arg(name), this);
  intro->setWordWrap(true);
  auto* heading = new QLabel(QString::fromUtf8(t.Fingerprint), this);
  auto* fp = new QLabel(QString::fromStdString(FingerprintLines(fingerprint)), this);
  fp->setObjectName("Fingerprint");
  // The fixed pitch puts the pairs of the second line exactly under those of the first, since the
  // padding is as wide as the prefix.
  fp->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  fp->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* advice = new QLabel(QString::fromUtf8(t.Advice).arg(name), this);
  advice->setWordWrap(true);
  once_ = new QPushButton(QString::fromUtf8(t.Once), this);
  always_ = new QPushButton(QString::fromUtf8(t.Always), this);
  cancel_ = new QPushButton(QString::fromUtf8(t.Cancel), this);
  // Enter must not trust by accident.
  once_->setAutoDefault(false);
  always_->setAutoDefault(false);
  // Push buttons in a QDialog are auto-default and would take Enter while focused; with that off
  // for both trust buttons, Enter there goes to Cancel.
  cancel_->setDefault(true);
  connect(once_, &QPushButton::clicked, this, [this] {
    // Set before accept(), which ends the exec() in Ask that then reads the answer.
    answer_ = platform::dde::TrustAnswer::kOnce;
    accept();
  });
  connect(always_, &QPushButton::clicked, this, [this] {
    answer_ = platform::dde::TrustAnswer::kAlways;
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* text = new QVBoxLayout;
  text->addWidget(intro);
  text->addSpacing(6);
  text->addWidget(heading);
  text->addWidget(fp);
  text->addSpacing(6);
  text->addWidget(advice);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addLayout(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(once_);
  buttons->addWidget(always_);
  buttons->addWidget(cancel_);
  // Being constructed on the dialog makes this its layout, and the nested layouts added below pass
  // into its ownership.
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addSpacing(8);
  all->addLayout(buttons);
  // Keeps the fingerprint lines fully visible, with 100 pixels to spare for the icon and the
  // margins.
  setMinimumWidth(fp->sizeHint().width() + 100);
}

platform::dde::TrustAnswer TTrustDlg::Ask() {
  // Reset so that an answer from an earlier Ask on the same dialog cannot carry over. Escape and
  // the close box reject the dialog, so they return kCancel as well.
  answer_ = platform::dde::TrustAnswer::kCancel;
  return exec() == QDialog::Accepted ? answer_ : platform::dde::TrustAnswer::kCancel;
}

}  // namespace fmkeep
