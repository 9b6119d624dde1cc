/*
 * Turns the JSON text of an owner record into a checked OwnerConfig and builds the path at which
 * such a record lies. Text passes through ParseOwnerConfig into ParseOwnerConfigDict, which
 * demands the full set of keys, decodes the credential and lets IsValid judge the remaining
 * fields; a failure at any step yields nothing, with no reason given. The credential bytes are
 * zero-filled wherever a copy is given up, so a config can be moved but its source loses them.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/base64url.h"
#include "base/json/json_reader.h"
#include "base/memory/secure_zero.h"
#include "base/strings/utf_string_conversions.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_pipe_name.h"

namespace kestrel_mcp {

namespace {

// Every key is required: a record that lacks one, or holds it with another JSON type, is refused.
constexpr char kVersionKey[] = "version";
constexpr char kProductKey[] = "product";
constexpr char kEndpointKey[] = "endpoint";
constexpr char kPairingIdKey[] = "pairingId";
constexpr char kBrowserBindingKey[] = "browserBinding";
constexpr char kProfileKeyKey[] = "profileKey";
constexpr char kProfileIncarnationKey[] = "profileIncarnation";
constexpr char kCredentialKey[] = "credential";

// Plain ASCII ranges, independent of the locale. Dots, slashes, backslashes and colons fall
// outside them, so a valid id is always a single path component.
bool IsPairingIdChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Zero-fills the credential text of a parsed record when it goes, on every
// way out of the parse.
class ScopedCredentialTextWipe {
 public:
  explicit ScopedCredentialTextWipe(base::Value::Dict& record)
      : record_(record) {}
  ScopedCredentialTextWipe(const ScopedCredentialTextWipe&) = delete;
  ScopedCredentialTextWipe& operator=(const ScopedCredentialTextWipe&) = delete;
  ~ScopedCredentialTextWipe() {
    if (std::string* text = record_.FindString(kCredentialKey))
      base::SecureZeroBuffer(*text);
  }

 private:
  // Not owned: the record must outlive this object.
  base::Value::Dict& record_;
};

}  // namespace

OwnerConfig::OwnerConfig() = default;

// Moving an array of bytes copies it, unlike the strings, so the source's credential has to be
// wiped explicitly.
OwnerConfig::OwnerConfig(OwnerConfig&& other) noexcept
    : version(other.version),
      product(std::move(other.product)),
      endpoint(std::move(other.endpoint)),
      pairing_id(std::move(other.pairing_id)),
      browser_binding(std::move(other.browser_binding)),
      profile_key(std::move(other.profile_key)),
      profile_incarnation(std::move(other.profile_incarnation)),
      credential(other.credential) {
  base::SecureZeroBuffer(other.credential);
}

OwnerConfig& OwnerConfig::operator=(OwnerConfig&& other) noexcept {
  // Without this check a self-move would wipe the credential before copying it.
  if (this == &other)
    return *this;
  base::SecureZeroBuffer(credential);
  version = other.version;
  product = std::move(other.product);
  endpoint = std::move(other.endpoint);
  pairing_id = std::move(other.pairing_id);
  browser_binding = std::move(other.browser_binding);
  profile_key = std::move(other.profile_key);
  profile_incarnation = std::move(other.profile_incarnation);
  credential = other.credential;
  base::SecureZeroBuffer(other.credential);
  return *this;
}

OwnerConfig::~OwnerConfig() {
  base::SecureZeroBuffer(credential);
}

// Says nothing about the credential, whose length ParseOwnerConfigDict enforces while decoding.
bool OwnerConfig::IsValid() const {
  return version == 1 && product == kProductId &&
         IsValidPipeName(base::UTF8ToUTF16(endpoint)) &&
         IsValidPairingId(pairing_id) && !browser_binding.empty() &&
         !profile_key.empty() && !profile_incarnation.empty();
}

// For example, "ab_9-Z" passes, while "", "a.b" and "a b" do not.
bool IsValidPairingId(std::string_view pairing_id) {
  return !pairing_id.empty() && pairing_id.size() <= kMaxPairingIdLength &&
         std::all_of(pairing_id.begin(), pairing_id.end(), IsPairingIdChar);
}

// Takes the record by mutable reference because its credential text is wiped in place, on failure
// too; the same record cannot be parsed twice.
std::optional<OwnerConfig> ParseOwnerConfigDict(base::Value::Dict& record) {
  ScopedCredentialTextWipe wipe_credential_text(record);

  // The lookups below would not notice a surplus key; the count does.
  if (record.size() != kOwnerRecordKeyCount)
    return std::nullopt;
  const std::optional<int> version = record.FindInt(kVersionKey);
  const std::string* product = record.FindString(kProductKey);
  const std::string* endpoint = record.FindString(kEndpointKey);
  const std::string* pairing_id = record.FindString(kPairingIdKey);
  const std::string* browser_binding = record.FindString(kBrowserBindingKey);
  const std::string* profile_key = record.FindString(kProfileKeyKey);
  const std::string* profile_incarnation =
      record.FindString(kProfileIncarnationKey);
  std::string* credential_text = record.FindString(kCredentialKey);
  if (!version || !product || !endpoint || !pairing_id || !browser_binding ||
      !profile_key || !profile_incarnation || !credential_text ||
      credential_text->size() != kCredentialTextLength) {
    return std::nullopt;
  }

  OwnerConfig config;
  config.version = *version;
  config.product = *product;
  config.endpoint = *endpoint;
  config.pairing_id = *pairing_id;
  config.browser_binding = *browser_binding;
  config.profile_key = *profile_key;
  config.profile_incarnation = *profile_incarnation;

  // The record's own text is wiped before decoding, which leaves working_text as this function's
  // only encoded copy until it is wiped in turn.
  std::string working_text = *credential_text;
  base::SecureZeroBuffer(*credential_text);
  std::optional<std::vector<uint8_t>> decoded = base::Base64UrlDecode(
      working_text, base::Base64UrlDecodePolicy::DISALLOW_PADDING);
  base::SecureZeroBuffer(working_text);
  if (!decoded)
    return std::nullopt;
  // The copy below writes into a fixed-size array, so a longer result would run past its end and a
  // shorter one would leave it partly filled.
  if (decoded->size() != config.credential.size()) {
    base::SecureZeroBuffer(*decoded);
    return std::nullopt;
  }
  std::copy(decoded->begin(), decoded->end(), config.credential.begin());
  base::SecureZeroBuffer(*decoded);

  // On a refusal here, config's destructor wipes the credential already decoded.
  if (!config.IsValid())
    return std::nullopt;
  return std::optional<OwnerConfig>(std::move(config));
}

// Leaves the caller's text as it was, credential included; ParseAndWipeOwnerConfigText also clears
// that.
std::optional<OwnerConfig> ParseOwnerConfig(std::string_view text) {
  std::optional<base::Value::Dict> record = base::JSONReader::ReadDict(
      text, base::JSON_PARSE_RFC, kOwnerRecordNestingLimit);
  if (!record)
    return std::nullopt;
  return ParseOwnerConfigDict(*record);
}

std::optional<OwnerConfig> ParseAndWipeOwnerConfigText(std::string& text) {
  std::optional<OwnerConfig> config = ParseOwnerConfig(text);
  // Runs whether or not the parse succeeded; the config holds its own copies and does not depend
  // on the text.
  base::SecureZeroBuffer(text);
  return config;
}

// Only composes root, pairing id and file name, without looking at the disk. A relative root or
// one with a ".." component is refused, so the result stays below the given root.
std::optional<base::FilePath> BuildOwnerConfigPath(
    const base::FilePath& root,
    std::string_view pairing_id) {
  if (!root.IsAbsolute() || root.ReferencesParent() ||
      !IsValidPairingId(pairing_id)) {
    return std::nullopt;
  }
  return root.Append(base::FilePath::FromUTF8Unsafe(pairing_id))
      .Append(base::FilePath::FromUTF8Unsafe(kOwnerRecordFileName));
}

}  // namespace kestrel_mcp
