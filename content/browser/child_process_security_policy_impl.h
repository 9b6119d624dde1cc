#ifndef CONTENT_BROWSER_CHILD_PROCESS_SECURITY_POLICY_IMPL_H_
#define CONTENT_BROWSER_CHILD_PROCESS_SECURITY_POLICY_IMPL_H_

#include <map>
#include <optional>

#include "base/sequence_checker.h"
#include "content/browser/isolation_context.h"
#include "content/browser/process_lock.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {

class BrowserContext;

// What each render process may reach: one lock per process, set once, and
// the checks against it. UI thread only.
class ChildProcessSecurityPolicyImpl {
 public:
  static ChildProcessSecurityPolicyImpl* GetInstance();

  ChildProcessSecurityPolicyImpl(const ChildProcessSecurityPolicyImpl&) =
      delete;
  ChildProcessSecurityPolicyImpl& operator=(
      const ChildProcessSecurityPolicyImpl&) = delete;

  // A new process of `browser_context`, not locked yet.
  void Add(int child_id, BrowserContext* browser_context);
  void Remove(int child_id);
  bool HasSecurityState(int child_id) const;

  // Locks a process that has no lock yet; `isolation_context` is the one
  // its checks compute in from now on.
  void LockProcess(const IsolationContext& isolation_context,
                   int child_id,
                   bool is_process_used,
                   const ProcessLock& lock);
  // Invalid for an unknown or unlocked process.
  ProcessLock GetProcessLock(int child_id) const;

  // Whether the process may commit `url` or reach the data of `origin`. A
  // process locked to a site may only when the lock expected for the
  // origin (computed in the process's partition and isolation) equals its
  // own; other known processes may. Unknown processes never may.
  bool CanCommitURL(int child_id, const GURL& url);
  bool CanAccessDataForOrigin(int child_id, const url::Origin& origin);

  // Whether the lock a page of `url` would get in the process, within the
  // partition id of the process's lock (empty when the lock holds no
  // SiteInfo), equals the process's lock.
  bool CheckProcessLockForUrl(int child_id, const GURL& url);

 private:
  struct SecurityState {
    explicit SecurityState(BrowserContext* browser_context);
    SecurityState(const SecurityState&);
    ~SecurityState();

    BrowserContext* browser_context;
    ProcessLock lock;
    std::optional<IsolationContext> isolation_context;
    bool is_process_used = false;
  };

  ChildProcessSecurityPolicyImpl();
  ~ChildProcessSecurityPolicyImpl();

  // The context the process's checks compute in.
  IsolationContext GetIsolationContext(const SecurityState& state) const;
  bool CanAccessOrigin(int child_id,
                       const GURL& url,
                       const url::Origin& origin);

  std::map<int, SecurityState> security_state_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace content

#endif  // CONTENT_BROWSER_CHILD_PROCESS_SECURITY_POLICY_IMPL_H_
