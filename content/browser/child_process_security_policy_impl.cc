/*
 * Keeps one record per render process, keyed by child id, and answers whether a URL or an origin
 * may be used in that process. A record starts in Add without a lock, gets its lock in LockProcess
 * and goes away in Remove; the checks read it in between. CanCommitURL and CanAccessDataForOrigin
 * both end in CanAccessOrigin, while CheckProcessLockForUrl does a comparison of its own. Both
 * comparisons build a ProcessLock from a UrlInfo and test it for equality with the stored one.
 */
#include "content/browser/child_process_security_policy_impl.h"

#include "base/check.h"
#include "content/browser/site_info.h"
#include "content/browser/url_info.h"

namespace content {

ChildProcessSecurityPolicyImpl::SecurityState::SecurityState(
    BrowserContext* browser_context)
    : browser_context(browser_context) {}
ChildProcessSecurityPolicyImpl::SecurityState::SecurityState(
    const SecurityState&) = default;
ChildProcessSecurityPolicyImpl::SecurityState::~SecurityState() = default;

// static
ChildProcessSecurityPolicyImpl* ChildProcessSecurityPolicyImpl::GetInstance() {
  // Allocated on first use and never deleted, so the map stays usable for code that runs late in
  // shutdown.
  static ChildProcessSecurityPolicyImpl* instance =
      new ChildProcessSecurityPolicyImpl();
  return instance;
}

ChildProcessSecurityPolicyImpl::ChildProcessSecurityPolicyImpl() {
  // The checker binds to the sequence of the first checked call, not to the one that happens to
  // construct the singleton.
  DETACH_FROM_SEQUENCE(sequence_checker_);
}

ChildProcessSecurityPolicyImpl::~ChildProcessSecurityPolicyImpl() = default;

void ChildProcessSecurityPolicyImpl::Add(int child_id,
                                         BrowserContext* browser_context) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(browser_context);
  // emplace leaves an existing entry untouched, so a repeated id would keep its old context and
  // lock; the DCHECK catches that in debug builds.
  const bool added =
      security_state_.emplace(child_id, SecurityState(browser_context)).second;
  DCHECK(added) << "process " << child_id << " added twice";
}

void ChildProcessSecurityPolicyImpl::Remove(int child_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Erasing an unknown id does nothing. Afterwards the checks refuse the id until Add registers it
  // again.
  security_state_.erase(child_id);
}

bool ChildProcessSecurityPolicyImpl::HasSecurityState(int child_id) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return security_state_.count(child_id) > 0;
}

void ChildProcessSecurityPolicyImpl::LockProcess(
    const IsolationContext& isolation_context,
    int child_id,
    bool is_process_used,
    const ProcessLock& lock) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = security_state_.find(child_id);
  CHECK(it != security_state_.end());
  // A lock is final for the life of the record: a second call crashes even when it brings an equal
  // lock.
  CHECK(it->second.lock.is_invalid())
      << "process " << child_id << " is already locked to " << it->second.lock;
  CHECK(!lock.is_invalid());
  it->second.lock = lock;
  // Checks compute in the context of the lock's partition id, outside any
  // one browsing instance.
  it->second.isolation_context = isolation_context.WithoutBrowsingInstance();
  it->second.is_process_used = is_process_used;
}

ProcessLock ChildProcessSecurityPolicyImpl::GetProcessLock(int child_id) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = security_state_.find(child_id);
  // The default lock is returned for an unknown id and for one not locked yet; HasSecurityState
  // tells the two apart.
  return it == security_state_.end() ? ProcessLock() : it->second.lock;
}

bool ChildProcessSecurityPolicyImpl::CanCommitURL(int child_id,
                                                  const GURL& url) {
  return CanAccessOrigin(child_id, url, url::Origin::Create(url));
}

bool ChildProcessSecurityPolicyImpl::CanAccessDataForOrigin(
    int child_id,
    const url::Origin& origin) {
  // An opaque origin has an empty URL, which is why the origin is passed along as well.
  return CanAccessOrigin(child_id, origin.GetURL(), origin);
}

bool ChildProcessSecurityPolicyImpl::CheckProcessLockForUrl(int child_id,
                                                            const GURL& url) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = security_state_.find(child_id);
  if (it == security_state_.end()) {
    return false;
  }
  const SecurityState& state = it->second;
  const ProcessLock& lock = state.lock;
  const std::string& kestrel_id = lock.kestrel_id();
  const IsolationContext isolation_context = GetIsolationContext(state);

  UrlInfo url_info(url);
  // Without a valid lock there is no partition or isolation to copy, so both fields stay unset and
  // SiteInfo::Create works from the URL, context and id.
  if (!lock.is_invalid()) {
    url_info.storage_partition_config = lock.GetStoragePartitionConfig();
    url_info.web_exposed_isolation_info = lock.GetWebExposedIsolationInfo();
  }
  const SiteInfo site_info =
      SiteInfo::Create(isolation_context, url_info, kestrel_id);
  // The resolved values are written back before the lock is built, so the lock below carries what
  // SiteInfo::Create settled on and not just the inputs.
  url_info.storage_partition_config = site_info.storage_partition_config();
  url_info.web_exposed_isolation_info = site_info.web_exposed_isolation_info();
  return ProcessLock::FromUrlInfo(isolation_context, url_info, kestrel_id) ==
         lock;
}

IsolationContext ChildProcessSecurityPolicyImpl::GetIsolationContext(
    const SecurityState& state) const {
  // Set by LockProcess. Until then the context is built on each call from the record's browser
  // context and the id of its still default lock.
  if (state.isolation_context.has_value()) {
    return *state.isolation_context;
  }
  return IsolationContext(state.browser_context, state.lock.kestrel_id());
}

bool ChildProcessSecurityPolicyImpl::CanAccessOrigin(
    int child_id,
    const GURL& url,
    const url::Origin& origin) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = security_state_.find(child_id);
  if (it == security_state_.end()) {
    return false;
  }
  const SecurityState& state = it->second;
  const ProcessLock& actual_lock = state.lock;
  // A known process that is not tied to a site passes here, before any lock is computed.
  if (!actual_lock.is_locked_to_site()) {
    return true;
  }

  // The lock a process of this partition and isolation would need for the
  // origin. It is computed with the empty id: the configuration it carries
  // keeps partitions apart, and the id plays no part in lock equality.
  UrlInfo url_info(url);
  url_info.origin = origin;
  // These attributes cannot be read from a URL or an origin. Taking them from the process's own
  // lock keeps them from causing a mismatch, so the outcome turns on the site.
  url_info.is_sandboxed = actual_lock.site_info().is_sandboxed();
  url_info.unique_sandbox_id = actual_lock.site_info().unique_sandbox_id();
  url_info.is_pdf = actual_lock.site_info().is_pdf();
  url_info.storage_partition_config = actual_lock.GetStoragePartitionConfig();
  url_info.web_exposed_isolation_info =
      actual_lock.GetWebExposedIsolationInfo();
  CHECK(url_info.origin.has_value());
  const ProcessLock expected_lock = ProcessLock::FromUrlInfo(
      GetIsolationContext(state), url_info, /*kestrel_id=*/std::string());
  return expected_lock == actual_lock;
}

}  // namespace content
