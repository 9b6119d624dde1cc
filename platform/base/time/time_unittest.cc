/*
 * Pins down how TimeDelta, Time and TimeTicks behave at ordinary values and at their edges:
 * infinite ends, overflow, division by zero, NaN, null and rounding. Tables of cases hold the
 * arithmetic and the round trips, with a trace naming the failing row. Apart from the few checks
 * that read the real clocks, the inputs are fixed.
 */
#include "base/time/time.h"

#include <cmath>
#include <limits>

#include "gtest/gtest.h"

namespace base {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TimeDeltaTest, ArithmeticSaturatesAndInfinitiesStay) {
  const TimeDelta near_max = TimeDelta::Max() - Microseconds(1);
  const TimeDelta near_min = TimeDelta::Min() + Microseconds(1);
  struct Case {
    // `got` is computed while the table is built; the loop below only compares. For example,
    // Seconds(3) / 2 is 3,000,000 / 2 = 1,500,000 us, and Milliseconds(1e300) passes 2^63 once
    // scaled, so it clamps to Max().
    TimeDelta got;
    TimeDelta expected;
  } cases[] = {
      {near_max + Seconds(1), TimeDelta::Max()},
      {near_min - Seconds(1), TimeDelta::Min()},
      {TimeDelta::Max() - Seconds(5), TimeDelta::Max()},
      {Seconds(5) - TimeDelta::Max(), TimeDelta::Min()},
      {TimeDelta::Min() + Seconds(5), TimeDelta::Min()},
      {-TimeDelta::Max(), TimeDelta::Min()},
      {-TimeDelta::Min(), TimeDelta::Max()},
      {Seconds(1) * std::numeric_limits<int64_t>::max(), TimeDelta::Max()},
      {Seconds(-1) * std::numeric_limits<int64_t>::max(), TimeDelta::Min()},
      {TimeDelta::Max() * -2, TimeDelta::Min()},
      {TimeDelta::Max() * 0, TimeDelta()},
      {Seconds(3) / 2, Milliseconds(1500)},
      {TimeDelta::Max() / 7, TimeDelta::Max()},
      {Seconds(1) / 0, TimeDelta::Max()},
      {Seconds(std::numeric_limits<int64_t>::max()), TimeDelta::Max()},
      {Milliseconds(1e300), TimeDelta::Max()},
      {Milliseconds(-1e300), TimeDelta::Min()},
      {Milliseconds(std::nan("")), TimeDelta()},
      {Milliseconds(1.5), Microseconds(1500)},
      {Minutes(2) + Hours(1) + Days(1), Seconds(86400 + 3600 + 120)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].got, cases[i].expected);
  }
  EXPECT_TRUE(TimeDelta::Max().is_inf());
  EXPECT_TRUE(TimeDelta::Min().is_inf());
  EXPECT_EQ(TimeDelta::Max().InSecondsF(), kInf);
  EXPECT_EQ(TimeDelta::Min().InMillisecondsF(), -kInf);
  // Dividing two spans gives a plain ratio: 3,000,000 / 1,500,000 = 2.0.
  EXPECT_EQ(Seconds(3) / Milliseconds(1500), 2.0);
}

TEST(TimeDeltaTest, Conversions) {
  // Plain conversions truncate towards zero: 1999 us gives 1 and -1999 us gives -1, not -2.
  EXPECT_EQ(Microseconds(1999).InMilliseconds(), 1);
  EXPECT_EQ(Microseconds(-1999).InMilliseconds(), -1);
  // 1001 us is 1 ms with 1 us over, so it rounds up to 2; an exact 1000 us stays 1, and negative
  // spans give 0.
  EXPECT_EQ(Microseconds(1001).InMillisecondsRoundedUp(), 2);
  EXPECT_EQ(Microseconds(1000).InMillisecondsRoundedUp(), 1);
  EXPECT_EQ(Microseconds(-5).InMillisecondsRoundedUp(), 0);
  EXPECT_EQ(TimeDelta::Max().InMillisecondsRoundedUp(),
            std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Milliseconds(2500).InSeconds(), 2);
  // 150 s is two and a half minutes, and the half is dropped.
  EXPECT_EQ(Seconds(150).InMinutes(), 2);
  EXPECT_EQ(Milliseconds(250).InSecondsF(), 0.25);
}

TEST(TimeTest, UnixEpochMillisecondsAsTheEngineDefinesThem) {
  // Null, epoch and the infinite ends.
  EXPECT_TRUE(Time().is_null());
  EXPECT_EQ(Time().InMillisecondsFSinceUnixEpoch(), 0);
  EXPECT_FALSE(Time::UnixEpoch().is_null());
  EXPECT_EQ(Time::UnixEpoch().InMillisecondsFSinceUnixEpoch(), 0);
  // The literal is 0.0 because a plain int 0 would be ambiguous between the double and int64_t
  // overloads.
  EXPECT_EQ(Time::FromMillisecondsSinceUnixEpoch(0.0), Time::UnixEpoch());
  EXPECT_EQ(Time::Max().InMillisecondsFSinceUnixEpoch(), kInf);
  EXPECT_EQ(Time::Min().InMillisecondsFSinceUnixEpoch(), -kInf);
  // The null Time lies before the Unix epoch; only the F form maps it to 0.
  EXPECT_EQ(Time().InMillisecondsFSinceUnixEpochIgnoringNull(),
            -Time::kTimeTToMicrosecondsOffset / 1000.0);

  struct Case {
    // `ms` goes in and `back` must come out. 0.0015 ms is 1.5 us, stored as 1 us and read back as
    // 0.001; 1e300 saturates to Time::Max() and reads back as infinity.
    double ms;
    double back;
  } cases[] = {
      {1.0, 1.0},
      {1734567890123.0, 1734567890123.0},
      {-1000.5, -1000.5},
      {0.0015, 0.001},  // microsecond resolution, towards zero
      {kInf, kInf},
      {-kInf, -kInf},
      {1e300, kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(Time::FromMillisecondsSinceUnixEpoch(c.ms)
                  .InMillisecondsFSinceUnixEpoch(),
              c.back);
  }
  // The int64_t overload never passes through double, so whole milliseconds come back exactly.
  EXPECT_EQ(Time::FromMillisecondsSinceUnixEpoch(int64_t{1700000000000})
                .InMillisecondsSinceUnixEpoch(),
            1700000000000);
}

TEST(TimeTest, ArithmeticSaturatesAtTheEnds) {
  const Time t = Time::UnixEpoch() + Seconds(10);
  EXPECT_EQ(t + TimeDelta::Max(), Time::Max());
  // Subtraction adds the negated span, so taking away Max() adds Min() and lands on Time::Min().
  EXPECT_EQ(t - TimeDelta::Max(), Time::Min());
  EXPECT_EQ(Time::Max() - Seconds(1), Time::Max());
  EXPECT_EQ(Time::Max() - t, TimeDelta::Max());
  EXPECT_EQ(t - Time::Max(), TimeDelta::Min());
  // With two infinite times the left one decides the sign.
  EXPECT_EQ(Time::Max() - Time::Min(), TimeDelta::Max());
  // A finite time 5 us short of the limit: adding 1,000,000 us overflows int64 and clamps to the
  // end.
  EXPECT_EQ(Time::FromInternalValue(std::numeric_limits<int64_t>::max() - 5) +
                Seconds(1),
            Time::Max());
  EXPECT_EQ(t - Time::UnixEpoch(), Seconds(10));
  EXPECT_LT(Time::UnixEpoch(), t);

  // Any finite reading gives the same result here, so the real clock does not make these checks
  // vary.
  EXPECT_EQ(TimeTicks::Now() + TimeDelta::Max(), TimeTicks::Max());
  EXPECT_EQ(TimeTicks::Max() - TimeTicks::Now(), TimeDelta::Max());
  EXPECT_FALSE(TimeTicks::Now().is_null());
}

TEST(TimeTest, NowIsAfterTheEpochAndTheWindowsOffsetHolds) {
  // 2020-01-01 in Unix milliseconds, as a sanity floor for the real clock.
  EXPECT_GT(Time::Now().InMillisecondsFSinceUnixEpoch(), 1577836800000.0);
  // Fixes the stored form itself: the Unix epoch is this many microseconds after the Windows
  // epoch.
  EXPECT_EQ(Time::UnixEpoch().ToInternalValue(), INT64_C(11644473600000000));
}

}  // namespace
}  // namespace base
