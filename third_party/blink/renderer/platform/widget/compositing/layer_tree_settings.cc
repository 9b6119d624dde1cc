#include "third_party/blink/renderer/platform/widget/compositing/layer_tree_settings.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/command_line.h"
#include "base/strings/string_number_conversions.h"
#include "base/system/sys_info.h"

namespace blink {
namespace {

constexpr size_t kMiB = 1024 * 1024;

// The computed budget's floor.
constexpr size_t kMinTileBudget = 512 * kMiB;

// Tile memory per display pixel: 32 screenfuls of 4-byte RGBA tiles around
// the viewport (visible, prepainted and the pending tree's). A 4K display
// (8.3 million pixels) gets about 1 GiB, twice the floor; up to about twice
// the pixels of a 1080p display the floor holds.
constexpr double kTileBytesPerDisplayPixel = 128;

std::string GetSwitchValue(const char* name) {
  if (!base::CommandLine::InitializedForCurrentProcess()) {
    return std::string();
  }
  return base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(name);
}

bool HasSwitch(const char* name) {
  return base::CommandLine::InitializedForCurrentProcess() &&
         base::CommandLine::ForCurrentProcess()->HasSwitch(name);
}

// The budget the display and the memory call for: at least the floor, at
// most a quarter of the physical memory.
size_t ComputeTileBudget(const gfx::Size& screen_size,
                         float device_scale_factor) {
  const double scale = device_scale_factor;
  const double pixels = static_cast<double>(screen_size.width()) *
                        static_cast<double>(screen_size.height()) * scale *
                        scale;
  const double bytes = pixels * kTileBytesPerDisplayPixel;
  size_t budget;
  if (!(bytes > 0)) {
    // Nothing known of the display (or a scale that is not a number).
    budget = 0;
  } else if (bytes >= static_cast<double>(std::numeric_limits<size_t>::max())) {
    budget = std::numeric_limits<size_t>::max();
  } else {
    budget = static_cast<size_t>(bytes);
  }
  budget = std::max(budget, kMinTileBudget);
  // In low-end device mode the memory is at most 512 MiB.
  const uint64_t memory = base::SysInfo::AmountOfPhysicalMemory();
  if (memory > 0) {
    budget = static_cast<size_t>(std::min<uint64_t>(budget, memory / 4));
  }
  return budget;
}

size_t ScaleTileBudget(size_t budget, double fraction) {
  if (!(fraction < 1.0)) {
    return budget;
  }
  const double product = static_cast<double>(budget) * fraction;
  // Whole bytes, and never above the budget even where the double rounds.
  const size_t scaled = product >= static_cast<double>(budget)
                            ? budget
                            : static_cast<size_t>(product);
  // The floor only stops the scaling: it never raises a budget that was
  // below it to begin with.
  return std::max(scaled, std::min(budget, kMinScaledTileBudget));
}

}  // namespace

double ParseTileBudgetFraction(std::string_view value) {
  double fraction = 0;
  if (!base::StringToDouble(value, &fraction)) {
    return 1.0;
  }
  if (!(fraction > 0.0 && fraction <= 1.0)) {
    return 1.0;
  }
  return fraction;
}

cc::ManagedMemoryPolicy TileBudgetFraction(
    const cc::ManagedMemoryPolicy& default_policy,
    const gfx::Size& initial_screen_size,
    float initial_device_scale_factor) {
  if (HasSwitch(kForceGpuMemAvailableMb)) {
    return internal::ComputeTileMemoryPolicy(
        default_policy, initial_screen_size, initial_device_scale_factor, 1.0);
  }
  // Read once, under the language's thread-safe initialisation of statics.
  static const double fraction =
      ParseTileBudgetFraction(GetSwitchValue(kKestrelGpuTileBudgetFraction));
  return internal::ComputeTileMemoryPolicy(default_policy, initial_screen_size,
                                           initial_device_scale_factor,
                                           fraction);
}

namespace internal {

cc::ManagedMemoryPolicy ComputeTileMemoryPolicy(
    const cc::ManagedMemoryPolicy& default_policy,
    const gfx::Size& initial_screen_size,
    float initial_device_scale_factor,
    double budget_fraction) {
  cc::ManagedMemoryPolicy actual = default_policy;
  if (HasSwitch(kForceGpuMemAvailableMb)) {
    // As given; a value that is not a size in MiB leaves the default.
    size_t megabytes = 0;
    if (base::StringToSizeT(GetSwitchValue(kForceGpuMemAvailableMb),
                            &megabytes) &&
        megabytes <= std::numeric_limits<size_t>::max() / kMiB) {
      actual.bytes_limit_when_visible = megabytes * kMiB;
    }
    return actual;
  }
  actual.bytes_limit_when_visible = ScaleTileBudget(
      ComputeTileBudget(initial_screen_size, initial_device_scale_factor),
      budget_fraction);
  actual.priority_cutoff_when_visible =
      gpu::MemoryAllocation::CUTOFF_ALLOW_NICE_TO_HAVE;
  return actual;
}

}  // namespace internal

}  // namespace blink
