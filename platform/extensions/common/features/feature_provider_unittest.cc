/*
 * Checks that the feature providers are shared between threads, hold as many features as the
 * compiled records, and give the expected availability for the "system_indicator" manifest key and
 * for a complex feature assembled by hand. Each lookup goes by name to a provider; the feature it
 * returns is then asked about an extension, a context and a platform, and the result code and
 * sometimes the message are compared. The first three tests read the process-wide providers, so a
 * change in the feature files can change their outcome, while the last one fills a provider of its
 * own.
 */
#include "extensions/common/features/feature_provider.h"

#include <string>
#include <thread>
#include <vector>

#include "base/json/json_reader.h"
#include "didive/common/kestrel_constants.h"
#include "extensions/common/extension.h"
#include "extensions/common/features/complex_feature.h"
#include "extensions/common/features/simple_feature.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

TEST(FeatureProviderTest, ProvidersBuiltOnce) {
  const FeatureProvider::FeatureProviderStatic* first =
      &FeatureProvider::FeatureProviderStatic::Get();
  // The vector gets its full size before a thread starts and each thread writes only its own slot,
  // so no lock is needed and no element moves.
  std::vector<const void*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&seen, i] {
      seen[i] = FeatureProvider::GetByName(i % 2 ? "api" : "permission");
    });
  }
  // Joining makes the slots written by the threads visible to the comparisons below; destroying a
  // thread that is still joinable would end the process.
  for (std::thread& thread : threads)
    thread.join();
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], first->GetProvider(i % 2 ? "api" : "permission"));
  }
  EXPECT_EQ(&FeatureProvider::FeatureProviderStatic::Get(), first);
  for (const char* name : {"api", "manifest", "permission", "behavior"})
    EXPECT_NE(FeatureProvider::GetByName(name), nullptr) << name;
  // One letter more than "api": names must match in full, and an unknown name gives null.
  EXPECT_EQ(FeatureProvider::GetByName("apis"), nullptr);
  // The behavior provider exists, as the loop above shows, but it holds no features.
  EXPECT_TRUE(FeatureProvider::GetBehaviorFeatures()->GetAllFeatures().empty());
}

TEST(FeatureProviderTest, FeaturesByKind) {
  // Comparing sizes with the compiled lists catches a record that is dropped on its way into a
  // provider.
  EXPECT_EQ(FeatureProvider::GetApiFeatures()->GetAllFeatures().size(),
            ApiFeatureRecords().count);
  EXPECT_EQ(FeatureProvider::GetPermissionFeatures()->GetAllFeatures().size(),
            PermissionFeatureRecords().count);
  EXPECT_EQ(FeatureProvider::GetManifestFeatures()->GetAllFeatures().size(),
            ManifestFeatureRecords().count);
  const Feature* api = FeatureProvider::GetApiFeature("kestrelPrivate");
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->name(), "kestrelPrivate");
  // The api pointer is not null here, so a null result would pass too; what is pinned down is that
  // the two kinds do not share one object.
  EXPECT_NE(FeatureProvider::GetPermissionFeature("kestrelPrivate"), api);
  EXPECT_EQ(FeatureProvider::GetApiFeature("kestrelPrivat"), nullptr);
  EXPECT_EQ(FeatureProvider::GetManifestFeature("kestrelPrivate"), nullptr);
}

// Makes an extension from JSON text, which must hold a dictionary because the parsed value is
// dereferenced straight away. If creation fails, the test is marked as failed with the error text
// and the caller gets the null pointer.
scoped_refptr<Extension> Load(std::string_view id,
                              mojom::ManifestLocation location,
                              const char* manifest_json) {
  std::optional<base::Value::Dict> manifest =
      base::JSONReader::ReadDict(manifest_json);
  std::string error;
  scoped_refptr<Extension> extension =
      Extension::Create(*manifest, location, Extension::NO_FLAGS, id, &error);
  // A fatal ASSERT needs a function that returns void, so this one has to be an EXPECT.
  EXPECT_TRUE(extension) << error;
  return extension;
}

// Only the UI extension may use the "system_indicator" key, and not on
// DidiveOS.
TEST(FeatureProviderTest, SystemIndicatorOnlyForUiExtension) {
  const Feature* feature =
      FeatureProvider::GetManifestFeature("system_indicator");
  ASSERT_NE(feature, nullptr);
  constexpr char kManifest[] = R"({"system_indicator": {}})";
  scoped_refptr<Extension> ui = Load(
      kestrel::kUiExtensionId, mojom::ManifestLocation::kComponent, kManifest);
  // Location and manifest are the same as for the UI extension, so a different result can only
  // come from the id.
  scoped_refptr<Extension> component =
      Load("abcdefghijklmnopabcdefghijklmnop",
           mojom::ManifestLocation::kComponent, kManifest);
  // One letter off the UI extension's id.
  scoped_refptr<Extension> near_ui =
      Load("pbppopdohgblbnfohaahpbiklkhlnlga",
           mojom::ManifestLocation::kComponent, kManifest);

  for (Feature::Platform platform :
       {Feature::LINUX_PLATFORM, Feature::MACOSX_PLATFORM,
        Feature::WIN_PLATFORM}) {
    EXPECT_TRUE(
        feature->IsAvailableToExtension(ui.get(), platform).is_available());
    EXPECT_TRUE(
        feature
            ->IsAvailableToContext(
                ui.get(), mojom::ContextType::kPrivilegedExtension, platform)
            .is_available());
    for (const Extension* other : {component.get(), near_ui.get()}) {
      Feature::Availability availability =
          feature->IsAvailableToExtension(other, platform);
      EXPECT_EQ(availability.result(), Feature::NOT_FOUND_IN_ALLOWLIST);
      EXPECT_EQ(availability.message(),
                "'system_indicator' is not allowed for specified extension "
                "ID.");
    }
  }
  // The allowed id is refused here as well, which shows that the platform list applies on top of
  // the allowlist.
  EXPECT_EQ(
      feature->IsAvailableToExtension(ui.get(), Feature::DIDIVEOS_PLATFORM)
          .result(),
      Feature::INVALID_PLATFORM);

  // In a context the manifest must also have the key.
  scoped_refptr<Extension> ui_without_key =
      Load(kestrel::kUiExtensionId, mojom::ManifestLocation::kComponent, "{}");
  // The same id, context and platform were available in the loop above, so the missing key alone
  // accounts for NOT_PRESENT.
  EXPECT_EQ(feature
                ->IsAvailableToContext(ui_without_key.get(),
                                       mojom::ContextType::kPrivilegedExtension,
                                       Feature::WIN_PLATFORM)
                .result(),
            Feature::NOT_PRESENT);
}

// A complex feature is available when one alternative is; when none is,
// the first one's result stands.
TEST(FeatureProviderTest, ComplexFeature) {
  // The records hold spans over these arrays and pointers to each other without owning them, so
  // all are static and outlive the provider.
  static const Feature::Platform kWin[] = {Feature::WIN_PLATFORM};
  static const Feature::Platform kLinux[] = {Feature::LINUX_PLATFORM};
  static const mojom::ContextType kPrivileged[] = {
      mojom::ContextType::kPrivilegedExtension};
  static const FeatureRecord kWinRecord = {.name = "f", .platforms = kWin};
  static const FeatureRecord kLinuxPrivileged = {
      .name = "f", .contexts = kPrivileged, .platforms = kLinux};
  // The order matters: the Windows record comes first, so its refusal is the one reported when
  // both fail.
  static const FeatureRecord* const kAlternatives[] = {&kWinRecord,
                                                       &kLinuxPrivileged};
  static const FeatureRecord kComplex = {.kind = FeatureRecord::Kind::kComplex,
                                         .name = "f",
                                         .alternatives = kAlternatives};
  FeatureProvider provider;
  provider.AddFeatures(std::vector<const FeatureRecord*>{&kComplex});
  const Feature* feature = provider.GetFeature("f");
  ASSERT_NE(feature, nullptr);
  EXPECT_EQ(feature->name(), "f");

  // With no extension given, context and platform decide. The Windows record lists no contexts, so
  // even a web page passes.
  EXPECT_TRUE(feature
                  ->IsAvailableToContext(nullptr, mojom::ContextType::kWebPage,
                                         Feature::WIN_PLATFORM)
                  .is_available());
  EXPECT_TRUE(feature
                  ->IsAvailableToContext(
                      nullptr, mojom::ContextType::kPrivilegedExtension,
                      Feature::LINUX_PLATFORM)
                  .is_available());
  // The Windows record fails on the platform; the Linux one accepts the platform but not a web
  // page. The outcome is the first record's INVALID_PLATFORM, not a context error from the second.
  Feature::Availability neither = feature->IsAvailableToContext(
      nullptr, mojom::ContextType::kWebPage, Feature::LINUX_PLATFORM);
  EXPECT_EQ(neither.result(), Feature::INVALID_PLATFORM);
  EXPECT_EQ(neither.message(), "'f' is not allowed for specified platform.");
}

}  // namespace
}  // namespace extensions
