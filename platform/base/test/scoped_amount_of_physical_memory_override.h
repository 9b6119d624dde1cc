#ifndef BASE_TEST_SCOPED_AMOUNT_OF_PHYSICAL_MEMORY_OVERRIDE_H_
#define BASE_TEST_SCOPED_AMOUNT_OF_PHYSICAL_MEMORY_OVERRIDE_H_

#include <cstdint>

namespace base::test {

// Makes base::SysInfo report `amount_of_memory_mb` MiB of physical memory
// for the object's lifetime (low-end device mode still caps it).
class ScopedAmountOfPhysicalMemoryOverride {
 public:
  explicit ScopedAmountOfPhysicalMemoryOverride(uint64_t amount_of_memory_mb);
  ScopedAmountOfPhysicalMemoryOverride(
      const ScopedAmountOfPhysicalMemoryOverride&) = delete;
  ScopedAmountOfPhysicalMemoryOverride& operator=(
      const ScopedAmountOfPhysicalMemoryOverride&) = delete;
  ~ScopedAmountOfPhysicalMemoryOverride();
};

}  // namespace base::test

#endif  // BASE_TEST_SCOPED_AMOUNT_OF_PHYSICAL_MEMORY_OVERRIDE_H_
