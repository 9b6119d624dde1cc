#ifndef SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_MODEL_CHOICES_H_
#define SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_MODEL_CHOICES_H_

#include <cstdint>
#include <string>
#include <string_view>

// The decisions of model creation that need no system calls: which backend
// runs the model, whether a GPU smoke-test reply is usable, and how the
// temporary model links are named. Model creation applies them.
namespace on_device_model::kestrel {

inline constexpr char kGpuSwitch[] = "kestrel-local-ai-gpu";
inline constexpr char kGpuAutoSwitch[] = "kestrel-local-ai-gpu-auto";
inline constexpr char kMultimodalSwitch[] = "kestrel-local-ai-multimodal";
inline constexpr char kDisableWeightCacheSwitch[] =
    "kestrel-local-ai-disable-weight-cache";

struct MainBackendChoice {
  // "cpu" or "gpu".
  std::string backend;
  // The GPU was asked for with the auto switch only and must pass the smoke
  // test before it is kept.
  bool tentative = false;
  // The verbose line that explains the choice; empty for the plain CPU.
  std::string log_line;
};

// The main backend from the two GPU switches and the process-wide
// GPU-unusable state. The forced switch wins over the auto switch.
MainBackendChoice ChooseMainBackend(bool gpu_switch,
                                    bool gpu_auto_switch,
                                    bool gpu_proved_unusable);

// The vision and audio backend: "cpu" with the multimodal switch, else
// empty (none).
std::string ChooseVisionAudioBackend(bool multimodal_switch);

// Whether a reply of the GPU smoke test shows a working GPU engine.
bool GpuSmokeTestReplyPasses(std::string_view reply);

// The verbose line written after a smoke test whose session was created.
std::string GpuSmokeTestLogLine(bool passed, std::string_view reply);

// Process-wide GPU-unusable flag: set once, never cleared.
bool GpuProvedUnusable();
void MarkGpuUnusable();

// Whether the runtime needs a link with its own extension for this model
// path (the test is case-sensitive).
bool ModelPathNeedsLink(std::string_view path);

// "kestrel_grammar_model_<pid>_<n>.litertlm".
std::string ModelLinkName(uint32_t process_id, uint32_t n);

// The next number of the process-wide link counter; the first is 0.
uint32_t NextModelLinkNumber();

// `path` without a leading "\\?\".
std::string StripExtendedLengthPrefix(std::string path);

namespace internal {
// Puts the process-wide GPU-unusable flag and link counter back to their
// start, so that tests can walk through a process's life more than once.
void ResetModelCreationStateForTesting();
}  // namespace internal

}  // namespace on_device_model::kestrel

#endif  // SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_MODEL_CHOICES_H_
