// fmkeep_demo_settings --dump DUMP.json --out FMKEEP.CFG --ini FMKEEP.INI
// fmkeep_demo_settings --summary DUMP.json
//
// Writes the settings a sysop would have made for the demo base: every second conference
// selected, packing on, and an age limit of two years; the reply markers Re:, RE: and AW: in
// FMKEEP.INI. The descriptions are taken from the dump, so the first start finds nothing
// changed and an unattended run goes ahead.

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <fstream>
#include <string>

#include "fmkeep/model/fmkeep_cfg.h"
#include "fmkeep/model/records.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: fmkeep_demo_settings --dump DUMP.json --out FMKEEP.CFG --ini FMKEEP.INI\n"
               "       fmkeep_demo_settings --summary DUMP.json\n");
  return 2;
}

bool ReadDump(const QString& name, QJsonDocument& doc) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "fmkeep_demo_settings: cannot read %s\n", qPrintable(name));
    return false;
  }
  QJsonParseError error;
  doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) {
    std::fprintf(stderr, "fmkeep_demo_settings: %s: %s\n", qPrintable(name),
                 qPrintable(error.errorString()));
    return false;
  }
  return true;
}

// One line: how many conferences, subjects (and empty ones) and messages the dump holds.
int Summary(const QString& name) {
  QJsonDocument doc;
  if (!ReadDump(name, doc)) return 1;
  long conferences = 0, subjects = 0, empty = 0, messages = 0;
  for (const QJsonValue& c : doc.object().value("conferences").toArray()) {
    ++conferences;
    for (const QJsonValue& s : c.toObject().value("subjects").toArray()) {
      ++subjects;
      const long n = s.toObject().value("messages").toArray().size();
      if (n == 0) ++empty;
      messages += n;
    }
  }
  std::printf("%ld conferences, %ld subjects (%ld empty), %ld messages\n", conferences, subjects,
              empty, messages);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString dump, out, ini;
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == "--summary") return Summary(args[2]);
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--dump")
      dump = args[i + 1];
    else if (args[i] == "--out")
      out = args[i + 1];
    else if (args[i] == "--ini")
      ini = args[i + 1];
    else
      return Usage();
  }
  if (dump.isEmpty() || out.isEmpty() || ini.isEmpty() || args.size() % 2 == 0) return Usage();

  QJsonDocument doc;
  if (!ReadDump(dump, doc)) return 1;

  fmkeep::TSettingList settings;
  int index = 0;
  for (const QJsonValue& value : doc.object().value("conferences").toArray()) {
    const QJsonObject conference = value.toObject();
    auto setting = std::make_unique<fmkeep::TConfSetting>();
    setting->ConferenceId = static_cast<std::uint32_t>(conference.value("id").toDouble());
    setting->SetDescription(
        platform::Utf8ToCp1252(conference.value("description").toString().toStdString()));
    setting->Pack = 1;
    setting->MaxAgeDays = 730;
    setting->Selected = (index++ % 2 == 0) ? 1 : 0;
    settings.Add(std::move(setting));
  }

  const std::string bytes = fmkeep::EncodeSettings(settings);
  std::ofstream cfg(out.toStdString(), std::ios::binary | std::ios::trunc);
  if (!(cfg << bytes) || !cfg.flush()) {
    std::fprintf(stderr, "fmkeep_demo_settings: cannot write %s\n", qPrintable(out));
    return 1;
  }
  static const char kMarkers[] =
      "001=AW:\0"
      "002=RE:\0"
      "003=Re:\0";
  if (!platform::WritePrivateProfileSection("Responses", kMarkers, ini.toStdString())) {
    std::fprintf(stderr, "fmkeep_demo_settings: cannot write %s\n", qPrintable(ini));
    return 1;
  }
  std::printf("fmkeep_demo_settings: %u conferences, every second one selected\n",
              static_cast<unsigned>(settings.Count()));
  return 0;
}
