/*
 * Holds the program title and interface language for the whole process; each setter replaces the
 * value that later reads return.
 */
#include "platform/ui/program_title.h"

namespace platform::ui {

namespace {
std::string& Title() {
  static std::string title;
  return title;
}
UiLanguage g_language = UiLanguage::kEnglish;
}  // namespace

void SetProgramTitle(std::string_view ansi) {
  Title().assign(ansi);
}

const std::string& ProgramTitle() {
  return Title();
}

void SetUiLanguage(UiLanguage language) {
  g_language = language;
}

UiLanguage CurrentUiLanguage() {
  return g_language;
}

}  // namespace platform::ui
