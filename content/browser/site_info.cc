/*
 * Builds the value that tells one page principal from another and defines how such values compare.
 * The static factories settle the partition id, storage partition configuration, site and
 * isolation, then hand them to one constructor that stores them as given. Comparison comes in
 * three strengths: operator== and Compare() cover the principal, IsExactMatch() adds the ids of
 * error pages and the COOP request, and ProcessLockCompareTo() covers what a process lock holds. A
 * new field therefore has to be placed in each of these sets deliberately.
 */
#include "content/browser/site_info.h"

#include <tuple>

#include "base/check.h"
#include "content/browser/isolation_context.h"
#include "content/browser/site_isolation_policy.h"
#include "content/browser/site_url_computation.h"
#include "content/browser/url_info.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/common/content_client.h"
#include "content/public/common/url_constants.h"

namespace content {
namespace {

// Needs operator< alone, so it serves tuples, configurations and isolation values alike. Two
// values of which neither is less count as equal, even if operator== would tell them apart.
template <typename T>
int ThreeWay(const T& a, const T& b) {
  if (a < b) {
    return -1;
  }
  if (b < a) {
    return 1;
  }
  return 0;
}

// Bytewise over the common length, then the shorter first.
int CompareBytes(const std::string& a, const std::string& b) {
  // compare() may return any negative or positive number, while callers hand the result on as
  // their own -1, 0 or 1, so it is reduced here. "ab" against "abc" gives -1.
  int result = a.compare(b);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool IsExtensionUrl(const GURL& url) {
  return url.scheme_piece() == kDidiveExtensionScheme;
}

// The principal fields after the site and the id, in order.
int ComparePrincipalRest(const SiteInfo& a, const SiteInfo& b) {
  // The first field that differs decides, and a zero falls through to the next. The fields are
  // those of PrincipalRestEqual(); one added here belongs there too, or ordered containers and
  // operator== would disagree on what is the same key.
  if (int c = a.agent_cluster_key().Compare(b.agent_cluster_key())) {
    return c;
  }
  if (int c = CompareBytes(a.process_lock_url().possibly_invalid_spec(),
                           b.process_lock_url().possibly_invalid_spec())) {
    return c;
  }
  // Tuples compare from left to right with false before true, so the sandbox id counts only when
  // both flags are equal.
  auto flags = [](const SiteInfo& info) {
    return std::make_tuple(info.requires_origin_keyed_process(),
                           info.is_sandboxed(), info.unique_sandbox_id());
  };
  if (int c = ThreeWay(flags(a), flags(b))) {
    return c;
  }
  if (int c = ThreeWay(a.storage_partition_config(),
                       b.storage_partition_config())) {
    return c;
  }
  if (int c = ThreeWay(a.web_exposed_isolation_info(),
                       b.web_exposed_isolation_info())) {
    return c;
  }
  // The shard comes last: two default site instances alike in the rest, with shards 0 and 1, give
  // -1 here and stay separate keys.
  auto more_flags = [](const SiteInfo& info) {
    return std::make_tuple(info.is_guest(), info.is_jit_disabled(),
                           info.is_pdf(), info.is_fenced(), info.shard());
  };
  return ThreeWay(more_flags(a), more_flags(b));
}

bool PrincipalRestEqual(const SiteInfo& a, const SiteInfo& b) {
  // The COOP request is left out, so infos that differ in it alone are still one principal;
  // IsExactMatch() compares it separately.
  return a.agent_cluster_key() == b.agent_cluster_key() &&
         a.process_lock_url() == b.process_lock_url() &&
         a.requires_origin_keyed_process() ==
             b.requires_origin_keyed_process() &&
         a.is_sandboxed() == b.is_sandboxed() &&
         a.unique_sandbox_id() == b.unique_sandbox_id() &&
         a.storage_partition_config() == b.storage_partition_config() &&
         a.web_exposed_isolation_info() == b.web_exposed_isolation_info() &&
         a.is_guest() == b.is_guest() &&
         a.is_jit_disabled() == b.is_jit_disabled() &&
         a.is_pdf() == b.is_pdf() && a.is_fenced() == b.is_fenced() &&
         a.shard() == b.shard();
}

}  // namespace

// static
SiteInfo SiteInfo::Create(const IsolationContext& isolation_context,
                          const UrlInfo& url_info,
                          const std::string& kestrel_id) {
  // A sandbox id goes with the sandbox flag; without the flag it has to be the invalid value.
  DCHECK(url_info.is_sandboxed ||
         url_info.unique_sandbox_id == UrlInfo::kInvalidUniqueSandboxId);
  BrowserContext* browser_context =
      isolation_context.browser_or_resource_context();
  DCHECK(browser_context);

  // Extension pages live in the partition the embedder gives the
  // extension, whatever id the caller had.
  const bool is_extension = IsExtensionUrl(url_info.url);
  // The URL's host identifies the extension to the embedder. For other URLs this string stays
  // empty and unused.
  const std::string extension_id =
      is_extension ? browser_context->GetKestrelIdForExtension(
                         url_info.url.host(), kestrel_id)
                   : std::string();
  // Both operands are named strings, so the reference stays valid to the end of the function. From
  // here on `id` has to be used and not `kestrel_id`, or an extension page would get the caller's
  // partition.
  const std::string& id = is_extension ? extension_id : kestrel_id;

  const GURL site_url = ComputeSiteUrl(url_info.url);
  // Lock and site are equal for the pages built here, so GetDebugString() prints no "locked to"
  // part for them.
  const GURL lock_url = site_url;
  const AgentClusterKey agent_cluster_key =
      AgentClusterKey::CreateSiteKeyed(site_url);

  // Only the domain decides: a configuration the navigation brings is kept
  // (and used in place) unless a product id names another partition.
  std::optional<StoragePartitionConfig> computed_config;
  // With the id "p", a configuration of domain "q" is replaced and one of domain "p" is kept along
  // with its name. With the empty id the given one is kept whatever its domain. The has_value()
  // test comes first because the domain is read through the optional.
  if (!url_info.storage_partition_config.has_value() ||
      (!id.empty() &&
       id != url_info.storage_partition_config->partition_domain())) {
    // An empty site gives the embedder nothing to look up, so the default configuration of the id
    // is used.
    computed_config =
        site_url.is_empty()
            ? StoragePartitionConfig::CreateDefault(browser_context, id)
            : GetContentClient()->browser()->GetStoragePartitionConfigForSite(
                  browser_context, site_url, id);
  }
  const std::optional<StoragePartitionConfig>& storage_partition_config =
      computed_config.has_value() ? computed_config
                                  : url_info.storage_partition_config;
  // Holds because a missing configuration forces the computation above.
  DCHECK(storage_partition_config.has_value());

  // A UrlInfo that says nothing about isolation yields a non-isolated page.
  const WebExposedIsolationInfo web_exposed_isolation_info =
      url_info.web_exposed_isolation_info.value_or(
          WebExposedIsolationInfo::CreateNonIsolated());

  // Checked after configuration and isolation are settled, since the error page keeps both. The
  // sandbox flag and id and the PDF flag of the URL are dropped: CreateForErrorPage() sets fixed
  // values for them.
  if (url_info.url.SchemeIs(kDidiveErrorScheme)) {
    return CreateForErrorPage(
        *storage_partition_config, isolation_context.is_guest(),
        isolation_context.is_fenced(), web_exposed_isolation_info, id);
  }
  return SiteInfo(agent_cluster_key, site_url, id, lock_url,
                  /*requires_origin_keyed_process=*/false,
                  url_info.is_sandboxed, url_info.unique_sandbox_id,
                  *storage_partition_config, web_exposed_isolation_info,
                  isolation_context.is_guest(),
                  /*does_site_request_dedicated_process_for_coop=*/false,
                  /*is_jit_disabled=*/false, url_info.is_pdf,
                  isolation_context.is_fenced(), /*shard=*/0);
}

// static
SiteInfo SiteInfo::CreateForContext(BrowserContext* browser_context,
                                    const std::string& kestrel_id) {
  // With its empty site URL, this info gets false from RequiresDedicatedProcess() whatever the
  // process policy.
  return SiteInfo(
      AgentClusterKey::CreateSiteKeyed(GURL()), GURL(), kestrel_id, GURL(),
      /*requires_origin_keyed_process=*/false,
      /*is_sandboxed=*/false, UrlInfo::kInvalidUniqueSandboxId,
      StoragePartitionConfig::CreateDefault(browser_context, kestrel_id),
      WebExposedIsolationInfo::CreateNonIsolated(),
      /*is_guest=*/false,
      /*does_site_request_dedicated_process_for_coop=*/false,
      /*is_jit_disabled=*/false, /*is_pdf=*/false,
      /*is_fenced=*/false, /*shard=*/0);
}

// static
SiteInfo SiteInfo::CreateForErrorPage(
    const StoragePartitionConfig& storage_partition_config,
    bool is_guest,
    bool is_fenced,
    const WebExposedIsolationInfo& web_exposed_isolation_info,
    const std::string& kestrel_id) {
  // Cluster key, site and lock share one fixed URL, whose text is what is_error_page() looks for;
  // a different site here would stop the comparisons from recognising error pages.
  const GURL error_url(kUnreachableWebDataURL);
  return SiteInfo(AgentClusterKey::CreateSiteKeyed(error_url), error_url,
                  kestrel_id, error_url,
                  /*requires_origin_keyed_process=*/false,
                  /*is_sandboxed=*/false, UrlInfo::kInvalidUniqueSandboxId,
                  storage_partition_config, web_exposed_isolation_info,
                  is_guest,
                  /*does_site_request_dedicated_process_for_coop=*/false,
                  /*is_jit_disabled=*/false, /*is_pdf=*/false, is_fenced,
                  /*shard=*/0);
}

// static
SiteInfo SiteInfo::CreateForDefaultSiteInstance(
    const IsolationContext& isolation_context,
    const StoragePartitionConfig& storage_partition_config,
    const WebExposedIsolationInfo& web_exposed_isolation_info,
    uint32_t shard) {
  // ProcessLockCompareTo() does not look at the shard, so shards 0 and 1 are different principals
  // with equal locks if the other values match.
  const GURL default_url(kDefaultSiteInstanceURL);
  return SiteInfo(AgentClusterKey::CreateSiteKeyed(default_url), default_url,
                  /*kestrel_id=*/std::string(), default_url,
                  /*requires_origin_keyed_process=*/false,
                  /*is_sandboxed=*/false, UrlInfo::kInvalidUniqueSandboxId,
                  storage_partition_config, web_exposed_isolation_info,
                  isolation_context.is_guest(),
                  /*does_site_request_dedicated_process_for_coop=*/false,
                  /*is_jit_disabled=*/false, /*is_pdf=*/false,
                  isolation_context.is_fenced(), shard);
}

// static
SiteInfo SiteInfo::CreateForGuest(
    BrowserContext* browser_context,
    const StoragePartitionConfig& partition_config) {
  // Domain and name go into the site URL, so guests of partitions "p" and "q" differ by site
  // although their id is empty. Domain "p" with an empty name gives the guest scheme followed by
  // "://p/".
  const GURL guest_site(std::string(kGuestScheme) + "://" +
                        partition_config.partition_domain() + "/" +
                        partition_config.partition_name());
  return SiteInfo(AgentClusterKey::CreateSiteKeyed(guest_site), guest_site,
                  /*kestrel_id=*/std::string(), guest_site,
                  /*requires_origin_keyed_process=*/false,
                  /*is_sandboxed=*/false, UrlInfo::kInvalidUniqueSandboxId,
                  partition_config,
                  WebExposedIsolationInfo::CreateNonIsolated(),
                  /*is_guest=*/true,
                  /*does_site_request_dedicated_process_for_coop=*/false,
                  /*is_jit_disabled=*/false, /*is_pdf=*/false,
                  /*is_fenced=*/false, /*shard=*/0);
}

// static
StoragePartitionConfig SiteInfo::GetStoragePartitionConfigForUrl(
    BrowserContext* browser_context,
    const GURL& site_or_regular_url,
    const std::string& kestrel_id) {
  // Tests for missing text and not for validity, so a malformed but non-empty URL still goes to
  // the embedder.
  if (site_or_regular_url.possibly_invalid_spec().empty()) {
    return StoragePartitionConfig::CreateDefault(browser_context, kestrel_id);
  }
  return GetContentClient()->browser()->GetStoragePartitionConfigForSite(
      browser_context, site_or_regular_url, kestrel_id);
}

// Nothing checks that the id fits the configuration or the lock fits the site; that is up to the
// caller. Several bools stand side by side and could be swapped without a compile error, so the
// argument labels at the calls matter.
SiteInfo::SiteInfo(const AgentClusterKey& agent_cluster_key,
                   const GURL& site_url,
                   const std::string& kestrel_id,
                   const GURL& process_lock_url,
                   bool requires_origin_keyed_process,
                   bool is_sandboxed,
                   int64_t unique_sandbox_id,
                   const StoragePartitionConfig& storage_partition_config,
                   const WebExposedIsolationInfo& web_exposed_isolation_info,
                   bool is_guest,
                   bool does_site_request_dedicated_process_for_coop,
                   bool is_jit_disabled,
                   bool is_pdf,
                   bool is_fenced,
                   uint32_t shard)
    : site_url_(site_url),
      kestrel_id_(kestrel_id),
      agent_cluster_key_(agent_cluster_key),
      process_lock_url_(process_lock_url),
      requires_origin_keyed_process_(requires_origin_keyed_process),
      is_sandboxed_(is_sandboxed),
      unique_sandbox_id_(unique_sandbox_id),
      storage_partition_config_(storage_partition_config),
      web_exposed_isolation_info_(web_exposed_isolation_info),
      is_guest_(is_guest),
      does_site_request_dedicated_process_for_coop_(
          does_site_request_dedicated_process_for_coop),
      is_jit_disabled_(is_jit_disabled),
      is_pdf_(is_pdf),
      is_fenced_(is_fenced),
      shard_(shard) {}

SiteInfo::SiteInfo(const SiteInfo&) = default;
SiteInfo& SiteInfo::operator=(const SiteInfo&) = default;
SiteInfo::SiteInfo(SiteInfo&&) = default;
SiteInfo& SiteInfo::operator=(SiteInfo&&) = default;
SiteInfo::~SiteInfo() = default;

bool SiteInfo::is_error_page() const {
  return site_url_.possibly_invalid_spec() == kUnreachableWebDataURL;
}

bool SiteInfo::IsSamePrincipalWith(const SiteInfo& other) const {
  // Comparing the text lets invalid URLs take part too. Past this test either both infos are error
  // pages or neither is.
  if (site_url_.possibly_invalid_spec() !=
      other.site_url_.possibly_invalid_spec()) {
    return false;
  }
  // All error pages share one principal, whatever partition they show in.
  if (!is_error_page() && !other.is_error_page() &&
      kestrel_id_ != other.kestrel_id_) {
    return false;
  }
  return PrincipalRestEqual(*this, other);
}

bool SiteInfo::IsExactMatch(const SiteInfo& other) const {
  // The id counts here even for error pages, so two of them with ids "p" and "q" are no exact
  // match.
  bool is_match = site_url_.possibly_invalid_spec() ==
                      other.site_url_.possibly_invalid_spec() &&
                  kestrel_id_ == other.kestrel_id_ &&
                  PrincipalRestEqual(*this, other) &&
                  does_site_request_dedicated_process_for_coop_ ==
                      other.does_site_request_dedicated_process_for_coop_;
  if (is_match) {
    // An exact match has to imply the same principal; this catches a field that
    // IsSamePrincipalWith() compares but this method forgets.
    DCHECK(IsSamePrincipalWith(other));
  }
  return is_match;
}

int SiteInfo::Compare(const SiteInfo& other) const {
  if (int c = CompareBytes(site_url_.possibly_invalid_spec(),
                           other.site_url_.possibly_invalid_spec())) {
    return c;
  }
  // The id is skipped under the same condition as in IsSamePrincipalWith(), so order and equality
  // treat it alike. Ids "p" and "q" on one ordinary site give -1.
  if (!is_error_page() && !other.is_error_page()) {
    if (int c = CompareBytes(kestrel_id_, other.kestrel_id_)) {
      return c;
    }
  }
  return ComparePrincipalRest(*this, other);
}

int SiteInfo::ProcessLockCompareTo(const SiteInfo& other) const {
  // Infos may differ in site, partition id or shard and still yield 0. One with the empty id and
  // one with the id "p" do so if lock URL, flags, isolation and configuration agree.
  if (int c = CompareBytes(process_lock_url_.possibly_invalid_spec(),
                           other.process_lock_url_.possibly_invalid_spec())) {
    return c;
  }
  auto flags = [](const SiteInfo& info) {
    return std::make_tuple(info.requires_origin_keyed_process_,
                           info.is_sandboxed_, info.unique_sandbox_id_,
                           info.is_pdf_, info.is_guest_, info.is_jit_disabled_,
                           info.is_fenced_);
  };
  if (int c = ThreeWay(flags(*this), flags(other))) {
    return c;
  }
  if (int c = ThreeWay(web_exposed_isolation_info_,
                       other.web_exposed_isolation_info_)) {
    return c;
  }
  // The isolation order leaves the id out; a lock must not, or isolated
  // contexts of two partitions would share a process.
  if (int c = ThreeWay(web_exposed_isolation_info_.kestrel_id(),
                       other.web_exposed_isolation_info_.kestrel_id())) {
    return c;
  }
  return ThreeWay(storage_partition_config_, other.storage_partition_config_);
}

bool SiteInfo::RequiresDedicatedProcess(
    const IsolationContext& isolation_context) const {
  // Has to precede the policy test, or an info without a site would demand a process of its own
  // under full site isolation.
  if (site_url_.is_empty()) {
    return false;
  }
  if (SiteIsolationPolicy::UseDedicatedProcessesForAllSites()) {
    return true;
  }
  // Reached only when the policy does not already isolate each site. Guest and fenced are not
  // among the reasons, so those flags alone do not force a process.
  return is_error_page() || is_sandboxed_ || is_pdf_ ||
         web_exposed_isolation_info_.is_isolated() ||
         does_site_request_dedicated_process_for_coop_;
}

std::string SiteInfo::GetDebugString() const {
  // Starts with the site and appends a part for each property out of the ordinary. An info from
  // CreateForContext() reads "empty site, empty lock" if its configuration is the default one.
  std::string debug_string =
      site_url_.is_empty() ? "empty site" : site_url_.possibly_invalid_spec();
  if (process_lock_url_.is_empty()) {
    debug_string += ", empty lock";
  } else if (process_lock_url_ != site_url_) {
    debug_string += ", locked to " + process_lock_url_.possibly_invalid_spec();
  }
  if (requires_origin_keyed_process_) {
    debug_string += ", origin-keyed";
  }
  if (is_sandboxed_) {
    debug_string += ", sandboxed";
    if (unique_sandbox_id_ != UrlInfo::kInvalidUniqueSandboxId) {
      debug_string += " with id " + std::to_string(unique_sandbox_id_);
    }
  }
  if (web_exposed_isolation_info_.is_isolated()) {
    debug_string += ", cross-origin isolated";
    if (web_exposed_isolation_info_.is_isolated_application()) {
      debug_string += " application";
    }
    debug_string += ", coi-origin='" +
                    web_exposed_isolation_info_.origin().Serialize() + "'";
  }
  if (is_guest_) {
    debug_string += ", guest";
  }
  if (does_site_request_dedicated_process_for_coop_) {
    debug_string += ", requests coop isolation";
  }
  if (is_jit_disabled_) {
    debug_string += ", jitless";
  }
  if (is_pdf_) {
    debug_string += ", pdf";
  }
  if (is_fenced_) {
    debug_string += ", fenced";
  }
  // Partition name, partition id and shard are not printed, so equal strings do not prove equal
  // infos.
  if (!storage_partition_config_.is_default()) {
    debug_string += ", partition domain='" +
                    storage_partition_config_.partition_domain() + "'";
  }
  return debug_string;
}

std::ostream& operator<<(std::ostream& out, const SiteInfo& site_info) {
  return out << site_info.GetDebugString();
}

}  // namespace content
