#include "fmkeep/main/main_texts.h"

#include "fmkeep/model/dates.h"

namespace fmkeep {
namespace {

constexpr TLabel kLabels[] = {
    {100, "Conferences", "Konferenzen"},
    {101, "Sort by &ID", "Sortiere nach &ID"},
    {102, "Sort by &Name", "nach &Name"},
    {131, "Select &all", "&Alle auswählen"},
    {132, "&Remove selection", "Auswahl auf&heben"},
    {200, "Conference Settings", "Konferenz Einstellungen"},
    {201, "&Pack Subjects", "Themen &zusammenfassen"},
    {211, "Delete Messages older than", "Lösche Nachrichten älter als"},
    {214, "Days.", "Tage."},
    {300, "Messages of Conference", "Nachrichten der Konferenz"},
    {301, "Subjects:", "Themen:"},
    {321, "Oldest:", "Älteste:"},
    {331, "Newest:", "Neueste:"},
};

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

}  // namespace

std::span<const TLabel> MainLabels() {
  return kLabels;
}

QString SelectionStatusText(bool german, std::uint32_t selected, std::uint32_t total) {
  return (german ? U("%1 von %2 Konferenz(en) ausgewählt.") : U("%1 of %2 Conference(s) selected."))
      .arg(selected)
      .arg(total);
}

QString SubjectsLabel(bool german) {
  return german ? U("Themen:") : U("Subjects:");
}

QString SubjectCountText(bool german, std::uint32_t subjects) {
  if (german) return subjects == 1 ? U("1 Thema:") : U("%1 Themen:").arg(subjects);
  return U("%1 Subject(s):").arg(subjects);
}

QString MessageTotalsText(bool german, std::uint32_t messages, std::uint32_t selected_subjects) {
  if (german) {
    if (selected_subjects == 1) return U("%1 Nachricht(en) im gewählten Thema.").arg(messages);
    return U("%1 Nachricht(en) in %2 gewählten Themen.").arg(messages).arg(selected_subjects);
  }
  return U("%1 Message(s) in %2 selected Subject(s).").arg(messages).arg(selected_subjects);
}

QString MessageDateText(bool german, std::uint32_t sent, std::int32_t today) {
  const std::int32_t day = static_cast<std::int32_t>(kSentBase + sent / kMinutesPerDay);
  const TDate date = DayNumberToDate(day);
  // The age wraps as the 16-bit number it always was (a message from the future).
  const unsigned age = static_cast<std::uint16_t>(today - day);
  auto two = [](std::int32_t v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
  if (german) {
    return U("%1.%2.%3   -   %4 Tag(e) alt")
        .arg(two(date.Day), two(date.Month), QString::number(date.Year))
        .arg(age);
  }
  return U("%1/%2/%3   -   %4 day(s) old")
      .arg(two(date.Month), two(date.Day), QString::number(date.Year))
      .arg(age);
}

QString SaveQuestionText(bool german) {
  return german ? U("Möchten Sie die aktuelle Konfiguration speichern ?")
                : U("Do you wish to save the current configuration ?");
}

}  // namespace fmkeep
