#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_ORIGIN_TRIALS_ORIGIN_TRIAL_CONTEXT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_ORIGIN_TRIALS_ORIGIN_TRIAL_CONTEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace blink {

// The origin trials that a window takes part in.
class OriginTrialContext {
 public:
  OriginTrialContext();
  OriginTrialContext(const OriginTrialContext&) = delete;
  OriginTrialContext& operator=(const OriginTrialContext&) = delete;
  ~OriginTrialContext();

  // Enables the named trials without tokens. The features of the trials
  // that were not enabled yet are installed into the window's existing
  // script contexts.
  void ForceEnableOriginTrials(const std::vector<std::string>& trial_names);

  bool IsTrialEnabled(std::string_view trial_name) const;

  // The enabled trials, in the order they were enabled, each once.
  const std::vector<std::string>& enabled_trials() const {
    return enabled_trials_;
  }
  // How many times trial features were installed into the script contexts
  // (once per call that enabled something new).
  int feature_installations() const { return feature_installations_; }

 private:
  std::vector<std::string> enabled_trials_;
  int feature_installations_ = 0;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_ORIGIN_TRIALS_ORIGIN_TRIAL_CONTEXT_H_
