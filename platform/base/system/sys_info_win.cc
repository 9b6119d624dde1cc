/*
 * Reads total physical memory through GlobalMemoryStatusEx, which needs dwLength set beforehand;
 * failure gives 0.
 */
#include "base/system/sys_info.h"

#include <windows.h>

namespace base {

// static
uint64_t SysInfo::AmountOfPhysicalMemoryImpl() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof(status);
  if (!::GlobalMemoryStatusEx(&status)) {
    return 0;
  }
  return status.ullTotalPhys;
}

}  // namespace base
