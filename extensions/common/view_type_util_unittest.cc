/*
 * Tests the name lookup by itself, then the view query that takes such names as a filter. Some
 * misspelt names appear in both: the lookup refuses them, while the query treats them as no
 * filter.
 */
#include "extensions/common/view_type_util.h"

#include <vector>

#include "extensions/renderer/extension_views.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

using mojom::ViewType;

TEST(ViewTypeUtilTest, ParseByName) {
  struct Case {
    const char* name;
    bool found;
    ViewType type;
  } cases[] = {
      {"APP_WINDOW", true, ViewType::kAppWindow},
      {"BACKGROUND", true, ViewType::kExtensionBackgroundPage},
      {"POPUP", true, ViewType::kExtensionPopup},
      {"KESTREL", true, ViewType::kKestrel},
      {"TAB", true, ViewType::kTabContents},
      {"SIDE_PANEL", true, ViewType::kExtensionSidePanel},
      {"DEVELOPER_TOOLS", true, ViewType::kDeveloperTools},
      {"Kestrel", false, ViewType::kInvalid},
      {"kestrel", false, ViewType::kInvalid},
      {"KESTREL ", false, ViewType::kInvalid},
      {" KESTREL", false, ViewType::kInvalid},
      {"ALL", false, ViewType::kInvalid},
      {"", false, ViewType::kInvalid},
  };
  for (const Case& c : cases) {
    // Starts as kInvalid, so the rows that are not found also prove that a failed lookup leaves
    // the output alone.
    ViewType type = ViewType::kInvalid;
    EXPECT_EQ(ParseExtensionViewType(c.name, &type), c.found) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  EXPECT_EQ(static_cast<int>(ViewType::kKestrel), 8);
}

// The view query's type filter: "ALL" and names that are no view type
// count as every type.
TEST(ViewTypeUtilTest, ViewQueryTypeFilter) {
  constexpr char kId[] = "abcdefghijklmnopabcdefghijklmnop";
  // Expected results are indexes into this list. The last view differs from the first in its
  // extension id alone, so it must not turn up in a result.
  const std::vector<ExtensionView> views = {
      {kId, ViewType::kKestrel, 1},
      {kId, ViewType::kTabContents, 1},
      {kId, ViewType::kExtensionPopup, 2},
      {"bbcdefghijklmnopabcdefghijklmnop", ViewType::kKestrel, 1},
  };
  // A window id of -1 matches every window. "POPUP" in window 1 finds nothing, because the only
  // popup is in window 2.
  struct Case {
    const char* type;
    int window_id;
    std::vector<size_t> expected;
  } cases[] = {
      {"KESTREL", -1, {0}},
      {"TAB", -1, {1}},
      {"ALL", -1, {0, 1, 2}},
      {"Kestrel", -1, {0, 1, 2}},
      {"KESTREL ", -1, {0, 1, 2}},
      {"ALL", 1, {0, 1}},
      {"POPUP", 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<size_t> found;
    for (const ExtensionView* view :
         GetExtensionViews(views, kId, c.type, c.window_id)) {
      // The query returns pointers into `views`, so subtracting its start gives the index.
      found.push_back(static_cast<size_t>(view - views.data()));
    }
    EXPECT_EQ(found, c.expected) << c.type << " " << c.window_id;
  }
  EXPECT_EQ(ViewTypeFilterFromName("ALL"), ViewType::kInvalid);
  EXPECT_EQ(ViewTypeFilterFromName("nope"), ViewType::kInvalid);
  EXPECT_EQ(ViewTypeFilterFromName("KESTREL"), ViewType::kKestrel);
}

}  // namespace
}  // namespace extensions
