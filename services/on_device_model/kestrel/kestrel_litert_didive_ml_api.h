#ifndef SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_DIDIVE_ML_API_H_
#define SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_DIDIVE_ML_API_H_

// The on-device model backend: the engine's DidiveML interface table over
// the LiteRT-LM runtime that is linked into the engine library. The engine
// reaches it through DidiveMlApiAccessor() (declared with the interface).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/sequence_checker.h"
#include "litert_lm/c/engine.h"
#include "services/on_device_model/ml/didive_ml_api.h"

namespace on_device_model::kestrel {

// ---- Binding and the table ---------------------------------------------

// The runtime entry points the backend calls, in binding order.
struct LiteRtLmApi {
  decltype(&litert_lm_engine_settings_create) engine_settings_create;
  decltype(&litert_lm_engine_settings_create_from_raw_file_descriptor)
      engine_settings_create_from_raw_file_descriptor;
  decltype(&litert_lm_engine_settings_set_max_num_tokens)
      engine_settings_set_max_num_tokens;
  decltype(&litert_lm_engine_settings_set_cache_dir)
      engine_settings_set_cache_dir;
  decltype(&litert_lm_engine_settings_set_weight_cache_fd)
      engine_settings_set_weight_cache_fd;
  decltype(&litert_lm_engine_settings_delete) engine_settings_delete;
  decltype(&litert_lm_engine_create) engine_create;
  decltype(&litert_lm_engine_delete) engine_delete;
  decltype(&litert_lm_engine_create_session) engine_create_session;
  decltype(&litert_lm_session_config_create) session_config_create;
  decltype(&litert_lm_session_config_set_max_output_tokens)
      session_config_set_max_output_tokens;
  decltype(&litert_lm_session_config_set_sampler_params)
      session_config_set_sampler_params;
  decltype(&litert_lm_session_config_set_apply_prompt_template)
      session_config_set_apply_prompt_template;
  decltype(&litert_lm_session_config_delete) session_config_delete;
  decltype(&litert_lm_engine_get_prompt_affixes) engine_get_prompt_affixes;
  decltype(&litert_lm_prompt_affixes_delete) prompt_affixes_delete;
  decltype(&litert_lm_engine_get_jinja_template) engine_get_jinja_template;
  decltype(&litert_lm_jinja_template_delete) jinja_template_delete;
  decltype(&litert_lm_session_run_prefill) session_run_prefill;
  decltype(&litert_lm_session_run_decode) session_run_decode;
  decltype(&litert_lm_session_run_decode_async) session_run_decode_async;
  decltype(&litert_lm_session_delete) session_delete;
  decltype(&litert_lm_responses_get_num_candidates)
      responses_get_num_candidates;
  decltype(&litert_lm_responses_get_response_text_at)
      responses_get_response_text_at;
  decltype(&litert_lm_responses_delete) responses_delete;
  // 1 once bound.
  uint8_t bound;
};
inline constexpr size_t kLiteRtLmEntryPointCount = 25;

// Fills the runtime entry points, once per process (thread-safe), and
// returns them.
const LiteRtLmApi& BindLiteRtLmApi();

// The record the accessor hands to the engine: no library (the backend is
// built in) and the constant table.
using InterfaceHolder = ::DidiveMLInterfaceHolder;

// The engine's constraint functions, installed by slot 23. Only the first
// is called: it disposes of the constraint that comes with a generate call.
struct HostCallbackBlock {
  DidiveMLConstraintFns fns;
};
const HostCallbackBlock& GetHostCallbackBlock();

// The constant entry-point table (34 slots) that the accessor installs.
const DidiveMLAPI& KestrelDidiveMlApiTable();

// Sets the runtime's logging thresholds to error, once per process, unless
// KESTREL_LOCAL_AI_VERBOSE_LOGS is present (whatever its value).
void ConfigureLocalAiLogging();

namespace internal {
// The body of ConfigureLocalAiLogging without its once-only flag. Returns
// whether it changed the thresholds.
bool ApplyLocalAiLoggingPolicy();
// How many times ConfigureLocalAiLogging has run its body.
int LocalAiLoggingRunCount();
}  // namespace internal

// ---- Models and sessions -----------------------------------------------

struct LiteRtModel {
  LiteRtLmEngine* engine = nullptr;
  uint32_t backend_kind = 0;
  uint32_t performance_hint = 0;
  uint32_t top_k = 0;
  float temperature = 0.0f;
};

enum SessionRole : int32_t {
  kSessionRoleSystem = 0,
  kSessionRoleUser = 1,
  kSessionRoleModel = 2,
};

struct SessionTurn {
  int32_t role = kSessionRoleUser;
  std::string text;
};

// The engine calls in on any of its service threads, one call at a time per
// session; a generate call holds its session until it returns.
struct LiteRtSession {
  LiteRtSession();
  // A clone takes the conversation and the sampling values; its checker
  // starts unbound.
  LiteRtSession(const LiteRtSession& other);
  LiteRtSession& operator=(const LiteRtSession&) = delete;
  ~LiteRtSession();

  // Not owned; the engine keeps the model alive longer than its sessions.
  LiteRtModel* model = nullptr;
  // Everything ever appended; never cleared.
  std::string flattened_text;
  std::vector<SessionTurn> turns;
  // Kept; nothing in the backend applies them.
  uint32_t top_k = 0;
  float temperature = 0.0f;

  // Bound to the sequence of the call in progress and unbound when it
  // returns: calls may move between the engine's threads but never
  // overlap.
  SEQUENCE_CHECKER(sequence_checker);
};

// Slot 9.
LiteRtModel* CreateLiteRtModel(const DidiveMLModelDescriptor* descriptor);
// Slot 4. Null is ignored.
void ReleaseLiteRtModel(LiteRtModel* model);

// Slot 17. `options` may be null.
LiteRtSession* CreateLiteRtSession(LiteRtModel* model,
                                   const DidiveMLSessionOptions* options);
// Slot 18.
LiteRtSession* CloneLiteRtSession(const LiteRtSession* session);
// Slot 19. Null is ignored.
void ReleaseLiteRtSession(LiteRtSession* session);

// Slot 10.
bool AppendSessionInput(LiteRtSession* session,
                        const DidiveMLAppendOptions* options);
// Slot 14: the byte length of the pieces' texts.
void CountInputBytes(const LiteRtSession* session,
                     const DidiveMLInputPiece* input,
                     size_t input_size,
                     DidiveMLSizeCallback callback);
// Slot 15: the first byte of `text` as a signed 8-bit number.
void ScoreFirstByte(const LiteRtSession* session,
                    const char* text,
                    DidiveMLScoreCallback callback);
// Slots 24 and 25: the byte-level vocabulary (257 entries). Returns 1.
int DescribeByteVocabulary(DidiveMLModel model,
                           DidiveMLTokenizerCallback callback);
// The vocabulary's tokenizer: writes the first min(capacity, length) bytes
// as ids and returns `length`.
size_t TokenizeBytes(const void* context,
                     const char* text,
                     size_t length,
                     uint32_t* ids,
                     size_t capacity);

// "\n" for a token, the text for a text, nothing for other kinds.
std::string PieceText(const DidiveMLInputPiece& piece);
void PushTurn(std::vector<SessionTurn>* turns, SessionTurn turn);

// Slot 11.
bool SessionGenerate(LiteRtSession* session,
                     const DidiveMLGenerateOptions* options);
// Slot 12.
bool AppendAndGenerate(LiteRtSession* session,
                       const DidiveMLExecuteOptions* options);

namespace internal {
// SessionGenerate over the entry points in `api` instead of the bound ones.
bool SessionGenerateWithApi(const LiteRtLmApi& api,
                            LiteRtSession* session,
                            const DidiveMLGenerateOptions* options);
}  // namespace internal

}  // namespace on_device_model::kestrel

#endif  // SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_DIDIVE_ML_API_H_
