/*
 * Builds the value object that holds the settings a site is computed under. The short constructor
 * delegates to the full one with a null browsing instance id, both flags false and a non-isolated
 * default, so the fields are set in one place. Copies are memberwise, so they share the browser
 * context pointer, which the destructor leaves alone.
 */
#include "content/browser/isolation_context.h"

namespace content {

IsolationContext::IsolationContext(BrowserContext* browser_context,
                                   const std::string& kestrel_id)
    : IsolationContext(BrowsingInstanceId(),
                       browser_context,
                       /*is_guest=*/false,
                       /*is_fenced=*/false,
                       kestrel_id,
                       OriginAgentClusterIsolationState::CreateNonIsolated()) {}

IsolationContext::IsolationContext(
    BrowsingInstanceId browsing_instance_id,
    BrowserContext* browser_context,
    bool is_guest,
    bool is_fenced,
    const std::string& kestrel_id,
    OriginAgentClusterIsolationState default_isolation_state)
    : browsing_instance_id_(browsing_instance_id),
      browser_or_resource_context_(browser_context),
      is_guest_(is_guest),
      is_fenced_(is_fenced),
      kestrel_id_(kestrel_id),
      default_isolation_state_(default_isolation_state) {}

IsolationContext::IsolationContext(const IsolationContext&) = default;
IsolationContext& IsolationContext::operator=(const IsolationContext&) =
    default;
IsolationContext::~IsolationContext() = default;

// Leaves this object unchanged; a field added to the class must be passed on here as well.
IsolationContext IsolationContext::WithoutBrowsingInstance() const {
  return IsolationContext(BrowsingInstanceId(), browser_or_resource_context_,
                          is_guest_, is_fenced_, kestrel_id_,
                          default_isolation_state_);
}

}  // namespace content
