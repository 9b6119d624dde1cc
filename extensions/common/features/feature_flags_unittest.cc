/*
 * Checks the list of feature flags and the lookup by name: the default state, the effect of the
 * enable and disable lists, and the stop on an unknown name. Overrides live in the shared feature
 * list, which is cleared after each test so that they do not reach the next one.
 */
#include "extensions/common/features/feature_flags.h"

#include <string>

#include "base/feature_list.h"
#include "extensions/common/extension_features.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

class FeatureFlagsTest : public testing::Test {
 protected:
  void TearDown() override { base::FeatureList::ClearForTesting(); }
};

TEST_F(FeatureFlagsTest, RemoteSessionIsInTheListAndOnByDefault) {
  bool listed = false;
  // Compares addresses, so the list must hold the feature object itself and not another of the
  // same name.
  for (const base::Feature* flag : GetExtensionFeatureFlags())
    listed |= flag == &extensions_features::kKestrelRemoteSession;
  EXPECT_TRUE(listed);
  EXPECT_STREQ(extensions_features::kKestrelRemoteSession.name,
               "KestrelRemoteSession");
  EXPECT_EQ(extensions_features::kKestrelRemoteSession.default_state,
            base::FEATURE_ENABLED_BY_DEFAULT);
  // No overrides are set in this test, so the default decides.
  EXPECT_TRUE(FeatureFlagLookup("KestrelRemoteSession"));
}

// The states that `enable-features` and `disable-features` give.
TEST_F(FeatureFlagsTest, Overrides) {
  struct Case {
    const char* enable;
    const char* disable;
    bool enabled;
  } cases[] = {
      {"", "", true},
      {"", "KestrelRemoteSession", false},
      {"", "Other,KestrelRemoteSession", false},
      {"KestrelRemoteSession", "", true},
      // Disabling wins.
      {"KestrelRemoteSession", "KestrelRemoteSession", false},
      // Names match exactly.
      {"", "kestrelRemoteSession,KestrelRemoteSessio", true},
  };
  for (const Case& c : cases) {
    // Each row sets its own lists, and the lookup after it must follow them.
    base::FeatureList::Init(c.enable, c.disable);
    EXPECT_EQ(FeatureFlagLookup("KestrelRemoteSession"), c.enabled)
        << c.enable << " / " << c.disable;
  }
}

// Each death test starts a child process, which takes seconds under Wine;
// the lookup is the same code on every platform.
#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST_F(FeatureFlagsTest, AbsentNameStops) {
  // This style runs the child from the start of the test program, which avoids forking a process
  // that has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(FeatureFlagLookup("NoSuchFlag"),
               "feature flag 'NoSuchFlag' is not in the list");
  // A name that differs only in its first letter's case is absent too.
  EXPECT_DEATH(FeatureFlagLookup("kestrelRemoteSession"), "not in the list");
}
#endif

}  // namespace
}  // namespace extensions
