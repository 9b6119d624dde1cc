#ifndef DEVICE_VR_OPENXR_OPENXR_UTIL_H_
#define DEVICE_VR_OPENXR_OPENXR_UTIL_H_

#include <openxr/openxr.h>

#include <string_view>

namespace device {

// The API version the engine asks the runtime for. Not the header's
// XR_CURRENT_API_VERSION: the header may be older than the engine's API.
inline constexpr XrVersion kXrApiVersion = XR_MAKE_VERSION(1, 0, 53);

// The runtime's functions that instance creation calls: the loader's in the
// browser, captures in tests.
struct OpenXrRuntimeFunctions {
  PFN_xrEnumerateInstanceExtensionProperties
      enumerate_instance_extension_properties = nullptr;
  PFN_xrCreateInstance create_instance = nullptr;
};

// Creates the engine's OpenXR instance: the product's application name, the
// engine's versions and name, and those of the engine's extensions that the
// runtime offers. Returns the first failing call's result; `instance` is set
// only on success.
XrResult CreateXrRuntimeInstance(const OpenXrRuntimeFunctions& runtime,
                                 XrInstance* instance);

namespace internal {
// Writes `name` into the runtime's application name field, cut to leave
// room for the terminator.
void WriteApplicationName(std::string_view name,
                          char (&field)[XR_MAX_APPLICATION_NAME_SIZE]);
}  // namespace internal

}  // namespace device

#endif  // DEVICE_VR_OPENXR_OPENXR_UTIL_H_
