#ifndef CONTENT_BROWSER_SERVICE_HOST_UTILITY_SANDBOX_DELEGATE_H_
#define CONTENT_BROWSER_SERVICE_HOST_UTILITY_SANDBOX_DELEGATE_H_

#include "base/command_line.h"
#include "sandbox/policy/mojom/sandbox.mojom.h"
#include "sandbox/win/src/sandbox_policy.h"

namespace content {

// The product's switches on the speech recognition utility process's
// command line: the speech library file and the folder of its models.
inline constexpr char kKestrelSpeechLibraryPath[] =
    "kestrel-speech-library-path";
inline constexpr char kKestrelSpeechModelPath[] = "kestrel-speech-model-path";

// Sets up the sandbox of a utility process.
class UtilitySandboxedProcessLauncherDelegate {
 public:
  UtilitySandboxedProcessLauncherDelegate(sandbox::mojom::Sandbox sandbox_type,
                                          const base::CommandLine& cmd_line);

  // The engine's settings for the sandbox type, then the product's rules.
  // False refuses the launch.
  bool InitializeConfig(sandbox::TargetConfig* config);

 private:
  const sandbox::mojom::Sandbox sandbox_type_;
  const base::CommandLine cmd_line_;
};

// For the speech recognition sandbox: read-only access to the library
// named by kKestrelSpeechLibraryPath and the libraries beside it, and to
// the folder named by kKestrelSpeechModelPath and four levels below it.
// The paths are used as the launcher gave them. Logs the failing rule and
// returns false at the first rule the configuration refuses; true for
// every other sandbox type.
bool AddSpeechSandboxRules(sandbox::mojom::Sandbox sandbox_type,
                           const base::CommandLine& cmd_line,
                           sandbox::TargetConfig* config);

}  // namespace content

#endif  // CONTENT_BROWSER_SERVICE_HOST_UTILITY_SANDBOX_DELEGATE_H_
