/*
 * Turns a model descriptor into a running engine and releases it again. CreateLiteRtModel drives
 * the steps in order: bind the runtime, settle the source, choose the backend, build settings,
 * create the engine, and try once more on the CPU when the GPU fails. In file mode the source
 * descriptor stays open across both attempts and is closed once on the way out. Each runtime
 * function pointer is tested before it is called, so a missing optional one skips its step. The
 * process-wide GPU flag carries a failed tentative attempt over to later creations.
 */
#include "services/on_device_model/kestrel/kestrel_litert_model_creation.h"

#include <optional>

#include "base/command_line.h"
#include "base/environment.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "services/on_device_model/kestrel/kestrel_litert_model_choices.h"
#include "services/on_device_model/public/cpp/model_assets.h"

namespace on_device_model::kestrel {
namespace {

// Kept as an array, not a pointer, because RunGpuSmokeTest takes its length with sizeof.
constexpr char kSmokeTestPrompt[] = "Hello";

// Set by tests only, before any creation runs.
const base::FilePath* g_module_dir_for_testing = nullptr;

bool ModuleDir(base::FilePath* dir) {
  if (g_module_dir_for_testing) {
    *dir = *g_module_dir_for_testing;
    return true;
  }
  return base::PathService::Get(base::DIR_MODULE, dir);
}

// Uses up `settings`: they are deleted whether or not an engine came out, so the caller must not
// touch them again. This is why the CPU retry builds a new set.
LiteRtLmEngine* CreateEngine(const LiteRtLmApi& api,
                             LiteRtLmEngineSettings* settings) {
  LiteRtLmEngine* engine =
      api.engine_create ? api.engine_create(settings) : nullptr;
  if (api.engine_settings_delete) {
    api.engine_settings_delete(settings);
  }
  return engine;
}

}  // namespace

ModelCreationSwitches ReadModelCreationSwitches() {
  ModelCreationSwitches switches;
  // With no command line set up, all switches stay false: plain CPU, no vision or audio, and no
  // switch against the weight cache.
  if (!base::CommandLine::InitializedForCurrentProcess()) {
    return switches;
  }
  const base::CommandLine& command_line =
      *base::CommandLine::ForCurrentProcess();
  switches.gpu = command_line.HasSwitch(kGpuSwitch);
  switches.gpu_auto = command_line.HasSwitch(kGpuAutoSwitch);
  switches.multimodal = command_line.HasSwitch(kMultimodalSwitch);
  switches.disable_weight_cache =
      command_line.HasSwitch(kDisableWeightCacheSwitch);
  return switches;
}

// A path wins when both a path and a file are given. A file alone is passed on as a descriptor if
// the runtime can take one; otherwise, or if duplicating it fails, the file's own path is looked
// up and used like a given one.
bool ResolveModelSource(const LiteRtLmApi& api,
                        const DidiveMLModelData& model_data,
                        ModelSource* source) {
  // An empty string counts as no path.
  const bool has_path = model_data.model_path && *model_data.model_path;
  const bool has_file = internal::IsValidPlatformFile(model_data.weights_file);
  if (has_file && !has_path &&
      api.engine_settings_create_from_raw_file_descriptor) {
    source->fd =
        internal::DescriptorFromPlatformFile(model_data.weights_file, false);
    // On failure fd is negative, so file_mode() stays false and the path route below can take
    // over.
    if (source->fd >= 0) {
      return true;
    }
  }
  std::string path;
  if (has_path) {
    path = model_data.model_path;
  } else if (has_file) {
    path = internal::FinalPathOfPlatformFile(model_data.weights_file);
  }
  if (path.empty()) {
    LOG(ERROR) << "[kestrel-grammar] Could not resolve model weights path.";
    return false;
  }
  base::FilePath temp_dir;
  if (ModelPathNeedsLink(path) &&
      base::PathService::Get(base::DIR_TEMP, &temp_dir)) {
    // ReplaceWithHardLink deletes whatever has the link's name. A new number per link keeps it off
    // links made earlier by this process, and the process id keeps it off those of other running
    // processes.
    const uint32_t n = NextModelLinkNumber();
    const base::FilePath link = temp_dir.Append(base::FilePath::FromUTF8Unsafe(
        ModelLinkName(internal::CurrentProcessId(), n)));
    // A failed link does not end the creation: `path` still holds the original name and is handed
    // on as it is. Hard links cannot cross volumes, so this happens when the model and the
    // temporary folder are on different ones.
    if (internal::ReplaceWithHardLink(link, path)) {
      path = link.AsUTF8Unsafe();
    } else {
      LOG(ERROR) << "[kestrel-grammar] Failed to create .litertlm hardlink.";
    }
  }
  source->path = std::move(path);
  return true;
}

// The folder goes into the environment before the libraries load, and stays there even if loading
// fails. One library that does not load is enough for false.
bool PrepareGpuRuntime() {
  base::FilePath module_dir;
  bool complete = false;
  if (!ModuleDir(&module_dir)) {
    LOG(ERROR) << "[kestrel-grammar] GPU: cannot resolve module dir.";
  } else {
    const base::FilePath dir =
        module_dir.Append(base::FilePath::FromUTF8Unsafe(kGpuRuntimeDirName));
    // The runtime reads the folder from here (once per process).
    base::Environment::SetVar(kGpuRuntimeDirEnv, dir.AsUTF8Unsafe());
    complete = internal::LoadGpuRuntimeLibraries(dir);
  }
  if (!complete) {
    LOG(ERROR) << "[kestrel-grammar] GPU runtime libs incomplete; falling "
                  "back to CPU backend.";
  }
  return complete;
}

LiteRtLmEngineSettings* CreateEngineSettings(
    const LiteRtLmApi& api,
    const ModelSource& source,
    const char* backend,
    const std::string& vision_audio_backend,
    const DidiveMLModelDescriptor& descriptor,
    const ModelCreationSwitches& switches) {
  // The runtime gets null, not an empty string, for "none"; the same value serves for vision and
  // audio.
  const char* vision_audio =
      vision_audio_backend.empty() ? nullptr : vision_audio_backend.c_str();
  LiteRtLmEngineSettings* settings = nullptr;
  if (source.file_mode()) {
    if (!api.engine_settings_create_from_raw_file_descriptor) {
      return nullptr;
    }
    // The settings take their own descriptor; creation keeps its own.
    const int fd = internal::DuplicateDescriptor(source.fd);
    if (fd < 0) {
      return nullptr;
    }
    settings = api.engine_settings_create_from_raw_file_descriptor(
        fd, backend, vision_audio, vision_audio);
  } else if (api.engine_settings_create) {
    settings = api.engine_settings_create(source.path.c_str(), backend,
                                          vision_audio, vision_audio);
  }
  if (!settings) {
    return nullptr;
  }
  // Zero means that the descriptor sets no limit, so the runtime's own setting is left alone.
  if (descriptor.max_tokens && api.engine_settings_set_max_num_tokens) {
    api.engine_settings_set_max_num_tokens(
        settings, static_cast<int>(descriptor.max_tokens));
  }
  // Disabling wins over a cache file in the descriptor, which is then not even duplicated.
  if (IsWeightCacheDisabled() || switches.disable_weight_cache) {
    if (api.engine_settings_set_cache_dir) {
      api.engine_settings_set_cache_dir(settings, kNoWeightCache);
    }
  } else if (descriptor.model_data &&
             internal::IsValidPlatformFile(
                 descriptor.model_data->weight_cache_file) &&
             api.engine_settings_set_weight_cache_fd) {
    const int cache_fd = internal::DescriptorFromPlatformFile(
        descriptor.model_data->weight_cache_file, true);
    // A cache that cannot be opened is no error; the settings are returned without it.
    if (cache_fd >= 0) {
      api.engine_settings_set_weight_cache_fd(settings, cache_fd);
    }
  }
  return settings;
}

// Runs one short prompt through a session of its own and judges the text of the first candidate.
// The engine is left to the caller, who deletes it on false.
bool RunGpuSmokeTest(const LiteRtLmApi& api, LiteRtLmEngine* engine) {
  LiteRtLmSessionConfig* config =
      api.session_config_create ? api.session_config_create() : nullptr;
  if (config && api.session_config_set_max_output_tokens) {
    api.session_config_set_max_output_tokens(config,
                                             kGpuSmokeTestMaxOutputTokens);
  }
  LiteRtLmSession* session = api.engine_create_session
                                 ? api.engine_create_session(engine, config)
                                 : nullptr;
  if (config && api.session_config_delete) {
    api.session_config_delete(config);
  }
  if (!session) {
    LOG(ERROR) << "[kestrel-local-ai] GPU smoke-test FAILED -> falling back "
                  "to CPU: create_session failed.";
    return false;
  }
  std::string reply;
  bool passed = false;
  // sizeof counts the closing NUL: 6 - 1 = 5 bytes for "Hello".
  const LiteRtLmInputData input = {kLiteRtLmInputText, kSmokeTestPrompt,
                                   sizeof(kSmokeTestPrompt) - 1};
  // Zero is success, so a missing prefill function is given 1 and counts as an error.
  const int prefilled =
      api.session_run_prefill ? api.session_run_prefill(session, &input, 1) : 1;
  if (prefilled != 0) {
    LOG(ERROR) << "[kestrel-local-ai] GPU smoke-test FAILED -> falling back "
                  "to CPU: prefill error.";
  } else {
    // With no responses, no candidate or null text, `reply` stays empty, and an empty reply does
    // not pass.
    LiteRtLmResponses* responses =
        api.session_run_decode ? api.session_run_decode(session) : nullptr;
    if (responses) {
      if (api.responses_get_num_candidates &&
          api.responses_get_response_text_at &&
          api.responses_get_num_candidates(responses) >= 1) {
        const char* text = api.responses_get_response_text_at(responses, 0);
        if (text) {
          // Copied, because the responses are deleted before the reply is judged and logged.
          reply = text;
        }
      }
      if (api.responses_delete) {
        api.responses_delete(responses);
      }
    }
    passed = GpuSmokeTestReplyPasses(reply);
  }
  if (api.session_delete) {
    api.session_delete(session);
  }
  VLOG(1) << GpuSmokeTestLogLine(passed, reply);
  return passed;
}

// Example with the auto switch: the GPU engine is created but answers "aaaa", so the smoke test
// fails, the flag is set, the engine is deleted and a CPU engine takes its place. The next
// creation in this process then starts on the CPU at once.
LiteRtModel* CreateLiteRtModel(const DidiveMLModelDescriptor* descriptor) {
  const LiteRtLmApi& api = BindLiteRtLmApi();
  if (!api.bound) {
    LOG(ERROR) << "[kestrel-grammar] LiteRT-LM library not available.";
    return nullptr;
  }
  if (!descriptor || !descriptor->model_data) {
    LOG(ERROR) << "[kestrel-grammar] No model data in descriptor.";
    return nullptr;
  }
  ModelSource source;
  if (!ResolveModelSource(api, *descriptor->model_data, &source)) {
    return nullptr;
  }

  const ModelCreationSwitches switches = ReadModelCreationSwitches();
  const std::string vision_audio =
      ChooseVisionAudioBackend(switches.multimodal);
  MainBackendChoice choice =
      ChooseMainBackend(switches.gpu, switches.gpu_auto, GpuProvedUnusable());
  if (!choice.log_line.empty()) {
    VLOG(1) << choice.log_line;
  }
  if (choice.backend == "gpu" && !PrepareGpuRuntime()) {
    // Missing libraries say nothing about the GPU itself: the flag stays.
    choice.backend = "cpu";
    // The smoke test below depends on this field alone, so it must be cleared or the CPU engine
    // would be tested as a GPU.
    choice.tentative = false;
  }

  LiteRtLmEngineSettings* settings = CreateEngineSettings(
      api, source, choice.backend.c_str(), vision_audio, *descriptor, switches);
  if (!settings) {
    LOG(ERROR) << "[kestrel-grammar] Failed to create engine settings.";
    // This return comes before the shared close further down, so it has to close the descriptor
    // itself.
    if (source.file_mode()) {
      internal::CloseDescriptor(source.fd);
    }
    return nullptr;
  }
  LiteRtLmEngine* engine = CreateEngine(api, settings);

  bool retry_on_cpu = false;
  if (!engine && choice.backend == "gpu") {
    LOG(ERROR) << "[kestrel-grammar] GPU engine_create failed; falling back "
                  "to CPU backend.";
    // A forced GPU also falls back to the CPU here, but only a tentative one sets the flag.
    if (choice.tentative) {
      MarkGpuUnusable();
    }
    retry_on_cpu = true;
  } else if (engine && choice.tentative && !RunGpuSmokeTest(api, engine)) {
    MarkGpuUnusable();
    // The GPU engine goes before the CPU one is created, so the two do not hold the model at the
    // same time.
    if (api.engine_delete) {
      api.engine_delete(engine);
    }
    engine = nullptr;
    retry_on_cpu = true;
  }
  if (retry_on_cpu) {
    LiteRtLmEngineSettings* cpu_settings = CreateEngineSettings(
        api, source, "cpu", vision_audio, *descriptor, switches);
    if (cpu_settings) {
      engine = CreateEngine(api, cpu_settings);
    }
  }

  // Not earlier: the CPU retry duplicates source.fd again.
  if (source.file_mode()) {
    // The runtime holds its own duplicate.
    internal::CloseDescriptor(source.fd);
  }
  if (!engine) {
    LOG(ERROR) << "[kestrel-grammar] litert_lm_engine_create failed.";
    return nullptr;
  }
  // The descriptor is closed by now; only its number is logged, and file_mode() still tells the
  // source because the close does not change fd.
  if (source.file_mode()) {
    VLOG(1) << "[kestrel-grammar] Engine created (fd " << source.fd << ").";
  } else {
    VLOG(1) << "[kestrel-grammar] Engine created for: " << source.path;
  }
  // The caller owns the model and hands it to ReleaseLiteRtModel, which deletes both the engine
  // and this struct.
  auto* model = new LiteRtModel;
  model->engine = engine;
  model->backend_kind = descriptor->backend_kind;
  model->performance_hint = descriptor->performance_hint;
  model->top_k = descriptor->top_k;
  model->temperature = descriptor->temperature;
  return model;
}

void ReleaseLiteRtModel(LiteRtModel* model) {
  if (!model) {
    return;
  }
  if (model->engine) {
    const LiteRtLmApi& api = BindLiteRtLmApi();
    if (api.engine_delete) {
      api.engine_delete(model->engine);
    }
  }
  delete model;
}

namespace internal {

// Keeps the pointer and makes no copy, so `dir` must stay alive until the call with null.
void SetModuleDirForTesting(const base::FilePath* dir) {
  g_module_dir_for_testing = dir;
}

}  // namespace internal

}  // namespace on_device_model::kestrel
