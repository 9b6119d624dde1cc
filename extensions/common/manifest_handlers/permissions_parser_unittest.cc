/*
 * Loads small JSON manifests through Extension::Create and checks which permissions the extension
 * ends up with, which install warnings it collects and which error stops the load. The loading
 * helper has defaults for location, flags and id, so a test passes only what its case depends on.
 * Expected id lists and warning lists are compared whole and in order, so an extra or misplaced
 * entry fails just as a missing one does.
 */
#include "extensions/common/manifest_handlers/permissions_parser.h"

#include <string>
#include <vector>

#include "base/json/json_reader.h"
#include "didive/common/kestrel_constants.h"
#include "extensions/common/extension.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

using ID = mojom::APIPermissionID;

// Not the UI extension's id, so permissions tied to that id are refused to an extension loaded
// with this one.
constexpr char kOtherId[] = "abcdefghijklmnopabcdefghijklmnop";

// Returns null both when the JSON cannot be read, which also fails the test, and when Create
// refuses the manifest. Tests that expect a load to succeed therefore assert on the pointer before
// they use it.
scoped_refptr<Extension> Load(
    const char* manifest_json,
    std::string* error,
    mojom::ManifestLocation location = mojom::ManifestLocation::kInternal,
    int flags = Extension::NO_FLAGS,
    const char* id = kOtherId) {
  std::optional<base::Value::Dict> manifest =
      base::JSONReader::ReadDict(manifest_json);
  EXPECT_TRUE(manifest) << manifest_json;
  if (!manifest)
    return nullptr;
  return Extension::Create(*manifest, location, flags, id, error);
}

// Keeps the set's own order, so expected lists are written by rising id, whatever the manifest's
// order: kTab (105) comes before kThinkwell (289).
std::vector<ID> Ids(const APIPermissionSet& set) {
  return std::vector<ID>(set.begin(), set.end());
}

TEST(PermissionsParserTest, OptionalPermissions) {
  std::string error;
  scoped_refptr<Extension> extension = Load(
      R"({"optional_permissions": ["kestrelTabsPrivate", "kestrelApps",
                                   "thinkwell", "experimental"]})",
      &error);
  ASSERT_TRUE(extension) << error;
  EXPECT_EQ(Ids(extension->optional_api_permissions()),
            (std::vector<ID>{ID::kKestrelApps, ID::kThinkwell}));
  EXPECT_TRUE(extension->api_permissions().empty());
  // Parsing warns as it walks the list, so these follow the manifest's order: kestrelTabsPrivate
  // (291) comes before experimental (61).
  EXPECT_EQ(
      extension->install_warnings(),
      (std::vector<InstallWarning>{
          {"Permission 'kestrelTabsPrivate' cannot be listed as optional. "
           "This permission will be omitted.",
           "optional_permissions", "kestrelTabsPrivate"},
          {"Permission 'experimental' cannot be listed as optional. This "
           "permission will be omitted.",
           "optional_permissions", "experimental"},
      }));
  // An optional permission is not held.
  EXPECT_FALSE(extension->HasAPIPermission(ID::kKestrelApps));
}

TEST(PermissionsParserTest, RequiredPermissions) {
  std::string error;
  // "windows" is the alias of "tabs"; a name listed twice counts once.
  scoped_refptr<Extension> extension =
      Load(R"({"permissions": ["tabs", "windows", "thinkwell", "thinkwell",
                               "noSuchPermission", "https://*/*"]})",
           &error);
  ASSERT_TRUE(extension) << error;
  // Four known names leave two ids: "tabs" and "windows" both give kTab, and the second
  // "thinkwell" adds nothing.
  EXPECT_EQ(Ids(extension->api_permissions()),
            (std::vector<ID>{ID::kTab, ID::kThinkwell}));
  EXPECT_TRUE(extension->HasAPIPermission("windows"));
  EXPECT_TRUE(extension->HasAPIPermission("thinkwell"));
  EXPECT_FALSE(extension->HasAPIPermission("noSuchPermission"));
  // Neither name is in the registry, so each costs a warning without stopping the load. A URL
  // pattern is treated like any other unknown name, and its own asterisks must come through the
  // message template intact.
  EXPECT_EQ(extension->install_warnings(),
            (std::vector<InstallWarning>{
                {"Permission 'noSuchPermission' is unknown or URL pattern is "
                 "malformed.",
                 "permissions", "noSuchPermission"},
                {"Permission 'https://*/*' is unknown or URL pattern is "
                 "malformed.",
                 "permissions", "https://*/*"},
            }));
}

TEST(PermissionsParserTest, BadValues) {
  // The error names the key alone when the value is not a list, and adds a zero-based index when
  // an entry is not a string: the 7 in second place gives 'permissions[1]'. A null value is
  // refused too, although a missing key is accepted.
  struct Case {
    const char* manifest;
    const char* error;
  } cases[] = {
      {R"({"permissions": "tabs"})", "Invalid value for 'permissions'."},
      {R"({"permissions": {"tabs": true}})",
       "Invalid value for 'permissions'."},
      {R"({"permissions": ["tabs", 7]})",
       "Invalid value for 'permissions[1]'."},
      {R"({"optional_permissions": null})",
       "Invalid value for 'optional_permissions'."},
      {R"({"optional_permissions": [["thinkwell"]]})",
       "Invalid value for 'optional_permissions[0]'."},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so text left by an earlier failure cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(Load(c.manifest, &error)) << c.manifest;
    EXPECT_EQ(error, c.error) << c.manifest;
  }
}

// The final pass leaves out what the extension may not have, saying why.
TEST(PermissionsParserTest, UnavailablePermissionsRemoved) {
  std::string error;
  scoped_refptr<Extension> extension = Load(
      R"({"permissions": ["kestrelPrivate", "kestrelMcpPrivate", "thinkwell"],
          "optional_permissions": ["kestrelApps"],
          "app": {"background": {"scripts": ["a.js"]}}})",
      &error);
  ASSERT_TRUE(extension) << error;
  // The "app" section is what makes this a packaged app. The messages below depend on that type,
  // so it is settled before they are compared.
  ASSERT_EQ(extension->GetType(), Manifest::TYPE_PLATFORM_APP);
  EXPECT_TRUE(extension->api_permissions().empty());
  EXPECT_TRUE(extension->optional_api_permissions().empty());
  // Finalize walks the set, not the manifest, so the required ones come in id order: 276, 289,
  // 298, although the manifest names kestrelMcpPrivate before thinkwell. The optional list is
  // handled last. For kestrelPrivate the reason given is the extension's id; for the others it is
  // the type.
  EXPECT_EQ(
      extension->install_warnings(),
      (std::vector<InstallWarning>{
          {"'kestrelPrivate' is not allowed for specified extension ID.",
           "permissions", "kestrelPrivate"},
          {"'thinkwell' is only allowed for extension, but this is a packaged "
           "app.",
           "permissions", "thinkwell"},
          {"'kestrelMcpPrivate' is only allowed for extension, but this is a "
           "packaged app.",
           "permissions", "kestrelMcpPrivate"},
          {"'kestrelApps' is only allowed for extension, but this is a "
           "packaged app.",
           "optional_permissions", "kestrelApps"},
      }));
}

// Two permissions that the packaged app loses are kept here, without a warning, by a component
// extension carrying the UI extension's id.
TEST(PermissionsParserTest, UiExtensionKeepsItsPermissions) {
  std::string error;
  scoped_refptr<Extension> extension =
      Load(R"({"permissions": ["kestrelPrivate", "kestrelMcpPrivate"]})",
           &error, mojom::ManifestLocation::kComponent, Extension::NO_FLAGS,
           kestrel::kUiExtensionId);
  ASSERT_TRUE(extension) << error;
  EXPECT_EQ(Ids(extension->api_permissions()),
            (std::vector<ID>{ID::kKestrelPrivate, ID::kKestrelMcpPrivate}));
  EXPECT_TRUE(extension->install_warnings().empty());
}

// "experimental" is not available on this channel; the web store decides
// who may use it, so a web-store extension keeps it.
TEST(PermissionsParserTest, ExperimentalKeptForWebStore) {
  std::string error;
  scoped_refptr<Extension> from_store =
      Load(R"({"permissions": ["experimental"]})", &error,
           mojom::ManifestLocation::kInternal, Extension::FROM_WEBSTORE);
  ASSERT_TRUE(from_store) << error;
  EXPECT_TRUE(from_store->HasAPIPermission(ID::kExperimental));
  EXPECT_TRUE(from_store->install_warnings().empty());

  // The same manifest without the web-store flag loses the permission, and the feature's
  // availability message becomes the warning.
  scoped_refptr<Extension> unpacked =
      Load(R"({"permissions": ["experimental"]})", &error,
           mojom::ManifestLocation::kUnpacked);
  ASSERT_TRUE(unpacked) << error;
  EXPECT_FALSE(unpacked->HasAPIPermission(ID::kExperimental));
  EXPECT_EQ(unpacked->install_warnings(),
            (std::vector<InstallWarning>{
                {"'experimental' requires canary channel or newer, but this "
                 "is the stable channel.",
                 "permissions", "experimental"},
            }));
}

// contextualIdentities stays only with the browser's creation flag; without
// it the permission goes silently, beside one that is warned about.
TEST(PermissionsParserTest, ContextualIdentitiesNeedsCreationFlag) {
  // kestrelPrivate is refused to this id with a warning, and "tabs" is kept; they show that the
  // rest of the pass works as usual around the silent removal.
  constexpr char kManifest[] =
      R"({"permissions": ["contextualIdentities", "kestrelPrivate", "tabs"]})";
  // The web-store flag neither stands in for the contextual identities flag nor gets in its way;
  // the last row sets both bits.
  struct Case {
    int flags;
    bool kept;
  } cases[] = {
      {Extension::NO_FLAGS, false},
      {Extension::FROM_WEBSTORE, false},
      {Extension::KESTREL_CONTEXTUAL_IDENTITIES, true},
      {Extension::KESTREL_CONTEXTUAL_IDENTITIES | Extension::FROM_WEBSTORE,
       true},
  };
  for (const Case& c : cases) {
    std::string error;
    scoped_refptr<Extension> extension =
        Load(kManifest, &error, mojom::ManifestLocation::kInternal, c.flags);
    ASSERT_TRUE(extension) << error;
    EXPECT_EQ(extension->HasAPIPermission(ID::kContextualIdentities), c.kept)
        << c.flags;
    EXPECT_TRUE(extension->HasAPIPermission(ID::kTab)) << c.flags;
    // The same single warning is expected whether contextualIdentities is kept or dropped, which
    // is how its silent removal is checked.
    EXPECT_EQ(extension->install_warnings(),
              (std::vector<InstallWarning>{
                  {"'kestrelPrivate' is not allowed for specified extension "
                   "ID.",
                   "permissions", "kestrelPrivate"},
              }))
        << c.flags;
  }
  // Pins the flag to the single bit 1 << 15, so moving it to another bit fails here.
  EXPECT_EQ(Extension::KESTREL_CONTEXTUAL_IDENTITIES, 32768);
}

}  // namespace
}  // namespace extensions
