// The tile budget fraction is read from the command line once per process:
// this binary holds only this test, so its first read is the one here.

#include "base/test/scoped_amount_of_physical_memory_override.h"
#include "base/test/scoped_command_line.h"
#include "gtest/gtest.h"
#include "third_party/blink/renderer/platform/widget/compositing/layer_tree_settings.h"

namespace blink {
namespace {

constexpr size_t kMiB = 1024 * 1024;

size_t Budget() {
  return TileBudgetFraction(cc::ManagedMemoryPolicy(), gfx::Size(7680, 4320),
                            1.0f)
      .bytes_limit_when_visible;
}

TEST(TileBudgetFractionReadOnceTest, LaterSwitchValuesAreIgnored) {
  base::test::ScopedAmountOfPhysicalMemoryOverride memory(4096);
  {
    base::test::ScopedCommandLine command_line(
        {"kestrel-gpu-tile-budget-fraction=0.5"});
    EXPECT_EQ(512 * kMiB, Budget());
  }
  {
    base::test::ScopedCommandLine command_line(
        {"kestrel-gpu-tile-budget-fraction=0.25"});
    EXPECT_EQ(512 * kMiB, Budget());
  }
  // Without the switch now: still the first value.
  base::test::ScopedCommandLine command_line({});
  EXPECT_EQ(512 * kMiB, Budget());
}

}  // namespace
}  // namespace blink
