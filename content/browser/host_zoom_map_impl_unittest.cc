#include "content/browser/host_zoom_map_impl.h"

#include <string>

#include "extensions/common/kestrel_ui_extension.h"
#include "gtest/gtest.h"

namespace content {
namespace {

constexpr GlobalRenderFrameHostId kFrame = {1, 2};
constexpr GlobalRenderFrameHostId kOtherFrame = {1, 3};

std::string Ui(std::string_view rest) {
  return std::string(extensions::kUiExtensionOrigin) + std::string(rest);
}

class HostZoomMapImplTest : public testing::Test {
 protected:
  HostZoomMapImplTest() : map_(&frames_) {
    // Stored levels that would apply to every page of the UI extension.
    map_.SetDefaultZoomLevel(1.5);
    map_.SetZoomLevelForHost(std::string(extensions::kUiExtensionId), 2.0);
    map_.SetZoomLevelForHostAndScheme(
        "didive-extension", std::string(extensions::kUiExtensionId), 3.0);
  }

  double ZoomOf(const std::string& url, bool temporary) {
    frames_.Commit(kFrame, GURL(url));
    if (temporary)
      map_.SetTemporaryZoomLevel(kFrame, -1.0);
    else
      map_.ClearTemporaryZoomLevel(kFrame);
    return map_.GetZoomLevelForFrame(kFrame);
  }

  CommittedFrames frames_;
  HostZoomMapImpl map_;
};

// The UI extension's three page prefixes show at level 0 whatever is
// stored or temporary; other texts follow the engine's order.
TEST_F(HostZoomMapImplTest, UiPagesAtLevelZero) {
  struct Case {
    std::string url;
    double stored;     // Without a temporary level.
    double temporary;  // With one (-1).
  } cases[] = {
      {Ui("/ui-main-panel/"), 0, 0},
      {Ui("/ui-main-panel/index.html"), 0, 0},
      {Ui("/ui-main-tab/"), 0, 0},
      {Ui("/ui-main-tab/?tab=3"), 0, 0},
      {Ui("/ui-main-tab/page.html#x"), 0, 0},
      {Ui("/ui-options/index.html"), 0, 0},
      {Ui("/ui-options/index.html?a=b"), 0, 0},
      // Without the trailing slash, or another directory.
      {Ui("/ui-main-tab"), 3.0, -1.0},
      {Ui("/ui-main-tab?tab=3"), 3.0, -1.0},
      {Ui("/ui-main-panel"), 3.0, -1.0},
      {Ui("/ui-options/"), 3.0, -1.0},
      {Ui("/ui-options/other.html"), 3.0, -1.0},
      {Ui("/ui-other-tab/"), 3.0, -1.0},
      {Ui("/"), 3.0, -1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomOf(c.url, false), c.stored) << c.url;
    EXPECT_EQ(ZoomOf(c.url, true), c.temporary) << c.url;
  }
  // The same path under an id one letter off.
  std::string near = Ui("/ui-main-tab/");
  near[19] = near[19] == 'a' ? 'b' : 'a';
  EXPECT_EQ(ZoomOf(near, false), 1.5);
}

TEST_F(HostZoomMapImplTest, EngineOrder) {
  map_.SetZoomLevelForHost("a.test", 0.5);
  map_.SetZoomLevelForHostAndScheme("https", "a.test", 0.75);
  EXPECT_EQ(ZoomOf("https://a.test/x", false), 0.75);
  EXPECT_EQ(ZoomOf("http://a.test/x", false), 0.5);
  EXPECT_EQ(ZoomOf("http://b.test/x", false), 1.5);
  EXPECT_EQ(ZoomOf("https://a.test/x", true), -1.0);

  // A frame that committed nothing, and one other than the one with the
  // temporary level, get the default.
  EXPECT_EQ(map_.GetZoomLevelForFrame(kOtherFrame), 1.5);
  EXPECT_TRUE(map_.UsesTemporaryZoomLevel(kFrame));
  EXPECT_FALSE(map_.UsesTemporaryZoomLevel(kOtherFrame));
}

// An error page counts as the engine's error URL, whatever it tried to
// load, UI pages included.
TEST_F(HostZoomMapImplTest, ErrorPages) {
  map_.SetZoomLevelForHostAndScheme("didive-error", "chromewebdata", 4.0);
  frames_.Commit(kFrame, GURL(Ui("/ui-main-tab/")), /*is_error_page=*/true);
  EXPECT_EQ(map_.GetZoomLevelForFrame(kFrame), 4.0);
  frames_.Commit(kFrame, GURL("https://a.test/"), /*is_error_page=*/true);
  EXPECT_EQ(map_.GetZoomLevelForFrame(kFrame), 4.0);
  frames_.Commit(kFrame, GURL(Ui("/ui-main-tab/")));
  EXPECT_EQ(map_.GetZoomLevelForFrame(kFrame), 0.0);
}

}  // namespace
}  // namespace content
