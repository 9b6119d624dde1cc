/*
 * Compares the UI extension's constants with strings joined at run time, then runs the id and URL
 * predicates on exact matches and near misses.
 */
#include "extensions/common/kestrel_ui_extension.h"

#include <string>

#include "gtest/gtest.h"

namespace extensions {
namespace {

TEST(KestrelUiExtensionTest, Forms) {
  const std::string id(kUiExtensionId);
  EXPECT_EQ(HashedExtensionId(id).value(), kUiExtensionHashedId);
  EXPECT_EQ(kUiExtensionOrigin, "didive-extension://" + id);
  EXPECT_EQ(kUiMainPanelPrefix, "didive-extension://" + id + "/ui-main-panel/");
  EXPECT_EQ(kUiMainTabPrefix, "didive-extension://" + id + "/ui-main-tab/");
  EXPECT_EQ(kUiOptionsPrefix,
            "didive-extension://" + id + "/ui-options/index.html");

  std::string near = id;
  // Changes the last of the 32 characters, to 'b' if it was 'a' and to 'a' otherwise, so the
  // result is sure to differ from the real id.
  near[31] = near[31] == 'a' ? 'b' : 'a';
  EXPECT_TRUE(IsUiExtensionId(id));
  EXPECT_FALSE(IsUiExtensionId(near));
  EXPECT_FALSE(IsUiExtensionId(id.substr(0, 31)));
  EXPECT_FALSE(IsUiExtensionId(id + "a"));
  EXPECT_TRUE(IsUiExtensionHashedId(HashedExtensionId(id)));
  EXPECT_FALSE(IsUiExtensionHashedId(HashedExtensionId(near)));
  EXPECT_FALSE(IsUiExtensionHashedId(HashedExtensionId()));
}

TEST(KestrelUiExtensionTest, Prefixes) {
  const std::string origin(kUiExtensionOrigin);
  struct Case {
    std::string url;
    bool origin;
    bool fixed_zoom;
  } cases[] = {
      {origin, true, false},
      {origin + "/", true, false},
      {origin.substr(0, 50), false, false},
      {origin + "/ui-main-panel/", true, true},
      {origin + "/ui-main-panel", true, false},
      {origin + "/ui-main-tab/?q", true, true},
      {origin + "/ui-options/index.html", true, true},
      {origin + "/ui-options/index.htm", true, false},
      {"DIDIVE-EXTENSION://" + origin.substr(19) + "/ui-main-tab/", false,
       false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWithUiExtensionOrigin(c.url), c.origin) << c.url;
    EXPECT_EQ(IsUiExtensionFixedZoomPage(c.url), c.fixed_zoom) << c.url;
  }
}

}  // namespace
}  // namespace extensions
