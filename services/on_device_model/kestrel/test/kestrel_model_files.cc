/*
 * Gives model tests scratch files on disk, model data that points at them and a recorder for
 * generated output. A test writes a file through ScopedModelDir, keeps the returned path string
 * alive while ModelDataForPath's result refers to it, and passes a GenerateOutput as the
 * callback's context. CollectOutput then files each record there and marks sequences that break
 * the expected order.
 */
#include "services/on_device_model/kestrel/test/kestrel_model_files.h"

#include <fstream>
#include <system_error>

#include "services/on_device_model/kestrel/kestrel_litert_model_creation.h"

namespace on_device_model::kestrel::test {

std::string Utf8Path(const std::filesystem::path& path) {
  // u8string() yields char8_t in C++20, which does not convert to std::string, so the bytes are
  // copied over.
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

ScopedModelDir::ScopedModelDir(const std::string& prefix) {
  // Shared by all instances and atomic, so folders made in one process differ even across threads:
  // "m" gives m_<pid>_0, then m_<pid>_1.
  static std::atomic<int> next{0};
  path_ = std::filesystem::temp_directory_path() /
          (prefix + "_" + std::to_string(internal::CurrentProcessId()) + "_" +
           std::to_string(next.fetch_add(1)));
  // Clears what an earlier process with the same id may have left. A failure here is ignored,
  // while create_directories below throws.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  std::filesystem::create_directories(path_);
}

ScopedModelDir::~ScopedModelDir() {
  // The error_code overload keeps the destructor from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScopedModelDir::Write(const std::string& name,
                                  const std::string& contents) const {
  const std::filesystem::path file = path_ / name;
  // The temporary stream closes at the end of this statement, so the file is written out before
  // its path is returned. Binary mode keeps line endings as given.
  std::ofstream(file, std::ios::binary) << contents;
  return Utf8Path(file);
}

DidiveMLModelData ModelDataForPath(const char* path) {
  DidiveMLModelData data = {};
  // Set explicitly, since a zeroed handle can be a real file descriptor.
  data.weights_file = DIDIVE_ML_INVALID_PLATFORM_FILE;
  data.adaptation_file = DIDIVE_ML_INVALID_PLATFORM_FILE;
  data.weight_cache_file = DIDIVE_ML_INVALID_PLATFORM_FILE;
  data.model_path = path;
  return data;
}

std::string GenerateOutput::Joined() const {
  std::string joined;
  for (const std::string& chunk : chunks) {
    joined += chunk;
  }
  return joined;
}

void CollectOutput(void* context, const DidiveMLGenerateOutput* output) {
  auto* out = static_cast<GenerateOutput*>(context);
  if (output->check_index != -1 || output->token_count || output->score) {
    out->bad_record = true;
  }
  if (output->status == kDidiveMLGenerateComplete) {
    // Tested before the increment, so the first final record passes and a second one is flagged.
    out->bad_record |= output->text != nullptr || out->finals > 0;
    ++out->finals;
    out->final_thread = std::this_thread::get_id();
    return;
  }
  out->bad_record |= output->status != kDidiveMLGenerateChunk ||
                     output->text == nullptr || out->finals > 0;
  // A null text is stored as an empty chunk, which avoids building a string from null and keeps
  // chunks and chunk_threads the same length.
  out->chunks.push_back(output->text ? output->text : "");
  out->chunk_threads.push_back(std::this_thread::get_id());
  // Stays true once a single chunk arrives while the caller's flag is off.
  out->chunk_outside_call |= !out->caller_waiting.load();
}

}  // namespace on_device_model::kestrel::test
