// The accessor's one-time set-up is process-wide, so its first call is
// tested in a binary of its own (kestrel_didive_ml_accessor_unittests):
// nothing else in the process has called it or configured the logging.

#include <cstring>
#include <thread>

#include "base/environment.h"
#include "gtest/gtest.h"
#include "services/on_device_model/kestrel/kestrel_litert_didive_ml_api.h"
#include "services/on_device_model/kestrel/test/kestrel_log_thresholds.h"

namespace on_device_model::kestrel {
namespace {

using test::kChatty;
using test::kQuiet;
using test::kVerboseLogsEnv;
using test::ReadThresholds;
using test::WriteThresholds;

TEST(KestrelDidiveMlAccessorTest, ConcurrentFirstCallsShareOneHolder) {
  const bool verbose = base::Environment::GetVar(kVerboseLogsEnv).has_value();
  ASSERT_EQ(internal::LocalAiLoggingRunCount(), 0)
      << "the accessor's set-up ran before this test";
  WriteThresholds(kChatty);

  const DidiveMLInterfaceHolder* seen[2] = {nullptr, nullptr};
  std::thread first([&] { seen[0] = DidiveMlApiAccessor(); });
  std::thread second([&] { seen[1] = DidiveMlApiAccessor(); });
  first.join();
  second.join();

  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0]->library, nullptr);
  EXPECT_EQ(seen[0]->api, &KestrelDidiveMlApiTable());
  EXPECT_EQ(internal::LocalAiLoggingRunCount(), 1);
  EXPECT_EQ(ReadThresholds(), verbose ? kChatty : kQuiet);
  // The engine's default constraint functions were installed.
  EXPECT_EQ(
      std::memcmp(&GetHostCallbackBlock().fns, DidiveMLDefaultConstraintFns(),
                  sizeof(DidiveMLConstraintFns)),
      0);

  // Later calls change nothing.
  WriteThresholds(kChatty);
  EXPECT_EQ(DidiveMlApiAccessor(), seen[0]);
  ConfigureLocalAiLogging();
  EXPECT_EQ(ReadThresholds(), kChatty);
  EXPECT_EQ(internal::LocalAiLoggingRunCount(), 1);
}

}  // namespace
}  // namespace on_device_model::kestrel
