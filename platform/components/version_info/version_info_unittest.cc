/*
 * Checks that the text, the major number and the parsed version agree with each other and with the
 * build setting.
 */
#include "components/version_info/version_info.h"

#include "gtest/gtest.h"

namespace version_info {
namespace {

TEST(VersionInfoTest, FourPartsFromTheBuildSetting) {
  EXPECT_EQ(KESTREL_ENGINE_VERSION, GetVersionNumber());
  const base::Version& version = GetVersion();
  ASSERT_TRUE(version.IsValid());
  ASSERT_EQ(4u, version.components().size());
  EXPECT_EQ(GetVersionNumber(), version.GetString());
  EXPECT_EQ(std::to_string(version.components()[0]), GetMajorVersionNumber());
}

}  // namespace
}  // namespace version_info
