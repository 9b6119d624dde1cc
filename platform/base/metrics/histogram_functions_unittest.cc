/*
 * Records samples through the public functions and reads them back through HistogramTester, to pin
 * down which bucket each sample falls in. The recorder's counts last as long as the process, so
 * each test creates a tester and judges just what was recorded after it.
 */
#include "base/metrics/histogram_functions.h"

#include "base/test/metrics/histogram_tester.h"
#include "gtest/gtest.h"

namespace base {
namespace {

enum class Colour { kRed = 0, kGreen = 1, kBlue = 2, kMaxValue = kBlue };

TEST(HistogramFunctionsTest, TesterSeesOnlyWhatFollowsIt) {
  UmaHistogramEnumeration("Test.Colour", Colour::kGreen);
  HistogramTester tester;
  tester.ExpectTotalCount("Test.Colour", 0);

  UmaHistogramEnumeration("Test.Colour", Colour::kBlue);
  UmaHistogramEnumeration("Test.Colour", Colour::kBlue);
  UmaHistogramEnumeration("Test.Colour", Colour::kRed);
  // The arguments are the bucket, then the count: kBlue is 2 and was recorded twice.
  tester.ExpectBucketCount("Test.Colour", 2, 2);
  tester.ExpectBucketCount("Test.Colour", 0, 1);
  // The one kGreen sample came before the tester, so it must not show.
  tester.ExpectBucketCount("Test.Colour", 1, 0);
  tester.ExpectTotalCount("Test.Colour", 3);
}

TEST(HistogramFunctionsTest, SamplesOutsideTheRangeLandInTheEdgeBuckets) {
  HistogramTester tester;
  UmaHistogramExactLinear("Test.Linear", 7, 4);
  UmaHistogramExactLinear("Test.Linear", -3, 4);
  EXPECT_EQ((std::map<int64_t, int64_t>{{0, 1}, {4, 1}}),
            tester.GetSamples("Test.Linear"));
}

TEST(HistogramFunctionsTest, BooleansAndTimes) {
  HistogramTester tester;
  UmaHistogramBoolean("Test.Bool", true);
  // 12.9 ms is cut to 12, not rounded to 13.
  UmaHistogramTimes("Test.Time", Milliseconds(12) + Microseconds(900));
  tester.ExpectUniqueSample("Test.Bool", 1, 1);
  tester.ExpectUniqueSample("Test.Time", 12, 1);
}

}  // namespace
}  // namespace base
