#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_WIDGET_COMPOSITING_LAYER_TREE_SETTINGS_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_WIDGET_COMPOSITING_LAYER_TREE_SETTINGS_H_

#include <cstddef>
#include <string_view>

#include "cc/trees/managed_memory_policy.h"
#include "ui/gfx/geometry/size.h"

namespace blink {

// The share of the computed tile budget that a page's compositor keeps.
inline constexpr char kKestrelGpuTileBudgetFraction[] =
    "kestrel-gpu-tile-budget-fraction";
// A fixed tile budget in MiB, used as it is.
inline constexpr char kForceGpuMemAvailableMb[] = "force-gpu-mem-available-mb";

// A scaled budget never goes below this (64 MiB), unless the unscaled one
// already was lower.
inline constexpr size_t kMinScaledTileBudget = 64 * 1024 * 1024;

// The tile budget fraction that the switch's value gives: the value when
// the whole text is a number above 0 and at most 1, otherwise 1.
double ParseTileBudgetFraction(std::string_view value);

// The GPU memory policy for the tiles of a page's compositor, from the
// screen it starts on. "force-gpu-mem-available-mb" sets the budget as it
// is; otherwise the budget follows the screen and the physical memory and
// is scaled by kKestrelGpuTileBudgetFraction, which is read once per
// process. May run on any thread.
cc::ManagedMemoryPolicy TileBudgetFraction(
    const cc::ManagedMemoryPolicy& default_policy,
    const gfx::Size& initial_screen_size,
    float initial_device_scale_factor);

namespace internal {
// TileBudgetFraction with the fraction given instead of read.
cc::ManagedMemoryPolicy ComputeTileMemoryPolicy(
    const cc::ManagedMemoryPolicy& default_policy,
    const gfx::Size& initial_screen_size,
    float initial_device_scale_factor,
    double budget_fraction);
}  // namespace internal

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_WIDGET_COMPOSITING_LAYER_TREE_SETTINGS_H_
