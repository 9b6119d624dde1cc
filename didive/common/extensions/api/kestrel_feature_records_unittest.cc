// The product's entries in the compiled feature records, exactly, and the
// structure of all records.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/sha1.h"
#include "didive/common/extensions/permissions/didive_api_permissions.h"
#include "didive/common/kestrel_constants.h"
#include "extensions/common/features/feature_flags.h"
#include "extensions/common/features/feature_provider.h"
#include "extensions/common/features/feature_record.h"
#include "extensions/common/hashed_extension_id.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

using Ctx = mojom::ContextType;
using P = Feature::Platform;
using T = Manifest::Type;

// Copies a span into a vector so that it can be compared by value. Length, order and duplicates
// all count, so an expected list must have the order of the record.
template <typename E>
std::vector<E> ToVector(base::span<const E> values) {
  return std::vector<E>(values.begin(), values.end());
}

// Builds strings from the pointers so that a comparison looks at the characters and not at the
// addresses.
std::vector<std::string> ToStrings(base::span<const char* const> values) {
  return std::vector<std::string>(values.begin(), values.end());
}

// Returns the first record with exactly this name, or null when there is none, so the caller must
// check before it reads a field. PermissionsAndFeaturesMatch checks that names do not repeat
// within a list, which makes the first match the only one.
const FeatureRecord* FindRecord(FeatureRecordList list, std::string_view name) {
  for (const FeatureRecord* record : list.span()) {
    if (name == record->name)
      return record;
  }
  return nullptr;
}

// Compared element by element with a record's platforms, so the order here matters as much as the
// members.
const std::vector<P> kDesktop = {P::LINUX_PLATFORM, P::MACOSX_PLATFORM,
                                 P::WIN_PLATFORM};

// The 20 private namespaces.
const std::vector<std::string> kPrivate = {
    "kestrelAppsPrivate",
    "kestrelCommandsPrivate",
    "kestrelExtensionsPrivate",
    "kestrelHandlersPrivate",
    "kestrelImportPrivate",
    "kestrelLocalAiPrivate",
    "kestrelMcpPrivate",
    "kestrelNavigationPrivate",
    "kestrelNotificationsPrivate",
    "kestrelPanelPrivate",
    "kestrelPrivate",
    "kestrelProfilesPrivate",
    "kestrelRemoteSessionPrivate",
    "kestrelSearchPrivate",
    "kestrelSettingsPrivate",
    "kestrelSpeechPrivate",
    "kestrelTabsPrivate",
    "kestrelThemePrivate",
    "kestrelUpdaterPrivate",
    "kestrelWindowsPrivate",
};

// Selects the records that the product tests look at. A new name that starts with "kestrel" is
// picked up at once and fails until it is expected; a product name without that prefix must be
// added here, or the loops pass over it.
bool IsProductName(std::string_view name) {
  return name.starts_with("kestrel") || name == "thinkwell" ||
         name == "contextualIdentities";
}

// Holds only what differs between the product's API records. What they have in common is asserted
// directly in ProductApiRecords.
struct ApiExpectation {
  // The whole dependency with its "permission:" prefix. The record must have this one and no
  // other.
  std::string dependency;
  std::vector<Ctx> contexts;
  // Empty means that the record must list no platform at all; it does not mean that any list will
  // do.
  std::vector<P> platforms;
  // Null means that the record must have no flag.
  const char* flag;
};

// Builds the table in groups, 3 + 2 + 20 = 25 names, and then adjusts two of the private ones. The
// adjustments must come after the loop over kPrivate, which would otherwise overwrite them.
std::map<std::string, ApiExpectation> ExpectedApiRecords() {
  std::map<std::string, ApiExpectation> expected;
  for (const char* name : {"thinkwell", "contextualIdentities", "kestrelApps"})
    expected[name] = {std::string("permission:") + name,
                      {Ctx::kPrivilegedExtension},
                      {},
                      nullptr};
  // These two share the permission of kestrelWindowsPrivate and have none of their own, which is
  // why there are 25 API records but only 23 permission records.
  for (const char* name : {"kestrelFloatingWindows", "kestrelSurfaces"})
    expected[name] = {"permission:kestrelWindowsPrivate",
                      {Ctx::kPrivilegedExtension},
                      kDesktop,
                      nullptr};
  for (const std::string& name : kPrivate)
    expected[name] = {
        "permission:" + name, {Ctx::kPrivilegedExtension}, {}, nullptr};
  // Changes the platforms alone and keeps the dependency and context that the loop stored.
  expected["kestrelMcpPrivate"].platforms = kDesktop;
  // Replaces the whole entry: this is the one API with a second context and a feature flag.
  expected["kestrelRemoteSessionPrivate"] = {
      "permission:kestrelRemoteSessionPrivate",
      {Ctx::kPrivilegedExtension, Ctx::kOffscreenExtension},
      kDesktop,
      "KestrelRemoteSession"};
  return expected;
}

TEST(KestrelFeatureRecordsTest, ProductApiRecords) {
  std::map<std::string, ApiExpectation> expected = ExpectedApiRecords();
  // Checks the table itself. A name given in two groups would collapse into one map entry and make
  // the size smaller than 25.
  ASSERT_EQ(expected.size(), 25u);
  size_t product = 0;
  for (const FeatureRecord* record : ApiFeatureRecords().span()) {
    if (!IsProductName(record->name))
      continue;
    ++product;
    SCOPED_TRACE(record->name);
    auto it = expected.find(record->name);
    // Must end the test for an unexpected name, because the next line dereferences the iterator.
    ASSERT_NE(it, expected.end());
    const ApiExpectation& want = it->second;
    EXPECT_EQ(record->kind, FeatureRecord::Kind::kApi);
    EXPECT_EQ(ToStrings(record->dependencies),
              std::vector<std::string>{want.dependency});
    EXPECT_EQ(ToVector(record->contexts), want.contexts);
    EXPECT_EQ(ToVector(record->platforms), want.platforms);
    if (want.flag)
      EXPECT_STREQ(record->feature_flag, want.flag);
    else
      EXPECT_EQ(record->feature_flag, nullptr);
    EXPECT_TRUE(record->component_extensions_auto_granted);
    // From here on the record must set no limits of its own. For the private namespaces the
    // allowlist and the location are on the permission that the API depends on.
    EXPECT_TRUE(record->allowlist.empty());
    EXPECT_TRUE(record->blocklist.empty());
    EXPECT_TRUE(record->extension_types.empty());
    EXPECT_TRUE(record->session_types.empty());
    EXPECT_FALSE(record->channel);
    EXPECT_FALSE(record->location);
    EXPECT_FALSE(record->min_manifest_version);
    EXPECT_FALSE(record->max_manifest_version);
  }
  // The loop catches a record that nobody expects; this count catches an expected one that is
  // gone. With one record removed, product is 24 against 25.
  EXPECT_EQ(product, expected.size());
}

TEST(KestrelFeatureRecordsTest, ProductPermissionRecords) {
  // In the order of the records, since the vectors are compared element by element.
  const std::vector<T> kAllTypes = {
      T::TYPE_EXTENSION, T::TYPE_LEGACY_PACKAGED_APP, T::TYPE_PLATFORM_APP};
  size_t product = 0;
  for (const FeatureRecord* record : PermissionFeatureRecords().span()) {
    const std::string name = record->name;
    if (!IsProductName(name))
      continue;
    ++product;
    SCOPED_TRACE(name);
    EXPECT_EQ(record->kind, FeatureRecord::Kind::kPermission);
    EXPECT_EQ(record->channel, version_info::Channel::STABLE);
    EXPECT_TRUE(record->dependencies.empty());
    EXPECT_TRUE(record->contexts.empty());
    EXPECT_TRUE(record->blocklist.empty());
    EXPECT_TRUE(record->session_types.empty());
    EXPECT_EQ(record->feature_flag, nullptr);
    EXPECT_FALSE(record->min_manifest_version);
    EXPECT_FALSE(record->max_manifest_version);
    // The three public permissions have no allowlist and no location, but are limited to plain
    // extensions. The continue keeps them away from the checks for private ones.
    if (name == "thinkwell" || name == "contextualIdentities" ||
        name == "kestrelApps") {
      EXPECT_TRUE(record->allowlist.empty());
      EXPECT_EQ(ToVector(record->extension_types),
                std::vector<T>{T::TYPE_EXTENSION});
      EXPECT_FALSE(record->location);
      EXPECT_TRUE(record->platforms.empty());
      EXPECT_TRUE(record->component_extensions_auto_granted);
      continue;
    }
    // A product permission that is neither public nor in kPrivate stops the test here. A
    // permission named kestrelSurfaces would, for example.
    ASSERT_TRUE(std::count(kPrivate.begin(), kPrivate.end(), name));
    EXPECT_EQ(ToStrings(record->allowlist),
              std::vector<std::string>{kestrel::kUiExtensionHashedId});
    EXPECT_EQ(record->location, Feature::COMPONENT_LOCATION);
    // The one private permission with narrower types and platforms and without the automatic
    // grant.
    if (name == "kestrelMcpPrivate") {
      EXPECT_EQ(ToVector(record->extension_types),
                std::vector<T>{T::TYPE_EXTENSION});
      EXPECT_EQ(ToVector(record->platforms), kDesktop);
      EXPECT_FALSE(record->component_extensions_auto_granted);
    } else {
      EXPECT_EQ(ToVector(record->extension_types), kAllTypes);
      EXPECT_TRUE(record->platforms.empty());
      EXPECT_TRUE(record->component_extensions_auto_granted);
    }
  }
  // 3 public and 20 private permissions.
  EXPECT_EQ(product, 23u);
}

// This name does not pass IsProductName, so the loops of the two tests above skip the record and
// it is checked here by itself.
TEST(KestrelFeatureRecordsTest, SystemIndicatorRecord) {
  const FeatureRecord* record =
      FindRecord(ManifestFeatureRecords(), "system_indicator");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, FeatureRecord::Kind::kManifest);
  EXPECT_EQ(ToStrings(record->allowlist),
            std::vector<std::string>{kestrel::kUiExtensionHashedId});
  // The inner parentheses keep the macro from taking the comma between the braces as the end of an
  // argument.
  EXPECT_EQ(ToVector(record->extension_types),
            (std::vector<T>{T::TYPE_EXTENSION, T::TYPE_PLATFORM_APP}));
  EXPECT_EQ(ToVector(record->platforms), kDesktop);
  EXPECT_EQ(record->channel, version_info::Channel::STABLE);
  // Only the UI extension: no automatic grant to component extensions.
  EXPECT_FALSE(record->component_extensions_auto_granted);
}

// The hashed id the feature files write literally is the SHA-1 of the id.
TEST(KestrelFeatureRecordsTest, HashedUiExtensionId) {
  EXPECT_EQ(HashedExtensionId(kestrel::kUiExtensionId).value(),
            kestrel::kUiExtensionHashedId);
  for (FeatureRecordList list : {ApiFeatureRecords(), ManifestFeatureRecords(),
                                 PermissionFeatureRecords()}) {
    for (const FeatureRecord* record : list.span()) {
      // Records outside the product may allow other extensions, so their allowlists are not
      // compared with the UI extension's id.
      if (!IsProductName(record->name) &&
          std::string_view(record->name) != "system_indicator") {
        continue;
      }
      // An empty allowlist passes here. The tests above check which records must have an entry.
      for (const char* entry : record->allowlist)
        EXPECT_STREQ(entry, kestrel::kUiExtensionHashedId) << record->name;
    }
  }
}

// Every permission of the registry has its permission feature, and every
// permission feature a permission; names are unique in each list.
TEST(KestrelFeatureRecordsTest, PermissionsAndFeaturesMatch) {
  std::set<std::string> permissions;
  for (const APIPermissionInfo::InitInfo& row :
       didive_api_permissions::ApiPermissionInfoTable().rows) {
    permissions.insert(row.name);
  }
  std::set<std::string> features;
  // insert() reports false for a name already in the set, so a duplicate is named in the failure
  // and not silently merged.
  for (const FeatureRecord* record : PermissionFeatureRecords().span())
    EXPECT_TRUE(features.insert(record->name).second) << record->name;
  // Comparing the whole sets covers both directions: a feature without a permission and a
  // permission without a feature.
  EXPECT_EQ(features, permissions);

  for (FeatureRecordList list :
       {ApiFeatureRecords(), ManifestFeatureRecords()}) {
    // A new set for each list, because an API and a manifest feature may share a name.
    std::set<std::string> names;
    for (const FeatureRecord* record : list.span())
      EXPECT_TRUE(names.insert(record->name).second) << record->name;
  }
}

// Each record's dependencies, allowlists and flags resolve.
TEST(KestrelFeatureRecordsTest, ReferencesResolve) {
  for (FeatureRecordList list : {ApiFeatureRecords(), ManifestFeatureRecords(),
                                 PermissionFeatureRecords()}) {
    for (const FeatureRecord* record : list.span()) {
      SCOPED_TRACE(record->name);
      for (std::string_view dependency : record->dependencies) {
        // sizeof counts the literal's terminating null, hence the - 1: 11 characters are cut, and
        // "permission:kestrelApps" is looked up as "kestrelApps".
        if (dependency.starts_with("permission:")) {
          EXPECT_NE(FeatureProvider::GetPermissionFeature(
                        dependency.substr(sizeof("permission:") - 1)),
                    nullptr);
        } else {
          // These are the only two kinds of dependency accepted. Any other prefix ends the test,
          // since the cut below would give a meaningless name.
          ASSERT_TRUE(dependency.starts_with("manifest:")) << dependency;
          EXPECT_NE(FeatureProvider::GetManifestFeature(
                        dependency.substr(sizeof("manifest:") - 1)),
                    nullptr);
        }
      }
      // Checks only the form of the hashed id, for the records of all three lists and not just the
      // product's.
      for (const char* entry : record->allowlist)
        EXPECT_TRUE(IsValidHashedExtensionId(entry)) << entry;
      // An absent flag would stop the process here.
      if (record->feature_flag)
        FeatureFlagLookup(record->feature_flag);
    }
  }
}

}  // namespace
}  // namespace extensions
