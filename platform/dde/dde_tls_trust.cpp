// What network DDE's TLS is set to do, and whom a client trusts: the [NetDDE] settings, the
// pins of [NetDDE.Trust], the hosts trusted for this process only, the program's question on
// first contact, and why the last connection was refused.

#include <QHostAddress>
#include <QString>
#include <cctype>
#include <set>
#include <utility>

#include "platform/dde/dde_tls.h"
#include "platform/home/platform_home.h"
#include "platform/profile/profile.h"

namespace platform::dde {

namespace fs = std::filesystem;

namespace {

constexpr char kSection[] = "NetDDE";
constexpr char kTrustSection[] = "NetDDE.Trust";

// Hosts pass through here before they are stored or looked up, so "Server" and "SERVER" share one
// pin and one entry of process trust.
std::string Small(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// An empty value counts as not set. A relative one is joined to the platform home, so it does not
// depend on the directory the program was started in.
fs::path SettingPath(const char* key, const fs::path& fallback) {
  const std::string value = GetProfileValue(kSection, key, "", PlatformSettingsFile().string());
  if (value.empty()) return fallback;
  fs::path p(value);
  return p.is_absolute() ? p : PlatformHome() / p;
}

// Pairs of host in small letters and fingerprint. Trust is for that one certificate: the same host
// showing another is not covered.
std::set<std::pair<std::string, std::string>>& TrustedOnce() {
  static std::set<std::pair<std::string, std::string>> trusted;
  return trusted;
}

TrustPrompt& Prompt() {
  static TrustPrompt prompt;
  return prompt;
}

TlsRefusal& Refusal() {
  static TlsRefusal refusal;
  return refusal;
}

}  // namespace

std::optional<TlsMode> ParseTlsMode(const std::string& text) {
  const std::string t = Small(text);
  if (t == "auto") return TlsMode::kAuto;
  if (t == "required") return TlsMode::kRequired;
  if (t == "optional") return TlsMode::kOptional;
  if (t == "off") return TlsMode::kOff;
  return std::nullopt;
}

const char* TlsModeName(TlsMode mode) {
  // All modes return inside the switch, so the return after it serves only a value outside the
  // enumeration.
  switch (mode) {
    case TlsMode::kAuto:
      return "auto";
    case TlsMode::kRequired:
      return "required";
    case TlsMode::kOptional:
      return "optional";
    case TlsMode::kOff:
      return "off";
  }
  return "auto";
}

fs::path DefaultCertificatePath() {
  return PlatformHome() / "netdde" / "cert.pem";
}

fs::path DefaultKeyPath() {
  return PlatformHome() / "netdde" / "key.pem";
}

TlsSettings ReadTlsSettings() {
  TlsSettings s;
  const std::string file = PlatformSettingsFile().string();
  s.mode_text = GetProfileValue(kSection, "TLS", "auto", file);
  if (std::optional<TlsMode> m = ParseTlsMode(s.mode_text)) {
    s.mode = *m;
  } else {
    // A misspelt "TLS=requird" thus makes clients use TLS even on loopback and servers demand it,
    // while mode_text keeps the spelling for the message.
    s.mode_valid = false;
    s.mode = TlsMode::kRequired;  // a setting not understood never opens anything
  }
  s.certificate = SettingPath("Certificate", DefaultCertificatePath());
  s.key = SettingPath("Key", DefaultKeyPath());
  // Unlike the other two there is no default file: an empty path means no CA, and ClientUsesTls
  // tests for just that.
  s.ca_file = SettingPath("CAFile", {});
  return s;
}

TlsMode ServerTlsMode(TlsMode mode, const std::string& address) {
  if (mode != TlsMode::kAuto) return mode;
  QHostAddress host(QHostAddress::LocalHost);
  if (!address.empty()) host.setAddress(QString::fromStdString(address));
  return host.isLoopback() ? TlsMode::kOptional : TlsMode::kRequired;
}

std::string PinText(const std::string& host) {
  return GetProfileValue(kTrustSection, Small(host), "", PlatformSettingsFile().string());
}

// A missing pin and a malformed one both give nullopt; a caller that must tell them apart looks at
// PinText.
std::optional<std::string> PinnedFingerprint(const std::string& host) {
  const std::string value = PinText(host);
  if (value.empty()) return std::nullopt;
  return ParseFingerprint(value);
}

// The key is written in small letters because PinText looks it up that way.
bool SavePin(const std::string& host, const std::string& fingerprint, std::string* error) {
  const std::string file = PlatformSettingsFile().string();
  if (!WritePrivateProfileString(kTrustSection, Small(host).c_str(), fingerprint.c_str(), file)) {
    *error = "cannot write the pin of " + host + " into " + file;
    return false;
  }
  return true;
}

void TrustOnce(const std::string& host, const std::string& fingerprint) {
  TrustedOnce().insert({Small(host), fingerprint});
}

// The fingerprint is compared character for character, so both this and TrustOnce need the form
// FingerprintOfDer gives.
bool TrustedForThisProcess(const std::string& host, const std::string& fingerprint) {
  return TrustedOnce().count({Small(host), fingerprint}) > 0;
}

// The order of the tests sets the precedence: a pin or a CA file is seen before the mode, so
// either one brings TLS even with TLS=off.
bool ClientUsesTls(const std::string& host, bool peer_loopback) {
  if (!PinText(host).empty()) return true;  // even one not understood: never plain then
  const TlsSettings s = ReadTlsSettings();
  if (!s.ca_file.empty() || s.mode == TlsMode::kRequired) return true;
  if (s.mode == TlsMode::kOff) return false;
  // Only auto and optional get this far.
  return !peer_loopback;
}

void SetTrustPrompt(TrustPrompt prompt) {
  Prompt() = std::move(prompt);
}

const TrustPrompt& CurrentTrustPrompt() {
  return Prompt();
}

const TlsRefusal& LastTlsRefusal() {
  return Refusal();
}

// Replaces the whole record; passing a default-constructed TlsRefusal clears it, as its kind is
// kNone.
void SetTlsRefusal(TlsRefusal refusal) {
  Refusal() = std::move(refusal);
}

}  // namespace platform::dde
