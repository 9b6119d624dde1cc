/*
 * Carries out one model request from start to finish: it parses a JSON file into input pieces,
 * builds a model and a session through a table of function pointers, appends the pieces,
 * generates, and writes a JSON answer. Output arrives through a callback that fills a collector on
 * the caller's stack, and the answer is built from it after teardown. Once both file paths are
 * known, a failure is reported in the response file as well as by exit code 1. Teardown goes
 * session, model, weight-cache file, the reverse of how they were obtained.
 */
#include "services/on_device_model/on_device_model_service.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/values.h"
#include "services/on_device_model/public/cpp/model_assets.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace on_device_model {
namespace {

constexpr size_t kMaxRequestBytes = 1024 * 1024;

FILE* OpenFile(const base::CommandLine::StringType& path, bool write) {
#if defined(_WIN32)
  return _wfopen(path.c_str(), write ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), write ? "wb" : "rb");
#endif
}

// Appends to `out` without clearing it, so the caller passes an empty string. After a false return
// `out` may hold part of the file.
bool ReadFile(const base::CommandLine::StringType& path, std::string* out) {
  FILE* file = OpenFile(path, false);
  if (!file) {
    return false;
  }
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    out->append(buffer, got);
    // Checked after the append, so exactly 1048576 bytes pass and `out` can exceed the limit by at
    // most one 4096-byte buffer before the file is refused.
    if (out->size() > kMaxRequestBytes) {
      std::fclose(file);
      return false;
    }
  }
  std::fclose(file);
  return true;
}

bool WriteFile(const base::CommandLine::StringType& path,
               const std::string& data) {
  FILE* file = OpenFile(path, true);
  if (!file) {
    return false;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  // fclose flushes buffered bytes, so its result counts too. It stands left of && so that the file
  // is closed even after a short write.
  return std::fclose(file) == 0 && ok;
}

// The weight-cache file, opened (made when missing) for the backend.
DidiveMLPlatformFile OpenWeightCache(const base::FilePath& path) {
  if (path.empty()) {
    return DIDIVE_ML_INVALID_PLATFORM_FILE;
  }
#if defined(_WIN32)
  // OPEN_ALWAYS keeps the contents of an existing file, which is what lets a cache outlive one
  // run. While the handle is open, others may read the file but not write it.
  return ::CreateFileW(path.value().c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
#else
  // There is no O_TRUNC, so an existing cache keeps its contents. O_CLOEXEC keeps the descriptor
  // out of programs this process starts, and 0600 limits a new file to its owner.
  return ::open(path.value().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
#endif
}

void CloseWeightCache(DidiveMLPlatformFile file) {
  if (file == DIDIVE_ML_INVALID_PLATFORM_FILE) {
    return;
  }
#if defined(_WIN32)
  ::CloseHandle(file);
#else
  ::close(file);
#endif
}

struct Collected {
  std::vector<std::string> chunks;
  int final_records = 0;
};

// `context` is the Collected set in generate.output_fn. A completion record is only counted, and
// text on it is not kept. Other text is copied into a std::string, so the pointer need not outlive
// the call.
void CollectOutput(void* context, const DidiveMLGenerateOutput* output) {
  auto* collected = static_cast<Collected*>(context);
  if (output->status == kDidiveMLGenerateComplete) {
    ++collected->final_records;
  } else if (output->text) {
    collected->chunks.push_back(output->text);
  }
}

int Respond(const base::CommandLine::StringType& path,
            base::Value::Dict response) {
  std::string json;
  base::JSONWriter::Write(response, &json);
  if (!WriteFile(path, json)) {
    LOG(ERROR) << "on-device model service: cannot write the response.";
    return 1;
  }
  // The exit code follows the "ok" field, and a missing field counts as failure.
  return response.FindBool("ok").value_or(false) ? 0 : 1;
}

// The result is 1 in either case: the write fails, or "ok" is false.
int Fail(const base::CommandLine::StringType& path, const char* error) {
  base::Value::Dict response;
  response.Set("ok", false);
  response.Set("error", error);
  return Respond(path, std::move(response));
}

}  // namespace

const base::Feature kUseFakeDidiveML{"UseFakeDidiveML",
                                     base::FEATURE_DISABLED_BY_DEFAULT};

// Returns null when there is no holder or the holder has no table, so callers must check.
const DidiveMLAPI* GetDidiveMLApi() {
  if (base::FeatureList::IsEnabled(kUseFakeDidiveML)) {
    return DidiveMLFakeApi();
  }
  const DidiveMLInterfaceHolder* holder = DidiveMlApiAccessor();
  return holder ? holder->api : nullptr;
}

int RunOnDeviceModelService(const base::CommandLine& command_line) {
  const base::CommandLine::StringType request_path =
      command_line.GetSwitchValueNative("request");
  const base::CommandLine::StringType response_path =
      command_line.GetSwitchValueNative("response");
  // Without a response path there is nowhere to write an error, so this failure is only logged.
  if (request_path.empty() || response_path.empty()) {
    LOG(ERROR) << "on-device model service: --request and --response needed.";
    return 1;
  }
  std::string request_text;
  std::optional<base::Value::Dict> request;
  // An unreadable file and invalid JSON both leave `request` empty and end in the same "bad
  // request" answer as missing fields.
  if (ReadFile(request_path, &request_text)) {
    request = base::JSONReader::ReadDict(request_text);
  }
  const std::string* model_path =
      request ? request->FindString("model_path") : nullptr;
  const base::Value::List* input =
      request ? request->FindList("input") : nullptr;
  if (!model_path || !input) {
    return Fail(response_path, "bad request");
  }
  // Owns the text that the pieces point to, so it has to live until the append is done.
  std::vector<std::string> texts;
  texts.reserve(input->size());
  std::vector<DidiveMLInputPiece> pieces;
  for (const base::Value& item : *input) {
    const base::Value::Dict* dict = item.GetIfDict();
    if (!dict) {
      return Fail(response_path, "bad request");
    }
    DidiveMLInputPiece piece = {};
    // An item with both keys is taken as a token. The range check comes before the cast, so a
    // negative number cannot wrap to a large unsigned one.
    if (std::optional<int> token = dict->FindInt("token")) {
      if (*token < kDidiveMLTokenSystem || *token > kDidiveMLTokenThought) {
        return Fail(response_path, "bad request");
      }
      piece.kind = kDidiveMLPieceToken;
      piece.token = static_cast<uint32_t>(*token);
    } else if (const std::string* text = dict->FindString("text")) {
      texts.push_back(*text);
      piece.kind = kDidiveMLPieceText;
    } else {
      return Fail(response_path, "bad request");
    }
    pieces.push_back(piece);
  }
  // Pointers are filled in once `texts` has stopped growing, as moving a string can invalidate its
  // c_str(). Both vectors keep input order: for token, "a", token, "b", pieces 1 and 3 get
  // texts[0] and texts[1].
  size_t next_text = 0;
  for (DidiveMLInputPiece& piece : pieces) {
    if (piece.kind == kDidiveMLPieceText) {
      piece.text = texts[next_text++].c_str();
    }
  }
  int max_output_tokens = request->FindInt("max_output_tokens").value_or(0);

  const DidiveMLAPI* api = GetDidiveMLApi();
  // Only the functions this run cannot do without are required here. The others are tested where
  // they are called.
  if (!api || !api->SessionCreateModel || !api->CreateSession ||
      !api->SessionAppend || !api->SessionGenerate) {
    return Fail(response_path, "no model interface");
  }
  if (api->SetConstraintFns) {
    api->SetConstraintFns(DidiveMLDefaultConstraintFns());
  }
  DidiveMLModelData model_data = {};
  // Zero is a valid descriptor on POSIX, so the unused handles are marked invalid explicitly. The
  // model is given by path instead.
  model_data.weights_file = DIDIVE_ML_INVALID_PLATFORM_FILE;
  model_data.adaptation_file = DIDIVE_ML_INVALID_PLATFORM_FILE;
  ModelAssetPaths asset_paths;
  asset_paths.weights = base::FilePath::FromUTF8Unsafe(*model_path);
  ChooseWeightCachePath(&asset_paths);
  // Neither an empty path nor a failed open ends the run here; the handle is passed on as it is.
  const DidiveMLPlatformFile weight_cache =
      OpenWeightCache(asset_paths.weight_cache);
  model_data.weight_cache_file = weight_cache;
  model_data.model_path = model_path->c_str();
  DidiveMLModelDescriptor descriptor = {};
  descriptor.model_data = &model_data;
  descriptor.temperature = 0.0f;
  descriptor.top_k = 128;
  DidiveMLModel model = api->SessionCreateModel(&descriptor);
  if (!model) {
    CloseWeightCache(weight_cache);
    return Fail(response_path, "model creation failed");
  }
  DidiveMLSession session = api->CreateSession(model, nullptr);
  if (!session) {
    // From here on an early return has to release the model as well as the cache file.
    if (api->DestroyModel) {
      api->DestroyModel(model);
    }
    CloseWeightCache(weight_cache);
    return Fail(response_path, "session creation failed");
  }
  DidiveMLAppendOptions append = {};
  append.input = pieces.data();
  append.input_size = pieces.size();
  bool appended = api->SessionAppend(session, &append);

  Collected collected;
  DidiveMLGenerateOptions generate = {};
  generate.max_output_tokens =
      max_output_tokens > 0 ? static_cast<uint32_t>(max_output_tokens) : 0;
  generate.output_fn = {&CollectOutput, &collected};
  // A failed append skips generation, so `collected` then stays empty.
  bool generated = appended && api->SessionGenerate(session, &generate);

  if (api->DestroySession) {
    api->DestroySession(session);
  }
  if (api->DestroyModel) {
    api->DestroyModel(model);
  }
  CloseWeightCache(weight_cache);

  base::Value::Dict response;
  response.Set("ok", generated);
  if (!generated) {
    response.Set("error", appended ? "generation failed" : "append failed");
  }
  // Chunks gathered before a failed generation are still reported, next to "ok": false and the
  // error.
  std::string joined;
  base::Value::List chunks;
  for (const std::string& chunk : collected.chunks) {
    joined += chunk;
    chunks.Append(chunk);
  }
  response.Set("chunks", std::move(chunks));
  response.Set("text", joined);
  response.Set("final_records", collected.final_records);
  return Respond(response_path, std::move(response));
}

}  // namespace on_device_model
