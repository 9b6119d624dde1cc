/*
 * Tests that an isolated world takes its origin from the switches in force at its first set-up and
 * keeps it. Blink's record of worlds outlasts a single test, so the fixture clears it before and
 * after each one.
 */
#include "components/translate/content/renderer/isolated_world_util.h"

#include <optional>

#include "base/test/scoped_command_line.h"
#include "gtest/gtest.h"
#include "third_party/blink/public/web/web_isolated_world_info.h"
#include "url/origin.h"

namespace translate {
namespace {

constexpr int32_t kWorldId = 3;

class IsolatedWorldUtilTest : public testing::Test {
 protected:
  void SetUp() override { blink::ClearIsolatedWorldInfoForTesting(); }
  void TearDown() override { blink::ClearIsolatedWorldInfoForTesting(); }
};

TEST_F(IsolatedWorldUtilTest, FirstSetUpTakesTheOrigin) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    // nullptr: opaque
    const char* origin;
  } cases[] = {
      {"absent", {}, "https://translate.kestrel.example"},
      {"given",
       {"translate-security-origin=https://t.test/x"},
       "https://t.test"},
      {"empty", {"translate-security-origin="}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses the same world, so without this the later ones would return early and keep
    // the first case's origin.
    blink::ClearIsolatedWorldInfoForTesting();
    base::test::ScopedCommandLine command_line(c.switches);
    EnsureIsolatedWorldInitialized(kWorldId);
    std::optional<blink::WebIsolatedWorldInfo> info =
        blink::GetIsolatedWorldInfo(kWorldId);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->human_readable_name, "Translate");
    if (c.origin) {
      EXPECT_EQ(info->security_origin, url::Origin::Create(GURL(c.origin)));
    } else {
      EXPECT_TRUE(info->security_origin.opaque());
    }
  }
}

TEST_F(IsolatedWorldUtilTest, SecondSetUpReadsNothingAgain) {
  {
    // This scope ends before the second switch is set, so the two command lines never overlap.
    base::test::ScopedCommandLine command_line(
        {"translate-security-origin=https://first.test/"});
    EnsureIsolatedWorldInitialized(kWorldId);
  }
  base::test::ScopedCommandLine command_line(
      {"translate-security-origin=https://second.test/"});
  EnsureIsolatedWorldInitialized(kWorldId);
  std::optional<blink::WebIsolatedWorldInfo> info =
      blink::GetIsolatedWorldInfo(kWorldId);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->security_origin,
            url::Origin::Create(GURL("https://first.test/")));
  // Another world is set up on its own.
  EnsureIsolatedWorldInitialized(kWorldId + 1);
  // The new world gets the second origin, so the first world kept its own because it was already
  // set up.
  EXPECT_EQ(blink::GetIsolatedWorldInfo(kWorldId + 1)->security_origin,
            url::Origin::Create(GURL("https://second.test/")));
}

}  // namespace
}  // namespace translate
