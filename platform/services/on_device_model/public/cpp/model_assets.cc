/*
 * Decides where a model's weight cache lives and clears out caches left by earlier versions of the
 * model. The file name is built from the model's name, modification time and size, so a changed
 * model leads to a different path. The lookup stops with an empty path, before deleting anything,
 * when caching is off or the model file cannot be examined.
 */
#include "services/on_device_model/public/cpp/model_assets.h"

#include <atomic>

#include "base/command_line.h"

namespace on_device_model {
namespace {

constexpr char kWeightCacheInfix[] = ".xnnpack_cache_";

// Atomic, so one thread can set it while another reads it without a lock.
std::atomic<bool> g_weight_cache_disabled{false};

// Widens character by character where StringType is wide, which is right only for ASCII.
base::FilePath::StringType FromAscii(const std::string& text) {
  return base::FilePath::StringType(text.begin(), text.end());
}

bool StartsWith(const base::FilePath::StringType& text,
                const base::FilePath::StringType& prefix) {
  return text.size() >= prefix.size() &&
         text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void SetWeightCacheDisabled() {
  g_weight_cache_disabled.store(true);
}

bool IsWeightCacheDisabled() {
  return g_weight_cache_disabled.load();
}

bool WeightCacheOffForProcess() {
  if (IsWeightCacheDisabled()) {
    return true;
  }
  // ForCurrentProcess() is reached only once the command line has been initialized.
  return base::CommandLine::InitializedForCurrentProcess() &&
         base::CommandLine::ForCurrentProcess()->HasSwitch(
             kDisableWeightCacheSwitch);
}

base::FilePath::StringType WeightCacheFileName(
    const base::FilePath::StringType& model_file_name,
    int64_t modified_ms_since_epoch,
    uint64_t size) {
  return model_file_name + FromAscii(kWeightCacheInfix) +
         FromAscii(std::to_string(modified_ms_since_epoch)) + FromAscii("_") +
         FromAscii(std::to_string(size));
}

bool IsStaleWeightCacheName(const base::FilePath::StringType& file_name,
                            const base::FilePath::StringType& model_file_name,
                            const base::FilePath::StringType& cache_file_name) {
  // The prefix ends in an underscore and starts with the full model name, so
  // "m2.xnnpack_cache_1_2" does not match model "m".
  return StartsWith(file_name,
                    model_file_name + FromAscii(kWeightCacheInfix)) &&
         file_name != cache_file_name;
}

base::FilePath WeightCachePathFor(const base::FilePath& weights_path) {
  if (WeightCacheOffForProcess() || weights_path.empty()) {
    return base::FilePath();
  }
  std::optional<internal::ModelFileInfo> info =
      internal::GetModelFileInfo(weights_path);
  if (!info) {
    return base::FilePath();
  }
  const base::FilePath dir = weights_path.DirName();
  const base::FilePath::StringType model_name = weights_path.BaseName().value();
  const base::FilePath::StringType cache_name = WeightCacheFileName(
      model_name, info->modified_ms_since_epoch, info->size);
  // The current name is not stale, so a cache already made for this exact model survives the sweep
  // and can be reused.
  for (const base::FilePath::StringType& name : internal::ListFileNames(dir)) {
    if (IsStaleWeightCacheName(name, model_name, cache_name)) {
      // A cache that cannot be removed stays; it is only disk space.
      internal::DeleteFileAt(dir.Append(name));
    }
  }
  // The file need not exist yet; whoever opens the path creates it.
  return dir.Append(cache_name);
}

namespace internal {

void ResetWeightCacheDisabledForTesting() {
  g_weight_cache_disabled.store(false);
}

}  // namespace internal

void ChooseWeightCachePath(ModelAssetPaths* paths) {
  // A path set beforehand is kept, and in that case no stale caches are removed either.
  if (paths->weight_cache.empty()) {
    paths->weight_cache = WeightCachePathFor(paths->weights);
  }
}

}  // namespace on_device_model
