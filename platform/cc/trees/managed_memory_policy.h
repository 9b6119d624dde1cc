#ifndef CC_TREES_MANAGED_MEMORY_POLICY_H_
#define CC_TREES_MANAGED_MEMORY_POLICY_H_

#include <cstddef>

#include "gpu/command_buffer/common/memory_allocation.h"

namespace cc {

// The GPU memory a compositor may give its tiles while its page is visible.
struct ManagedMemoryPolicy {
  size_t bytes_limit_when_visible = 0;
  gpu::MemoryAllocation::PriorityCutoff priority_cutoff_when_visible =
      gpu::MemoryAllocation::CUTOFF_ALLOW_EVERYTHING;

  friend bool operator==(const ManagedMemoryPolicy&,
                         const ManagedMemoryPolicy&) = default;
};

}  // namespace cc

#endif  // CC_TREES_MANAGED_MEMORY_POLICY_H_
