/*
 * Turns the arguments of the tls-init command into one certificate request, has the key and
 * certificate made, and prints what a client needs to pin them. Wrong usage and files already
 * there are turned away before the request is built, so neither reaches MakeCertificate, the step
 * that is given the two paths. Past the parser, the exit status is 2 for a wrong call, 1 when
 * files are in the way or making them failed, and 0 once the fingerprint is printed.
 */
#include "grail/tls_init.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "grail/db_option.h"
#include "platform/dde/dde_tls.h"
#include "platform/home/platform_home.h"

namespace grail {

int RunTlsInitCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Makes the key and a self-signed certificate for the TLS of the network share (the files "
      "[NetDDE] Certificate= and Key= of the platform settings name, by default "
      "<platform home>/netdde/cert.pem and key.pem) with this host's names, and prints the "
      "certificate's SHA-256 fingerprint for the clients' [NetDDE.Trust].");
  parser.addHelpOption();
  QCommandLineOption force(QStringList{"force"}, "replace a certificate that is there");
  QCommandLineOption names(QStringList{"name"},
                           "a further host name or IP address the certificate is for "
                           "(repeatable)",
                           "NAME");
  QCommandLineOption days(QStringList{"days"}, "days the certificate is valid (default 3650)",
                          "DAYS", "3650");
  parser.addOption(force);
  parser.addOption(names);
  parser.addOption(days);
  if (std::optional<int> status = ParseWithHelp(parser, "tls-init", args)) return *status;
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "usage: grail tls-init [--force] [--name NAME]... [--days DAYS]\n");
    return 2;
  }
  bool ok = false;
  // toLong clears ok for text that is not a whole number and for one too large for a long, so
  // "abc" and "0" both end with status 2; 1 and 36500 themselves pass.
  const long valid_days = parser.value(days).toLong(&ok);
  if (!ok || valid_days < 1 || valid_days > 36500) {
    std::fprintf(stderr, "grail tls-init: --days takes a number from 1 to 36500\n");
    return 2;
  }
  const platform::dde::TlsSettings settings = platform::dde::ReadTlsSettings();
  std::error_code ec;
  // Either file alone is enough to refuse: a key left without its certificate is not replaced
  // without --force.
  if (!parser.isSet(force) && (std::filesystem::exists(settings.certificate, ec) ||
                               std::filesystem::exists(settings.key, ec))) {
    std::fprintf(stderr,
                 "grail tls-init: %s or %s is there already; give --force to replace them "
                 "(every client that pinned the old certificate must then pin the new one)\n",
                 settings.certificate.c_str(), settings.key.c_str());
    return 1;
  }
  platform::dde::CertificateRequest request;
  request.dns_names = platform::dde::HostNames(&request.ip_addresses);
  for (const QString& n : parser.values(names)) {
    const std::string name = n.toStdString();
    QHostAddress address;
    if (address.setAddress(n))
      request.ip_addresses.push_back(name);
    else
      request.dns_names.push_back(name);
  }
  // The names from HostNames come first in the list, so a --name becomes the common name only when
  // HostNames gave no DNS name.
  request.common_name = request.dns_names.empty() ? "grail" : request.dns_names.front();
  request.not_after = std::time(nullptr) + valid_days * 24 * 3600;
  std::string error;
  std::optional<std::string> fp =
      platform::dde::MakeCertificate(request, settings.certificate, settings.key, &error);
  if (!fp) {
    std::fprintf(stderr, "grail tls-init: %s\n", error.c_str());
    return 1;
  }
  std::string all;
  for (const std::string& n : request.dns_names) all += (all.empty() ? "" : ", ") + n;
  // Goes on with the same string, so a comma also parts the last DNS name from the first address.
  for (const std::string& n : request.ip_addresses) all += (all.empty() ? "" : ", ") + n;
  std::printf(
      "certificate: %s\nkey:         %s (mode 0600)\nnames:       %s\n"
      "SHA-256 fingerprint: %s\n\n"
      "On each client computer, add to the section [NetDDE.Trust] of its platform "
      "settings file (platform.ini in its platform home) the line\n  HOST=%s\n"
      "with HOST the name the client gives for this computer (fmkeep SERVER:HOST).\n",
      settings.certificate.c_str(), settings.key.c_str(), all.c_str(), fp->c_str(), fp->c_str());
  return 0;
}

}  // namespace grail
