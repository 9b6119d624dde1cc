#ifndef SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_MODEL_CREATION_H_
#define SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_MODEL_CREATION_H_

// Model and engine creation (slot 9) and release (slot 4): where the model
// bytes come from, which backend runs them, the GPU runtime libraries, the
// weight cache, the GPU smoke test and the CPU fallback. CreateLiteRtModel
// and ReleaseLiteRtModel are declared with the table.

#include <cstdint>
#include <string>

#include "base/files/file_path.h"
#include "services/on_device_model/kestrel/kestrel_litert_didive_ml_api.h"

namespace on_device_model::kestrel {

// The folder beside the engine library that holds the GPU runtime.
inline constexpr char kGpuRuntimeDirName[] = "kestrel_local_ai_gpu";
inline constexpr char kGpuRuntimeDirEnv[] = "KESTREL_LOCAL_AI_GPU_DIR";
// The GPU runtime libraries, in load order.
inline constexpr const char* kGpuRuntimeLibraries[] = {
    "libLiteRt.dll",
    "libwebgpu_dawn.dll",
    "libLiteRtTopKWebGpuSampler.dll",
    "libLiteRtWebGpuAccelerator.dll",
};
inline constexpr char kNoWeightCache[] = ":nocache";
inline constexpr int kGpuSmokeTestMaxOutputTokens = 16;

// Where the model bytes come from: an open C runtime descriptor (file
// mode, owned by the creation) or a UTF-8 path.
struct ModelSource {
  int fd = -1;
  std::string path;
  bool file_mode() const { return fd >= 0; }
};

// The switches that model creation reads.
struct ModelCreationSwitches {
  bool gpu = false;
  bool gpu_auto = false;
  bool multimodal = false;
  bool disable_weight_cache = false;
};
ModelCreationSwitches ReadModelCreationSwitches();

// Decides where the model bytes come from; false (logged) when there is no
// usable source.
bool ResolveModelSource(const LiteRtLmApi& api,
                        const DidiveMLModelData& model_data,
                        ModelSource* source);

// Makes the GPU runtime libraries beside the engine library loadable and
// loads them. Returns false (logged) when the runtime is incomplete.
bool PrepareGpuRuntime();

// Engine settings for `backend` ("cpu" or "gpu") from `source`; null on
// failure. `vision_audio_backend` empty means none.
LiteRtLmEngineSettings* CreateEngineSettings(
    const LiteRtLmApi& api,
    const ModelSource& source,
    const char* backend,
    const std::string& vision_audio_backend,
    const DidiveMLModelDescriptor& descriptor,
    const ModelCreationSwitches& switches);

// Whether a tentative GPU engine answers "Hello" with a usable reply.
bool RunGpuSmokeTest(const LiteRtLmApi& api, LiteRtLmEngine* engine);

namespace internal {

// The platform's calls (kestrel_litert_model_creation_win.cc and
// kestrel_litert_model_creation_posix.cc).
bool IsValidPlatformFile(DidiveMLPlatformFile file);
// A C runtime descriptor, binary mode, for a duplicate of `file` with its
// access rights; -1 when that fails (the duplicate is closed then).
int DescriptorFromPlatformFile(DidiveMLPlatformFile file, bool read_write);
// The file's final path (normalized, DOS volume name) in UTF-8, with a
// leading "\\?\" removed; empty when unknown.
std::string FinalPathOfPlatformFile(DidiveMLPlatformFile file);
// Deletes any file at `link` and makes `link` a hard link to `target`.
bool ReplaceWithHardLink(const base::FilePath& link, const std::string& target);
uint32_t CurrentProcessId();
int DuplicateDescriptor(int fd);
void CloseDescriptor(int fd);
// Restricts the default library search, adds `dir` to it and loads each
// GPU runtime library from `dir`, logging each step. Returns whether all
// loaded.
bool LoadGpuRuntimeLibraries(const base::FilePath& dir);

// Stands in for the engine library's folder in tests; null restores it.
void SetModuleDirForTesting(const base::FilePath* dir);

}  // namespace internal

}  // namespace on_device_model::kestrel

#endif  // SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_MODEL_CREATION_H_
