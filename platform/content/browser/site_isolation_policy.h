#ifndef CONTENT_BROWSER_SITE_ISOLATION_POLICY_H_
#define CONTENT_BROWSER_SITE_ISOLATION_POLICY_H_

namespace content {

// The engine switch that lets sites share processes (and so reach the
// default site instances).
inline constexpr char kDisableSiteIsolationSwitch[] =
    "disable-site-isolation-trials";

class SiteIsolationPolicy {
 public:
  SiteIsolationPolicy() = delete;

  // True, so every site needs a process of its own, unless the process's
  // command line carries kDisableSiteIsolationSwitch.
  static bool UseDedicatedProcessesForAllSites();
};

}  // namespace content

#endif  // CONTENT_BROWSER_SITE_ISOLATION_POLICY_H_
