/*
 * Checks the reported memory size with and without the low-end switch, using overrides in MiB that
 * end with their block.
 */
#include "base/system/sys_info.h"

#include "base/test/scoped_amount_of_physical_memory_override.h"
#include "base/test/scoped_command_line.h"
#include "gtest/gtest.h"

namespace base {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;

TEST(SysInfoTest, PhysicalMemory) {
  test::ScopedCommandLine command_line({});
  EXPECT_FALSE(SysInfo::IsLowEndDevice());
  // Any machine that runs the tests has more than 64 MiB.
  EXPECT_GT(SysInfo::AmountOfPhysicalMemory(), 64 * kMiB);
  {
    test::ScopedAmountOfPhysicalMemoryOverride memory(3000);
    EXPECT_EQ(3000 * kMiB, SysInfo::AmountOfPhysicalMemory());
  }
  // The override ended with its block, so the machine's real size is reported again.
  EXPECT_GT(SysInfo::AmountOfPhysicalMemory(), 64 * kMiB);
}

// The switch sets a ceiling, not a fixed size: 8192 MiB is reported as 512, while 256 MiB stays
// 256.
TEST(SysInfoTest, LowEndDeviceModeCapsMemoryAt512MiB) {
  test::ScopedCommandLine command_line({"enable-low-end-device-mode"});
  EXPECT_TRUE(SysInfo::IsLowEndDevice());
  {
    test::ScopedAmountOfPhysicalMemoryOverride memory(8192);
    EXPECT_EQ(512 * kMiB, SysInfo::AmountOfPhysicalMemory());
  }
  {
    test::ScopedAmountOfPhysicalMemoryOverride memory(256);
    EXPECT_EQ(256 * kMiB, SysInfo::AmountOfPhysicalMemory());
  }
  EXPECT_LE(SysInfo::AmountOfPhysicalMemory(), 512 * kMiB);
}

}  // namespace
}  // namespace base
