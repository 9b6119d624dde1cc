#ifndef LITERT_LM_C_ENGINE_H_
#define LITERT_LM_C_ENGINE_H_

// The runtime's C interface. Functions that make an object return null on
// failure; functions that return int return 0 on success.

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LiteRtLmEngineSettings LiteRtLmEngineSettings;
typedef struct LiteRtLmEngine LiteRtLmEngine;
typedef struct LiteRtLmSession LiteRtLmSession;
typedef struct LiteRtLmSessionConfig LiteRtLmSessionConfig;
typedef struct LiteRtLmResponses LiteRtLmResponses;
typedef struct LiteRtLmConversation LiteRtLmConversation;
typedef struct LiteRtLmConversationConfig LiteRtLmConversationConfig;

// The engine's per-role prompt affixes; a null string counts as empty.
typedef struct LiteRtLmPromptAffixes {
  char* system_prefix;
  char* system_suffix;
  char* user_prefix;
  char* user_suffix;
  char* model_prefix;
  char* model_suffix;
} LiteRtLmPromptAffixes;

// The model's chat template (Jinja text).
typedef struct LiteRtLmJinjaTemplate {
  char* text;
} LiteRtLmJinjaTemplate;

typedef enum {
  kLiteRtLmInputText = 0,
} LiteRtLmInputDataType;

typedef struct {
  LiteRtLmInputDataType type;
  const void* data;
  size_t size;
} LiteRtLmInputData;

typedef struct {
  int top_k;
  float top_p;
  float temperature;
  int seed;
} LiteRtLmSamplerParams;

// Called on the runtime's decode thread, any number of times, the last
// time with `is_final` set. `chunk` and `error_message` may be null.
typedef void (*LiteRtLmStreamCallback)(void* context,
                                       const char* chunk,
                                       bool is_final,
                                       const char* error_message);

// Backends are "cpu" or "gpu"; a null vision or audio backend means none.
// The model path must end in ".litertlm".
LiteRtLmEngineSettings* litert_lm_engine_settings_create(
    const char* model_path,
    const char* backend,
    const char* vision_backend,
    const char* audio_backend);
// The settings own `fd` from here on, even on failure.
LiteRtLmEngineSettings*
litert_lm_engine_settings_create_from_raw_file_descriptor(
    int fd,
    const char* backend,
    const char* vision_backend,
    const char* audio_backend);
void litert_lm_engine_settings_set_max_num_tokens(
    LiteRtLmEngineSettings* settings,
    int max_num_tokens);
// ":nocache" turns the weight cache off.
void litert_lm_engine_settings_set_cache_dir(LiteRtLmEngineSettings* settings,
                                             const char* cache_dir);
// The settings own `fd` from here on.
void litert_lm_engine_settings_set_weight_cache_fd(
    LiteRtLmEngineSettings* settings,
    int fd);
void litert_lm_engine_settings_delete(LiteRtLmEngineSettings* settings);

LiteRtLmEngine* litert_lm_engine_create(const LiteRtLmEngineSettings* settings);
void litert_lm_engine_delete(LiteRtLmEngine* engine);
// `config` may be null (the runtime's defaults).
LiteRtLmSession* litert_lm_engine_create_session(
    LiteRtLmEngine* engine,
    const LiteRtLmSessionConfig* config);

LiteRtLmSessionConfig* litert_lm_session_config_create(void);
void litert_lm_session_config_set_max_output_tokens(
    LiteRtLmSessionConfig* config,
    int max_output_tokens);
void litert_lm_session_config_set_sampler_params(
    LiteRtLmSessionConfig* config,
    const LiteRtLmSamplerParams* params);
// When on (the default) the runtime wraps prefilled text in the model's
// user and model affixes itself.
void litert_lm_session_config_set_apply_prompt_template(
    LiteRtLmSessionConfig* config,
    bool apply_prompt_template);
void litert_lm_session_config_delete(LiteRtLmSessionConfig* config);

// Null when the model has none.
LiteRtLmPromptAffixes* litert_lm_engine_get_prompt_affixes(
    LiteRtLmEngine* engine);
void litert_lm_prompt_affixes_delete(LiteRtLmPromptAffixes* affixes);
LiteRtLmJinjaTemplate* litert_lm_engine_get_jinja_template(
    LiteRtLmEngine* engine);
void litert_lm_jinja_template_delete(LiteRtLmJinjaTemplate* jinja_template);

int litert_lm_session_run_prefill(LiteRtLmSession* session,
                                  const LiteRtLmInputData* inputs,
                                  size_t num_inputs);
LiteRtLmResponses* litert_lm_session_run_decode(LiteRtLmSession* session);
// Starts decoding on the runtime's decode thread. One decode at a time per
// session.
int litert_lm_session_run_decode_async(LiteRtLmSession* session,
                                       LiteRtLmStreamCallback callback,
                                       void* callback_context);
// Waits for a running decode to finish first.
void litert_lm_session_delete(LiteRtLmSession* session);

int litert_lm_responses_get_num_candidates(const LiteRtLmResponses* responses);
const char* litert_lm_responses_get_response_text_at(
    const LiteRtLmResponses* responses,
    int index);
void litert_lm_responses_delete(LiteRtLmResponses* responses);

// Conversations: the runtime's higher-level interface, with a model data
// processor that formats messages and tools for the model's family.
typedef enum {
  kLiteRtLmProcessorGeneric = 0,
  kLiteRtLmProcessorFunctionGemma = 1,
  kLiteRtLmProcessorGemma3 = 2,
  kLiteRtLmProcessorGemma4 = 3,
  kLiteRtLmProcessorQwen3 = 4,
  kLiteRtLmProcessorFastVlm = 5,
} LiteRtLmProcessorKind;

LiteRtLmConversationConfig* litert_lm_conversation_config_create(
    LiteRtLmProcessorKind kind);
void litert_lm_conversation_config_set_constrained_decoding(
    LiteRtLmConversationConfig* config,
    bool enabled);
void litert_lm_conversation_config_delete(LiteRtLmConversationConfig* config);
LiteRtLmConversation* litert_lm_conversation_create(
    LiteRtLmEngine* engine,
    const LiteRtLmConversationConfig* config);
LiteRtLmConversation* litert_lm_conversation_clone(
    const LiteRtLmConversation* conversation);
void litert_lm_conversation_delete(LiteRtLmConversation* conversation);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // LITERT_LM_C_ENGINE_H_
