/*
 * Multiplies the page count by the page size in 64 bits; returns 0 when sysconf reports either
 * value as unavailable.
 */
#include "base/system/sys_info.h"

#include <unistd.h>

namespace base {

// static
uint64_t SysInfo::AmountOfPhysicalMemoryImpl() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) {
    return 0;
  }
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

}  // namespace base
