/*
 * Replaces the physical memory size that SysInfo reports; destruction removes the override and
 * does not bring back an earlier one.
 */
#include "base/test/scoped_amount_of_physical_memory_override.h"

#include "base/check.h"
#include "base/system/sys_info.h"

namespace base::test {

ScopedAmountOfPhysicalMemoryOverride::ScopedAmountOfPhysicalMemoryOverride(
    uint64_t amount_of_memory_mb) {
  CHECK_GT(amount_of_memory_mb, 0u);
  // SysInfo takes bytes: 512 MiB is passed on as 536870912.
  SysInfo::SetAmountOfPhysicalMemoryForTesting(amount_of_memory_mb * 1024 *
                                               1024);
}

ScopedAmountOfPhysicalMemoryOverride::~ScopedAmountOfPhysicalMemoryOverride() {
  SysInfo::SetAmountOfPhysicalMemoryForTesting(std::nullopt);
}

}  // namespace base::test
