#pragma once
// Calendar of the message base: Julian day numbers of Gregorian dates and back (ACM
// Algorithm 199, 32-bit arithmetic with truncating division), and the day and age of a
// message. A send time counts minutes from 00:00 of day number kSentBase, the day before
// 1 January of year 1.

#include <cstdint>

namespace fmkeep {

inline constexpr std::int32_t kSentBase = 1721425;  // DayNumber(1, 1, 0)
inline constexpr std::uint32_t kMinutesPerDay = 1440;

struct TDate {
  std::int32_t Year = 0;
  std::int32_t Month = 0;
  std::int32_t Day = 0;
  bool operator==(const TDate&) const = default;
};

std::int32_t DayNumber(std::int32_t year, std::int32_t month, std::int32_t day);
TDate DayNumberToDate(std::int32_t n);

// DayNumber of the system's current local date.
std::int32_t TodayDayNumber();

// The Julian day number a send time falls on.
std::int32_t MessageDay(std::uint32_t sent);
TDate MessageDate(std::uint32_t sent);
// Minutes since midnight of its day.
std::uint32_t MessageMinuteOfDay(std::uint32_t sent);
// Days from the message's day to TODAY.
std::int32_t MessageAge(std::uint32_t sent, std::int32_t today);

// The first minute of the day MAX_AGE_DAYS before TODAY, in unsigned 32-bit arithmetic.
std::uint32_t AgeCutoff(std::int32_t today, std::uint16_t max_age_days);
// Older than the limit: sent before the cut-off (unsigned).
[[nodiscard]] inline bool IsOld(std::uint32_t sent, std::uint32_t cutoff) {
  return sent < cutoff;
}

}  // namespace fmkeep
