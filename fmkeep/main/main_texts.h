#pragma once
// The main window's own texts, English and German, in UTF-8 (Qt's side of the window).

#include <QString>
#include <cstdint>
#include <vector>

namespace fmkeep {

struct TLabel {
  int Id;
  QString Text;
};

// The labels SetLanguage sets, from the resource script's MAIN or MAIN_DE: every control that
// has a text there.
std::vector<TLabel> MainLabels(bool german);

// Status line 121.
QString SelectionStatusText(bool german, std::uint32_t selected, std::uint32_t total);
// Label 301 before and after the subjects are counted.
QString SubjectsLabel(bool german);
QString SubjectCountText(bool german, std::uint32_t subjects);
// Text 311.
QString MessageTotalsText(bool german, std::uint32_t messages, std::uint32_t selected_subjects);
// Texts 322 and 332: the day of SENT and its age in days up to TODAY (Julian day numbers).
QString MessageDateText(bool german, std::uint32_t sent, std::int32_t today);

// The close question.
QString SaveQuestionText(bool german);

}  // namespace fmkeep
