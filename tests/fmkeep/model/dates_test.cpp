// Day numbers, message dates and the age rule.

#include "fmkeep/model/dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

using namespace fmkeep;

// The send time of HH:MM on a date.
std::uint32_t SentAt(int year, int month, int day, int hour = 0, int minute = 0) {
  // Whole days since the base times 1440 minutes, plus the minutes of the day: 1 January of year 1
  // at 00:00 gives 1440. A date before the base would wrap around, as the result is unsigned.
  return static_cast<std::uint32_t>(DayNumber(year, month, day) - kSentBase) * 1440u +
         static_cast<std::uint32_t>(hour * 60 + minute);
}

// Digits only, so the result can also go into a test name, where GoogleTest takes just letters,
// digits and underscores.
std::string Ymd(const TDate& d) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d", d.Year, d.Month, d.Day);
  return text;
}

struct SentCase {
  std::uint32_t sent;
  TDate date;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of SentCase; without
// it a failure would show the raw bytes.
void PrintTo(const SentCase& c, std::ostream* os) {
  *os << "sent " << c.sent << " -> " << Ymd(c.date);
}

class MessageDates : public ::testing::TestWithParam<SentCase> {};

TEST_P(MessageDates, SendTimeGivesItsCalendarDate) {
  EXPECT_EQ(MessageDate(GetParam().sent), GetParam().date);
}

// Minutes 0 to 1439 fall on the day before 1 January of year 1, written as year 0. The largest
// value is 2982616 days and 255 minutes, which is 04:15 on 15 February 8167.
INSTANTIATE_TEST_SUITE_P(Model, MessageDates,
                         ::testing::Values(SentCase{0, {0, 12, 31}}, SentCase{1439, {0, 12, 31}},
                                           SentCase{1440, {1, 1, 1}},
                                           SentCase{SentAt(1997, 2, 28, 23, 59), {1997, 2, 28}},
                                           SentCase{SentAt(2000, 2, 29, 12, 0), {2000, 2, 29}},
                                           SentCase{0xFFFFFFFFu, {8167, 2, 15}}),
                         [](const auto& info) { return "sent" + std::to_string(info.param.sent); });

TEST(ModelDayNumber, KnownDays) {
  // Day 0 of January is the day before the 1st, so send time 0 and the base mean the same day.
  EXPECT_EQ(DayNumber(1, 1, 0), kSentBase);
  EXPECT_EQ(DayNumber(1, 1, 1), 1721426);
  EXPECT_EQ(DayNumber(2000, 1, 1), 2451545);
  EXPECT_EQ(MessageDay(0), 1721425);
  EXPECT_EQ(MessageDay(1440), 1721426);
}

struct LeapCase {
  int year;
  // 2 when a 29 February lies between the two dates, otherwise 1.
  int days_from_28_february_to_1_march;
};
void PrintTo(const LeapCase& c, std::ostream* os) {
  *os << c.year << ": " << c.days_from_28_february_to_1_march << " days from 28 February";
}

class LeapRules : public ::testing::TestWithParam<LeapCase> {};

TEST_P(LeapRules, FebruaryHasItsDays) {
  const int y = GetParam().year;
  EXPECT_EQ(DayNumber(y, 3, 1) - DayNumber(y, 2, 28), GetParam().days_from_28_february_to_1_march);
}

// 2000 and 1600 divide by 400 and are leap years; 1900 and 2100 divide only by 100 and are not.
INSTANTIATE_TEST_SUITE_P(Model, LeapRules,
                         ::testing::Values(LeapCase{2000, 2}, LeapCase{1900, 1}, LeapCase{1996, 2},
                                           LeapCase{1997, 1}, LeapCase{2100, 1}, LeapCase{1600, 2}),
                         [](const auto& info) { return "year" + std::to_string(info.param.year); });

TEST(ModelDayNumber, InverseOverTwentyCenturies) {
  // Starts at 1 January of year 1; 800000 days reach into the year 2191.
  for (std::int32_t n = 1721426; n < 1721426 + 800000; ++n) {
    const TDate d = DayNumberToDate(n);
    // ASSERT ends the test at the first mismatch, where EXPECT could report hundreds of thousands.
    ASSERT_EQ(DayNumber(d.Year, d.Month, d.Day), n) << d.Year << "-" << d.Month << "-" << d.Day;
  }
}

struct AgeCase {
  TDate today;
  std::uint16_t max_age_days;
  std::uint32_t sent;
  bool old;
};
void PrintTo(const AgeCase& c, std::ostream* os) {
  *os << "today " << Ymd(c.today) << ", at most " << c.max_age_days << " days, sent " << c.sent
      << " (" << Ymd(MessageDate(c.sent)) << "): " << (c.old ? "old" : "not old");
}

class AgeRule : public ::testing::TestWithParam<AgeCase> {};

TEST_P(AgeRule, OldMeansSentBeforeTheCutoffDay) {
  const AgeCase& c = GetParam();
  const std::int32_t today = DayNumber(c.today.Year, c.today.Month, c.today.Day);
  // With today 10 March 1997 and a limit of 9, the cutoff is 1 March 00:00. A message sent on 28
  // February at 23:59 is 10 days old by date and counts as old; one sent at the cutoff itself is 9
  // days old and does not.
  EXPECT_EQ(IsOld(c.sent, AgeCutoff(today, c.max_age_days)), c.old);
  // The same rule in days: older than the limit.
  EXPECT_EQ(MessageAge(c.sent, today) > c.max_age_days, c.old);
}

// A limit of 0 keeps only messages sent today. The 2024 rows cross a leap day, and 65535 days
// reach back to 1844, so a message of 1900 is still not old.
INSTANTIATE_TEST_SUITE_P(
    Model, AgeRule,
    ::testing::Values(AgeCase{{1997, 3, 10}, 9, SentAt(1997, 2, 28, 23, 59), true},
                      AgeCase{{1997, 3, 10}, 9, SentAt(1997, 3, 1, 0, 0), false},
                      AgeCase{{1997, 3, 10}, 0, SentAt(1997, 3, 10, 0, 0), false},
                      AgeCase{{1997, 3, 10}, 0, SentAt(1997, 3, 9, 23, 59), true},
                      AgeCase{{2024, 3, 2}, 1, SentAt(2024, 3, 1, 0, 0), false},
                      AgeCase{{2024, 3, 2}, 1, SentAt(2024, 2, 29, 23, 59), true},
                      AgeCase{{2024, 3, 2}, 65535, SentAt(1900, 1, 1), false}),
    [](const auto& info) {
      const AgeCase& c = info.param;
      // Names must be unique within the suite. The time of day is not part of them, so two cases
      // that differ only in the hour would clash.
      return "today" + Ymd(c.today) + "_max" + std::to_string(c.max_age_days) + "_sent" +
             Ymd(MessageDate(c.sent)) + (c.old ? "_old" : "_new");
    });

TEST(ModelAgeRule, CutoffIsTheFirstMinuteOfTheDay) {
  EXPECT_EQ(AgeCutoff(DayNumber(1997, 3, 10), 9), SentAt(1997, 3, 1));
}

// The clock is faked for a child process only, which prints its day number; this process keeps the
// real date.
TEST(ModelToday, FollowsTheSystemDate) {
  if (std::system("command -v faketime >/dev/null 2>&1") != 0) GTEST_SKIP() << "no faketime";
  const std::string command =
      // Under the sanitizers faketime's preload would otherwise stop the probe.
      std::string("ASAN_OPTIONS=verify_asan_link_order=0 faketime '1997-03-10 12:00:00' '") +
      ZEL_BIN_DIR + "/fmkeep_model_today_probe'";
  FILE* child = ::popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string out;
  char buf[64];
  while (std::fgets(buf, sizeof buf, child)) out += buf;
  // The output is read to its end before pclose waits for the child, and a nonzero exit status
  // fails the test with whatever was printed.
  ASSERT_EQ(::pclose(child), 0) << out;
  EXPECT_EQ(out, std::to_string(DayNumber(1997, 3, 10)) + "\n");
}

}  // namespace
