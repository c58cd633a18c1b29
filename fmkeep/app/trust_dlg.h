#pragma once
// TTrustDlg: first contact with a Grail server over network DDE whose certificate is not
// known here. It shows the host and the certificate's SHA-256 fingerprint and asks: trust it
// this once, always (the pin is written by the DDE layer), or cancel (the default, as Escape).
// In English or German.

#include <QDialog>
#include <string>

#include "platform/dde/dde_tls.h"

class QPushButton;

namespace fmkeep {

class TTrustDlg : public QDialog {
 public:
  TTrustDlg(QWidget* parent, const std::string& host, const std::string& fingerprint, bool german);

  // The answer; kCancel when closed in any other way.
  platform::dde::TrustAnswer Ask();

  QPushButton* OnceButton() const { return once_; }
  QPushButton* AlwaysButton() const { return always_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  platform::dde::TrustAnswer answer_ = platform::dde::TrustAnswer::kCancel;
  QPushButton* once_ = nullptr;
  QPushButton* always_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The fingerprint in two lines of sixteen pairs, for the eye to compare.
std::string FingerprintLines(const std::string& fingerprint);

}  // namespace fmkeep
