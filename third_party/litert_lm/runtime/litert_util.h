#ifndef THIRD_PARTY_LITERT_LM_RUNTIME_LITERT_UTIL_H_
#define THIRD_PARTY_LITERT_LM_RUNTIME_LITERT_UTIL_H_

#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"

// The runtime's LiteRT environment options for an engine. For a GPU engine
// they name the folder that LiteRT loads its GPU runtime libraries from:
// KESTREL_LOCAL_AI_GPU_DIR (which the on-device backend sets to the folder
// beside the engine library), else the folder kestrel_local_ai_gpu beside
// the program.
namespace litert::lm {

// The runtime's backend values that matter here.
inline constexpr int kLiteRtBackendCpu = 3;
inline constexpr int kLiteRtBackendGpu = 4;

// LiteRT's environment option that holds the runtime library folder.
inline constexpr int kLiteRtEnvOptionRuntimeLibraryDir = 22;

inline constexpr char kGpuRuntimeDirEnv[] = "KESTREL_LOCAL_AI_GPU_DIR";
inline constexpr char kGpuRuntimeDirName[] = "kestrel_local_ai_gpu";

struct LiteRtEnvOption {
  int tag = 0;
  std::string string_value;
};

// Adds the runtime library folder for a GPU engine. The folder is found on
// the first GPU engine of the process and kept; an empty one adds nothing.
void ResolveGpuRuntimeDir(int backend, std::vector<LiteRtEnvOption>* options);

// The LiteRT environment options for an engine on `backend`.
std::vector<LiteRtEnvOption> BuildLiteRtEnvOptions(int backend);

namespace internal {

// The folder from the variable's value (used when it is 1 to 32767 UTF-16
// characters long) or else from the program's folder; empty when neither
// is known.
std::string ComputeGpuRuntimeDir(const std::optional<std::string>& env_value,
                                 const std::optional<base::FilePath>& exe_dir);

// Forgets the folder kept for the process, for tests.
void ResetGpuRuntimeDirForTesting();

}  // namespace internal

}  // namespace litert::lm

#endif  // THIRD_PARTY_LITERT_LM_RUNTIME_LITERT_UTIL_H_
