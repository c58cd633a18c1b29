// Prints TodayDayNumber(), for the test that runs it under faketime.
#include <cstdio>

#include "fmkeep/model/dates.h"

int main() {
  std::printf("%d\n", static_cast<int>(fmkeep::TodayDayNumber()));
  return 0;
}
