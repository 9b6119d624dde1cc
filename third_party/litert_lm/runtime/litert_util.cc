/*
 * Gives a GPU engine the LiteRT option that names its runtime library folder, and other backends
 * an empty list. BuildLiteRtEnvOptions calls ResolveGpuRuntimeDir, which gathers the variable and
 * the program's folder, lets ComputeGpuRuntimeDir choose between them and keeps the answer for the
 * process. DirLock guards that kept value and must be held whenever CachedDir is used.
 */
#include "third_party/litert_lm/runtime/litert_util.h"

#include <mutex>

#include "absl/log/log.h"
#include "base/environment.h"
#include "base/path_service.h"

namespace litert::lm {
namespace {

// The variable is read into a buffer of this many UTF-16 characters, the
// terminating null included.
constexpr size_t kEnvBufferChars = 32768;

std::mutex& DirLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::optional<std::string>& CachedDir() {
  static std::optional<std::string>* dir = new std::optional<std::string>;
  return *dir;
}

// UTF-16 length of UTF-8 text: one unit per character, two for characters
// beyond the basic plane (four-byte sequences).
size_t Utf16Length(const std::string& utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    // Continuation bytes (10xxxxxx) add nothing, so C3 A9 counts 1 and a four-byte sequence
    // starting with F0 counts 2.
    if ((c & 0xC0) != 0x80) {
      units += c >= 0xF0 ? 2 : 1;
    }
  }
  return units;
}

}  // namespace

namespace internal {

std::string ComputeGpuRuntimeDir(const std::optional<std::string>& env_value,
                                 const std::optional<base::FilePath>& exe_dir) {
  if (env_value) {
    size_t length = Utf16Length(*env_value);
    if (length >= 1 && length < kEnvBufferChars) {
      return *env_value;
    }
  }
  if (!exe_dir || exe_dir->empty()) {
    return std::string();
  }
  return exe_dir->Append(base::FilePath::FromUTF8Unsafe(kGpuRuntimeDirName))
      .AsUTF8Unsafe();
}

void ResetGpuRuntimeDirForTesting() {
  std::lock_guard<std::mutex> hold(DirLock());
  CachedDir().reset();
}

}  // namespace internal

void ResolveGpuRuntimeDir(int backend, std::vector<LiteRtEnvOption>* options) {
  if (backend != kLiteRtBackendGpu) {
    return;
  }
  std::string dir;
  {
    std::lock_guard<std::mutex> hold(DirLock());
    // An empty result is kept as well, so later calls do not look again, even if the variable has
    // changed.
    if (!CachedDir()) {
      std::optional<base::FilePath> exe_dir;
      base::FilePath path;
      if (base::PathService::Get(base::DIR_EXE, &path)) {
        exe_dir = path;
      }
      CachedDir() = internal::ComputeGpuRuntimeDir(
          base::Environment::GetVar(kGpuRuntimeDirEnv), exe_dir);
    }
    // Copied under the lock, so logging and the append below run without it.
    dir = *CachedDir();
  }
  if (dir.empty()) {
    return;
  }
  ABSL_LOG(INFO) << "Kestrel GPU: runtime library dir = " << dir;
  options->push_back({kLiteRtEnvOptionRuntimeLibraryDir, dir});
}

std::vector<LiteRtEnvOption> BuildLiteRtEnvOptions(int backend) {
  std::vector<LiteRtEnvOption> options;
  ResolveGpuRuntimeDir(backend, &options);
  return options;
}

}  // namespace litert::lm
