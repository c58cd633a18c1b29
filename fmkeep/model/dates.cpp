/*
 * Converts calendar dates to day numbers and back, and derives from that the day, date, minute and
 * age of a message. Dividing a send time by 1440 gives the day, which kSentBase moves onto the
 * scale of DayNumber, and the remainder is the minute. AgeCutoff goes the other way, from a day to
 * a send time, so IsOld can compare raw values.
 */
#include "fmkeep/model/dates.h"

#include <ctime>

namespace fmkeep {

namespace {

// 32-bit products and sums wrap as the old compiled code did, instead of overflowing.
std::int32_t Mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t Add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t Sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

std::int32_t DayNumber(std::int32_t year, std::int32_t month, std::int32_t day) {
  std::int32_t m, y;
  // Years are counted from March, which puts the leap day at the end: January 2000 is month 10 of
  // 1999.
  if (month > 2) {
    m = Sub(month, 3);
    y = year;
  } else {
    m = Add(month, 9);
    y = Sub(year, 1);
  }
  const std::int32_t century = y / 100;
  const std::int32_t rest = Sub(y, Mul(100, century));
  // For 1 January 2000 the parts are 693960 for the centuries, 36159 for the years, 306 for the
  // months and 1 for the day; with 1721119 that makes 2451545.
  std::int32_t result = Mul(146097, century) / 4;
  result = Add(result, Mul(1461, rest) / 4);
  result = Add(result, Add(Mul(153, m), 2) / 5);
  result = Add(result, day);
  return Add(result, 1721119);
}

TDate DayNumberToDate(std::int32_t n) {
  // Undoes DayNumber by peeling off century, year and month, each division passing its remainder
  // on. 2451545 gives century 19, year 99, month 10 and day 1, which the last step turns into
  // January 2000.
  std::int32_t j = Sub(n, 1721119);
  std::int32_t y = Sub(Mul(4, j), 1) / 146097;
  j = Sub(Sub(Mul(4, j), 1), Mul(146097, y));
  std::int32_t d = j / 4;
  j = Add(Mul(4, d), 3) / 1461;
  d = Sub(Add(Mul(4, d), 3), Mul(1461, j));
  d = Add(d, 4) / 4;
  std::int32_t m = Sub(Mul(5, d), 3) / 153;
  d = Sub(Sub(Mul(5, d), 3), Mul(153, m));
  TDate date;
  date.Day = Add(d, 5) / 5;
  date.Year = Add(Mul(100, y), j);
  if (m < 10) {
    date.Month = Add(m, 3);
  } else {
    date.Month = Sub(m, 9);
    date.Year = Add(date.Year, 1);
  }
  return date;
}

std::int32_t TodayDayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::int32_t MessageDay(std::uint32_t sent) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(kSentBase) + sent / kMinutesPerDay);
}

TDate MessageDate(std::uint32_t sent) {
  return DayNumberToDate(MessageDay(sent));
}

std::uint32_t MessageMinuteOfDay(std::uint32_t sent) {
  return sent % kMinutesPerDay;
}

std::int32_t MessageAge(std::uint32_t sent, std::int32_t today) {
  return Sub(today, MessageDay(sent));
}

std::uint32_t AgeCutoff(std::int32_t today, std::uint16_t max_age_days) {
  // With today 2451545 and 90 days this is 730030, a cut-off of 1051243200; a message sent in
  // exactly that minute is not old.
  const std::uint32_t days =
      static_cast<std::uint32_t>(today) - max_age_days - static_cast<std::uint32_t>(kSentBase);
  return days * kMinutesPerDay;
}

}  // namespace fmkeep
