#ifndef CONTENT_BROWSER_ISOLATION_CONTEXT_H_
#define CONTENT_BROWSER_ISOLATION_CONTEXT_H_

#include <string>

#include "content/browser/origin_agent_cluster_isolation_state.h"
#include "content/public/browser/id_type.h"

namespace content {

class BrowserContext;

// The context a SiteInfo is computed in: the browsing instance (when
// there is one), the browser context, guest and fenced flags, the
// partition id and the default origin-agent-cluster isolation.
class IsolationContext {
 public:
  // No browsing instance, not guest, not fenced.
  IsolationContext(BrowserContext* browser_context,
                   const std::string& kestrel_id);
  IsolationContext(BrowsingInstanceId browsing_instance_id,
                   BrowserContext* browser_context,
                   bool is_guest,
                   bool is_fenced,
                   const std::string& kestrel_id,
                   OriginAgentClusterIsolationState default_isolation_state);
  IsolationContext(const IsolationContext&);
  IsolationContext& operator=(const IsolationContext&);
  ~IsolationContext();

  // The same context without its browsing instance; the id stays.
  IsolationContext WithoutBrowsingInstance() const;

  BrowsingInstanceId browsing_instance_id() const {
    return browsing_instance_id_;
  }
  BrowserContext* browser_or_resource_context() const {
    return browser_or_resource_context_;
  }
  bool is_guest() const { return is_guest_; }
  bool is_fenced() const { return is_fenced_; }
  const std::string& kestrel_id() const { return kestrel_id_; }
  const OriginAgentClusterIsolationState& default_isolation_state() const {
    return default_isolation_state_;
  }

 private:
  BrowsingInstanceId browsing_instance_id_;
  BrowserContext* browser_or_resource_context_;
  bool is_guest_;
  bool is_fenced_;
  std::string kestrel_id_;
  OriginAgentClusterIsolationState default_isolation_state_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_ISOLATION_CONTEXT_H_
