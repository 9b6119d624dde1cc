/*
 * Checks which restriction in a feature record refuses an extension, what the refusal says and
 * which restriction wins when several apply. Most tests build a record with one or two
 * restrictions and pass it through a helper that makes a temporary feature and asks for manifest
 * availability with permissive defaults. Channel, session type, feature flags and the allowlist
 * switch are settings outside the record, so the tests set them before the query and end them
 * afterwards. The later tests cover the two ways past some restrictions: an id named by the
 * switch, and the UI extension's own id.
 */
#include "extensions/common/features/simple_feature.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/feature_list.h"
#include "extensions/common/features/feature_channel.h"
#include "extensions/common/features/feature_session_type.h"
#include "extensions/common/hashed_extension_id.h"
#include "extensions/common/kestrel_ui_extension.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

using Loc = mojom::ManifestLocation;

constexpr char kId[] = "abcdefghijklmnopabcdefghijklmnop";
// Differs from kId in the first letter only, so a match on part of the id would show up as a wrong
// admission.
constexpr char kOtherId[] = "bbcdefghijklmnopabcdefghijklmnop";

// Built on the first call and never deleted, so no destructor runs at exit. Every call returns the
// same object, which lets the reference serve as a default argument below.
const HashedExtensionId& Hashed() {
  static const HashedExtensionId* id = new HashedExtensionId(kId);
  return *id;
}

// The defaults pass a record that has no restrictions, so a test names only the argument it is
// about. The platform is fixed to Linux, which is why a Windows-only record fails here with no
// further setup. The feature is a local, so the record has to live only as long as the call.
Feature::Availability TestManifest(
    const FeatureRecord& record,
    Loc location = Loc::kInternal,
    Manifest::Type type = Manifest::TYPE_EXTENSION,
    int manifest_version = 3,
    const HashedExtensionId& id = Hashed()) {
  SimpleFeature feature(record);
  return feature.IsAvailableToManifest(id, type, location, manifest_version,
                                       Feature::LINUX_PLATFORM);
}

// Each failure's message, once, on a record of its own.
TEST(SimpleFeatureTest, Messages) {
  static const char* const kAllowlist[] = {
      "0000000000000000000000000000000000000000"};
  // The order matters to the expected text: the message lists the types in the order of this
  // array, "extension, packaged app".
  static const Manifest::Type kTypes[] = {Manifest::TYPE_EXTENSION,
                                          Manifest::TYPE_PLATFORM_APP};
  static const Feature::Platform kWinOnly[] = {Feature::WIN_PLATFORM};
  static const mojom::FeatureSessionType kKioskOnly[] = {
      mojom::FeatureSessionType::kKiosk};
  // The blocklist is matched against hashed ids, so the entry is the hash of the default id and
  // not the id itself.
  static const std::string blocked = Hashed().value();
  // Points into `blocked`, so the string must stay alive and unchanged while the array is in use.
  // Both are static for that reason.
  static const char* const kBlocked[] = {blocked.c_str()};

  // Each row sets one restriction, so no other one can be the cause of the failure. No channel or
  // session is set in this test, so the rows for those expect the defaults in their messages: the
  // stable channel and a regular session.
  struct Case {
    FeatureRecord record;
    Manifest::Type type;
    int manifest_version;
    Feature::AvailabilityResult result;
    const char* message;
  } cases[] = {
      {{.name = "f", .allowlist = kAllowlist},
       Manifest::TYPE_EXTENSION,
       3,
       Feature::NOT_FOUND_IN_ALLOWLIST,
       "'f' is not allowed for specified extension ID."},
      {{.name = "f", .blocklist = kBlocked},
       Manifest::TYPE_EXTENSION,
       3,
       Feature::FOUND_IN_BLOCKLIST,
       "'f' is not allowed for specified extension ID."},
      {{.name = "f", .extension_types = kTypes},
       Manifest::TYPE_LEGACY_PACKAGED_APP,
       3,
       Feature::INVALID_TYPE,
       "'f' is only allowed for extension, packaged app, but this is a legacy "
       "packaged app."},
      {{.name = "f", .location = Feature::COMPONENT_LOCATION},
       Manifest::TYPE_EXTENSION,
       3,
       Feature::INVALID_LOCATION,
       "'f' is not allowed for specified install location."},
      {{.name = "f", .platforms = kWinOnly},
       Manifest::TYPE_EXTENSION,
       3,
       Feature::INVALID_PLATFORM,
       "'f' is not allowed for specified platform."},
      {{.name = "f", .min_manifest_version = 3},
       Manifest::TYPE_EXTENSION,
       2,
       Feature::INVALID_MIN_MANIFEST_VERSION,
       "'f' requires manifest version of at least 3."},
      {{.name = "f", .max_manifest_version = 2},
       Manifest::TYPE_EXTENSION,
       3,
       Feature::INVALID_MAX_MANIFEST_VERSION,
       "'f' requires manifest version of 2 or lower."},
      {{.name = "f", .channel = version_info::Channel::DEV},
       Manifest::TYPE_EXTENSION,
       3,
       Feature::UNSUPPORTED_CHANNEL,
       "'f' requires dev channel or newer, but this is the stable channel."},
      {{.name = "f", .session_types = kKioskOnly},
       Manifest::TYPE_EXTENSION,
       3,
       Feature::INVALID_SESSION_TYPE,
       "'f' is only allowed to run in kiosk sessions, but this is regular "
       "session."},
      {{.name = "f", .feature_flag = "KestrelRemoteSession"},
       Manifest::TYPE_EXTENSION,
       3,
       Feature::FEATURE_FLAG_DISABLED,
       "'f' requires the 'KestrelRemoteSession' feature flag to be enabled."},
  };
  // The second argument names the flag to switch off, which the last row depends on. It has to be
  // in place before the loop runs the queries.
  base::FeatureList::Init("", "KestrelRemoteSession");
  for (const Case& c : cases) {
    Feature::Availability availability =
        TestManifest(c.record, Loc::kInternal, c.type, c.manifest_version);
    // The allowlist and blocklist rows expect the same message, so only the result tells those two
    // apart. Printing the message on failure identifies the row, as every record has the name "f".
    EXPECT_EQ(availability.result(), c.result) << c.message;
    EXPECT_EQ(availability.message(), c.message);
  }
  // The flag state belongs to the process, so it is dropped here to keep it from reaching the
  // tests that follow.
  base::FeatureList::ClearForTesting();

  // A user script counts as an extension.
  FeatureRecord extensions_only = {.name = "f", .extension_types = kTypes};
  // kTypes does not list TYPE_USER_SCRIPT; the script is admitted through the TYPE_EXTENSION
  // entry.
  EXPECT_TRUE(
      TestManifest(extensions_only, Loc::kInternal, Manifest::TYPE_USER_SCRIPT)
          .is_available());
}

TEST(SimpleFeatureTest, ContextMessage) {
  // The message names the contexts in this order. Unlike the manifest messages, it ends without a
  // full stop.
  static const mojom::ContextType kContexts[] = {
      mojom::ContextType::kPrivilegedExtension, mojom::ContextType::kWebUi};
  FeatureRecord record = {.name = "f", .contexts = kContexts};
  SimpleFeature feature(record);
  // A null extension is accepted: this record restricts the context alone, so the answer needs
  // nothing from an extension.
  Feature::Availability availability = feature.IsAvailableToContext(
      nullptr, mojom::ContextType::kUserScript, Feature::LINUX_PLATFORM);
  EXPECT_EQ(availability.result(), Feature::INVALID_CONTEXT);
  EXPECT_EQ(availability.message(),
            "'f' is only allowed to run in privileged page, webui, but this is "
            "a user script");
  // Matching one entry of the list is enough, here the second.
  EXPECT_TRUE(feature
                  .IsAvailableToContext(nullptr, mojom::ContextType::kWebUi,
                                        Feature::LINUX_PLATFORM)
                  .is_available());
}

TEST(SimpleFeatureTest, Channels) {
  // The record's channel is the most stable one that still has the feature. With BETA, the less
  // stable channels and beta itself pass, and only STABLE is refused.
  FeatureRecord beta = {.name = "f", .channel = version_info::Channel::BETA};
  struct Case {
    version_info::Channel current;
    bool available;
  } cases[] = {
      {version_info::Channel::UNKNOWN, true},
      {version_info::Channel::CANARY, true},
      {version_info::Channel::DEV, true},
      {version_info::Channel::BETA, true},
      {version_info::Channel::STABLE, false},
  };
  for (const Case& c : cases) {
    // Scoped to the loop body, so one row's channel ends before the next row sets its own.
    ScopedCurrentChannel channel(c.current);
    EXPECT_EQ(TestManifest(beta).is_available(), c.available)
        << static_cast<int>(c.current);
  }
  // UNKNOWN ranks as less stable than CANARY. A feature held to UNKNOWN is therefore refused even
  // on canary, the nearest channel to it.
  ScopedCurrentChannel canary(version_info::Channel::CANARY);
  FeatureRecord unknown = {.name = "f",
                           .channel = version_info::Channel::UNKNOWN};
  EXPECT_EQ(TestManifest(unknown).message(),
            "'f' requires unknown channel or newer, but this is the canary "
            "channel.");
}

TEST(SimpleFeatureTest, SessionTypes) {
  static const mojom::FeatureSessionType kKiosk[] = {
      mojom::FeatureSessionType::kKiosk};
  FeatureRecord record = {.name = "f", .session_types = kKiosk};
  {
    ScopedCurrentFeatureSessionType session(mojom::FeatureSessionType::kKiosk);
    EXPECT_TRUE(TestManifest(record).is_available());
  }
  {
    // An auto-launched kiosk session is a kiosk session.
    ScopedCurrentFeatureSessionType session(
        mojom::FeatureSessionType::kAutolaunchedKiosk);
    EXPECT_TRUE(TestManifest(record).is_available());
  }
  // Both scoped sessions have ended, so the default session applies again, and it is not a kiosk.
  EXPECT_FALSE(TestManifest(record).is_available());
}

// Feature locations and the manifest locations each admits.
TEST(SimpleFeatureTest, LocationMapping) {
  // Two feature locations admit a pair of manifest locations each, so `admitted` is a list and not
  // a single value.
  struct Case {
    Feature::Location feature;
    std::vector<Loc> admitted;
  } cases[] = {
      {Feature::COMPONENT_LOCATION, {Loc::kComponent}},
      {Feature::EXTERNAL_COMPONENT_LOCATION, {Loc::kExternalComponent}},
      {Feature::POLICY_LOCATION,
       {Loc::kExternalPolicy, Loc::kExternalPolicyDownload}},
      {Feature::UNPACKED_LOCATION, {Loc::kUnpacked, Loc::kCommandLine}},
  };
  for (const Case& c : cases) {
    // No automatic grant, so the component location is tested too.
    FeatureRecord record = {.name = "f",
                            .location = c.feature,
                            .component_extensions_auto_granted = false};
    // Walks the enum by number, so the refused locations are tested as well as the admitted ones.
    // A manifest location with a value above 10 would need a higher bound to be covered.
    for (int value = 0; value <= 10; ++value) {
      Loc location = static_cast<Loc>(value);
      // The count is 0 or 1, as no list repeats a location, and converts to false or true.
      bool expected =
          std::count(c.admitted.begin(), c.admitted.end(), location);
      EXPECT_EQ(TestManifest(record, location).is_available(), expected)
          << "feature location " << c.feature << ", manifest location "
          << value;
    }
  }
}

// The tests run in order and stop at the first failure: the type before the
// blocklist, the blocklist before the component grant, the grant before the
// allowlist, location and manifest versions.
TEST(SimpleFeatureTest, ManifestOrder) {
  static const Manifest::Type kAppsOnly[] = {Manifest::TYPE_PLATFORM_APP};
  static const std::string blocked = Hashed().value();
  static const char* const kBlocked[] = {blocked.c_str()};
  static const char* const kAllowlist[] = {
      "0000000000000000000000000000000000000000"};

  // The default type is an extension, so the type and the blocklist both refuse this record; the
  // result shows which is asked first. The component location adds that the grant does not come
  // before the type either.
  FeatureRecord type_and_block = {
      .name = "f", .blocklist = kBlocked, .extension_types = kAppsOnly};
  EXPECT_EQ(TestManifest(type_and_block, Loc::kComponent).result(),
            Feature::INVALID_TYPE);

  // The record leaves the automatic grant at its default, which would admit a component extension,
  // yet the blocklist still refuses it.
  FeatureRecord blocked_component = {.name = "f", .blocklist = kBlocked};
  EXPECT_EQ(TestManifest(blocked_component, Loc::kComponent).result(),
            Feature::FOUND_IN_BLOCKLIST);

  // Carries three restrictions that the default id can fail at once, so each query below shows how
  // far the sequence got.
  FeatureRecord everything = {.name = "f",
                              .allowlist = kAllowlist,
                              .location = Feature::POLICY_LOCATION,
                              .min_manifest_version = 3};
  // A component extension skips the rest.
  EXPECT_TRUE(
      TestManifest(everything, Loc::kComponent, Manifest::TYPE_EXTENSION, 2)
          .is_available());
  // The external component location is not granted automatically.
  EXPECT_EQ(TestManifest(everything, Loc::kExternalComponent).result(),
            Feature::NOT_FOUND_IN_ALLOWLIST);
  // Past the allowlist and the location (both by the switch), then the
  // version.
  ScopedAllowlistedExtensionIdsForTest allowlist(kId);
  // The id is not in the record's allowlist and unpacked is not a policy location, but the switch
  // covers both. Manifest version 3 then meets the minimum of 3.
  EXPECT_TRUE(TestManifest(everything, Loc::kUnpacked).is_available());
  // The switch does not cover the version: 2 is below the minimum of 3, so the same id is refused.
  EXPECT_EQ(TestManifest(everything, Loc::kExternalPolicy,
                         Manifest::TYPE_EXTENSION, 2)
                .result(),
            Feature::INVALID_MIN_MANIFEST_VERSION);
  EXPECT_TRUE(TestManifest(everything, Loc::kExternalPolicy).is_available());

  // The environment comes before the manifest.
  static const Feature::Platform kWinOnly[] = {Feature::WIN_PLATFORM};
  // Linux is not in the platform list and an extension is not in the type list. Getting the
  // platform result shows that the manifest query runs the environment test before its own.
  FeatureRecord win_and_types = {
      .name = "f", .extension_types = kAppsOnly, .platforms = kWinOnly};
  EXPECT_EQ(TestManifest(win_and_types).result(), Feature::INVALID_PLATFORM);
}

TEST(SimpleFeatureTest, CommandLineAllowlist) {
  static const char* const kAllowlist[] = {
      "0000000000000000000000000000000000000000"};
  FeatureRecord record = {.name = "f", .allowlist = kAllowlist};
  // The switch value is split at commas, each piece is trimmed of whitespace and empty pieces are
  // dropped. A semicolon does not split, so the last row is one piece of 65 characters that
  // matches no id.
  struct Case {
    const char* switch_value;
    bool admits_id;
  } cases[] = {
      {"", false},
      {kId, true},
      {" abcdefghijklmnopabcdefghijklmnop ", true},
      {"bbcdefghijklmnopabcdefghijklmnop,abcdefghijklmnopabcdefghijklmnop",
       true},
      {",,\tabcdefghijklmnopabcdefghijklmnop\n,", true},
      {"abcdefghijklmnopabcdefghijklmnop, abcdefghijklmnopabcdefghijklmnop",
       true},
      {"bbcdefghijklmnopabcdefghijklmnop", false},
      // One letter short, or with a neighbour glued on.
      {"abcdefghijklmnopabcdefghijklmno", false},
      {"abcdefghijklmnopabcdefghijklmnop;bbcdefghijklmnopabcdefghijklmnop",
       false},
  };
  for (const Case& c : cases) {
    ScopedAllowlistedExtensionIdsForTest allowlist(c.switch_value);
    // Asks the allowlist function directly and then through a feature, since both must read the
    // switch the same way. The function answers for ids from the switch too, not just for the UI
    // extension.
    EXPECT_EQ(AllowlistHasUiExtension(Hashed()), c.admits_id) << c.switch_value;
    EXPECT_EQ(TestManifest(record).is_available(), c.admits_id)
        << c.switch_value;
  }
  // Four pieces come out of the split. The blank one is dropped and the repeated id counts once,
  // which leaves 2.
  EXPECT_EQ(ParseAllowlistedExtensionIds(" abcdefghijklmnopabcdefghijklmnop , ,"
                                         "bbcdefghijklmnopabcdefghijklmnop,"
                                         "abcdefghijklmnopabcdefghijklmnop")
                .size(),
            2u);
  // The UI extension is always admitted, whatever the switch holds.
  EXPECT_TRUE(AllowlistHasUiExtension(HashedExtensionId(kUiExtensionId)));
  // An empty hashed id is never admitted.
  ScopedAllowlistedExtensionIdsForTest allowlist(kOtherId);
  // A default-constructed hashed id is empty. The switch holds an id at this point, so the refusal
  // does not come from an empty list.
  EXPECT_FALSE(AllowlistHasUiExtension(HashedExtensionId()));
}

// The UI extension's exemptions, by hashed id: the type, the allowlist, the
// location and the minimum manifest version. An id of the switch passes the
// allowlist and the location only; an id one letter off passes nothing.
TEST(SimpleFeatureTest, UiExtensionExemptions) {
  static const char* const kAllowlist[] = {
      "0000000000000000000000000000000000000000"};
  static const Manifest::Type kAppsOnly[] = {Manifest::TYPE_PLATFORM_APP};
  // Uses the hashed constant instead of hashing kUiExtensionId. The blocklist row below can pass
  // only if the two constants belong to the same id.
  static const std::string ui_hashed(kUiExtensionHashedId);
  static const char* const kBlockUi[] = {ui_hashed.c_str()};
  std::string near_ui(kUiExtensionId);
  // Swaps the first letter for 'b' if it is 'a' and for 'a' otherwise, so the result always
  // differs and still has the form of an id.
  near_ui[0] = near_ui[0] == 'a' ? 'b' : 'a';
  const HashedExtensionId ui(kUiExtensionId);
  const HashedExtensionId near(near_ui);
  const HashedExtensionId switched(kId);
  const HashedExtensionId plain(kOtherId);
  // Names kId alone, so `switched` gets the switch's exemptions while `plain` gets none.
  ScopedAllowlistedExtensionIdsForTest allowlist(kId);

  // Each record from here on has a single restriction, so a row tests one exemption at a time.
  const FeatureRecord typed = {.name = "f", .extension_types = kAppsOnly};
  const FeatureRecord listed = {.name = "f", .allowlist = kAllowlist};
  const FeatureRecord located = {.name = "f",
                                 .location = Feature::COMPONENT_LOCATION};
  const FeatureRecord versioned = {.name = "f", .min_manifest_version = 3};
  const FeatureRecord capped = {.name = "f", .max_manifest_version = 2};
  const FeatureRecord blocked = {.name = "f", .blocklist = kBlockUi};
  // Holds pointers to the locals above, which outlive the loop.
  struct Case {
    const FeatureRecord* record;
    const HashedExtensionId* id;
    int manifest_version;
    Feature::AvailabilityResult result;
  } cases[] = {
      {&typed, &ui, 3, Feature::IS_AVAILABLE},
      {&typed, &switched, 3, Feature::INVALID_TYPE},
      {&typed, &near, 3, Feature::INVALID_TYPE},
      {&listed, &ui, 3, Feature::IS_AVAILABLE},
      {&listed, &switched, 3, Feature::IS_AVAILABLE},
      {&listed, &near, 3, Feature::NOT_FOUND_IN_ALLOWLIST},
      {&listed, &plain, 3, Feature::NOT_FOUND_IN_ALLOWLIST},
      {&located, &ui, 3, Feature::IS_AVAILABLE},
      {&located, &switched, 3, Feature::IS_AVAILABLE},
      {&located, &near, 3, Feature::INVALID_LOCATION},
      {&located, &plain, 3, Feature::INVALID_LOCATION},
      {&versioned, &ui, 2, Feature::IS_AVAILABLE},
      {&versioned, &switched, 2, Feature::INVALID_MIN_MANIFEST_VERSION},
      {&versioned, &near, 2, Feature::INVALID_MIN_MANIFEST_VERSION},
      // No exemption from the blocklist or the maximum version.
      {&capped, &ui, 3, Feature::INVALID_MAX_MANIFEST_VERSION},
      {&blocked, &ui, 3, Feature::FOUND_IN_BLOCKLIST},
  };
  for (const Case& c : cases) {
    // The unpacked location keeps the component grant out of play. A pass on the `located` record
    // can then come only from an exemption.
    Feature::Availability availability =
        TestManifest(*c.record, Loc::kUnpacked, Manifest::TYPE_EXTENSION,
                     c.manifest_version, *c.id);
    EXPECT_EQ(availability.result(), c.result)
        << c.id->value() << " " << c.manifest_version;
  }
  // An id from the switch gets the ordinary version message, as if it were not listed.
  EXPECT_EQ(TestManifest(versioned, Loc::kUnpacked, Manifest::TYPE_EXTENSION, 2,
                         switched)
                .message(),
            "'f' requires manifest version of at least 3.");
}

}  // namespace
}  // namespace extensions
