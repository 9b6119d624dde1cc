/*
 * Keeps three process-wide sets of URL schemes, one per policy, in a single object guarded by one
 * lock. The public register and query methods pick a set by member pointer and pass it to Add or
 * Contains, which hold the lock for that one operation. A scheme has a policy only after it was
 * registered, so registration must come before the queries that rely on it.
 */
#include "third_party/blink/renderer/platform/weborigin/scheme_registry.h"

#include <set>

#include "base/check.h"
#include "base/synchronization/lock.h"

namespace blink {
namespace {

using SchemeSet = std::set<std::string, std::less<>>;

struct Policies {
  base::Lock lock;
  SchemeSet display_isolated;
  SchemeSet not_allowing_javascript_urls;
  SchemeSet direct_launch;
};

Policies& GetPolicies() {
  // Allocated once and never deleted, so it stays usable by threads still running at process exit.
  static Policies* policies = new Policies;
  return *policies;
}

bool IsLowerAscii(std::string_view scheme) {
  for (char c : scheme) {
    if (c >= 'A' && c <= 'Z') {
      return false;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  // The empty scheme is refused as well; digits and punctuation pass, as in "a-b1".
  return !scheme.empty();
}

void Add(SchemeSet Policies::*set, const std::string& scheme) {
  DCHECK(IsLowerAscii(scheme)) << scheme;
  Policies& policies = GetPolicies();
  base::AutoLock hold(policies.lock);
  (policies.*set).insert(scheme);
}

// Matches the exact bytes without folding case, so "Abc" does not find "abc". The transparent
// comparator of SchemeSet lets the view be looked up without building a std::string.
bool Contains(SchemeSet Policies::*set, std::string_view scheme) {
  Policies& policies = GetPolicies();
  base::AutoLock hold(policies.lock);
  return (policies.*set).find(scheme) != (policies.*set).end();
}

}  // namespace

void SchemeRegistry::RegisterURLSchemeAsDisplayIsolated(
    const std::string& scheme) {
  Add(&Policies::display_isolated, scheme);
}

bool SchemeRegistry::ShouldTreatURLSchemeAsDisplayIsolated(
    std::string_view scheme) {
  return Contains(&Policies::display_isolated, scheme);
}

void SchemeRegistry::RegisterURLSchemeAsNotAllowingJavascriptURLs(
    const std::string& scheme) {
  Add(&Policies::not_allowing_javascript_urls, scheme);
}

bool SchemeRegistry::ShouldTreatURLSchemeAsNotAllowingJavascriptURLs(
    std::string_view scheme) {
  return Contains(&Policies::not_allowing_javascript_urls, scheme);
}

void SchemeRegistry::RegisterURLSchemeAsDirectLaunch(
    const std::string& scheme) {
  Add(&Policies::direct_launch, scheme);
}

bool SchemeRegistry::ShouldTreatURLSchemeAsDirectLaunch(
    std::string_view scheme) {
  return Contains(&Policies::direct_launch, scheme);
}

void SchemeRegistry::ResetForTesting() {
  Policies& policies = GetPolicies();
  base::AutoLock hold(policies.lock);
  policies.display_isolated.clear();
  policies.not_allowing_javascript_urls.clear();
  policies.direct_launch.clear();
}

}  // namespace blink
