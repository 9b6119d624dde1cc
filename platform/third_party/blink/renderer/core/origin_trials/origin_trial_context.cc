/*
 * Holds the enabled trials in one list that both enabling and lookup search by exact name.
 */
#include "third_party/blink/renderer/core/origin_trials/origin_trial_context.h"

#include <algorithm>

namespace blink {

OriginTrialContext::OriginTrialContext() = default;
OriginTrialContext::~OriginTrialContext() = default;

void OriginTrialContext::ForceEnableOriginTrials(
    const std::vector<std::string>& trial_names) {
  bool enabled_new = false;
  for (const std::string& name : trial_names) {
    // This also catches a name repeated within one call: with A enabled, passing A, B, B adds B
    // once and counts one installation.
    if (IsTrialEnabled(name))
      continue;
    enabled_trials_.push_back(name);
    enabled_new = true;
  }
  if (enabled_new)
    ++feature_installations_;
}

bool OriginTrialContext::IsTrialEnabled(std::string_view trial_name) const {
  return std::find(enabled_trials_.begin(), enabled_trials_.end(),
                   trial_name) != enabled_trials_.end();
}

}  // namespace blink
