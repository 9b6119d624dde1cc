/*
 * Checks a crash key's life from allocation to clearing. A key exists only if a recorder was in
 * scope when it was allocated, so the tests that expect one create the recorder first. They then
 * set or clear the key by pointer and read it back by name, where nullopt means unset and differs
 * from a set but empty value.
 */
#include "base/debug/crash_logging.h"

#include <string>

#include "base/test/scoped_crash_key_recorder.h"
#include "gtest/gtest.h"

namespace base::debug {
namespace {

TEST(CrashLoggingTest, NothingInstalledMeansNullKeysThatDoNothing) {
  CrashKeyString* key = AllocateCrashKeyString("a-key", CrashKeySize::Size32);
  EXPECT_EQ(nullptr, key);
  SetCrashKeyString(key, "value");
  ClearCrashKeyString(key);

  // A key allocated before the recorder stays null.
  test::ScopedCrashKeyRecorder recorder;
  SetCrashKeyString(key, "value");
  EXPECT_EQ(0u, recorder.allocated_count());
}

TEST(CrashLoggingTest, SetAndClear) {
  test::ScopedCrashKeyRecorder recorder;
  CrashKeyString* key = AllocateCrashKeyString("a-key", CrashKeySize::Size32);
  // Stops the test here on null, because the next lines read through the pointer.
  ASSERT_NE(nullptr, key);
  EXPECT_STREQ("a-key", key->name);
  EXPECT_EQ(CrashKeySize::Size32, key->size);
  EXPECT_EQ(std::nullopt, recorder.GetValue("a-key"));

  SetCrashKeyString(key, "first");
  SetCrashKeyString(key, "second");
  EXPECT_EQ("second", recorder.GetValue("a-key"));
  ClearCrashKeyString(key);
  EXPECT_EQ(std::nullopt, recorder.GetValue("a-key"));
  SetCrashKeyString(key, "");
  EXPECT_EQ("", recorder.GetValue("a-key"));
}

TEST(CrashLoggingTest, ValuesAreCutToTheKeySize) {
  test::ScopedCrashKeyRecorder recorder;
  struct Case {
    CrashKeySize size;
    size_t length;
    size_t kept;
  };
  // The lengths lie at and just past each limit: with Size32, 32 characters stay whole and 33 lose
  // the last one.
  const Case kCases[] = {
      {CrashKeySize::Size32, 31, 31},    {CrashKeySize::Size32, 32, 32},
      {CrashKeySize::Size32, 33, 32},    {CrashKeySize::Size32, 1000, 32},
      {CrashKeySize::Size256, 256, 256}, {CrashKeySize::Size256, 257, 256},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<size_t>(c.size) << " " << c.length);
    CrashKeyString* key = AllocateCrashKeyString("cut", c.size);
    std::string value;
    for (size_t i = 0; i < c.length; ++i) {
      // A running alphabet instead of one repeated letter makes the comparison show which end was
      // kept, not just how much.
      value.push_back(static_cast<char>('a' + i % 26));
    }
    SetCrashKeyString(key, value);
    EXPECT_EQ(value.substr(0, c.kept), recorder.GetValue("cut"));
    // The next round allocates "cut" again and reads it by name, so this round's value must not
    // linger.
    ClearCrashKeyString(key);
  }
}

}  // namespace
}  // namespace base::debug
