/*
 * Builds the window's strings in one language per call, chosen by a flag the caller passes, and
 * keeps no state between calls. Formatted texts are put together in code page 1252 from the text
 * table and turned into a QString by Shown as the last step, so numbers and words are joined
 * before the conversion. Control labels take another path: they are read from the dialog template,
 * which already holds them as QString.
 */
#include "fmkeep/main/main_texts.h"

#include "fmkeep/model/dates.h"
#include "fmkeep/model/texts.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/resources.h"

namespace fmkeep {
namespace {

// A text of the table as the QString the window shows.
QString Shown(const std::string& cp1252) {
  return QString::fromStdString(platform::Cp1252ToUtf8(cp1252));
}

std::string S(std::uint32_t n) {
  return std::to_string(n);
}

}  // namespace

std::vector<TLabel> MainLabels(bool german) {
  std::vector<TLabel> labels;
  const platform::ui::DialogTemplate* main =
      platform::ui::AppResources().FindDialog(DialogName("MAIN", german));
  // A missing template gives an empty list, which SubjectsLabel turns into an empty string.
  if (!main) return labels;
  for (const platform::ui::ControlTemplate& c : main->controls)
    if (!c.text.isEmpty()) labels.push_back({c.id, c.text});
  return labels;
}

QString SelectionStatusText(bool german, std::uint32_t selected, std::uint32_t total) {
  return Shown(FormatText(Text(TText::kSelectionStatus, german), {S(selected), S(total)}));
}

QString SubjectsLabel(bool german) {
  for (const TLabel& label : MainLabels(german))
    if (label.Id == 301) return label.Text;
  return QString();
}

QString SubjectCountText(bool german, std::uint32_t subjects) {
  return Shown(
      FormatText(Text(subjects == 1 ? TText::kSubjectCountOne : TText::kSubjectCountMany, german),
                 S(subjects)));
}

QString MessageTotalsText(bool german, std::uint32_t messages, std::uint32_t selected_subjects) {
  // The number of subjects alone picks the wording: 5 messages in 1 subject take the first text, 1
  // message in 3 subjects the second.
  return Shown(FormatText(
      Text(selected_subjects == 1 ? TText::kMessageTotalsOne : TText::kMessageTotalsMany, german),
      {S(messages), S(selected_subjects)}));
}

QString MessageDateText(bool german, std::uint32_t sent, std::int32_t today) {
  // The division drops the time of day, so ages count whole calendar days. A message dated
  // tomorrow gives today - day = -1, which is shown as 65535.
  const std::int32_t day = static_cast<std::int32_t>(kSentBase + sent / kMinutesPerDay);
  const TDate date = DayNumberToDate(day);
  // The age wraps as the 16-bit number it always was (a message from the future).
  const unsigned age = static_cast<std::uint16_t>(today - day);
  // Day and month get a leading zero, 5 becoming "05"; year and age are printed as they are.
  auto two = [](std::int32_t v) {
    return QString::number(v).rightJustified(2, QLatin1Char('0')).toStdString();
  };
  return Shown(
      FormatText(Text(TText::kMessageDate, german),
                 {two(date.Day), two(date.Month), std::to_string(date.Year), std::to_string(age)}));
}

QString SaveQuestionText(bool german) {
  return Shown(Text(TText::kSaveQuestion, german));
}

}  // namespace fmkeep
