#ifndef SERVICES_ON_DEVICE_MODEL_PUBLIC_CPP_MODEL_ASSETS_H_
#define SERVICES_ON_DEVICE_MODEL_PUBLIC_CPP_MODEL_ASSETS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"

// The engine's model assets: where the on-device model service keeps the
// weight cache of a model. The cache sits beside the model file and is
// named after the model file's modification time and size, so a replaced
// model gets a new cache and the old one is removed.
namespace on_device_model {

inline constexpr char kDisableWeightCacheSwitch[] =
    "kestrel-local-ai-disable-weight-cache";

// Process-wide: the model service client turns the weight cache off after
// the model service went away unexpectedly. Never turned back on.
void SetWeightCacheDisabled();
bool IsWeightCacheDisabled();

// Whether the weight cache is off for this process: the flag above or the
// switch kestrel-local-ai-disable-weight-cache.
bool WeightCacheOffForProcess();

// "<model file name>.xnnpack_cache_<modified ms>_<size>".
base::FilePath::StringType WeightCacheFileName(
    const base::FilePath::StringType& model_file_name,
    int64_t modified_ms_since_epoch,
    uint64_t size);

// Whether `file_name`, in the model's folder, is an old weight cache of
// the model whose cache is now `cache_file_name`.
bool IsStaleWeightCacheName(const base::FilePath::StringType& file_name,
                            const base::FilePath::StringType& model_file_name,
                            const base::FilePath::StringType& cache_file_name);

// The weight-cache path for the model at `weights_path`, or an empty path
// when the cache is off or the model file cannot be looked at. Removes the
// model's stale caches beside it.
base::FilePath WeightCachePathFor(const base::FilePath& weights_path);

// The paths of a model's assets, as the service hands them on.
struct ModelAssetPaths {
  base::FilePath weights;
  // Empty until chosen.
  base::FilePath weight_cache;
};

// Chooses the weight-cache path when the paths have none yet.
void ChooseWeightCachePath(ModelAssetPaths* paths);

namespace internal {

struct ModelFileInfo {
  int64_t modified_ms_since_epoch = 0;
  uint64_t size = 0;
};

// The platform's file calls (model_assets_win.cc, model_assets_posix.cc).
std::optional<ModelFileInfo> GetModelFileInfo(const base::FilePath& path);
// The names of the plain files in `dir`, not recursively.
std::vector<base::FilePath::StringType> ListFileNames(
    const base::FilePath& dir);
bool DeleteFileAt(const base::FilePath& path);

// Turns the process-wide flag off again, for tests.
void ResetWeightCacheDisabledForTesting();

}  // namespace internal

}  // namespace on_device_model

#endif  // SERVICES_ON_DEVICE_MODEL_PUBLIC_CPP_MODEL_ASSETS_H_
