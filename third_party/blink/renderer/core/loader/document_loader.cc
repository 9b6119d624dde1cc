/*
 * Turns on origin trials for a window while its navigation commits. The commit step first enables
 * the trials that the navigation brought, then hands the same context to a gate, which adds the AI
 * trials when the window's security origin qualifies. The built-in extension and the product's web
 * domain are tried first and the command-line switch last. The switch is read again each time it
 * is consulted, so no answer is kept between commits.
 */
#include "third_party/blink/renderer/core/loader/document_loader.h"

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "didive/common/kestrel_constants.h"
#include "third_party/blink/renderer/core/origin_trials/origin_trial_context.h"
#include "url/origin.h"

namespace blink {

namespace {

constexpr char kExtensionScheme[] = "didive-extension";

// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix.
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.substr(text.size() - suffix.size()) == suffix;
}

// The result points into `text`, so the caller's string must outlive it.
std::string_view TrimAsciiWhitespace(std::string_view text) {
  constexpr std::string_view kWhitespace = " \t\n\v\f\r";
  const size_t begin = text.find_first_not_of(kWhitespace);
  if (begin == std::string_view::npos)
    return std::string_view();
  const size_t end = text.find_last_not_of(kWhitespace);
  return text.substr(begin, end - begin + 1);
}

// Whether an entry of the trial-origins switch names `origin`, by its
// serialization or by its host.
bool SwitchNamesOrigin(const url::Origin& origin) {
  if (!base::CommandLine::InitializedForCurrentProcess())
    return false;
  const std::string value =
      base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          kKestrelLocalAiTrialOrigins);
  if (value.empty())
    return false;
  const std::string serialized = origin.Serialize();
  std::string_view rest = value;
  // For "a.test, ,b.test" the entries are "a.test", an empty one that is skipped, and "b.test",
  // which has no comma after it and ends the loop.
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view entry = TrimAsciiWhitespace(rest.substr(0, comma));
    // Both comparisons are exact. A bare host matches under any scheme and port, a serialization
    // only under its own.
    if (!entry.empty() && (entry == serialized || entry == origin.host()))
      return true;
    if (comma == std::string_view::npos)
      return false;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace

DocumentLoader::DocumentLoader(
    std::vector<std::string> force_enabled_origin_trials)
    : force_enabled_origin_trials_(std::move(force_enabled_origin_trials)) {}

DocumentLoader::~DocumentLoader() = default;

void DocumentLoader::CreateParserPostCommit(
    const url::Origin* security_origin,
    OriginTrialContext* origin_trial_context) {
  // The navigation's own trials first.
  origin_trial_context->ForceEnableOriginTrials(force_enabled_origin_trials_);
  AiTrialOriginGate(security_origin, origin_trial_context);
}

bool IsKestrelAiTrialOrigin(const url::Origin& origin) {
  // An opaque origin serializes as "null"; no switch entry may name it.
  if (origin.opaque())
    return false;
  // Scheme and host must both match; a web page whose host equals the id does not qualify here.
  const std::string& host = origin.host();
  if (origin.scheme() == kExtensionScheme && host == kestrel::kUiExtensionId)
    return true;
  const std::string_view domain = kestrel::kProductWebDomain;
  if (host == domain)
    return true;
  if (host.size() > domain.size() && EndsWith(host, domain) &&
      host[host.size() - domain.size() - 1] == '.') {
    return true;
  }
  return SwitchNamesOrigin(origin);
}

void AiTrialOriginGate(const url::Origin* security_origin,
                       OriginTrialContext* origin_trial_context) {
  if (!security_origin || !IsKestrelAiTrialOrigin(*security_origin))
    return;
  origin_trial_context->ForceEnableOriginTrials(std::vector<std::string>(
      std::begin(kKestrelAiOriginTrials), std::end(kKestrelAiOriginTrials)));
}

}  // namespace blink
