/*
 * Takes the language of the system first and lets the program's own setting override it.
 */
#include "fmkeep/app/language.h"

#include <strings.h>

#include <array>

#include "fmkeep/model/ini_settings.h"
#include "platform/dosfs/windows_dir.h"

namespace fmkeep {

bool SystemWantsGerman() {
  std::array<char, 11> buf{};
  platform::GetProfileString("intl", "sLanguage", "", buf.data(), static_cast<int>(buf.size()));
  return strcasecmp(buf.data(), "DEU") == 0;
}

bool ChooseGerman(const std::string& ini_host_path) {
  bool german = SystemWantsGerman();
  switch (TIniSettings(ini_host_path).Language()) {
    case 1:
      german = false;
      break;
    case 2:
      german = true;
      break;
    // Any other value, such as 0 or 3, keeps the system's choice.
    default:
      break;
  }
  return german;
}

}  // namespace fmkeep
