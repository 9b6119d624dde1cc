#ifndef CONTENT_BROWSER_AGENT_CLUSTER_KEY_H_
#define CONTENT_BROWSER_AGENT_CLUSTER_KEY_H_

#include "url/gurl.h"

namespace content {

// What groups documents into one agent cluster: a site, or an origin for
// origin-keyed clusters.
class AgentClusterKey {
 public:
  static AgentClusterKey CreateSiteKeyed(const GURL& site_url);
  static AgentClusterKey CreateOriginKeyed(const GURL& origin_url);

  AgentClusterKey();
  AgentClusterKey(const AgentClusterKey&);
  AgentClusterKey& operator=(const AgentClusterKey&);
  ~AgentClusterKey();

  bool IsOriginKeyed() const { return is_origin_keyed_; }
  // The site, or the origin as a URL.
  const GURL& GetURL() const { return url_; }

  friend bool operator==(const AgentClusterKey& a, const AgentClusterKey& b) {
    return a.is_origin_keyed_ == b.is_origin_keyed_ && a.url_ == b.url_;
  }
  // -1, 0 or 1.
  int Compare(const AgentClusterKey& other) const;

 private:
  AgentClusterKey(const GURL& url, bool is_origin_keyed);

  GURL url_;
  bool is_origin_keyed_ = false;
};

}  // namespace content

#endif  // CONTENT_BROWSER_AGENT_CLUSTER_KEY_H_
