#ifndef SERVICES_DEVICE_GEOLOCATION_WIFI_DATA_H_
#define SERVICES_DEVICE_GEOLOCATION_WIFI_DATA_H_

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace device {

// The value of an integer that a scan did not measure.
inline constexpr int kUnknownWifiValue = std::numeric_limits<int32_t>::min();

// One access point seen by a Wi-Fi scan.
struct AccessPointData {
  std::u16string mac_address;
  int radio_signal_strength = kUnknownWifiValue;  // dBm
  int channel = kUnknownWifiValue;
  int signal_to_noise = kUnknownWifiValue;  // dB
  std::u16string ssid;
};

// One Wi-Fi scan: its access points in the order the scan listed them.
struct WifiData {
  std::vector<AccessPointData> access_point_data;
};

}  // namespace device

#endif  // SERVICES_DEVICE_GEOLOCATION_WIFI_DATA_H_
