/*
 * Creates the OpenXR instance in three steps: ask the runtime which extensions it offers, keep
 * those the engine also uses, then fill in the create info and call the runtime. The runtime is
 * reached only through the function pointers passed in, so tests can put their own in place. A
 * failing step ends the work at once with its own result code.
 */
#include "device/vr/openxr/openxr_util.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "components/version_info/version_info.h"

namespace device {
namespace {

constexpr char kApplicationNamePrefix[] = "Kestrel ";
constexpr char kEngineName[] = "Chromium";

// The extensions the engine uses when the runtime has them.
constexpr const char* kEngineExtensions[] = {
    "XR_KHR_D3D11_enable",
    "XR_EXT_win32_appcontainer_compatible",
    "XR_EXT_future",
    "XR_EXT_hand_tracking",
    "XR_EXT_local_floor",
    "XR_MSFT_hand_interaction",
    "XR_MSFT_secondary_view_configuration",
    "XR_MSFT_first_person_observer",
    "XR_MSFT_unbounded_reference_space",
};

// The runtime's extension names, through its two-call enumeration.
XrResult GetOfferedExtensions(const OpenXrRuntimeFunctions& runtime,
                              std::vector<std::string>* names) {
  // The first call has capacity 0 and only learns the count; the second fills an array of that
  // size. With a count of 0 the second call has capacity 0 again and the list stays empty.
  uint32_t count = 0;
  XrResult result = runtime.enumerate_instance_extension_properties(
      nullptr, 0, &count, nullptr);
  if (XR_FAILED(result)) {
    return result;
  }
  XrExtensionProperties empty = {};
  // OpenXR requires the caller to set the type of each output structure before the call, so the
  // array is filled with copies of a typed element.
  empty.type = XR_TYPE_EXTENSION_PROPERTIES;
  std::vector<XrExtensionProperties> properties(count, empty);
  result = runtime.enumerate_instance_extension_properties(
      nullptr, count, &count, properties.data());
  if (XR_FAILED(result)) {
    return result;
  }
  // The second call may report fewer entries than the first; the surplus is dropped. The min keeps
  // a larger count from adding entries the runtime never wrote.
  properties.resize(std::min<size_t>(count, properties.size()));
  for (const XrExtensionProperties& property : properties) {
    // A name that fills the field has no terminator: it ends there.
    names->emplace_back(
        property.extensionName,
        strnlen(property.extensionName, sizeof(property.extensionName)));
  }
  return XR_SUCCESS;
}

}  // namespace

XrResult CreateXrRuntimeInstance(const OpenXrRuntimeFunctions& runtime,
                                 XrInstance* instance) {
  std::vector<std::string> offered;
  XrResult result = GetOfferedExtensions(runtime, &offered);
  if (XR_FAILED(result)) {
    return result;
  }
  std::vector<const char*> extensions;
  // Walking the engine's list, not the runtime's, fixes the order and enables a name once even if
  // it is offered twice.
  for (const char* extension : kEngineExtensions) {
    if (std::find(offered.begin(), offered.end(), extension) != offered.end()) {
      extensions.push_back(extension);
    }
  }

  // The third version component: 6099 in 120.0.6099.5.
  const uint32_t build_number = version_info::GetVersion().components()[2];
  XrInstanceCreateInfo create_info = {};
  create_info.type = XR_TYPE_INSTANCE_CREATE_INFO;
  internal::WriteApplicationName(std::string(kApplicationNamePrefix) +
                                     version_info::GetMajorVersionNumber(),
                                 create_info.applicationInfo.applicationName);
  create_info.applicationInfo.applicationVersion = build_number;
  static_assert(sizeof(kEngineName) <= XR_MAX_ENGINE_NAME_SIZE);
  std::memcpy(create_info.applicationInfo.engineName, kEngineName,
              sizeof(kEngineName));
  create_info.applicationInfo.engineVersion = build_number;
  create_info.applicationInfo.apiVersion = kXrApiVersion;
  create_info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  // The array holds pointers to string literals, but the array itself belongs to the vector, which
  // must live until create_instance returns.
  create_info.enabledExtensionNames =
      extensions.empty() ? nullptr : extensions.data();

  XrInstance created = XR_NULL_HANDLE;
  result = runtime.create_instance(&create_info, &created);
  if (XR_FAILED(result)) {
    return result;
  }
  *instance = created;
  // Not XR_SUCCESS: XR_FAILED() is true only for negative codes, so another success code reaches
  // the caller unchanged.
  return result;
}

namespace internal {

void WriteApplicationName(std::string_view name,
                          char (&field)[XR_MAX_APPLICATION_NAME_SIZE]) {
  // With the 128-byte field, a name of 11 characters is followed by 117 zeros, and one of 128
  // loses its last character and gets a single zero.
  const size_t length = std::min(name.size(), sizeof(field) - 1);
  std::memcpy(field, name.data(), length);
  std::memset(field + length, 0, sizeof(field) - length);
}

}  // namespace internal

}  // namespace device
