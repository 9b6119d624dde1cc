#ifndef GPU_COMMAND_BUFFER_COMMON_MEMORY_ALLOCATION_H_
#define GPU_COMMAND_BUFFER_COMMON_MEMORY_ALLOCATION_H_

namespace gpu {

struct MemoryAllocation {
  // Which tiles a memory budget keeps: none, only those visible now, those
  // needed soon as well, or everything worth having.
  enum PriorityCutoff {
    CUTOFF_ALLOW_NOTHING,
    CUTOFF_ALLOW_REQUIRED_ONLY,
    CUTOFF_ALLOW_NICE_TO_HAVE,
    CUTOFF_ALLOW_EVERYTHING,
  };
};

}  // namespace gpu

#endif  // GPU_COMMAND_BUFFER_COMMON_MEMORY_ALLOCATION_H_
