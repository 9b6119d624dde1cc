/*
 * Checks instance creation against a fake runtime. The fakes are plain functions without a context
 * argument, so they find their data through g_runtime, which the fixture points at its own
 * FakeRuntime for the length of a test. A test sets what the runtime offers or how it fails, calls
 * Create(), then reads what the fakes recorded. The application name writer is tested directly,
 * without the fake.
 */
#include "device/vr/openxr/openxr_util.h"

#include <cstring>
#include <string>
#include <vector>

#include "components/version_info/version_info.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace device {
namespace {

// The runtime's field layout, the same with both toolchains.
static_assert(sizeof(XrInstanceCreateInfo) == 328);

// What the fake runtime offers and what it was asked.
struct FakeRuntime {
  std::vector<std::string> offered;
  // Returned by FakeEnumerate() in place of an answer when it is a failure, so the caller's first,
  // count-only call already fails.
  XrResult enumerate_result = XR_SUCCESS;
  XrResult create_result = XR_SUCCESS;
  int create_calls = 0;
  XrInstanceCreateInfo create_info = {};
  // Copies of the requested names, added to by each FakeCreate() call; a test that creates more
  // than once has to reset the runtime to compare them.
  std::vector<std::string> enabled;
};

FakeRuntime* g_runtime = nullptr;

XrInstance FakeInstance() {
  // An arbitrary non-null handle, compared but never dereferenced.
  return reinterpret_cast<XrInstance>(static_cast<uintptr_t>(0x1234));
}

// Follows the two-call protocol: the count is written first, capacity 0 stops there, and a
// capacity below the count is an error. An enumeration failure returns before the count is
// touched.
XRAPI_ATTR XrResult XRAPI_CALL
FakeEnumerate(const char* layer_name,
              uint32_t capacity,
              uint32_t* count,
              XrExtensionProperties* properties) {
  EXPECT_EQ(nullptr, layer_name);
  if (XR_FAILED(g_runtime->enumerate_result)) {
    return g_runtime->enumerate_result;
  }
  *count = static_cast<uint32_t>(g_runtime->offered.size());
  if (capacity == 0) {
    return XR_SUCCESS;
  }
  if (capacity < *count) {
    return XR_ERROR_SIZE_INSUFFICIENT;
  }
  for (uint32_t i = 0; i < *count; ++i) {
    // Catches a caller that leaves the structure type unset, which a real runtime may reject.
    EXPECT_EQ(XR_TYPE_EXTENSION_PROPERTIES, properties[i].type);
    const std::string& name = g_runtime->offered[i];
    // A name of the field's full size is written without a terminator.
    std::memcpy(properties[i].extensionName, name.data(),
                std::min(name.size(), sizeof(properties[i].extensionName)));
    if (name.size() < sizeof(properties[i].extensionName)) {
      properties[i].extensionName[name.size()] = '\0';
    }
    properties[i].extensionVersion = 1;
  }
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL FakeCreate(const XrInstanceCreateInfo* info,
                                          XrInstance* instance) {
  // Recording comes before the result is chosen, so a creation that is made to fail still counts
  // as a call.
  ++g_runtime->create_calls;
  g_runtime->create_info = *info;
  for (uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
    g_runtime->enabled.push_back(info->enabledExtensionNames[i]);
  }
  // The names point into the caller's frame: only the copies stay valid.
  g_runtime->create_info.enabledExtensionNames = nullptr;
  if (XR_FAILED(g_runtime->create_result)) {
    return g_runtime->create_result;
  }
  *instance = FakeInstance();
  return XR_SUCCESS;
}

class OpenXrUtilTest : public testing::Test {
 protected:
  void SetUp() override { g_runtime = &runtime_; }
  void TearDown() override { g_runtime = nullptr; }

  XrResult Create(XrInstance* instance) {
    // The order follows the fields of OpenXrRuntimeFunctions: enumeration, then creation.
    return CreateXrRuntimeInstance({&FakeEnumerate, &FakeCreate}, instance);
  }

  FakeRuntime runtime_;
};

TEST_F(OpenXrUtilTest, ApplicationAndEngine) {
  XrInstance instance = XR_NULL_HANDLE;
  ASSERT_EQ(XR_SUCCESS, Create(&instance));
  EXPECT_EQ(FakeInstance(), instance);
  ASSERT_EQ(1, runtime_.create_calls);

  const XrInstanceCreateInfo& info = runtime_.create_info;
  EXPECT_EQ(XR_TYPE_INSTANCE_CREATE_INFO, info.type);
  EXPECT_EQ(nullptr, info.next);
  EXPECT_EQ(0u, info.createFlags);
  EXPECT_EQ(0u, info.enabledApiLayerCount);
  const XrApplicationInfo& app = info.applicationInfo;
  EXPECT_STREQ(("Kestrel " + version_info::GetMajorVersionNumber()).c_str(),
               app.applicationName);
  const uint32_t build = version_info::GetVersion().components()[2];
  EXPECT_EQ(build, app.applicationVersion);
  EXPECT_EQ(build, app.engineVersion);
  EXPECT_STREQ("Chromium", app.engineName);
  EXPECT_EQ(XR_MAKE_VERSION(1, 0, 53), app.apiVersion);
  // The major and minor macros yield 16-bit values that promote to int, while the patch is a
  // 32-bit unsigned value; hence the plain and the u-suffixed literals.
  EXPECT_EQ(1, XR_VERSION_MAJOR(app.apiVersion));
  EXPECT_EQ(0, XR_VERSION_MINOR(app.apiVersion));
  EXPECT_EQ(53u, XR_VERSION_PATCH(app.apiVersion));
}

// The cases cover an empty offer, names the engine does not use, offers in another order than the
// engine's, and near misses: one letter short, one character long, wrong case.
TEST_F(OpenXrUtilTest, OnlyOfferedExtensionsInTheEngineOrder) {
  struct Case {
    std::vector<std::string> offered;
    std::vector<std::string> enabled;
  };
  // Fills the name field completely, so the fake writes it without a terminator and the code has
  // to stop at the field's end.
  const std::string long_name(XR_MAX_EXTENSION_NAME_SIZE, 'X');
  const Case kCases[] = {
      {{}, {}},
      {{"XR_KHR_unknown_to_the_engine", long_name}, {}},
      {{"XR_MSFT_first_person_observer", "XR_KHR_unknown_to_the_engine",
        "XR_EXT_local_floor"},
       {"XR_EXT_local_floor", "XR_MSFT_first_person_observer"}},
      {{"XR_EXT_future", "XR_MSFT_secondary_view_configuration",
        "XR_MSFT_first_person_observer", "XR_EXT_local_floor",
        "XR_KHR_D3D11_enable"},
       {"XR_KHR_D3D11_enable", "XR_EXT_future", "XR_EXT_local_floor",
        "XR_MSFT_secondary_view_configuration",
        "XR_MSFT_first_person_observer"}},
      // Names are compared whole.
      {{"XR_EXT_local_floo", "XR_EXT_local_floor2", "xr_ext_local_floor"}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.offered));
    // Clears the names and the call count of the previous case. Assignment keeps the object's
    // address, so g_runtime remains valid.
    runtime_ = FakeRuntime();
    runtime_.offered = c.offered;
    XrInstance instance = XR_NULL_HANDLE;
    ASSERT_EQ(XR_SUCCESS, Create(&instance));
    EXPECT_EQ(c.enabled, runtime_.enabled);
    EXPECT_EQ(c.enabled.size(), runtime_.create_info.enabledExtensionCount);
  }
}

TEST_F(OpenXrUtilTest, FailuresComeBackAndLeaveTheInstance) {
  // Differs from FakeInstance() and from the null handle, so a write of either on a failure path
  // would show.
  const XrInstance kUntouched =
      reinterpret_cast<XrInstance>(static_cast<uintptr_t>(0x99));

  runtime_.enumerate_result = XR_ERROR_RUNTIME_FAILURE;
  XrInstance instance = kUntouched;
  EXPECT_EQ(XR_ERROR_RUNTIME_FAILURE, Create(&instance));
  // A failed enumeration must end the work before the runtime is asked to create anything.
  EXPECT_EQ(0, runtime_.create_calls);
  EXPECT_EQ(kUntouched, instance);

  runtime_ = FakeRuntime();
  runtime_.create_result = XR_ERROR_API_VERSION_UNSUPPORTED;
  // The instance still holds the untouched value from the first half; here the failure comes from
  // the creation call, which is reached once.
  EXPECT_EQ(XR_ERROR_API_VERSION_UNSUPPORTED, Create(&instance));
  EXPECT_EQ(1, runtime_.create_calls);
  EXPECT_EQ(kUntouched, instance);
}

TEST(OpenXrApplicationNameTest, CutToFitTheField) {
  struct Case {
    size_t length;
    size_t kept;
  };
  // The lengths sit around the limit of 127 characters plus terminator: 126 and 127 are kept
  // whole, 128 and 500 are both cut to 127, and 0 leaves a field of zeros.
  const Case kCases[] = {{0, 0},     {11, 11},   {126, 126},
                         {127, 127}, {128, 127}, {500, 127}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    char field[XR_MAX_APPLICATION_NAME_SIZE];
    // The filler makes a byte the writer skipped visible as 'z' instead of a zero that happened to
    // be there.
    std::memset(field, 'z', sizeof(field));
    const std::string name(c.length, 'k');
    internal::WriteApplicationName(name, field);
    EXPECT_EQ(name.substr(0, c.kept), std::string(field));
    // Zero to the end, the terminator included.
    for (size_t i = c.kept; i < sizeof(field); ++i) {
      EXPECT_EQ('\0', field[i]) << i;
    }
  }
}

}  // namespace
}  // namespace device
