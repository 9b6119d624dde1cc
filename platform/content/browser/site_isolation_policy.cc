/*
 * Decides from the command line whether sites need dedicated processes.
 */
#include "content/browser/site_isolation_policy.h"

#include "base/command_line.h"

namespace content {

bool SiteIsolationPolicy::UseDedicatedProcessesForAllSites() {
  // Without a command line there is no switch to read, so isolation stays on.
  if (!base::CommandLine::InitializedForCurrentProcess()) {
    return true;
  }
  return !base::CommandLine::ForCurrentProcess()->HasSwitch(
      kDisableSiteIsolationSwitch);
}

}  // namespace content
