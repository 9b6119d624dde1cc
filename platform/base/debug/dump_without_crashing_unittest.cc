/*
 * Checks when a dump is written and which crash keys it carries. The fixture runs on a mock clock,
 * so time can be moved to the microsecond around the interval, and its recorder serves as the
 * installed handler while it lives. The last-dump times are shared by the whole process, so the
 * tests clear them before and after; otherwise a site dumped in one test could be throttled in the
 * next.
 */
#include "base/debug/dump_without_crashing.h"

#include "base/debug/crash_logging.h"
#include "base/test/scoped_crash_key_recorder.h"
#include "base/test/scoped_dump_recorder.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"

namespace base::debug {
namespace {

constexpr TimeDelta kInterval = Seconds(600);

class DumpWithoutCrashingTest : public testing::Test {
 protected:
  void SetUp() override { ClearMapsForTesting(); }
  void TearDown() override { ClearMapsForTesting(); }

  test::TaskEnvironment env_{test::TaskEnvironment::TimeSource::MOCK_TIME};
  test::ScopedDumpRecorder dumps_;
};

TEST_F(DumpWithoutCrashingTest, OneDumpPerCallSiteAndInterval) {
  const Location site("Report", "report_file", 10);
  EXPECT_TRUE(DumpWithoutCrashing(site, kInterval));
  env_.FastForwardBy(Seconds(10));
  EXPECT_FALSE(DumpWithoutCrashing(site, kInterval));
  // Another line, function or file is another call site.
  EXPECT_TRUE(
      DumpWithoutCrashing(Location("Report", "report_file", 11), kInterval));
  EXPECT_TRUE(
      DumpWithoutCrashing(Location("Other", "report_file", 10), kInterval));
  EXPECT_TRUE(
      DumpWithoutCrashing(Location("Report", "other_file", 10), kInterval));
  // The first call and the three other sites wrote one dump each; the throttled call wrote none.
  // The check must hold before the entries are indexed below.
  ASSERT_EQ(4u, dumps_.dumps().size());
  EXPECT_EQ("Report", dumps_.dumps()[0].function_name);
  EXPECT_EQ("report_file", dumps_.dumps()[0].file_name);
  EXPECT_EQ(10, dumps_.dumps()[0].line_number);

  // The interval counts from the last dump, not from the throttled call.
  env_.FastForwardBy(kInterval - Seconds(10) - Microseconds(1));
  // The site's last dump is now 600 s less 1 µs old: 10 s from before plus the 590 s less 1 µs
  // just added. One more microsecond makes the age equal to the interval, which is enough, since
  // only a smaller age is throttled.
  EXPECT_FALSE(DumpWithoutCrashing(site, kInterval));
  env_.FastForwardBy(Microseconds(1));
  EXPECT_TRUE(DumpWithoutCrashing(site, kInterval));
  env_.FastForwardBy(kInterval - Microseconds(1));
  // The dump just written restarted the interval, so the age is counted from there and is again 1
  // µs short.
  EXPECT_FALSE(DumpWithoutCrashing(site, kInterval));
  EXPECT_EQ(5u, dumps_.dumps().size());

  ClearMapsForTesting();
  EXPECT_TRUE(DumpWithoutCrashing(site, kInterval));
}

TEST_F(DumpWithoutCrashingTest, DumpCarriesTheKeysSetAtThatMoment) {
  test::ScopedCrashKeyRecorder recorder;
  // Two keys may share a name and still hold separate values.
  CrashKeyString* first = AllocateCrashKeyString("dup", CrashKeySize::Size32);
  CrashKeyString* second = AllocateCrashKeyString("dup", CrashKeySize::Size32);
  CrashKeyString* other = AllocateCrashKeyString("other", CrashKeySize::Size32);
  SetCrashKeyString(other, "o");
  SetCrashKeyString(second, "2");
  SetCrashKeyString(first, "1");
  EXPECT_TRUE(DumpWithoutCrashing(Location("A", "f", 1), kInterval));
  ClearCrashKeyString(other);
  SetCrashKeyString(second, "two");
  EXPECT_TRUE(DumpWithoutCrashing(Location("B", "f", 1), kInterval));

  using Key = test::ScopedCrashKeyRecorder::SetKey;
  ASSERT_EQ(2u, dumps_.dumps().size());
  // Keys appear in the order they were set, not allocated: other, second, first.
  EXPECT_EQ((std::vector<Key>{{"other", "o"}, {"dup", "2"}, {"dup", "1"}}),
            dumps_.dumps()[0].keys);
  // Setting `second` again moved it behind `first`, although it was never cleared in between.
  EXPECT_EQ((std::vector<Key>{{"dup", "1"}, {"dup", "two"}}),
            dumps_.dumps()[1].keys);
  // With two keys of one name, the lookup gives the value set last.
  EXPECT_EQ("two", recorder.GetValue("dup"));
}

// Does without the fixture, whose recorder would already be a handler, and so has to clear the
// times itself.
TEST(DumpWithoutCrashingNoHandlerTest, NothingWrittenAndNothingThrottled) {
  ClearMapsForTesting();
  const Location site("Report", "report_file", 10);
  EXPECT_FALSE(DumpWithoutCrashing(site, Seconds(600)));
  // No dump was written for the site yet: the first one with a handler is
  // due, the next within the interval is not.
  test::ScopedDumpRecorder dumps;
  EXPECT_TRUE(DumpWithoutCrashing(site, Seconds(600)));
  EXPECT_FALSE(DumpWithoutCrashing(site, Seconds(600)));
  EXPECT_EQ(1u, dumps.dumps().size());
  ClearMapsForTesting();
}

}  // namespace
}  // namespace base::debug
