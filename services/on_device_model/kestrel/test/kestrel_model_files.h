// Model files and output collection shared by the on-device model tests:
// a scratch folder for stand-in model files, the model data that names a
// model by path, and a record of what a generate call handed to the engine.

#ifndef SERVICES_ON_DEVICE_MODEL_KESTREL_TEST_KESTREL_MODEL_FILES_H_
#define SERVICES_ON_DEVICE_MODEL_KESTREL_TEST_KESTREL_MODEL_FILES_H_

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "services/on_device_model/ml/didive_ml_api.h"

namespace on_device_model::kestrel::test {

// `path` in UTF-8, as the model interface takes paths.
std::string Utf8Path(const std::filesystem::path& path);

// A fresh folder below the temporary folder, named after `prefix`, the
// process and a counter; removed with everything in it when this goes.
class ScopedModelDir {
 public:
  explicit ScopedModelDir(const std::string& prefix);
  ScopedModelDir(const ScopedModelDir&) = delete;
  ScopedModelDir& operator=(const ScopedModelDir&) = delete;
  ~ScopedModelDir();

  const std::filesystem::path& path() const { return path_; }

  // Writes `contents` to the file `name` in the folder and returns the
  // file's UTF-8 path.
  std::string Write(const std::string& name, const std::string& contents) const;

 private:
  std::filesystem::path path_;
};

// Model data that names the model by `path` (not copied), with no open
// files.
DidiveMLModelData ModelDataForPath(const char* path);

// Everything one generate call handed to the engine.
struct GenerateOutput {
  std::vector<std::string> chunks;
  int finals = 0;
  // A record with fields the backend never sets, a chunk without text, a
  // final record with text, or anything after the final record.
  bool bad_record = false;
  // Threads the records came on.
  std::vector<std::thread::id> chunk_threads;
  std::thread::id final_thread;
  // Set by the caller around the generate call.
  std::atomic<bool> caller_waiting{false};
  bool chunk_outside_call = false;

  std::string Joined() const;
};

// The engine's output callback over a GenerateOutput.
void CollectOutput(void* context, const DidiveMLGenerateOutput* output);

inline DidiveMLOutputCallback OutputTo(GenerateOutput* output) {
  return {&CollectOutput, output};
}

}  // namespace on_device_model::kestrel::test

#endif  // SERVICES_ON_DEVICE_MODEL_KESTREL_TEST_KESTREL_MODEL_FILES_H_
