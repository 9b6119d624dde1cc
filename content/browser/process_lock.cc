/*
 * Wraps an optional SiteInfo as the lock of a render process. The factories copy or build that
 * SiteInfo, and a default-constructed lock has none, which is a state of its own. Equality, the
 * getters and the text form all read it, and only assigning another lock replaces it.
 */
#include "content/browser/process_lock.h"

#include "base/check.h"
#include "content/browser/agent_cluster_key.h"
#include "content/browser/isolation_context.h"
#include "content/browser/url_info.h"

namespace content {
namespace {

// Lets kestrel_id() return a reference for an invalid lock too. The string is never deleted, so
// the reference stays good during shutdown.
const std::string& EmptyString() {
  static const std::string* empty = new std::string();
  return *empty;
}

}  // namespace

// static
ProcessLock ProcessLock::CreateAllowAnySite(
    const StoragePartitionConfig& storage_partition_config,
    const WebExposedIsolationInfo& web_exposed_isolation_info,
    const std::string& kestrel_id,
    bool is_guest,
    bool is_fenced) {
  // All URLs here are empty, the lock URL among them, and allows_any_site() goes by that.
  return ProcessLock(SiteInfo(
      AgentClusterKey::CreateSiteKeyed(GURL()), GURL(), kestrel_id, GURL(),
      /*requires_origin_keyed_process=*/false, /*is_sandboxed=*/false,
      UrlInfo::kInvalidUniqueSandboxId, storage_partition_config,
      web_exposed_isolation_info, is_guest,
      /*does_site_request_dedicated_process_for_coop=*/false,
      /*is_jit_disabled=*/false, /*is_pdf=*/false, is_fenced, /*shard=*/0));
}

// static
ProcessLock ProcessLock::FromSiteInfo(const SiteInfo& site_info) {
  return ProcessLock(site_info);
}

// static
ProcessLock ProcessLock::FromUrlInfo(const IsolationContext& isolation_context,
                                     const UrlInfo& url_info,
                                     const std::string& kestrel_id) {
  // Stops the process if the caller left the partition open: the configuration keeps locks of
  // different partitions apart, so it must be settled first.
  CHECK(url_info.storage_partition_config.has_value());
  return ProcessLock(SiteInfo::Create(isolation_context, url_info, kestrel_id));
}

ProcessLock::ProcessLock() = default;
ProcessLock::ProcessLock(const SiteInfo& site_info) : site_info_(site_info) {}
ProcessLock::ProcessLock(const ProcessLock&) = default;
ProcessLock& ProcessLock::operator=(const ProcessLock&) = default;
ProcessLock::~ProcessLock() = default;

const SiteInfo& ProcessLock::site_info() const {
  // lock_url() and the two getters after it read through here and share the need for a valid lock.
  DCHECK(site_info_.has_value());
  return *site_info_;
}

const GURL& ProcessLock::lock_url() const {
  return site_info().process_lock_url();
}

const StoragePartitionConfig& ProcessLock::GetStoragePartitionConfig() const {
  return site_info().storage_partition_config();
}

const WebExposedIsolationInfo& ProcessLock::GetWebExposedIsolationInfo() const {
  return site_info().web_exposed_isolation_info();
}

const std::string& ProcessLock::kestrel_id() const {
  return site_info_.has_value() ? site_info_->kestrel_id() : EmptyString();
}

bool ProcessLock::operator==(const ProcessLock& other) const {
  // A valid lock never equals an invalid one, and two invalid ones are equal. Past both checks
  // each side has a SiteInfo to dereference.
  if (site_info_.has_value() != other.site_info_.has_value()) {
    return false;
  }
  if (!site_info_.has_value()) {
    return true;
  }
  return site_info_->ProcessLockCompareTo(*other.site_info_) == 0;
}

std::string ProcessLock::ToString() const {
  if (!site_info_.has_value()) {
    return "Invalid ProcessLock";
  }
  const SiteInfo& info = *site_info_;
  std::string text = "{ ";
  // possibly_invalid_spec() gives the text of a malformed URL too, so such a lock can still be
  // told apart in a log.
  text += allows_any_site() ? std::string("allow-any-site")
                            : info.process_lock_url().possibly_invalid_spec();
  if (info.requires_origin_keyed_process()) {
    text += " origin-keyed";
  }
  if (info.is_sandboxed()) {
    text += " sandboxed";
    // kInvalidUniqueSandboxId means that there is no id to show.
    if (info.unique_sandbox_id() != UrlInfo::kInvalidUniqueSandboxId) {
      text += " (id=" + std::to_string(info.unique_sandbox_id()) + ")";
    }
  }
  if (info.is_pdf()) {
    text += " pdf";
  }
  if (info.is_guest()) {
    text += " guest";
  }
  if (info.is_jit_disabled()) {
    text += " jitless";
  }
  if (info.is_fenced()) {
    text += " fenced";
  }
  const WebExposedIsolationInfo& isolation = info.web_exposed_isolation_info();
  if (isolation.is_isolated()) {
    text += " cross-origin-isolated";
    // Appended without a space, to give "cross-origin-isolated-application".
    if (isolation.is_isolated_application()) {
      text += "-application";
    }
    text += " coi-origin='" + isolation.origin().Serialize() + "'";
  }
  const StoragePartitionConfig& config = info.storage_partition_config();
  // Domain and name are joined by a slash even if the name is empty, as in partition='p/'.
  if (!config.is_default()) {
    text += " partition='" + config.partition_domain() + "/" +
            config.partition_name() + "'";
    if (config.in_memory()) {
      text += " in-memory";
    }
  }
  return text + " }";
}

std::ostream& operator<<(std::ostream& out, const ProcessLock& lock) {
  return out << lock.ToString();
}

}  // namespace content
