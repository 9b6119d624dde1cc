/*
 * Checks how the tile budget is parsed, computed, scaled and forced. Cases that vary the fraction
 * pass it to internal::ComputeTileMemoryPolicy, because TileBudgetFraction keeps the first
 * fraction it reads for the whole process. The budget also depends on the command line and the
 * physical memory, so each test that computes one sets both through scoped overrides, which must
 * be alive during the call.
 */
#include "third_party/blink/renderer/platform/widget/compositing/layer_tree_settings.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/test/scoped_amount_of_physical_memory_override.h"
#include "base/test/scoped_command_line.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

constexpr size_t kMiB = 1024 * 1024;

// Both values serve as markers: 96 MiB shows that a forced value was refused, and
// CUTOFF_ALLOW_REQUIRED_ONLY shows that the cutoff was left alone, since a computed policy gets
// CUTOFF_ALLOW_NICE_TO_HAVE.
cc::ManagedMemoryPolicy DefaultPolicy() {
  cc::ManagedMemoryPolicy policy;
  policy.bytes_limit_when_visible = 96 * kMiB;
  policy.priority_cutoff_when_visible =
      gpu::MemoryAllocation::CUTOFF_ALLOW_REQUIRED_ONLY;
  return policy;
}

// A display big enough that 4096 MiB of memory caps the budget at a
// quarter: exactly 1024 MiB.
const gfx::Size kLargeDisplay(7680, 4320);
constexpr uint64_t kMemoryFor1024MiB = 4096;

// Relies on the calling test's overrides. The display alone would ask for 7680 * 4320 * 128 bytes,
// or 4050 MiB, so the memory decides the result.
size_t ComputedBudget(double fraction) {
  return internal::ComputeTileMemoryPolicy(DefaultPolicy(), kLargeDisplay, 1.0f,
                                           fraction)
      .bytes_limit_when_visible;
}

TEST(TileBudgetFractionTest, ParseSwitchValue) {
  struct Case {
    const char* value;
    double fraction;
  };
  // The fallback is 1, not 0, so a refused value leaves the budget unscaled. 0x0.8 would be 0.5 as
  // a hexadecimal float, 1e999 overflows a double and 1e-400 underflows to 0.
  const Case kCases[] = {
      {"0.5", 0.5},
      {"0.01", 0.01},
      {"1e-1", 0.1},
      {".25", 0.25},
      {"+0.5", 0.5},
      {"1", 1},
      {"1.0", 1},
      // Not above 0, above 1, not a number or not all of the text: 1.
      {"1.5", 1},
      {"0", 1},
      {"-0", 1},
      {"-0.5", 1},
      {"nan", 1},
      {"inf", 1},
      {"", 1},
      {" 0.5", 1},
      {"0.5 ", 1},
      {"0.5x", 1},
      {"0x0.8", 1},
      {"1e999", 1},
      {"1e-400", 1},
      {"0,5", 1},
      {"50%", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    // Compares doubles exactly, so 1e-1 must parse to the very double that the literal 0.1 gives.
    EXPECT_EQ(c.fraction, ParseTileBudgetFraction(c.value));
  }
  // The length of 4 takes in the null after 0.5, which a plain C string in the table could not
  // carry. It counts as trailing text, so the result is 1.
  EXPECT_EQ(1.0, ParseTileBudgetFraction(std::string_view("0.5\0", 4)));
}

TEST(TileBudgetFractionTest, ComputedBudget) {
  // No switches, so neither a forced budget nor low-end mode can replace the computed value.
  base::test::ScopedCommandLine command_line({});
  struct Case {
    int width;
    int height;
    float scale;
    uint64_t memory_mb;
    size_t budget;
  };
  // 1920x1080 asks for about 253 MiB, so the floor lifts it to 512 MiB; with 1024 MiB of memory
  // the quarter, 256 MiB, still wins over the floor. A scale of 2 gives four times the pixels, the
  // same 1012.5 MiB as 3840x2160 at 1.
  const Case kCases[] = {
      // The floor, 512 MiB.
      {1920, 1080, 1, 16384, 512 * kMiB},
      {0, 0, 1, 16384, 512 * kMiB},
      {1920, 1080, std::numeric_limits<float>::quiet_NaN(), 16384, 512 * kMiB},
      // 128 bytes per display pixel; the scale counts squared.
      {3840, 2160, 1, 16384, size_t{3840} * 2160 * 128},
      {1920, 1080, 2, 16384, size_t{3840} * 2160 * 128},
      // At most a quarter of the memory, below the floor too.
      {7680, 4320, 1, 4096, 1024 * kMiB},
      {1920, 1080, 1, 1024, 256 * kMiB},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@"
                                    << c.scale << ", " << c.memory_mb);
    base::test::ScopedAmountOfPhysicalMemoryOverride memory(c.memory_mb);
    const cc::ManagedMemoryPolicy policy = internal::ComputeTileMemoryPolicy(
        DefaultPolicy(), gfx::Size(c.width, c.height), c.scale, 1.0);
    EXPECT_EQ(c.budget, policy.bytes_limit_when_visible);
    EXPECT_EQ(gpu::MemoryAllocation::CUTOFF_ALLOW_NICE_TO_HAVE,
              policy.priority_cutoff_when_visible);
  }
}

TEST(TileBudgetFractionTest, FractionOfA1024MiBBudget) {
  base::test::ScopedCommandLine command_line({});
  base::test::ScopedAmountOfPhysicalMemoryOverride memory(kMemoryFor1024MiB);
  // The table's budgets are shares of exactly 1024 MiB, so with another base the test stops here.
  ASSERT_EQ(1024 * kMiB, ComputedBudget(1.0));
  struct Case {
    const char* value;
    size_t budget;
  };
  // 0.0625 of 1024 MiB is exactly 64 MiB; 0.06 gives 61.44 MiB and is raised to it. 4.9e-324 is
  // still above 0, so it parses and ends at the floor, while 0 is refused and keeps the full
  // budget.
  const Case kCases[] = {
      {"0.5", 512 * kMiB},
      {"0.75", 768 * kMiB},
      {"1e-1", 107374182},  // 107374182.4, cut to whole bytes.
      {"0.3", 322122547},   // 322122547.2
      // A product of 64 MiB or less gives 64 MiB.
      {"0.0625", 67108864},
      {"0.06", 67108864},
      {"0.01", 67108864},
      {"4.9e-324", 67108864},
      // Unchanged.
      {"1", 1024 * kMiB},
      {"1.5", 1024 * kMiB},
      {"0", 1024 * kMiB},
      {"-0.5", 1024 * kMiB},
      {"nan", 1024 * kMiB},
      {"inf", 1024 * kMiB},
      {"", 1024 * kMiB},
      {" 0.5", 1024 * kMiB},
      {"0.5x", 1024 * kMiB},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.budget, ComputedBudget(ParseTileBudgetFraction(c.value)));
  }
}

TEST(TileBudgetFractionTest, FloorNeverRaisesASmallBudget) {
  base::test::ScopedCommandLine command_line({});
  // 128 MiB of memory: a 32 MiB budget, already below the scaled floor.
  base::test::ScopedAmountOfPhysicalMemoryOverride memory(128);
  EXPECT_EQ(32 * kMiB, ComputedBudget(1.0));
  // Half would be 16 MiB. Raising that to 64 MiB would exceed the unscaled budget, so the result
  // stays at 32 MiB.
  EXPECT_EQ(32 * kMiB, ComputedBudget(0.5));
  EXPECT_EQ(32 * kMiB, ComputedBudget(0.01));
}

TEST(TileBudgetFractionTest, LowEndDeviceMode) {
  base::test::ScopedCommandLine command_line({"enable-low-end-device-mode"});
  // Without the mode a quarter of this memory is 4096 MiB and the display's 4050 MiB would be the
  // budget, so 128 MiB shows the switch at work.
  base::test::ScopedAmountOfPhysicalMemoryOverride memory(16384);
  // The memory counts as 512 MiB: a quarter is 128 MiB.
  EXPECT_EQ(128 * kMiB, ComputedBudget(1.0));
  EXPECT_EQ(96 * kMiB, ComputedBudget(0.75));
  // 0.5 lands exactly on the 64 MiB floor; 0.1 gives 12.8 MiB and is raised to it.
  EXPECT_EQ(64 * kMiB, ComputedBudget(0.5));
  EXPECT_EQ(64 * kMiB, ComputedBudget(0.1));
}

TEST(TileBudgetFractionTest, ForcedBudgetIsUsedAsItIs) {
  base::test::ScopedAmountOfPhysicalMemoryOverride memory(kMemoryFor1024MiB);
  struct Case {
    const char* value;
    size_t budget;
  };
  // 2048 exceeds the 1024 MiB that the memory allows, so a forced budget skips that cap, and 0 is
  // a valid size. 18446744073709551615 is 2^64 - 1: it fits 64 bits, but the same size in bytes
  // does not.
  const Case kCases[] = {
      {"300", 300 * kMiB},
      {"2048", 2048 * kMiB},
      {"0", 0},
      // Not a size in MiB: the default policy's budget.
      {"", 96 * kMiB},
      {"-5", 96 * kMiB},
      {"1.5", 96 * kMiB},
      {"lots", 96 * kMiB},
      {"18446744073709551615", 96 * kMiB},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    base::test::ScopedCommandLine command_line(
        {std::string("force-gpu-mem-available-mb=") + c.value,
         "kestrel-gpu-tile-budget-fraction=0.5"});
    // Scaling 300 MiB by 0.01 would give 3 MiB, then the 64 MiB floor; the result must stay 300
    // MiB for each fraction.
    for (double fraction : {1.0, 0.5, 0.01}) {
      const cc::ManagedMemoryPolicy policy = internal::ComputeTileMemoryPolicy(
          DefaultPolicy(), kLargeDisplay, 1.0f, fraction);
      EXPECT_EQ(c.budget, policy.bytes_limit_when_visible);
      // Nothing else of the default changes.
      EXPECT_EQ(gpu::MemoryAllocation::CUTOFF_ALLOW_REQUIRED_ONLY,
                policy.priority_cutoff_when_visible);
    }
    // The public entry point runs with the 0.5 switch set and must still return the budget
    // unscaled.
    EXPECT_EQ(c.budget, TileBudgetFraction(DefaultPolicy(), kLargeDisplay, 1.0f)
                            .bytes_limit_when_visible);
  }
}

// This process has no fraction switch: the budget is the computed one.
TEST(TileBudgetFractionTest, WithoutTheSwitch) {
  base::test::ScopedCommandLine command_line({});
  base::test::ScopedAmountOfPhysicalMemoryOverride memory(kMemoryFor1024MiB);
  // The fraction is kept once read. If ForcedBudgetIsUsedAsItIs ran earlier in this process, 1024
  // MiB here also depends on the forced path not having read and kept its 0.5.
  const cc::ManagedMemoryPolicy policy =
      TileBudgetFraction(DefaultPolicy(), kLargeDisplay, 1.0f);
  EXPECT_EQ(1024 * kMiB, policy.bytes_limit_when_visible);
  EXPECT_EQ(gpu::MemoryAllocation::CUTOFF_ALLOW_NICE_TO_HAVE,
            policy.priority_cutoff_when_visible);
}

}  // namespace
}  // namespace blink
