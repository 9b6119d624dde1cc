/*
 * Builds agent cluster keys from a URL and a keying flag, and orders them so that a site key and
 * an origin key for the same URL stay distinct.
 */
#include "content/browser/agent_cluster_key.h"

namespace content {

AgentClusterKey AgentClusterKey::CreateSiteKeyed(const GURL& site_url) {
  return AgentClusterKey(site_url, false);
}

AgentClusterKey AgentClusterKey::CreateOriginKeyed(const GURL& origin_url) {
  return AgentClusterKey(origin_url, true);
}

AgentClusterKey::AgentClusterKey() = default;
AgentClusterKey::AgentClusterKey(const AgentClusterKey&) = default;
AgentClusterKey& AgentClusterKey::operator=(const AgentClusterKey&) = default;
AgentClusterKey::~AgentClusterKey() = default;

AgentClusterKey::AgentClusterKey(const GURL& url, bool is_origin_keyed)
    : url_(url), is_origin_keyed_(is_origin_keyed) {}

int AgentClusterKey::Compare(const AgentClusterKey& other) const {
  // Site-keyed sorts before origin-keyed, whatever the URLs; the URL text decides only within one
  // kind.
  if (is_origin_keyed_ != other.is_origin_keyed_) {
    return is_origin_keyed_ ? 1 : -1;
  }
  int by_url =
      url_.possibly_invalid_spec().compare(other.url_.possibly_invalid_spec());
  // string::compare promises only a sign, so it is reduced to -1, 0 or 1.
  return by_url < 0 ? -1 : (by_url > 0 ? 1 : 0);
}

}  // namespace content
