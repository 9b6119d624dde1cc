/*
 * Pins the permission tables from two sides. The first two tests read the raw table: one compares
 * the product's rows with a second, handwritten list, the other checks that ids, names and aliases
 * do not collide. The last test goes through the PermissionsInfo singleton instead, and so shows
 * that the rows and the alias really reach the registry and can be looked up by name and by id.
 */
#include "didive/common/extensions/permissions/didive_api_permissions.h"

#include <set>
#include <string>

#include "extensions/common/permissions/permissions_info.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

using ID = mojom::APIPermissionID;

// One expected row. `number` repeats the id as a plain integer, so that renumbering the enum fails
// the test even though `id` would still compile.
struct ProductRow {
  ID id;
  int64_t number;
  const char* name;
  uint64_t flags;
};

// The product's rows: the ids are fixed, stored and shared with the browser.
constexpr ProductRow kProductRows[] = {
    {ID::kKestrelPrivate, 276, "kestrelPrivate", 8},
    {ID::kKestrelAppsPrivate, 277, "kestrelAppsPrivate", 8},
    {ID::kKestrelHandlersPrivate, 278, "kestrelHandlersPrivate", 8},
    {ID::kKestrelProfilesPrivate, 279, "kestrelProfilesPrivate", 8},
    {ID::kKestrelUpdaterPrivate, 280, "kestrelUpdaterPrivate", 8},
    {ID::kKestrelPanelPrivate, 281, "kestrelPanelPrivate", 8},
    {ID::kKestrelSettingsPrivate, 282, "kestrelSettingsPrivate", 8},
    {ID::kKestrelCommandsPrivate, 283, "kestrelCommandsPrivate", 8},
    {ID::kKestrelNotificationsPrivate, 284, "kestrelNotificationsPrivate", 8},
    {ID::kKestrelNavigationPrivate, 285, "kestrelNavigationPrivate", 8},
    {ID::kKestrelExtensionsPrivate, 286, "kestrelExtensionsPrivate", 8},
    {ID::kKestrelSearchPrivate, 287, "kestrelSearchPrivate", 8},
    {ID::kKestrelApps, 288, "kestrelApps", 0},
    {ID::kThinkwell, 289, "thinkwell", 0},
    {ID::kContextualIdentities, 290, "contextualIdentities", 8},
    {ID::kKestrelTabsPrivate, 291, "kestrelTabsPrivate", 8},
    {ID::kKestrelThemePrivate, 292, "kestrelThemePrivate", 8},
    {ID::kKestrelWindowsPrivate, 293, "kestrelWindowsPrivate", 8},
    {ID::kKestrelSpeechPrivate, 294, "kestrelSpeechPrivate", 8},
    {ID::kKestrelImportPrivate, 295, "kestrelImportPrivate", 8},
    {ID::kKestrelLocalAiPrivate, 296, "kestrelLocalAiPrivate", 8},
    {ID::kKestrelRemoteSessionPrivate, 297, "kestrelRemoteSessionPrivate", 8},
    {ID::kKestrelMcpPrivate, 298, "kestrelMcpPrivate", 8},
};

TEST(DidiveApiPermissionsTest, ProductRowsExactly) {
  APIPermissionInfo::Table table =
      didive_api_permissions::ApiPermissionInfoTable();
  // Filled from the expected list, then used to vet ids found in the real table.
  std::set<int64_t> product_ids;
  for (const ProductRow& expected : kProductRows) {
    EXPECT_EQ(static_cast<int64_t>(expected.id), expected.number);
    product_ids.insert(expected.number);
  }
  size_t found = 0;
  for (const APIPermissionInfo::InitInfo& row : table.rows) {
    const int64_t number = static_cast<int64_t>(row.id);
    // The product's ids start at 276; lower ones, such as 61 for "experimental", are not compared
    // here.
    if (number < 276)
      continue;  // The engine's.
    ++found;
    // Has to be an ASSERT: an unknown number would index past the end of kProductRows just below.
    ASSERT_TRUE(product_ids.count(number)) << row.name;
    // Works only while kProductRows is sorted by number without gaps: 288 gives index 12, the
    // "kestrelApps" row.
    const ProductRow& expected = kProductRows[number - 276];
    EXPECT_STREQ(row.name, expected.name);
    EXPECT_EQ(row.flags, expected.flags) << row.name;
    EXPECT_EQ(row.constructor, nullptr) << row.name;
  }
  // Catches a product row missing from the table. A duplicate could make up for a missing row in
  // this count, but UniqueIdsAndNames fails on that.
  EXPECT_EQ(found, std::size(kProductRows));
}

TEST(DidiveApiPermissionsTest, UniqueIdsAndNames) {
  APIPermissionInfo::Table table =
      didive_api_permissions::ApiPermissionInfoTable();
  std::set<int64_t> ids;
  std::set<std::string> names;
  for (const APIPermissionInfo::InitInfo& row : table.rows) {
    // The `second` of insert() is false when the value was already in the set, so a repeated id or
    // name is reported at its second row.
    EXPECT_TRUE(ids.insert(static_cast<int64_t>(row.id)).second) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
  }
  // Runs after the loop above because it needs the full set of names: an alias may not hide a real
  // permission and must lead to one.
  for (const APIPermissionInfo::Alias& alias : table.aliases) {
    EXPECT_FALSE(names.count(alias.name)) << alias.name;
    EXPECT_TRUE(names.count(alias.real_name)) << alias.real_name;
  }
}

TEST(DidiveApiPermissionsTest, RegistryLookups) {
  const PermissionsInfo& registry = PermissionsInfo::GetInstance();
  struct Lookup {
    const char* name;
    ID id;
  } lookups[] = {
      {"kestrelPrivate", ID::kKestrelPrivate},
      {"kestrelMcpPrivate", ID::kKestrelMcpPrivate},
      {"thinkwell", ID::kThinkwell},
      {"experimental", ID::kExperimental},
      {"management", ID::kManagement},
      {"tabs", ID::kTab},
      {"windows", ID::kTab},  // The engine's alias.
  };
  for (const Lookup& lookup : lookups) {
    const APIPermissionInfo* by_name = registry.GetByName(lookup.name);
    ASSERT_NE(by_name, nullptr) << lookup.name;
    EXPECT_EQ(by_name->id(), lookup.id) << lookup.name;
    // Compares pointers, not contents: both lookups must return the same object. For "windows"
    // that means the alias yields the "tabs" entry itself.
    EXPECT_EQ(registry.GetByID(lookup.id), by_name) << lookup.name;
  }
  // The permission reports its real name even though an alias leads to it too.
  EXPECT_STREQ(registry.GetByID(ID::kTab)->name(), "tabs");
  EXPECT_EQ(static_cast<int64_t>(ID::kExperimental), 61);
  EXPECT_EQ(static_cast<int64_t>(ID::kManagement), 98);

  // Names match exactly.
  for (const char* unknown :
       {"", "kestrelApp", "KestrelPrivate", "kestrelPrivate ", "window"}) {
    EXPECT_EQ(registry.GetByName(unknown), nullptr) << unknown;
  }
  // The product's last id is 298, so this is the first number past the list.
  EXPECT_EQ(registry.GetByID(static_cast<ID>(299)), nullptr);
  EXPECT_EQ(registry.GetByID(ID::kUnknown), nullptr);
}

}  // namespace
}  // namespace extensions
