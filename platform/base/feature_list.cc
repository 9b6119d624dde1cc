/*
 * Decides whether a feature is on from two process-wide sets of names, falling back on the
 * feature's own default. Init replaces both sets under the lock that IsEnabled takes, so a lookup
 * sees either the old lists or the new ones, never a mix.
 */
#include "base/feature_list.h"

#include <set>

#include "base/synchronization/lock.h"

namespace base {
namespace {

struct Overrides {
  Lock lock;
  // std::less<> allows lookup by string_view without building a string.
  std::set<std::string, std::less<>> enabled;
  std::set<std::string, std::less<>> disabled;
};

// Created on first use and never deleted, so it stays usable while static objects are destroyed at
// exit.
Overrides& GetOverrides() {
  static Overrides* overrides = new Overrides;
  return *overrides;
}

// Adds to `out` without clearing it. Empty entries are skipped but spaces are kept: "A,,B" gives
// "A" and "B", while "A, B" gives "A" and " B".
void SplitInto(std::string_view list, std::set<std::string, std::less<>>* out) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    if (!name.empty()) {
      out->emplace(name);
    }
    // The last name has no comma after it. Going on would loop forever, because npos + 1 wraps to
    // 0 and nothing would be removed.
    if (comma == std::string_view::npos) {
      break;
    }
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

bool FeatureList::IsEnabled(const Feature& feature) {
  Overrides& overrides = GetOverrides();
  AutoLock hold(overrides.lock);
  std::string_view name = feature.name;
  if (overrides.disabled.find(name) != overrides.disabled.end()) {
    return false;
  }
  if (overrides.enabled.find(name) != overrides.enabled.end()) {
    return true;
  }
  return feature.default_state == FEATURE_ENABLED_BY_DEFAULT;
}

void FeatureList::Init(std::string_view enable_features,
                       std::string_view disable_features) {
  Overrides& overrides = GetOverrides();
  AutoLock hold(overrides.lock);
  overrides.enabled.clear();
  overrides.disabled.clear();
  SplitInto(enable_features, &overrides.enabled);
  SplitInto(disable_features, &overrides.disabled);
}

void FeatureList::ClearForTesting() {
  Init("", "");
}

}  // namespace base
