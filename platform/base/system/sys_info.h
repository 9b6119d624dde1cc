#ifndef BASE_SYSTEM_SYS_INFO_H_
#define BASE_SYSTEM_SYS_INFO_H_

#include <cstdint>
#include <optional>

namespace base {

namespace switches {
// Makes the process behave as on a low-end device.
inline constexpr char kEnableLowEndDeviceMode[] = "enable-low-end-device-mode";
}  // namespace switches

class SysInfo {
 public:
  SysInfo() = delete;

  // The physical memory in bytes, or 0 when the system cannot tell. In
  // low-end device mode at most 512 MiB.
  static uint64_t AmountOfPhysicalMemory();
  // Whether the process runs in low-end device mode (the switch).
  static bool IsLowEndDevice();

  // Replaces what the system reports (not the low-end cap) while set; null
  // goes back to the system. For base::test::ScopedAmountOfPhysicalMemory.
  static void SetAmountOfPhysicalMemoryForTesting(
      std::optional<uint64_t> bytes);

 private:
  static uint64_t AmountOfPhysicalMemoryImpl();
};

}  // namespace base

#endif  // BASE_SYSTEM_SYS_INFO_H_
