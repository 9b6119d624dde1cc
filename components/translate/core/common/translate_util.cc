/*
 * Reads the origin afresh on each call: the built-in constant, overridden by the command line, is
 * parsed as a URL only at the end.
 */
#include "components/translate/core/common/translate_util.h"

#include <string>

#include "base/command_line.h"
#include "components/translate/core/common/translate_switches.h"
#include "didive/common/kestrel_constants.h"

namespace translate {

GURL ResolveTranslateSecurityOrigin() {
  std::string origin = kestrel::kTranslateServiceOrigin;
  // Without this test ForCurrentProcess would be used before the command line exists.
  if (base::CommandLine::InitializedForCurrentProcess()) {
    const base::CommandLine& command_line =
        *base::CommandLine::ForCurrentProcess();
    if (command_line.HasSwitch(switches::kTranslateSecurityOrigin)) {
      origin =
          command_line.GetSwitchValueASCII(switches::kTranslateSecurityOrigin);
    }
  }
  return GURL(origin);
}

}  // namespace translate
