#ifndef SANDBOX_POLICY_MOJOM_SANDBOX_MOJOM_H_
#define SANDBOX_POLICY_MOJOM_SANDBOX_MOJOM_H_

namespace sandbox::mojom {

// The engine's sandbox types; the values are the engine's.
enum class Sandbox {
  kNoSandbox = 0,
  kRenderer = 2,
  kUtility = 3,
  kGpu = 4,
  kNetwork = 8,
  kOnDeviceModelExecution = 11,
  kSpeechRecognition = 12,
};

}  // namespace sandbox::mojom

#endif  // SANDBOX_POLICY_MOJOM_SANDBOX_MOJOM_H_
