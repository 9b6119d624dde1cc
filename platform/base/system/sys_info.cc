#include "base/system/sys_info.h"

#include <algorithm>
#include <atomic>

#include "base/command_line.h"

namespace base {
namespace {

// The memory low-end device mode pretends to have.
constexpr uint64_t kLowEndDeviceMemory = uint64_t{512} * 1024 * 1024;

// 0 is "no override": no system has no memory.
std::atomic<uint64_t> g_memory_override{0};

}  // namespace

// static
uint64_t SysInfo::AmountOfPhysicalMemory() {
  const uint64_t override_bytes = g_memory_override.load();
  const uint64_t memory =
      override_bytes ? override_bytes : AmountOfPhysicalMemoryImpl();
  if (IsLowEndDevice()) {
    return std::min(memory, kLowEndDeviceMemory);
  }
  return memory;
}

// static
bool SysInfo::IsLowEndDevice() {
  return CommandLine::InitializedForCurrentProcess() &&
         CommandLine::ForCurrentProcess()->HasSwitch(
             switches::kEnableLowEndDeviceMode);
}

// static
void SysInfo::SetAmountOfPhysicalMemoryForTesting(
    std::optional<uint64_t> bytes) {
  g_memory_override.store(bytes.value_or(0));
}

}  // namespace base
