#pragma once
// Program-wide identity of the user interface: the program title (the caption of every message
// box) and the language of the platform's own texts (standard buttons, help viewer).

#include <string>
#include <string_view>

namespace platform::ui {

// Sets the program title, in code page 1252 bytes. Call once at start, before the first box.
void SetProgramTitle(std::string_view ansi);
// The title set last; empty before the first SetProgramTitle.
const std::string& ProgramTitle();

enum class UiLanguage { kEnglish, kGerman };

// Language of the standard button labels ("Yes"/"Ja", "Cancel"/"Abbrechen", ...) and of the
// help viewer. Programs call this whenever their own language flag changes. Default English.
void SetUiLanguage(UiLanguage language);
UiLanguage CurrentUiLanguage();
inline bool UiIsGerman() {
  return CurrentUiLanguage() == UiLanguage::kGerman;
}

}  // namespace platform::ui
