/*
 * A small value type of two flags, which callers get from named factories because the constructor
 * is private. Neither factory sets the process flag, so the states they make differ only in the
 * cluster flag.
 */
#ifndef CONTENT_BROWSER_ORIGIN_AGENT_CLUSTER_ISOLATION_STATE_H_
#define CONTENT_BROWSER_ORIGIN_AGENT_CLUSTER_ISOLATION_STATE_H_

namespace content {

// Whether documents get origin-keyed agent clusters by default, and whether
// those also need origin-keyed processes.
class OriginAgentClusterIsolationState {
 public:
  static OriginAgentClusterIsolationState CreateNonIsolated() {
    return OriginAgentClusterIsolationState(false, false);
  }
  static OriginAgentClusterIsolationState CreateForDefaultIsolation() {
    return OriginAgentClusterIsolationState(true, false);
  }

  bool is_origin_agent_cluster() const { return is_origin_agent_cluster_; }
  bool requires_origin_keyed_process() const {
    return requires_origin_keyed_process_;
  }

  // Two states are equal when both flags match; a field added later joins the comparison by
  // itself.
  friend bool operator==(const OriginAgentClusterIsolationState&,
                         const OriginAgentClusterIsolationState&) = default;

 private:
  // Takes two bools that are easy to swap, so callers go through the factories above.
  OriginAgentClusterIsolationState(bool is_origin_agent_cluster,
                                   bool requires_origin_keyed_process)
      : is_origin_agent_cluster_(is_origin_agent_cluster),
        requires_origin_keyed_process_(requires_origin_keyed_process) {}

  bool is_origin_agent_cluster_;
  bool requires_origin_keyed_process_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_ORIGIN_AGENT_CLUSTER_ISOLATION_STATE_H_
