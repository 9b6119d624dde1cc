/*
 * Decides whether one feature record admits a given environment, extension or script context, and
 * words the reason when it does not. The checks build on each other: the context check first runs
 * the extension or environment check, and the manifest check begins with the environment. Each
 * returns at the first rule that fails, so the order of the rules decides which reason is
 * reported. An empty list or unset field in the record sets no limit. The results are made by the
 * CreateAvailability overloads, which lead to one function that writes the messages.
 */
#include "extensions/common/features/simple_feature.h"

#include <algorithm>

#include "extensions/common/extension.h"
#include "extensions/common/features/feature_channel.h"
#include "extensions/common/features/feature_flags.h"
#include "extensions/common/features/feature_session_type.h"
#include "extensions/common/kestrel_ui_extension.h"

namespace extensions {

namespace {

template <typename T>
bool Contains(base::span<const T> list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// An id that is not a well-formed hash matches nothing, whatever the list holds. The comparison is
// by text, so entries must be written in the same uppercase form as the hash.
bool ListHasId(base::span<const char* const> list,
               const HashedExtensionId& hashed_id) {
  if (!IsValidHashedExtensionId(hashed_id.value()))
    return false;
  for (const char* entry : list) {
    if (hashed_id.value() == entry)
      return true;
  }
  return false;
}

// Joins the names with commas for a message: two values give "first, second", one gives just its
// name, none gives an empty string.
template <typename T>
std::string ListDisplayNames(base::span<const T> values) {
  std::string names;
  for (const T& value : values) {
    if (!names.empty())
      names += ", ";
    names += Feature::GetDisplayName(value);
  }
  return names;
}

}  // namespace

SimpleFeature::SimpleFeature(const FeatureRecord& record) : record_(record) {
  // This is the name that the messages quote.
  set_name(record.name);
}

SimpleFeature::~SimpleFeature() = default;

Feature::Availability SimpleFeature::IsAvailableToEnvironment(
    Platform platform) const {
  if (!record_.platforms.empty() && !Contains(record_.platforms, platform))
    return CreateAvailability(INVALID_PLATFORM);
  // The record names the least stable channel that still has the feature. A record for dev is
  // refused on stable, because dev sorts before stable in the channel order.
  if (record_.channel && *record_.channel < GetCurrentChannel())
    return CreateAvailability(UNSUPPORTED_CHANNEL);
  if (!record_.session_types.empty()) {
    mojom::FeatureSessionType session = GetCurrentFeatureSessionType();
    // An auto-launched kiosk session is a kiosk session too.
    bool listed =
        Contains(record_.session_types, session) ||
        (session == mojom::FeatureSessionType::kAutolaunchedKiosk &&
         Contains(record_.session_types, mojom::FeatureSessionType::kKiosk));
    if (!listed)
      return CreateAvailability(INVALID_SESSION_TYPE);
  }
  // The flag comes last, so it is looked up only when the other rules pass. A name missing from
  // the flag list stops the process instead of refusing the feature.
  if (record_.feature_flag && !FeatureFlagLookup(record_.feature_flag))
    return CreateAvailability(FEATURE_FLAG_DISABLED);
  return CreateAvailability(IS_AVAILABLE);
}

// The order of the steps matters. Environment, type and blocklist apply before a component
// extension can be let through early; the allowlist, location and manifest version come after
// that. The exemptions for the UI extension differ from step to step, so moving a check can change
// who is admitted.
Feature::Availability SimpleFeature::IsAvailableToManifest(
    const HashedExtensionId& hashed_id,
    Manifest::Type type,
    mojom::ManifestLocation location,
    int manifest_version,
    Platform platform) const {
  Availability environment = IsAvailableToEnvironment(platform);
  if (!environment.is_available())
    return environment;

  // A user script is an extension here.
  Manifest::Type type_to_check =
      type == Manifest::TYPE_USER_SCRIPT ? Manifest::TYPE_EXTENSION : type;
  // The UI extension is admitted whatever its type.
  if (!record_.extension_types.empty() &&
      !Contains(record_.extension_types, type_to_check) &&
      !IsUiExtensionHashedId(hashed_id)) {
    // Passes the type as given, so the message for a refused user script names a user script
    // although it was checked as an extension.
    return CreateAvailability(INVALID_TYPE, type);
  }

  // There is no exemption here: a listed id is refused even for the UI extension or a component
  // extension.
  if (ListHasId(record_.blocklist, hashed_id))
    return CreateAvailability(FOUND_IN_BLOCKLIST);

  // A component extension is admitted to a feature that grants itself to
  // component extensions, whatever the rest of the record says.
  if (record_.component_extensions_auto_granted &&
      location == mojom::ManifestLocation::kComponent) {
    // Skips the allowlist, the location and both manifest version limits below.
    return CreateAvailability(IS_AVAILABLE);
  }

  // An empty allowlist admits every id, while a filled one admits the listed ids and those that
  // AllowlistHasUiExtension accepts.
  if (!record_.allowlist.empty() && !ListHasId(record_.allowlist, hashed_id) &&
      !AllowlistHasUiExtension(hashed_id)) {
    return CreateAvailability(NOT_FOUND_IN_ALLOWLIST);
  }

  // The UI extension and the ids of the switch are admitted at any install
  // location.
  if (record_.location && !MatchesManifestLocation(location) &&
      !AllowlistHasUiExtension(hashed_id)) {
    return CreateAvailability(INVALID_LOCATION);
  }

  // The UI extension, not the ids of the switch, is admitted below the
  // minimum manifest version.
  if (record_.min_manifest_version &&
      manifest_version < *record_.min_manifest_version &&
      !IsUiExtensionHashedId(hashed_id)) {
    return CreateAvailability(INVALID_MIN_MANIFEST_VERSION);
  }
  // No extension is exempt from the maximum: with a limit of 2, version 3 is refused and version 2
  // passes.
  if (record_.max_manifest_version &&
      manifest_version > *record_.max_manifest_version) {
    return CreateAvailability(INVALID_MAX_MANIFEST_VERSION);
  }
  return CreateAvailability(IS_AVAILABLE);
}

// The extension may be null, for a context that belongs to none. Then the rules about ids, types,
// locations and manifest versions do not apply, and only the environment and the context are
// checked.
Feature::Availability SimpleFeature::IsAvailableToContext(
    const Extension* extension,
    mojom::ContextType context,
    Platform platform) const {
  if (extension) {
    Availability manifest = IsAvailableToExtension(extension, platform);
    // The earlier reason is passed on unchanged, so an extension that may not have the feature at
    // all is not told about its context.
    if (!manifest.is_available())
      return manifest;
  } else {
    Availability environment = IsAvailableToEnvironment(platform);
    if (!environment.is_available())
      return environment;
  }
  if (!record_.contexts.empty() && !Contains(record_.contexts, context))
    return CreateAvailability(INVALID_CONTEXT, context);
  return CreateAvailability(IS_AVAILABLE);
}

base::span<const char* const> SimpleFeature::dependencies() const {
  return record_.dependencies;
}

// The record must have a location, as it is read without a check; the caller tests that first.
bool SimpleFeature::MatchesManifestLocation(
    mojom::ManifestLocation location) const {
  switch (*record_.location) {
    case COMPONENT_LOCATION:
      return location == mojom::ManifestLocation::kComponent;
    case EXTERNAL_COMPONENT_LOCATION:
      return location == mojom::ManifestLocation::kExternalComponent;
    // Policy and unpacked each cover two install locations. An extension loaded from the command
    // line therefore counts as unpacked.
    case POLICY_LOCATION:
      return location == mojom::ManifestLocation::kExternalPolicy ||
             location == mojom::ManifestLocation::kExternalPolicyDownload;
    case UNPACKED_LOCATION:
      return location == mojom::ManifestLocation::kUnpacked ||
             location == mojom::ManifestLocation::kCommandLine;
  }
  return false;
}

// For results whose message needs neither a type nor a context. The values filled in here are not
// read for them: only INVALID_TYPE uses the type and only INVALID_CONTEXT the context, so those
// two must go through the overloads below.
Feature::Availability SimpleFeature::CreateAvailability(
    AvailabilityResult result) const {
  return CreateAvailabilityImpl(result, Manifest::TYPE_UNKNOWN,
                                mojom::ContextType::kPrivilegedExtension);
}

Feature::Availability SimpleFeature::CreateAvailability(
    AvailabilityResult result,
    Manifest::Type type) const {
  return CreateAvailabilityImpl(result, type,
                                mojom::ContextType::kPrivilegedExtension);
}

Feature::Availability SimpleFeature::CreateAvailability(
    AvailabilityResult result,
    mojom::ContextType context) const {
  return CreateAvailabilityImpl(result, Manifest::TYPE_UNKNOWN, context);
}

// The result must fit the record. Several messages read an optional field without a check, for
// example the minimum version for INVALID_MIN_MANIFEST_VERSION, which is sound because the result
// is returned only after that field was found set.
Feature::Availability SimpleFeature::CreateAvailabilityImpl(
    AvailabilityResult result,
    Manifest::Type type,
    mojom::ContextType context) const {
  const std::string quoted = "'" + name() + "'";
  std::string message;
  switch (result) {
    // An available feature carries an empty message.
    case IS_AVAILABLE:
      break;
    // Both lists give the same text, so the message does not tell which one refused the id; the
    // result code does.
    case NOT_FOUND_IN_ALLOWLIST:
    case FOUND_IN_BLOCKLIST:
      message = quoted + " is not allowed for specified extension ID.";
      break;
    case INVALID_TYPE:
      // Lists what the record allows and then what was found, so the reader sees both sides of the
      // mismatch.
      message = quoted + " is only allowed for " +
                ListDisplayNames(record_.extension_types) + ", but this is a " +
                std::string(GetDisplayName(type)) + ".";
      break;
    case INVALID_CONTEXT:
      message = quoted + " is only allowed to run in " +
                ListDisplayNames(record_.contexts) + ", but this is a " +
                std::string(GetDisplayName(context));
      break;
    case INVALID_LOCATION:
      message = quoted + " is not allowed for specified install location.";
      break;
    case INVALID_PLATFORM:
      message = quoted + " is not allowed for specified platform.";
      break;
    case INVALID_MIN_MANIFEST_VERSION:
      message = quoted + " requires manifest version of at least " +
                std::to_string(*record_.min_manifest_version) + ".";
      break;
    case INVALID_MAX_MANIFEST_VERSION:
      // A limit of 2 reads "requires manifest version of 2 or lower."
      message = quoted + " requires manifest version of " +
                std::to_string(*record_.max_manifest_version) + " or lower.";
      break;
    case INVALID_SESSION_TYPE:
      // The session type is asked for again here, not handed over from the check, so the text
      // shows the type at the time of the message.
      message = quoted + " is only allowed to run in " +
                ListDisplayNames(record_.session_types) +
                " sessions, but this is " +
                std::string(GetDisplayName(GetCurrentFeatureSessionType())) +
                " session.";
      break;
    case NOT_PRESENT:
      message = quoted + " requires a different Feature that is not present.";
      break;
    case UNSUPPORTED_CHANNEL:
      message =
          quoted + " requires " +
          std::string(version_info::GetChannelString(*record_.channel)) +
          " channel or newer, but this is the " +
          std::string(version_info::GetChannelString(GetCurrentChannel())) +
          " channel.";
      break;
    case FEATURE_FLAG_DISABLED:
      // The flag's name is not null here, since the check that gives this result has looked it up.
      message = quoted + " requires the '" + record_.feature_flag +
                "' feature flag to be enabled.";
      break;
  }
  return Availability(result, std::move(message));
}

}  // namespace extensions
